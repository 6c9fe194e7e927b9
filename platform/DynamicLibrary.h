// A shared library loaded at run time (plug-ins: the skin package, the upload
// gate). Exports are found by their exact exported name, which for C++
// functions is the mangled name.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library with every symbol bound now (a missing dependency
  // fails here, not at the first call). A path without '/' is searched the
  // way the dynamic linker searches. Closes a library opened before.
  [[nodiscard]] bool Open(const std::string& path);
  // Unloads the library; every pointer found in it becomes invalid.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // The address of the export, or nullptr (with LastError set).
  void* FindExport(const char* exportedName);
  template <typename Function>
  Function* FindFunction(const char* exportedName) {
    return reinterpret_cast<Function*>(FindExport(exportedName));
  }

  // The loader's text for the last failure of Open or FindExport.
  const std::string& LastError() const { return lastError_; }

 private:
  void* handle_ = nullptr;
  std::string lastError_;
};

}  // namespace platform
