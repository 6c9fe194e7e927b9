// Starting, event and contest songs (".rbw") addressed by file name: the
// content pack's rbw/ folder first, then the service's own <data>/rbw/.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class SongFiles {
 public:
  SongFiles(std::filesystem::path packFolder, std::filesystem::path dataFolder);

  // The song's bytes; nullopt for an unknown or unsafe name.
  std::optional<std::string> Read(std::string_view fileName) const;

 private:
  std::filesystem::path packSongs_;
  std::filesystem::path dataSongs_;
};

}  // namespace server
