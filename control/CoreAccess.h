// The core as the command objects' gates see it (bridge::EngineAccess).
#pragma once

#include "bridge/EngineAccess.h"

namespace engine {
class CEngineMain;
}

namespace control {

class CoreAccess : public bridge::EngineAccess {
 public:
  explicit CoreAccess(engine::CEngineMain& core) : core_(core) {}
  bool IsRecording() const override;

 private:
  engine::CEngineMain& core_;
};

}  // namespace control
