// What the command objects need from the application core. The control
// adapts the core to it; command families add the operations they call.
#pragma once

namespace bridge {

class EngineAccess {
 public:
  virtual ~EngineAccess() = default;

  // True while a voice recording runs; the main view may then only stop it.
  virtual bool IsRecording() const = 0;
};

}  // namespace bridge
