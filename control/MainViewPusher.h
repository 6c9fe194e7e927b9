// The core's pushes (engine::FlashPusher) as UI calls to one view: the main
// view, through its command object's view. UI thread only.
#pragma once

#include "bridge/CFlashObjectSkeleton.h"
#include "engine/FlashPusher.h"

namespace control {

class MainViewPusher : public engine::FlashPusher {
 public:
  explicit MainViewPusher(CFlashObjectSkeleton& view) : view_(view) {}
  void Push(std::string_view function, std::vector<engine::FlashArg> arguments) override;

 private:
  CFlashObjectSkeleton& view_;
};

}  // namespace control
