/*
 * Builds and reads the resource table, and seals or opens single resources. WriteResourceTable
 * lays out the header, then the fixed-size entries, then the sealed bytes in entry order.
 * ResourceTable checks that layout once in its constructor, and Find then reads entries without
 * further bounds checks. Sealing and opening wrap the song cipher, adding and removing a tail the
 * size of the digest.
 */
#include "skin/SkinResources.h"

#include <cstring>
#include <limits>

#include "song/SongProtection.h"

namespace skin {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 20;

// Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t GetU32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // Builds the value from the highest-addressed byte down; the caller keeps at + 4 within the
  // bytes.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

}  // namespace

std::string WriteResourceTable(const std::vector<SkinResource>& resources) {
  // All sizes are checked before anything is written, so a failure returns an empty string rather
  // than a partial table.
  size_t total = kHeaderSize + kEntrySize * resources.size();
  for (const SkinResource& r : resources) {
    if (r.type.empty() || r.type.size() > kResourceTypeSize) return {};
    total += r.sealed.size();
  }
  if (total > std::numeric_limits<uint32_t>::max()) return {};

  std::string table(kResourceTableMagic);
  PutU32(table, static_cast<uint32_t>(resources.size()));
  // Data starts after the header and all entries: two resources of 30 and 50 sealed bytes get
  // offsets 52 and 82, for a 132-byte table.
  size_t dataOffset = kHeaderSize + kEntrySize * resources.size();
  for (const SkinResource& r : resources) {
    std::string type = r.type;
    type.resize(kResourceTypeSize, '\0');
    table += type;
    PutU32(table, r.id);
    PutU32(table, static_cast<uint32_t>(dataOffset));
    PutU32(table, static_cast<uint32_t>(r.sealed.size()));
    dataOffset += r.sealed.size();
  }
  for (const SkinResource& r : resources) table += r.sealed;
  return table;
}

ResourceTable::ResourceTable(std::string_view bytes) : bytes_(bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, kResourceTableMagic.size()) != kResourceTableMagic) return;
  count_ = GetU32(bytes, 8);
  // Bounding the count keeps every entry read inside the bytes: a 100-byte table allows at most 4
  // entries.
  if (count_ > (bytes.size() - kHeaderSize) / kEntrySize) return;
  // Every entry's data must lie inside the table.
  for (uint32_t i = 0; i < count_; ++i) {
    const size_t entry = kHeaderSize + kEntrySize * i;
    // Offset and size are summed in 64 bits, so a large offset cannot wrap past the check.
    const uint64_t offset = GetU32(bytes, entry + 12);
    const uint64_t size = GetU32(bytes, entry + 16);
    if (offset + size > bytes.size()) return;
  }
  valid_ = true;
}

std::optional<std::string_view> ResourceTable::Find(std::string_view type, uint32_t id) const {
  if (!valid_ || type.size() > kResourceTypeSize) return std::nullopt;
  std::string padded(type);
  padded.resize(kResourceTypeSize, '\0');
  // The scan is linear; when two entries share a type and id, the first one wins.
  for (uint32_t i = 0; i < count_; ++i) {
    const size_t entry = kHeaderSize + kEntrySize * i;
    if (bytes_.substr(entry, kResourceTypeSize) != padded || GetU32(bytes_, entry + 8) != id) continue;
    return bytes_.substr(GetU32(bytes_, entry + 12), GetU32(bytes_, entry + 16));
  }
  return std::nullopt;
}

std::string SealResource(std::string_view content, std::string_view passPhrase) {
  std::string sealed(content);
  // The added bytes give the cipher room for the digest.
  sealed.resize(content.size() + song::kSongDigestSize);
  song::EncryptSongData(sealed.size(), reinterpret_cast<uint8_t*>(sealed.data()), passPhrase);
  return sealed;
}

std::optional<std::string> OpenResource(std::string_view sealed, std::string_view passPhrase) {
  // Input too short to hold a digest has nothing to open.
  if (sealed.size() < song::kSongDigestSize) return std::nullopt;
  std::string content(sealed);
  if (!song::DecryptSongData(reinterpret_cast<uint8_t*>(content.data()), content.size(), passPhrase)) {
    return std::nullopt;
  }
  // Dropping the digest leaves the original content.
  content.resize(content.size() - song::kSongDigestSize);
  return content;
}

}  // namespace skin
