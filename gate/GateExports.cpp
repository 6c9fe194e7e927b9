// The one symbol a gate library exports.
#include <new>

#include "gate/CUpload.h"

__attribute__((visibility("default"))) void* CreateGate() {
  gate::UploadCustomBase* object = new (std::nothrow) gate::CUpload();
  return object;
}
