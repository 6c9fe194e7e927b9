/*
 * Answers the gates' recording question by loading the core's recording flag.
 */
#include "control/CoreAccess.h"

#include "engine/CEngineMain.h"

namespace control {

bool CoreAccess::IsRecording() const { return core_.recording.load(); }

}  // namespace control
