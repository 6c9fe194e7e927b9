/*
 * Keeps named values in one INI file, one section per key path and one entry per value name. Each
 * read or write opens the file anew through IniFile, and a write first creates the file's folder.
 */
#include "platform/RegistryStore.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace platform {

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

RegistryStore RegistryStore::ForThisUser() {
  return RegistryStore(JoinPath(ConfigFolder(), "RiffBox/registry.ini"));
}

std::optional<std::string> RegistryStore::ReadValue(std::string_view keyPath, std::string_view name) const {
  return IniFile(path_).Find(keyPath, name);
}

bool RegistryStore::WriteValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  if (!CreateFolderPath(ParentFolder(path_))) return false;
  IniFile ini(path_);
  return ini.WriteString(keyPath, name, value);
}

}  // namespace platform
