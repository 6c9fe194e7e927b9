/*
 * Derives pack paths from texts: the MD5 hex digest of the text's CP949 bytes names the file, and
 * for hashed paths a multiplicative 65599 hash of that digest picks two folder levels.
 */
#include "contentgen/PackageNaming.h"

#include <cstdint>

#include "platform/Crypto.h"
#include "platform/Text.h"

namespace contentgen {

namespace {

std::string Md5Name(std::string_view text) { return platform::Md5Hex(platform::Utf8ToCp949(text)); }

}  // namespace

std::string HashedPackagePath(std::string_view baseText) {
  const std::string name = Md5Name(baseText);
  uint32_t h = 0;
  // Each character is sign-extended before it is added, and the hash wraps modulo 2^32. Hex digits
  // are ASCII, so the sign extension never changes a digest's hash.
  for (char c : name) h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  // r lies in 0..999999 and is split into thousands and units; for example, r = 123456 gives the
  // folders "123/456".
  const uint32_t r = h % 1000000u;
  return platform::Format("%u/%u/%s.rbf", r / 1000u, r % 1000u, name.c_str());
}

std::string BlockPackagePath(long long key, std::string_view letter) {
  return HashedPackagePath(std::to_string(key) + std::string(letter) + "_ef");
}

std::string EffectPackagePath(long long key) { return HashedPackagePath(std::to_string(key) + "E_ef"); }

std::string StylePreviewPath(std::string_view previewText) {
  return "presong/" + Md5Name(std::string(previewText) + "N") + ".rbf";
}

std::string TempoPreviewPath(std::string_view previewText) {
  return "presong/" + Md5Name(std::string(previewText) + "T") + ".rbf";
}

}  // namespace contentgen
