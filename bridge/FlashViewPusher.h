// The core's pushes (engine::FlashPusher) as UI calls on one view: each push
// becomes a CFlashCall with its arguments in order (texts as <string>,
// numbers as <number>). UI thread only.
#pragma once

#include "bridge/CFlashObjectSkeleton.h"
#include "engine/FlashPusher.h"

namespace bridge {

class FlashViewPusher : public engine::FlashPusher {
 public:
  // `view` is not owned and may be null or replaced later (pushes are then dropped).
  explicit FlashViewPusher(CFlashObjectSkeleton* view = nullptr) : view_(view) {}
  void SetView(CFlashObjectSkeleton* view) { view_ = view; }

  void Push(std::string_view function, std::vector<engine::FlashArg> arguments) override;

 private:
  CFlashObjectSkeleton* view_;
};

}  // namespace bridge
