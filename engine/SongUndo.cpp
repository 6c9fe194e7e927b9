/*
 * Records song edits as snapshots of the song text and plays them back. An outermost EditScope
 * takes the text when built and again when destroyed, and a changed pair goes to EditHistory,
 * merged with the last step or kept separate as IsContinuous decides. Undo and Redo take a text
 * from the history, and Restore applies it in place through SongRestore while pushes are quiet. If
 * that fails, Restore reads the text in as a whole, then repaints and resumes playback.
 * generation_ counts loads and restores so a scope spanning one records nothing, and restoring_
 * keeps SongLoaded from clearing the history during a restore.
 */
#include "engine/SongUndo.h"

#include <algorithm>
#include <array>

#include "engine/CEngineMain.h"
#include "engine/SongRestore.h"
#include "engine/SongViewPushes.h"
#include "song/SongTextWriter.h"

namespace engine {
namespace {

// Matched by prefix and case-sensitively, so "App_IsPlaying" is never wrapped, and both spellings
// of the preplay prefix are listed.
constexpr std::array<std::string_view, 10> kReadOnlyPrefixes = {
    "App_Get",  "App_Is",   "App_Preplay", "App_PrePlay", "App_WriteLog",
    "App_Window", "App_Undo", "App_Redo",   "App_Go",      "App_CheckLogin"};

// Matched by whole name only.
constexpr std::array<std::string_view, 6> kContinuousCommands = {
    "App_SetTrackVariationVolume", "App_SetMasterVolume", "App_SetMainMasterVolume",
    "App_MoveEffectItem",          "App_SetTitleText",    "App_SetTrackNewName"};

}  // namespace

// True when the command starts with none of the prefixes: "App_SetTitleText" gives true,
// "App_GetSongInfo" gives false.
bool SongUndo::MayEdit(std::string_view command) {
  return std::none_of(kReadOnlyPrefixes.begin(), kReadOnlyPrefixes.end(),
                      [&](std::string_view prefix) { return command.starts_with(prefix); });
}

bool SongUndo::IsContinuous(std::string_view command) {
  return std::find(kContinuousCommands.begin(), kContinuousCommands.end(), command) != kContinuousCommands.end();
}

SongUndo::EditScope::EditScope(SongUndo& undo, std::string_view command, const std::vector<std::string>& arguments)
    : undo_(undo), outermost_(undo.depth_++ == 0) {
  if (!outermost_) return;
  name_.command = std::string(command);
  if (!arguments.empty()) name_.subject = arguments.front();
  // Everything but the value moved: a slider's track, a dragged item's track
  // and item.
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    // Every argument but the last, each followed by '\x1f': ["3", "0.5"] gives "3\x1f", and a
    // single argument gives an empty key.
    mergeKey_ += arguments[i];
    mergeKey_ += '\x1f';
  }
  // Kept so the destructor can tell that SongLoaded or Restore ran during the command.
  generation_ = undo.generation_;
  before_ = undo.SongText();
  undo.NoteCleanText(before_);
}

SongUndo::EditScope::~EditScope() {
  // Decremented before any early return so every scope, inner or outer, leaves depth_ balanced.
  --undo_.depth_;
  if (!outermost_ || undo_.generation_ != generation_) return;
  const std::string after = undo_.SongText();
  undo_.NoteCleanText(after);
  // A command that left the text unchanged records no step and pushes no state.
  if (after == before_) return;
  const bool continuous = IsContinuous(name_.command);
  undo_.history_.Record(std::move(name_), std::move(mergeKey_),
                        continuous ? EditHistory::Merge::kContinuous : EditHistory::Merge::kSeparate, before_, after);
  undo_.PushState();
}

// The same writer and site code serve recording and Restore's comparison, so equal songs give
// byte-equal texts.
std::string SongUndo::SongText() const {
  song::SongTextWriteOptions options;
  options.siteCode = engine_.SiteCode();
  return song::BuildSongText(engine_.Song(), options);
}

