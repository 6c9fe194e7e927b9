// Packets of the presence link, both directions:
//   offset 0  uint32 little-endian  length L (counts everything after it)
//   offset 4  1 byte                kind
//   offset 5  L-1 bytes             text, then (outgoing) a terminating zero
// Outgoing login "d": userId 0x07 passwordHash in code page 949.
// Incoming kinds: "e" login failed, "f" login accepted, "h" log out,
// "z" number of users, 0 notice; others are ignored. Incoming text is the
// L-2 bytes after the kind (code page 949).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

inline constexpr char kPresenceLogin = 'd';
inline constexpr char kPresenceLoginFailed = 'e';
inline constexpr char kPresenceLoginAccepted = 'f';
inline constexpr char kPresenceLogOut = 'h';
inline constexpr char kPresenceUserCount = 'z';
inline constexpr char kPresenceNotice = '\0';

// A length beyond this is not a packet of this link: the peer is broken.
inline constexpr uint32_t kMaxPresencePacket = 1u << 20;

struct PresencePacket {
  char kind = 0;
  std::string text;  // UTF-8
};

std::string EncodePresenceLogin(std::string_view userId, std::string_view passwordHash);
// Any kind, text given in UTF-8.
std::string EncodePresencePacket(char kind, std::string_view text);

// Collects bytes as they arrive and hands out whole packets in order.
class PresencePacketReader {
 public:
  void Append(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole packet; nullopt when more bytes are needed. Broken() is
  // set (and nothing more is read) when a length is out of range.
  std::optional<PresencePacket> Next();
  bool Broken() const { return broken_; }
  void Reset() {
    buffer_.clear();
    broken_ = false;
  }

 private:
  std::string buffer_;
  size_t offset_ = 0;
  bool broken_ = false;
};

}  // namespace services
