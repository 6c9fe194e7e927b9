#include "host/ControlLibrary.h"

#include "platform/Folders.h"

namespace host {

ControlLibrary::~ControlLibrary() {
#if defined(__SANITIZE_ADDRESS__)
  // Sanitizer builds keep the control loaded to the end of the process, so
  // that a leak report can still name the control's code.
  [[maybe_unused]] static platform::DynamicLibrary* kept = nullptr;
  if (library_.IsOpen()) kept = new platform::DynamicLibrary(std::move(library_));
#endif
}

bool ControlLibrary::Load(const std::string& programFolder, std::string* error) {
  path_ = platform::JoinPath(programFolder, kControlLibraryName);
  if (!platform::FileExists(path_)) {
    if (error) *error = "The RiffBox control " + path_ + " is missing; reinstall RiffBox or run `make run`.";
    return false;
  }
  if (!library_.Open(path_)) {
    if (error) *error = "The RiffBox control " + path_ + " could not be loaded (" + library_.LastError() + ").";
    return false;
  }
  factory_ = library_.FindFunction<std::remove_pointer_t<control::CreateRiffBoxCtrlFn>>(
      control::kCreateRiffBoxCtrlSymbol);
  if (!factory_) {
    if (error) *error = "The RiffBox control " + path_ + " has no " + control::kCreateRiffBoxCtrlSymbol + " (" +
                        library_.LastError() + ").";
    return false;
  }
  return true;
}

std::unique_ptr<control::DRiffBox> ControlLibrary::Create(const control::ControlSite& site, std::string* error) {
  if (!factory_) {
    if (error) *error = "The RiffBox control is not loaded.";
    return nullptr;
  }
  std::unique_ptr<control::DRiffBox> made(factory_(control::kRiffBoxCtrlClassId, &site));
  if (!made && error) {
    // The library may say why (an optional export of the same thread's answer).
    using CreateErrorFn = const char* (*)();
    auto why = reinterpret_cast<CreateErrorFn>(library_.FindExport("RiffBoxCtrlCreateError"));
    const std::string reason = why && why() ? why() : "";
    *error = "The RiffBox control " + path_ + " could not start its window" +
             (reason.empty() ? std::string(".") : " (" + reason + ").");
  }
  return made;
}

}  // namespace host
