// The start-up version check and the updater swap at shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/ServiceContext.h"

namespace services {

// Messages to the host window.
inline constexpr uint32_t kHostCloseMessage = 11024;
inline constexpr uint32_t kHostStartUpdaterMessage = 11025;

struct VersionCheckHooks {
  // Shows the server's notice and waits for the user.
  std::function<void(const std::string& notice)> showNotice;
  // Posts a message to the host window.
  std::function<void(uint32_t message, uintptr_t wParam)> postToHost;
};

// True when start-up may continue. Status "1" runs; "2" closes the program;
// anything else (an empty reply included) asks the host to start the
// updater, forced when the second field is "1".
bool CheckVersion(const ServiceContext& context, int languageIndex, const VersionCheckHooks& hooks);

// When "upgrade1.exe" exists in the module folder, copies it over
// "upgrade.exe" and deletes it (the delete is tried even when the copy fails).
// True when a new updater was put in place.
bool SwapUpdater(const std::string& moduleFolder);

}  // namespace services
