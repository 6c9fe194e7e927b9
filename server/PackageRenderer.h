// Produces sound packages that are not rendered yet. The content pack's
// manifest knows every package name and how to render it; the store asks
// here only for names it cannot find as files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

class PackageRenderer {
 public:
  virtual ~PackageRenderer() = default;

  // Whether `name` (a package path such as "123/456/<md5>.rbf") can be
  // rendered. Cheap; called on every miss.
  virtual bool Knows(std::string_view name) const = 0;

  // The enciphered package bytes, exactly as served. May take long; the store
  // calls it at most once at a time per name. nullopt with `error` filled on
  // failure. Called from server worker threads.
  virtual std::optional<std::string> Render(std::string_view name, std::string& error) = 0;
};

}  // namespace server
