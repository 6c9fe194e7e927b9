// Switching the program's language while it runs: the setting, the message
// catalogue, the content's display names, and every open view's texts.
#pragma once

namespace engine {

class CEngineMain;

// Stores `languageIndex` (0 Korean, 1 English, 2 Japanese) as the program's
// language, points the message catalogue at that language, rebuilds the
// catalogs whose names are shown, pushes the song's genre name and every
// grid cell's block name again, then Flash_SetLanguageID (the index as text)
// to the main view; the control passes the latter on to its other open views. False when the setting
// could not be stored (the switch still holds for this run). UI thread.
bool SwitchProgramLanguage(CEngineMain& engine, int languageIndex);

}  // namespace engine
