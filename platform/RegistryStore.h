// Stand-in for the few registry values the program keeps: one INI file per
// user, one section per registry key path (e.g.
// "HKEY_LOCAL_MACHINE\SOFTWARE\...\Item"), one entry per value name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class RegistryStore {
 public:
  explicit RegistryStore(std::string path);
  // $XDG_CONFIG_HOME/RiffBox/registry.ini
  static RegistryStore ForThisUser();

  const std::string& Path() const { return path_; }

  std::optional<std::string> ReadValue(std::string_view keyPath, std::string_view name) const;
  // Creates the store's folder when needed; false when it cannot be written.
  [[nodiscard]] bool WriteValue(std::string_view keyPath, std::string_view name, std::string_view value);

 private:
  std::string path_;
};

}  // namespace platform
