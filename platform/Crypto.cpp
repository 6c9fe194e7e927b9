/*
 * Thin wrappers over Nettle: one-shot MD5 and SHA-1 digests with a lower-case hex form, an RC4
 * stream whose key stream lives in a heap-held Nettle context, and Blowfish-CBC whose key schedule
 * is set once in the constructor and reused by every Encrypt and Decrypt. The cipher classes keep
 * the Nettle context in a private State struct, so Nettle's headers stay out of the public header.
 */
#include "platform/Crypto.h"

#include <nettle/arcfour.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

namespace platform {

Md5Digest Md5(std::string_view bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  // Nettle takes a length and a byte pointer, so the char data is reinterpreted as bytes; an empty
  // view hashes the empty message.
  md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  Md5Digest digest{};
  md5_digest(&ctx, digest.size(), digest.data());
  return digest;
}

Sha1Digest Sha1(std::string_view bytes) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  Sha1Digest digest{};
  sha1_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::string ToHexLower(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first, so the byte 0xA7 becomes "a7" and a 16-byte MD5 digest becomes 32
    // characters.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string Md5Hex(std::string_view bytes) {
  const Md5Digest d = Md5(bytes);
  return ToHexLower(d.data(), d.size());
}

std::string Sha1Hex(std::string_view bytes) {
  const Sha1Digest d = Sha1(bytes);
  return ToHexLower(d.data(), d.size());
}

struct Rc4::State {
  arcfour_ctx ctx;
};

Rc4::Rc4(std::string_view key) : state_(std::make_unique<State>()) {
  // Keys longer than Nettle's maximum are cut to it, not rejected.
  std::string_view usable = key.substr(0, ARCFOUR_MAX_KEY_SIZE);
  // Nettle needs at least one key byte; an empty key is a caller error that
  // still must not read out of bounds.
  const uint8_t zero = 0;
  arcfour_set_key(&state_->ctx, usable.empty() ? 1 : usable.size(),
                  usable.empty() ? &zero : reinterpret_cast<const uint8_t*>(usable.data()));
}

Rc4::~Rc4() = default;

// The same buffer is passed as source and destination, so the data is enciphered in place and the
// context moves on by size bytes.
void Rc4::Process(uint8_t* data, size_t size) { arcfour_crypt(&state_->ctx, size, data, data); }

struct BlowfishCbc::State {
  blowfish_ctx ctx;
};

BlowfishCbc::BlowfishCbc(std::string_view key) : state_(std::make_unique<State>()) {
  // Outside 8..56 bytes the schedule is never set and valid_ stays false, so Encrypt and Decrypt
  // return nullopt.
  if (key.size() < BLOWFISH_MIN_KEY_SIZE || key.size() > BLOWFISH_MAX_KEY_SIZE) return;
  // A weak key is still a valid key for decoding existing data.
  (void)blowfish_set_key(&state_->ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  valid_ = true;
}

BlowfishCbc::~BlowfishCbc() = default;

std::optional<std::string> BlowfishCbc::Encrypt(const BlowfishIv& iv, std::string_view data) const {
  // No padding is added: 16 bytes give two blocks and the same 16 bytes back enciphered, while 15
  // bytes give nullopt.
  if (!valid_ || data.size() % BLOWFISH_BLOCK_SIZE != 0) return std::nullopt;
  // Nettle's CBC functions overwrite the IV with the last block, so working on a copy makes each
  // call start from the caller's IV and leaves it unchanged.
  BlowfishIv chain = iv;
  std::string out(data.size(), '\0');
  cbc_encrypt(&state_->ctx, reinterpret_cast<nettle_cipher_func*>(blowfish_encrypt), BLOWFISH_BLOCK_SIZE,
              chain.data(), data.size(), reinterpret_cast<uint8_t*>(out.data()),
              reinterpret_cast<const uint8_t*>(data.data()));
  return out;
}

std::optional<std::string> BlowfishCbc::Decrypt(const BlowfishIv& iv, std::string_view data) const {
  if (!valid_ || data.size() % BLOWFISH_BLOCK_SIZE != 0) return std::nullopt;
  BlowfishIv chain = iv;
  std::string out(data.size(), '\0');
  cbc_decrypt(&state_->ctx, reinterpret_cast<nettle_cipher_func*>(blowfish_decrypt), BLOWFISH_BLOCK_SIZE,
              chain.data(), data.size(), reinterpret_cast<uint8_t*>(out.data()),
              reinterpret_cast<const uint8_t*>(data.data()));
  return out;
}

std::optional<std::string> BlowfishCbcEncrypt(std::string_view key, const BlowfishIv& iv, std::string_view data) {
  // A fresh key schedule is computed on every call.
  return BlowfishCbc(key).Encrypt(iv, data);
}

std::optional<std::string> BlowfishCbcDecrypt(std::string_view key, const BlowfishIv& iv, std::string_view data) {
  return BlowfishCbc(key).Decrypt(iv, data);
}

}  // namespace platform
