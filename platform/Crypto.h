// Hashes and ciphers on Nettle: MD5 and SHA-1 digests, RC4 with one key
// stream that runs on across calls, and Blowfish in CBC mode with a
// caller-given initial vector (big-endian 32-bit halves, the standard form).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Md5Digest = std::array<uint8_t, 16>;
using Sha1Digest = std::array<uint8_t, 20>;

Md5Digest Md5(std::string_view bytes);
Sha1Digest Sha1(std::string_view bytes);
// Lower-case hexadecimal, two digits per byte.
std::string Md5Hex(std::string_view bytes);
std::string Sha1Hex(std::string_view bytes);
std::string ToHexLower(const uint8_t* bytes, size_t size);

// RC4: every Process call continues the same key stream, so enciphering a
// text in pieces equals enciphering it at once.
class Rc4 {
 public:
  // key: 1..256 bytes.
  explicit Rc4(std::string_view key);
  ~Rc4();
  Rc4(const Rc4&) = delete;
  Rc4& operator=(const Rc4&) = delete;

  void Process(uint8_t* data, size_t size);
  void Process(std::string& data) { Process(reinterpret_cast<uint8_t*>(data.data()), data.size()); }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

using BlowfishIv = std::array<uint8_t, 8>;

// Blowfish with its key schedule computed once (the schedule costs about as
// much as enciphering 4 KiB, so chunked formats keep one of these).
class BlowfishCbc {
 public:
  // key: 8..56 bytes; Valid() is false otherwise.
  explicit BlowfishCbc(std::string_view key);
  ~BlowfishCbc();
  BlowfishCbc(const BlowfishCbc&) = delete;
  BlowfishCbc& operator=(const BlowfishCbc&) = delete;

  bool Valid() const { return valid_; }
  // CBC over a multiple of 8 bytes with the given IV; nullopt otherwise.
  std::optional<std::string> Encrypt(const BlowfishIv& iv, std::string_view data) const;
  std::optional<std::string> Decrypt(const BlowfishIv& iv, std::string_view data) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool valid_ = false;
};

// Blowfish-CBC over data whose length is a multiple of 8 bytes; key 8..56
// bytes. nullopt for a bad length or key size.
std::optional<std::string> BlowfishCbcEncrypt(std::string_view key, const BlowfishIv& iv, std::string_view data);
std::optional<std::string> BlowfishCbcDecrypt(std::string_view key, const BlowfishIv& iv, std::string_view data);

}  // namespace platform
