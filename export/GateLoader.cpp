/*
 * Loads one site's gate library with dlopen, finds its factory and keeps the single object it
 * makes. Every failure goes through fail, which records why and frees whatever was loaded.
 */
#include "export/GateLoader.h"

#include <dlfcn.h>

#include "platform/Folders.h"

namespace exporting {

gate::UploadCustomBase* GateLoader::LoadGate(const std::string& moduleFolder, const std::string& siteName,
                                             std::string* error) {
  // The previous gate is freed first, even when this load then fails.
  FreeGate();
  auto fail = [&](std::string why) -> gate::UploadCustomBase* {
    if (error != nullptr) *error = std::move(why);
    FreeGate();
    return nullptr;
  };
  // The site name comes from the skin's site code; it names a file only.
  if (siteName.empty() || siteName.find_first_of("/\\.") != std::string::npos) return fail("bad site name");
  const std::string path = platform::JoinPath(moduleFolder, "Gate" + siteName + ".so");
  // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and not later.
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    const char* why = dlerror();
    return fail(why != nullptr ? why : "cannot load " + path);
  }
  using CreateGateFunction = void* (*)();
  auto create = reinterpret_cast<CreateGateFunction>(dlsym(library_, gate::kCreateGateSymbol));
  if (create == nullptr) return fail(path + " has no " + gate::kCreateGateSymbol);
  gate_ = static_cast<gate::UploadCustomBase*>(create());
  if (gate_ == nullptr) return fail(path + " made no gate");
  return gate_;
}

void GateLoader::FreeGate() {
  // The object's code lives in the library: destroy it first.
  delete gate_;
  gate_ = nullptr;
  // The library is closed only after the object was deleted above.
  if (library_ != nullptr) dlclose(library_);
  library_ = nullptr;
}

}  // namespace exporting
