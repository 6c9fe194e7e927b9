/*
 * Builds and reads the length-prefixed packets of the presence link. Encoding puts a four-byte
 * little-endian length in front of the kind, text and terminator. PresencePacketReader keeps the
 * bytes it has received and an offset into them. It hands out one packet per Next call and drops
 * the bytes it has used only when it runs short of data.
 */
#include "services/PresencePacket.h"

#include "platform/Text.h"

namespace services {

std::string EncodePresencePacket(char kind, std::string_view text) {
  const std::string bytes = platform::Utf8ToCp949(text);
  // The length counts the kind byte and the trailing zero: text "ab" gives length 4 and an 8-byte
  // packet.
  const uint32_t length = static_cast<uint32_t>(bytes.size() + 2);
  std::string packet;
  packet.reserve(4 + length);
  for (int shift = 0; shift < 32; shift += 8) packet += static_cast<char>((length >> shift) & 0xFF);
  packet += kind;
  packet += bytes;
  packet += '\0';
  return packet;
}

std::string EncodePresenceLogin(std::string_view userId, std::string_view passwordHash) {
  std::string text(userId);
  text += '\x07';
  text += passwordHash;
  return EncodePresencePacket(kPresenceLogin, text);
}

std::optional<PresencePacket> PresencePacketReader::Next() {
  while (!broken_) {
    if (buffer_.size() - offset_ < 4) break;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<uint8_t>(buffer_[offset_ + i])) << (8 * i);
    if (length > kMaxPresencePacket) {
      broken_ = true;
      break;
    }
    // Written this way so the subtraction cannot underflow: at least 4 bytes are known to remain.
    if (buffer_.size() - offset_ - 4 < length) break;
    const size_t start = offset_ + 4;
    offset_ = start + length;
    if (length == 0) continue;  // no kind byte: nothing to handle
    PresencePacket packet;
    packet.kind = buffer_[start];
    // A length of 1 yields the kind with empty text; otherwise the last byte, the terminator, is
    // left out of the text.
    if (length >= 2) {
      std::string text = buffer_.substr(start + 1, length - 2);
      // The text ends at its first zero byte.
      text.resize(std::min(text.size(), text.find('\0')));
      packet.text = platform::Cp949ToUtf8(text);
    }
    return packet;
  }
  // Used bytes are dropped only here, so a run of whole packets is read without moving the buffer
  // each time.
  buffer_.erase(0, offset_);
  offset_ = 0;
  return std::nullopt;
}

}  // namespace services
