// Files the launcher leaves in the user's temporary folder:
// - "dlatl.tmp": a load request handed from a second start to the running
//   one (UTF-16LE, no byte-order mark); the receiver reads at most 520 bytes
//   for a song or slot and 20480 bytes for track information.
// - "39hunied9h": the whole command line of the last start, UTF-16LE after a
//   byte-order mark.
//
// The temporary folder may be shared with other users (/tmp), so these files
// are created 0600, never followed through a symbolic link, and only read
// when they belong to us: nobody else can plant a load request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

inline constexpr char kHandoverFileName[] = "dlatl.tmp";
inline constexpr char kLastCommandLineFileName[] = "39hunied9h";
inline constexpr size_t kHandoverLoadBytes = 520;
inline constexpr size_t kHandoverTrackBytes = 20480;

enum class ByteOrderMark { kWithout, kWith };

// Writes `text` (UTF-8) as UTF-16LE. False with *error on failure.
[[nodiscard]] bool WriteUtf16File(const std::string& path, std::string_view text, ByteOrderMark mark,
                                  std::string* error = nullptr);
// Reads at most `maxBytes` bytes as UTF-16LE text up to the first NUL
// character (a byte-order mark is skipped). nullopt when the file is
// missing, not ours, or not a regular file.
std::optional<std::string> ReadUtf16File(const std::string& path, size_t maxBytes);

}  // namespace host
