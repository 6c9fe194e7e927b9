/*
 * Switches the running program's language: SwitchProgramLanguage stores the index (through the
 * message catalogue when there is one), applies it to the content, then has RenameGenre look the
 * song's style up in a rebuilt style list, renames the timeline cells and tells the main view and
 * the host.
 */
#include "engine/LanguageChange.h"

#include <string>

#include "content/CppSQLite3Exception.h"
#include "engine/CEngineMain.h"
#include "settings/LanguageSwitch.h"

namespace engine {

namespace {

// The genre's name in the content's new language.
void RenameGenre(CEngineMain& engine) {
  content::ContentCatalogs* catalogs = engine.Catalogs();
  CData_TempStyle& style = engine.Song().header.style;
  // Without catalogs or a chosen style there is nothing to rename, and the genre text is left as
  // it is.
  if (catalogs == nullptr || style.styleId.empty()) return;
  try {
    catalogs->RebuildStyleList(0, style.tempoId.empty() ? "2" : style.tempoId);
  } catch (const CppSQLite3Exception&) {
    // A database error leaves the old genre name in place, and nothing is pushed.
    return;
  }
  for (const content::StyleListEntry& entry : catalogs->StyleList()) {
    // Only the first entry with the song's style id is used; when none matches, the name and the
    // view stay unchanged.
    if (entry.style.styleId != style.styleId) continue;
    style.name = entry.style.name;
    engine.Pusher().Push("Flash_SetGenreText", {style.name});
    return;
  }
}

}  // namespace

bool SwitchProgramLanguage(CEngineMain& engine, int languageIndex) {
  settings::MessageCatalog* catalog = engine.MessageTexts();
  // The switch carries on even when storing fails; the result reports only whether the setting was
  // stored.
  const bool stored = catalog != nullptr ? settings::SwitchLanguage(engine.Settings(), *catalog, languageIndex)
                                         : engine.Settings().SetLanguageIndex(languageIndex);
  engine.ApplyContentLanguage();
  RenameGenre(engine);
  engine.Timeline().RenameCells();
  const std::string index = std::to_string(languageIndex);
  engine.Pusher().Push("Flash_SetLanguageID", {index});
  engine.Host().ShowLanguage(languageIndex);
  return stored;
}

}  // namespace engine
