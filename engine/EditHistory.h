// The undo history of the open song: a list of steps, each the song's text
// before and after one edit, and a cursor between the steps done and the steps
// undone. Texts are shared between neighbouring steps (one step's after is
// the next one's before), so a step costs about one song text.
//
// A step named by a continuous command (a slider, a drag) takes up the next
// step of the same command and subject that follows within the merge window,
// so one drag is one step.
//
// Files the song no longer names (a deleted take's WAV) are not removed at
// once: they are handed to the history, which removes each once no kept text
// and not the current song names it any more.
//
// Not thread-safe: the UI thread owns it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct EditStepName {
  std::string command;  // the App_* command that made it
  std::string subject;  // its first argument as sent ("" when none)
  bool operator==(const EditStepName&) const = default;
};

class EditHistory {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Merge { kSeparate, kContinuous };

  struct Limits {
    size_t maxSteps = 200;
    size_t maxBytes = size_t{128} << 20;  // texts held, counted once each
    Clock::duration mergeWindow = std::chrono::milliseconds(1500);
  };

  EditHistory() = default;
  explicit EditHistory(Limits limits) : limits_(limits) {}

  // An edit from `before` to `after` (equal texts record nothing). Steps
  // undone so far are dropped. `mergeKey` tells continuous steps of the same
  // command apart (a slider's track).
  void Record(EditStepName name, std::string mergeKey, Merge merge, const std::string& before,
              const std::string& after, Clock::time_point now = Clock::now());

  // Moves the cursor one step back (forward) and returns the text to put in
  // place; null when there is no such step.
  std::shared_ptr<const std::string> Undo();
  std::shared_ptr<const std::string> Redo();

  // Forgets every step (a song was loaded or started); `current` is the new
  // song's text, which keeps files it names.
  void Clear(const std::string& current);

  bool CanUndo() const { return cursor_ > 0; }
  bool CanRedo() const { return cursor_ < steps_.size(); }
  // The step Undo / Redo would take (only when there is one).
  const EditStepName* UndoName() const { return CanUndo() ? &steps_[cursor_ - 1].name : nullptr; }
  const EditStepName* RedoName() const { return CanRedo() ? &steps_[cursor_].name : nullptr; }
  size_t StepCount() const { return steps_.size(); }
  size_t Cursor() const { return cursor_; }
  size_t HeldBytes() const;

  // A file the song stopped naming; removed once nothing kept names it.
  // The file's name (its last path element) is what texts are searched for.
  void DeferRemoval(const std::string& path);
  const std::vector<std::string>& DeferredFiles() const { return deferred_; }
  // Removes the deferred files that neither `current` nor a kept step names.
  void RemoveUnnamedFiles(const std::string& current);

 private:
  struct Step {
    EditStepName name;
    std::string mergeKey;
    Merge merge = Merge::kSeparate;
    std::shared_ptr<const std::string> before;
    std::shared_ptr<const std::string> after;
    Clock::time_point lastTouched;
    bool open = true;  // a continuous step the next move may still extend
  };

  void Trim(const std::string& current);

  Limits limits_;
  std::deque<Step> steps_;
  size_t cursor_ = 0;  // steps_[0..cursor_) are done
  std::vector<std::string> deferred_;
};

}  // namespace engine
