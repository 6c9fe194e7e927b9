/*
 * Derives cache-relative paths of sound packages. A track id picks a block table and a file
 * letter. A base text is hashed to an MD5 file name, and that name's bytes are hashed again into a
 * two-level folder. The helpers join key, suffix and folder into a .rbf path, while preview paths
 * use the fixed presong folder instead.
 */
#include "content/SoundNames.h"

#include <cstdint>

#include "platform/Crypto.h"
#include "platform/Text.h"

namespace content {

BlockTable BlockTableOf(std::string_view trackId) {
  if (trackId == "9") return {"SONGPARAMD", "D"};
  if (trackId == "10") return {"EFFECTBLOCK", "E"};
  if (trackId == "11") return {"SONGPARAMV", "V"};
  if (trackId == "13") return {"SONGPARAMR", "R"};
  if (trackId == "18") return {"SONGPARAMF", "F"};
  return {"SONGPARAMS", "S"};
}

std::string NormalizeChord(std::string_view trackId, std::string_view chordId) {
  if (trackId == "9" || trackId == "10" || trackId == "13" || trackId == "18") return "0";
  if (chordId == "0") return "1";
  return std::string(chordId);
}

std::string SoundFileName(std::string_view base) { return platform::Md5Hex(platform::Utf8ToCp949(base)); }

std::string SoundFolder(std::string_view name) {
  uint32_t hash = 0;
  // Each char is read as signed char, so bytes of 0x80 and above add as negative values wrapped
  // into uint32; for example, the name "a" alone gives hash 97.
  for (char c : name) hash = hash * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  const uint32_t rest = hash % 1000000u;
  // With rest 123456 the folder is "123/456", and no zero padding is added, so rest 5007 gives
  // "5/7".
  return platform::Format("%d/%d", static_cast<int>(rest / 1000), static_cast<int>(rest % 1000));
}

std::string SoundPathOfBase(std::string_view base) {
  const std::string name = SoundFileName(base);
  return platform::Format("%s/%s.rbf", SoundFolder(name).c_str(), name.c_str());
}

std::string BlockSoundPath(std::string_view key, std::string_view letter) {
  return SoundPathOfBase(std::string(key) + std::string(letter) + "_ef");
}

std::string EffectSoundPath(std::string_view key) { return SoundPathOfBase(std::string(key) + "E_ef"); }

std::string ChordPreviewPath(std::string_view key) { return SoundPathOfBase(std::string(key) + "_ef"); }

std::string PresongPath(std::string_view previewText, PresongKind kind) {
  const std::string text = std::string(previewText) + (kind == PresongKind::Style ? "N" : "T");
  return "presong/" + SoundFileName(text) + ".rbf";
}

}  // namespace content
