// HTTP GET of a song URL. Implemented by the online services layer, which
// decides which schemes and hosts it fetches from.
#pragma once

#include <optional>
#include <string>

namespace song {

class UrlFetcher {
 public:
  virtual ~UrlFetcher() = default;
  // The response body, or nullopt when the request failed (the fetcher has
  // reported the failure itself).
  virtual std::optional<std::string> Fetch(const std::string& url) = 0;
};

}  // namespace song
