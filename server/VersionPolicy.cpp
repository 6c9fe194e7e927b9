/*
 * Builds the version reply: a set override applies to every build, otherwise a build other than
 * currentBuild gets the outdated values; the notice loses separators.
 */
#include "server/VersionPolicy.h"

#include "server/ListText.h"

namespace server {

std::string VersionPolicy::Reply(std::string_view clientBuild) const {
  std::string status = "1";
  std::string forced = "0";
  if (statusOverride) {
    status = *statusOverride;
    forced = forcedOverride;
  } else if (clientBuild != currentBuild) {
    status = outdatedStatus;
    forced = outdatedForced;
  }
  return status + kFieldSeparator + forced + kFieldSeparator + WithoutSeparators(notice);
}

}  // namespace server
