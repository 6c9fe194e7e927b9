// What the command objects need from the application core. The control
// adapts the core to it; command families add the operations they call.
#pragma once

namespace bridge {

class EngineAccess {
 public:
  virtual ~EngineAccess() = default;

  // True while a voice recording runs; the main view may then only stop it.
  virtual bool IsRecording() const = 0;

  // A message dialog was answered (App_SetMessageBoxResult) with a dialog
  // result (bridge::kResultOk ...). A core waiting for a yes/no answer keeps
  // it: yes exactly for kResultYes; no or cancel clear the pending question.
  virtual void StoreMessageBoxAnswer(int /*result*/) {}
};

}  // namespace bridge
