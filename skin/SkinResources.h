// The resource table a skin package carries, and the sealing of each
// resource with the song-protection cipher under the package's pass phrase.
//
// Table layout (integers are unsigned 32-bit little-endian):
//   offset      size    field
//   0           8       magic "RBSRES01"
//   8           4       entry count N
//   12          20*N    entries: type (8 bytes ASCII, zero-padded), id,
//                       data offset (from the table's start), data size
//   ...                 the sealed data of every entry
// A sealed resource is RC4(content || SHA-1(content)), the form of a
// protected song blob, so it opens only with the pass phrase and a changed
// byte anywhere is found by the digest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

inline constexpr std::string_view kResourceTableMagic = "RBSRES01";
inline constexpr size_t kResourceTypeSize = 8;

struct SkinResource {
  std::string type;  // at most 8 ASCII characters: "SWF", "IP", "PORT", "SHAPE"
  uint32_t id = 0;
  std::string sealed;
};

// The table holding `resources` in order; empty when a type name is longer
// than 8 characters or the table would pass 4 GiB.
std::string WriteResourceTable(const std::vector<SkinResource>& resources);

// Reads a table in place; the bytes must outlive it. A malformed table has
// no resources.
class ResourceTable {
 public:
  explicit ResourceTable(std::string_view bytes);
  bool IsValid() const { return valid_; }
  // The sealed bytes of resource (type, id), or nullopt when there is none.
  std::optional<std::string_view> Find(std::string_view type, uint32_t id) const;

 private:
  std::string_view bytes_;
  uint32_t count_ = 0;
  bool valid_ = false;
};

std::string SealResource(std::string_view content, std::string_view passPhrase);
// The content of a sealed resource, or nullopt when its digest does not
// match (damaged, or sealed under another pass phrase).
std::optional<std::string> OpenResource(std::string_view sealed, std::string_view passPhrase);

}  // namespace skin
