/*
 * Finds one key's value in a song text by plain substring searches: the section header, then the
 * body up to the next header, then the key after a line feed, then the value up to the line end.
 */
#include "song/SongTextValue.h"

#include "platform/Text.h"

namespace song {

std::string GetSongTextValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::string_view text) {
  const std::string header = "[" + platform::ToUpperAscii(section) + "]";
  const size_t headerAt = text.find(header);
  if (headerAt == std::string_view::npos) return std::string(defaultValue);

  std::string_view body = text.substr(headerAt + header.size());
  const size_t nextHeader = body.find("\r\n[");
  if (nextHeader != std::string_view::npos) body = body.substr(0, nextHeader);

  // The leading line feed keeps a key from matching the tail of a longer key, e.g. "\nvolume="
  // does not match "\nmastervolume=".
  const std::string keyLine = "\n" + platform::ToLowerAscii(key) + "=";
  const size_t keyAt = body.find(keyLine);
  if (keyAt == std::string_view::npos) return std::string(defaultValue);

  std::string_view value = body.substr(keyAt + keyLine.size());
  const size_t lineEnd = value.find("\r\n");
  if (lineEnd != std::string_view::npos) value = value.substr(0, lineEnd);
  return std::string(value);
}

}  // namespace song
