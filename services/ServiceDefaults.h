// Built-in service values. The hosts are configuration (config.ini
// overrides them); the built-in defaults point at the reference service that
// `make run` starts on this machine.
#pragma once

#include <string_view>

namespace services {

inline constexpr std::string_view kBuiltInMessageHost = "127.0.0.1";
inline constexpr int kBuiltInMessagePort = 8080;
inline constexpr std::string_view kBuiltInExportHost = "127.0.0.1:8080";
// This program's build number, as the version check sends it.
inline constexpr std::string_view kBuildNumber = "201504210";

}  // namespace services
