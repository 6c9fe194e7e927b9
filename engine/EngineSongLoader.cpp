/*
 * Wires the song text reader into the core. The constructor builds the adapters for content
 * checks, song building, view, messages and session, then hands references to them to the
 * SongTextLoader. LoadSongText runs that loader against the core's current song. The View sends
 * the loading dialog to the host, and sends title, master volume and key to the UI movie as
 * Flash_* pushes. Messages go through the core's message facility when it has one; otherwise
 * errors are dropped and lookups return the default text.
 */
#include "engine/EngineSongLoader.h"

#include "engine/CEngineMain.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageReporter.h"

namespace engine {

// loader_ is declared last in the class, so it is built after the five adapters whose references
// it is given; the initializer list order here does not change that.
EngineSongLoader::EngineSongLoader(CEngineMain& engine, song::SongSite site)
    : content_(engine),
      builder_(engine),
      view_(engine),
      messages_(engine),
      session_(std::move(site)),
      loader_(song::SongLoadServices{content_, builder_, view_, messages_, session_}) {}

// The song filled is the core's current one, reached through the builder's engine reference, and
// the status is whatever the reader reports.
song::SongLoadStatus EngineSongLoader::LoadSongText(std::string_view data, song::SongDataForm form,
                                                    song::ServiceCheck check) {
  return loader_.LoadSongText(builder_.Engine().Song(), data, form, check);
}

// An undo puts the song back without the loading dialog: it is one keystroke.
void EngineSongLoader::View::OpenLoadingDialog() {
  if (!engine_.Edits().Restoring()) engine_.Host().OpenLoadingDialog();
}
void EngineSongLoader::View::SetLoadingProgress(int percent) {
  if (!engine_.Edits().Restoring()) engine_.Host().SetLoadingProgress(percent);
}
void EngineSongLoader::View::CloseLoadingDialog() {
  if (!engine_.Edits().Restoring()) engine_.Host().CloseLoadingDialog();
}
// Unlike the dialog calls above, the title, volume and key pushes also run during an undo restore,
// so the movie still shows the restored values.
void EngineSongLoader::View::ShowTitle(const std::string& title) { engine_.Pusher().Push("Flash_SetTitleText", {title}); }
void EngineSongLoader::View::ShowMasterVolume(int volume) {
  engine_.Pusher().Push("Flash_SetMasterVolume", {volume});
}
// The key id is not used; only the display name reaches the movie.
void EngineSongLoader::View::ShowKey(const std::string&, const std::string& keyName) {
  engine_.Pusher().Push("Flash_SetKeyText", {keyName});
}

// With no message facility in the core the error is dropped without any notice.
void EngineSongLoader::Messages::ShowErrorMessage(const std::string& key, const std::string& defaultText) {
  if (engine_.Messages() != nullptr) engine_.Messages()->ShowErrorMessage(key, defaultText, settings::Delivery::Send);
}

void EngineSongLoader::Messages::ShowServiceError(const std::string& extraText, int code, int state) {
  if (engine_.Messages() != nullptr)
    engine_.Messages()->ShowServiceError(extraText, code, state, settings::Delivery::Send);
}

// Falls back to defaultText when no message catalog is loaded, so callers always get a text to
// show.
std::string EngineSongLoader::Messages::LookupMessage(const std::string& section, const std::string& key,
                                                      const std::string& defaultText) {
  const settings::MessageCatalog* texts = engine_.MessageTexts();
  return texts != nullptr ? texts->LookupMessage(section, key, defaultText) : defaultText;
}

}  // namespace engine
