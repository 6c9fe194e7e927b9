// Loads the upload gate of a site: the library "<module folder>/Gate<site>.so",
// its factory found by the exported name _Z10CreateGatev, one gate object.
// A missing library, factory or object gives none (and the library is
// unloaded again). One gate at a time: loading frees the previous one.
#pragma once

#include <string>

#include "gate/UploadCustomBase.h"

namespace exporting {

class GateLoader {
 public:
  GateLoader() = default;
  ~GateLoader() { FreeGate(); }
  GateLoader(const GateLoader&) = delete;
  GateLoader& operator=(const GateLoader&) = delete;

  // The new gate object (owned here), or null; `error` says why.
  gate::UploadCustomBase* LoadGate(const std::string& moduleFolder, const std::string& siteName,
                                   std::string* error = nullptr);
  // Destroys the gate object, then unloads its library.
  void FreeGate();
  gate::UploadCustomBase* Gate() const { return gate_; }

 private:
  void* library_ = nullptr;
  gate::UploadCustomBase* gate_ = nullptr;
};

}  // namespace exporting
