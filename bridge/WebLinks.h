// The service's web pages the movies link to, opened in the user's browser.
//
// The web address is config.ini's RIFFBOX_URL (section OPTIONS); without it
// the message server's own site ("http://host:port") stands in, which is
// where the reference service serves its pages. Only http and https
// addresses are ever handed to the browser: a setting pointing elsewhere
// (a file, another scheme) opens nothing.
#pragma once

#include <string>

namespace engine {
class CEngineMain;
}

namespace bridge {

// "http://host[:port]" without a trailing '/', or "" when there is none.
std::string WebAddress(engine::CEngineMain& core);
// The web gateway: WebAddress + "/APP/Gateway.php" ("" without an address).
std::string AppGatewayPath(engine::CEngineMain& core);

// Starts the desktop's browser (xdg-open, no shell between) on `url`.
// False when the address is not http(s) or xdg-open could not start.
bool OpenWebPage(const std::string& url);

}  // namespace bridge
