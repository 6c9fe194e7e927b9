/*
 * Keeps recovery copies of the unsaved song through RecoveryFiles. Tick is the timer path: it
 * clears files once the song is unmodified and calls SaveNow after the text has differed from
 * lastWritten_ for interval_. OfferRestore must run first, because Tick and Close do nothing until
 * offered_ is set. Close writes an unsaved song once more or removes the files. File names use
 * wall-clock milliseconds, while the interval uses the steady clock.
 */
#include "engine/SongAutosave.h"

#include <ctime>

#include "engine/CEngineMain.h"
#include "settings/MessageReporter.h"
#include "song/CData_Song.h"
#include "song/CData_Track.h"

namespace engine {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string LocalTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

void SongAutosave::Tick(Clock::time_point now) {
  // Until OfferRestore has run, the last session's files are neither overwritten nor removed.
  if (!enabled_ || !offered_) return;
  if (!engine_.Timeline().Modified()) {
    // Saved, or another song loaded: nothing is left to recover.
    if (haveFiles_) files_.RemoveAll();
    haveFiles_ = false;
    lastWritten_.clear();
    dirtySince_.reset();
    return;
  }
  const std::string text = engine_.Edits().SongText();
  // The text is unchanged since the last write, so the dirty timer restarts at the next
  // difference.
  if (text == lastWritten_) {
    dirtySince_.reset();
    return;
  }
  if (!dirtySince_) dirtySince_ = now;
  // With a 60 s interval, a text first seen to differ at time t is written at the first tick at or
  // after t + 60 s.
  if (now - *dirtySince_ >= interval_) SaveNow();
}

void SongAutosave::SaveNow() {
  if (!enabled_ || !engine_.Timeline().Modified()) return;
  std::string text = engine_.Edits().SongText();
  // An unchanged text is not written again, so repeated calls add no files.
  if (text == lastWritten_) return;
  std::vector<std::string> takes;
  for (const auto& track : engine_.Song().tracks)
    if (track->IsRecord())
      for (const auto& take : track->Items())
        if (!take->soundPath.empty()) takes.push_back(take->soundPath);
  std::string error;
  if (!files_.Write(text, takes, NowMs(), error)) {
    // Reported once per failing run of saves, not every interval.
    if (!lastWritten_.empty() || !haveFiles_) Report("RiffBox could not autosave the song: " + error + ".");
    // After a failure the next attempt waits a full interval again.
    dirtySince_.reset();
    return;
  }
  haveFiles_ = true;
  lastWritten_ = std::move(text);
  dirtySince_.reset();
}

bool SongAutosave::OfferRestore() {
  if (!enabled_ || offered_) return false;
  offered_ = true;
  const std::vector<std::string> files = files_.List();
  // The newest readable file is offered first. Damaged files are reported and the next older one
  // is tried, as is a file that fails to load back.
  for (const std::string& path : files) {
    std::string error;
    std::optional<RecoveryRecord> record = RecoveryFiles::Read(path, error);
    if (!record) {
      Report("An autosaved song " + error + " and was skipped: " + path);
      continue;
    }
    settings::MessageReporter* messages = engine_.Messages();
    const bool restore =
        messages != nullptr &&
        messages->ShowPlainMessage("RiffBox did not close properly last time. Restore the song autosaved at " +
                                       LocalTime(record->savedAt) + "?",
                                   settings::MessageType::YesNo, settings::Delivery::Send) == settings::kResultYes;
    // A "no", or no message reporter, ends the offer: older files are not offered, and all of them
    // are removed below.
    if (!restore) break;
    if (engine_.LoadSongText(record->songText) != song::SongLoadStatus::Loaded) {
      Report("The autosaved song could not be read back: " + path);
      continue;
    }
    // Unsaved again: quitting asks to save it, and the files stay until then.
    engine_.Timeline().SetModified(true);
    haveFiles_ = true;
    // Taken from the loaded song, so Tick does not write again until the song is edited.
    lastWritten_ = engine_.Edits().SongText();
    return true;
  }
  // Declined (or nothing readable): the next start does not ask again.
  files_.RemoveAll();
  return false;
}

void SongAutosave::Close() {
  if (!enabled_ || !offered_) return;
  if (engine_.Timeline().Modified()) {
    SaveNow();  // the program ends without the song saved
  } else {
    // A saved song leaves no recovery files.
    files_.RemoveAll();
  }
}

void SongAutosave::Report(const std::string& text) {
  if (settings::MessageReporter* messages = engine_.Messages())
    messages->ShowPlainMessage(text, settings::MessageType::Ok, settings::Delivery::Send);
}

}  // namespace engine
