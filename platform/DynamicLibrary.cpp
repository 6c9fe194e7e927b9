/*
 * Owns at most one dlopen handle and closes it on destruction, on a new Open or on
 * move-assignment; moves pass the handle on and leave the source empty. Each failure stores the
 * loader's text in lastError_, which a successful Open clears.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

std::string TakeLoaderError(const char* fallback) {
  const char* text = dlerror();
  // dlerror may report nothing, so the caller's fallback text keeps LastError non-empty.
  return text != nullptr ? text : fallback;
}

}  // namespace

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), lastError_(std::move(other.lastError_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    // The library held so far is unloaded before the other's handle is taken over.
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    lastError_ = std::move(other.lastError_);
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  // Clears any earlier loader error, so the text read after a failure belongs to this dlopen.
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    lastError_ = TakeLoaderError("cannot load library");
    return false;
  }
  lastError_.clear();
  return true;
}

void DynamicLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::FindExport(const char* exportedName) {
  if (handle_ == nullptr) {
    lastError_ = "no library is open";
    return nullptr;
  }
  // An export may legitimately be null, so dlerror, not the result, tells failure.
  dlerror();
  void* address = dlsym(handle_, exportedName);
  if (const char* failure = dlerror(); failure != nullptr) {
    lastError_ = failure;
    return nullptr;
  }
  return address;
}

}  // namespace platform
