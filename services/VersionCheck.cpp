/*
 * Runs the start-up version check against the message server and acts on its reply through the
 * caller's hooks. It also swaps in a freshly downloaded updater at shutdown.
 */
#include "services/VersionCheck.h"

#include <filesystem>

#include "platform/Folders.h"
#include "platform/Text.h"
#include "services/ReplyFields.h"
#include "services/ServiceDefaults.h"
#include "services/ServiceRequest.h"

namespace services {

bool CheckVersion(const ServiceContext& context, int languageIndex, const VersionCheckHooks& hooks) {
  // isweb is always sent as 0 from here.
  const std::string url = platform::Format("/msgs/appver.qln?ver=%s&language=%d&isweb=%d",
                                           std::string(kBuildNumber).c_str(), languageIndex, 0);
  // The reply is requested with tag 10. An empty reply leaves no status of "1" or "2", so it leads
  // to the updater message.
  std::vector<std::string> fields = SplitReply(ServiceRequest(context, url, 10), kFieldSeparator);
  for (std::string& field : fields) field = platform::Trim(field);
  const std::string status = fields[0];
  const std::string forced = fields.size() > 1 ? fields[1] : "";
  const std::string notice = fields.size() > 2 ? fields[2] : "";
  // The notice is shown before the status is acted on, whatever that status is.
  if (!notice.empty() && hooks.showNotice) hooks.showNotice(notice);
  if (status == "1") return true;
  // Without a postToHost hook, any status other than "1" still returns false, but nothing is
  // posted.
  if (hooks.postToHost) {
    if (status == "2") hooks.postToHost(kHostCloseMessage, 0);
    else hooks.postToHost(kHostStartUpdaterMessage, forced == "1" ? 1 : 0);
  }
  return false;
}

bool SwapUpdater(const std::string& moduleFolder) {
  const std::filesystem::path fresh = platform::JoinPath(moduleFolder, "upgrade1.exe");
  const std::filesystem::path current = platform::JoinPath(moduleFolder, "upgrade.exe");
  std::error_code ec;
  if (!std::filesystem::exists(fresh, ec)) return false;
  const bool copied =
      std::filesystem::copy_file(fresh, current, std::filesystem::copy_options::overwrite_existing, ec);
  // The fresh file is removed even when the copy failed, and `copied` alone decides the result.
  std::filesystem::remove(fresh, ec);
  return copied;
}

}  // namespace services