void SongUndo::NoteCleanText(const std::string& text) {
  // The clean text follows the song only while the timeline is unmodified, so a restore can later
  // tell whether it came back to the saved song.
  if (!engine_.Timeline().Modified()) cleanText_ = text;
}

bool SongUndo::Undo() {
  // No step is taken during recording; PushState runs even when Restore fails, so the views see a
  // history that was cleared.
  if (engine_.recording || !history_.CanUndo()) return false;
  const bool restored = Restore(history_.Undo());
  PushState();
  return restored;
}

bool SongUndo::Redo() {
  if (engine_.recording || !history_.CanRedo()) return false;
  const bool restored = Restore(history_.Redo());
  PushState();
  return restored;
}

bool SongUndo::Restore(std::shared_ptr<const std::string> text) {
  const bool wasPlaying = engine_.playing;
  const int position = engine_.Sync().SongPosition();
  // Paused before any change; the position was read first so it can be put back afterwards.
  if (wasPlaying) engine_.Transport().Pause();

  restoring_ = true;
  // In place first: only what differs is rebuilt. The views are repainted
  // once the song is known to write the very text; anything else is read in
  // as a whole.
  bool inPlace = false;
  bool tempoChanged = false;
  {
    CEngineMain::QuietPushes quiet(engine_);
    SongRestore restore(engine_);
    // The first SongText() is evaluated before Apply runs. The second runs only after Apply
    // succeeds, so the in-place path counts only when the song then writes exactly the target
    // text.
    inPlace = restore.Apply(SongText(), *text) && SongText() == *text;
    tempoChanged = restore.TempoChanged();
  }
  song::SongLoadStatus status = song::SongLoadStatus::Loaded;
  if (inPlace) {
    PushWholeSong(engine_, tempoChanged);
    engine_.RefreshEmergencySnapshot();
  } else {
    // restoring_ is still set here, so a SongLoaded call made by this load only bumps the
    // generation and keeps the history.
    status = engine_.LoadSongText(*text, song::SongDataForm::Text);
  }
  restoring_ = false;
  // Bumped after every restore, so an enclosing EditScope records nothing.
  ++generation_;
  if (status != song::SongLoadStatus::Loaded) {
    // The song is whatever the reader left; no step fits it any more.
    history_.Clear(SongText());
    return false;
  }
  engine_.Timeline().SetModified(*text != cleanText_);

  // Playback goes on from the same place when the song still reaches it.
  const int end = engine_.Timeline().SongEndMs();
  // Clamped into the song: a position of 90000 with an end of 60000 becomes 60000, and a negative
  // end counts as 0.
  engine_.Sync().SetSongPosition(std::clamp(position, 0, std::max(end, 0)));
  // Playback resumes only when it was running, parts exist and the old position lies before the
  // new end; otherwise only the position is reported.
  if (wasPlaying && !engine_.Song().parts.empty() && position < end)
    engine_.Transport().Play();
  else
    engine_.Transport().ReportPosition();
  return true;
}

void SongUndo::SongLoaded() {
  ++generation_;
  // A load that a restore made keeps the history; any other load clears it and makes its text the
  // clean one.
  if (restoring_) return;
  const std::string text = SongText();
  history_.Clear(text);
  cleanText_ = text;
  PushState();
}

void SongUndo::DeferRemoval(const std::string& path) {
  history_.DeferRemoval(path);
  // Outside a command no step will name the file; only older steps may.
  if (depth_ == 0) history_.RemoveUnnamedFiles(SongText());
}

void SongUndo::Close() { history_.Clear(SongText()); }

void SongUndo::PushState() {
  // A side with nothing to undo or redo is pushed as two empty strings.
  const EditStepName* undo = history_.UndoName();
  const EditStepName* redo = history_.RedoName();
  engine_.Pusher().Push("Flash_SetUndoState",
                        {undo != nullptr ? undo->command : std::string(), undo != nullptr ? undo->subject : std::string(),
                         redo != nullptr ? redo->command : std::string(), redo != nullptr ? redo->subject : std::string()});
}

}  // namespace engine
