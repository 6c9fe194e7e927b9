/*
 * Builds the service context and the server endpoints from the start-up settings: each value set
 * in config.ini wins, and otherwise the built-in default or the session's value is kept.
 */
#include "services/ServiceSettings.h"

#include "services/ServiceDefaults.h"

namespace services {

// The host and the port fall back to their built-in values independently, so a config that sets
// only the host still uses port 8080.
ServiceContext MakeServiceContext(const settings::StartupSettings& startup, ServiceErrorReporter* reporter) {
  ServiceContext context;
  context.messageServer.host = startup.messageHost.value_or(std::string(kBuiltInMessageHost));
  context.messageServer.port = startup.messagePort.value_or(kBuiltInMessagePort);
  context.siteArea = startup.siteArea;
  context.reporter = reporter;
  return context;
}

std::string GatewayPath(const ServiceContext& context) { return context.messageServer.host + "/Gateway.php"; }

// The host and the port are each replaced only when their own setting is present.
ServiceEndpoint SoundServer(const settings::StartupSettings& startup, const ServiceEndpoint& fromSession) {
  ServiceEndpoint endpoint = fromSession;
  if (startup.soundHost) endpoint.host = *startup.soundHost;
  if (startup.soundPort) endpoint.port = *startup.soundPort;
  return endpoint;
}

}  // namespace services
