// The answer to the client's start-up version check: status, forced flag and
// notice, separated by character 7. Status "1" lets the client run, "2"
// closes it, anything else asks it to start the updater (forced when the
// flag is "1").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct VersionPolicy {
  // The build the service considers current; that build gets status "1".
  std::string currentBuild = "201504210";
  // Other builds are asked to update.
  std::string outdatedStatus = "3";
  std::string outdatedForced = "0";
  // When set, every build gets this status (e.g. "2" to close all clients).
  std::optional<std::string> statusOverride;
  std::string forcedOverride = "0";
  // Shown by the client before it acts on the status; empty for none.
  std::string notice;

  std::string Reply(std::string_view clientBuild) const;
};

}  // namespace server
