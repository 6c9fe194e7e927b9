// libRiffBoxCtrl.so, loaded from the program folder, and the control it
// creates by its class id. The library stays loaded until this object goes,
// so destroy every control it made first (on the UI thread).
#pragma once

#include <memory>
#include <string>

#include "control/RiffBoxCtrlInterface.h"
#include "platform/DynamicLibrary.h"

namespace host {

inline constexpr char kControlLibraryName[] = "libRiffBoxCtrl.so";

class ControlLibrary {
 public:
  ControlLibrary() = default;
  ~ControlLibrary();
  ControlLibrary(const ControlLibrary&) = delete;
  ControlLibrary& operator=(const ControlLibrary&) = delete;

  // False with one sentence in *error naming the file and the loader's text.
  [[nodiscard]] bool Load(const std::string& programFolder, std::string* error);
  // Constructs the control and runs its window creation; null with *error
  // set when the control could not be made.
  std::unique_ptr<control::DRiffBox> Create(const control::ControlSite& site, std::string* error);

 private:
  platform::DynamicLibrary library_;
  control::CreateRiffBoxCtrlFn factory_ = nullptr;
  std::string path_;
};

}  // namespace host
