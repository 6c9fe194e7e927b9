/*
 * Returns a song file's whole contents by name, looking under the pack's rbw folder first and
 * under the data folder's rbw folder only when the first lookup resolves nothing; an open or read
 * failure also yields nullopt.
 */
#include "server/SongFiles.h"

#include <fstream>
#include <iterator>

#include "server/SafePath.h"

namespace server {

SongFiles::SongFiles(std::filesystem::path packFolder, std::filesystem::path dataFolder)
    : packSongs_(std::move(packFolder) / "rbw"), dataSongs_(std::move(dataFolder) / "rbw") {}

std::optional<std::string> SongFiles::Read(std::string_view fileName) const {
  auto file = ResolveFileInside(packSongs_, fileName);
  if (!file) file = ResolveFileInside(dataSongs_, fileName);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace server
