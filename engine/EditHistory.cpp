/*
 * Keeps the undo steps of the song's text. Record drops undone steps, then either extends an open
 * continuous step or appends a new one, and Trim enforces the step and byte limits. Undo and Redo
 * move cursor_ and close the step they pass, so a later move of that slider starts a new step.
 * Deferred files are deleted only when no kept text and not the current text contains their name.
 */
#include "engine/EditHistory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace engine {

void EditHistory::Record(EditStepName name, std::string mergeKey, Merge merge, const std::string& before,
                         const std::string& after, Clock::time_point now) {
  if (before == after) return;
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(cursor_), steps_.end());

  Step* top = steps_.empty() ? nullptr : &steps_.back();
  // When the new edit starts from the top's after text, the two steps can share that string.
  const bool follows = top != nullptr && *top->after == before;
  if (follows && merge == Merge::kContinuous && top->merge == Merge::kContinuous && top->name == name &&
      top->mergeKey == mergeKey && top->open && now - top->lastTouched <= limits_.mergeWindow) {
    // For example, a slider moved 5→7 and then back 7→5 within the window leaves this step with
    // before equal to after, so the step is removed.
    if (*top->before == after) {
      steps_.pop_back();  // the slider went back where it started
    } else {
      top->after = std::make_shared<const std::string>(after);
      top->lastTouched = now;
    }
  } else {
    Step step;
    step.name = std::move(name);
    step.mergeKey = std::move(mergeKey);
    step.merge = merge;
    step.before = follows ? top->after : std::make_shared<const std::string>(before);
    step.after = std::make_shared<const std::string>(after);
    step.lastTouched = now;
    steps_.push_back(std::move(step));
  }
  // After any record the cursor sits past the last step, so nothing is left to redo.
  cursor_ = steps_.size();
  Trim(after);
}

std::shared_ptr<const std::string> EditHistory::Undo() {
  if (!CanUndo()) return nullptr;
  --cursor_;
  // A step undone is not continued by the next move of the same slider.
  steps_[cursor_].open = false;
  return steps_[cursor_].before;
}

std::shared_ptr<const std::string> EditHistory::Redo() {
  if (!CanRedo()) return nullptr;
  Step& step = steps_[cursor_++];
  step.open = false;
  return step.after;
}

void EditHistory::Clear(const std::string& current) {
  steps_.clear();
  cursor_ = 0;
  RemoveUnnamedFiles(current);
}

size_t EditHistory::HeldBytes() const {
  size_t bytes = 0;
  const std::string* previous = nullptr;
  for (const Step& step : steps_) {
    // Shared texts are counted once. For A→B followed by B→C sharing B, the sum is
    // size(A)+size(B)+size(C).
    if (step.before.get() != previous) bytes += step.before->size();
    bytes += step.after->size();
    previous = step.after.get();
  }
  return bytes;
}

void EditHistory::DeferRemoval(const std::string& path) {
  if (std::find(deferred_.begin(), deferred_.end(), path) == deferred_.end()) deferred_.push_back(path);
}

void EditHistory::Trim(const std::string& current) {
  // The oldest steps go first. The byte limit never drops the last remaining step, and the cursor
  // moves down with each step removed.
  while (steps_.size() > limits_.maxSteps || (steps_.size() > 1 && HeldBytes() > limits_.maxBytes)) {
    steps_.pop_front();
    if (cursor_ > 0) --cursor_;
  }
  RemoveUnnamedFiles(current);
}

void EditHistory::RemoveUnnamedFiles(const std::string& current) {
  auto named = [&](const std::string& fileName) {
    // This is a plain substring search, so a file name that appears inside any longer text counts
    // as named.
    if (current.find(fileName) != std::string::npos) return true;
    return std::any_of(steps_.begin(), steps_.end(), [&](const Step& step) {
      return step.before->find(fileName) != std::string::npos || step.after->find(fileName) != std::string::npos;
    });
  };
  std::erase_if(deferred_, [&](const std::string& path) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    // An entry whose path has no file name is dropped from the list without deleting anything.
    // Removal errors are ignored, and the entry is dropped either way.
    if (!fileName.empty() && named(fileName)) return false;
    std::error_code ignored;
    if (!fileName.empty()) std::filesystem::remove(path, ignored);
    return true;
  });
}

}  // namespace engine
