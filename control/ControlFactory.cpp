// The exported factory of libRiffBoxCtrl.so: the only symbol the host looks
// up. It answers to the control's class id and, as the name lookup of the
// registry once did, to its programmatic id.
#include <cstring>
#include <memory>
#include <string>

#include "control/CRiffBoxCtrl.h"
#include "control/RiffBoxCtrlInterface.h"

namespace {

// Why the last CreateRiffBoxCtrl of this thread returned null.
thread_local std::string t_createError;

bool IsOurClass(const char* classId) {
  return std::strcmp(classId, control::kRiffBoxCtrlClassId) == 0 ||
         std::strcmp(classId, control::kRiffBoxCtrlProgId) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) control::DRiffBox* CreateRiffBoxCtrl(
    const char* classId, const control::ControlSite* site) {
  t_createError.clear();
  if (classId == nullptr || !IsOurClass(classId)) {
    t_createError = "no such control class";
    return nullptr;
  }
  if (site == nullptr || site->loop == nullptr) {
    t_createError = "the control needs the UI thread's event loop";
    return nullptr;
  }
  if (!site->loop->IsLoopThread()) {
    t_createError = "the control must be created on the thread of its event loop";
    return nullptr;
  }
  auto control = std::make_unique<control::CRiffBoxCtrl>(*site);
  if (!control->Create()) {
    t_createError = control->LastError();
    return nullptr;
  }
  return control.release();
}

extern "C" __attribute__((visibility("default"))) const char* RiffBoxCtrlCreateError() {
  return t_createError.c_str();
}
