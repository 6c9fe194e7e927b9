/*
 * Builds the service's web address from settings or from the message server, and opens http(s)
 * pages through xdg-open.
 */
#include "bridge/WebLinks.h"

#include "engine/CEngineMain.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "settings/ConfigKeys.h"
#include "settings/SettingsStore.h"

namespace bridge {

std::string WebAddress(engine::CEngineMain& core) {
  std::string address =
      platform::Trim(core.Settings().ReadText(settings::config::kOptions, settings::config::kWebHost, ""));
  if (address.empty()) {
    const services::ServiceEndpoint& server = core.Account().Context().messageServer;
    // With no configured address and no message-server host the result is "", and AppGatewayPath
    // passes that on as "".
    if (server.host.empty()) return {};
    address = server.host;
    // Port 80 is omitted; a host with port 8080 gets ":8080" appended.
    if (server.port != 80) address += ":" + std::to_string(server.port);
  }
  if (address.find("://") == std::string::npos) address = "http://" + address;
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string AppGatewayPath(engine::CEngineMain& core) {
  const std::string web = WebAddress(core);
  return web.empty() ? std::string() : web + "/APP/Gateway.php";
}

bool OpenWebPage(const std::string& url) {
  const std::string lower = platform::ToLowerAscii(url.substr(0, 8));
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return false;
  return platform::StartProcess({"xdg-open", url});
}

}  // namespace bridge
