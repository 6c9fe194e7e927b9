// Built-in service values. The hosts are configuration (config.ini
// overrides them); the built-in defaults point at the reference service that
// `make run` starts on this machine.
#pragma once

#include <cstddef>
#include <string_view>

namespace services {

inline constexpr std::string_view kBuiltInMessageHost = "127.0.0.1";
inline constexpr int kBuiltInMessagePort = 8080;
inline constexpr std::string_view kBuiltInExportHost = "127.0.0.1:8080";
// This program's build number, as the version check sends it.
inline constexpr std::string_view kBuildNumber = "201504210";

// The most a reply body may hold, per kind of request; a server that
// announces or sends more is refused, so a hostile or broken peer cannot
// exhaust memory. Message-server replies are lists and short texts; sound
// packages are a few hundred kilobytes and takes a few minutes of audio.
inline constexpr size_t kServiceReplyLimit = size_t{4} << 20;
inline constexpr size_t kSoundDownloadLimit = size_t{64} << 20;
inline constexpr size_t kPreviewLimit = size_t{32} << 20;

}  // namespace services
