// Service endpoints from the start-up settings: the config.ini overrides where
// present, the built-in values otherwise.
#pragma once

#include <string>

#include "services/ServiceContext.h"
#include "settings/StartupSettings.h"

namespace services {

ServiceContext MakeServiceContext(const settings::StartupSettings& startup, ServiceErrorReporter* reporter);
// Message host + "/Gateway.php", no scheme in front.
std::string GatewayPath(const ServiceContext& context);
// The sound server of the session, replaced by RIFFBOX_PUMP_URL/PORT when set.
ServiceEndpoint SoundServer(const settings::StartupSettings& startup, const ServiceEndpoint& fromSession);

}  // namespace services
