// Sound packages as the stream server hands them out. A lookup tries, in
// order: the memory cache, the pack's pre-rendered files (<pack>/qlnnew/<name>,
// previews also at <pack>/<name> for "presong/..."), the packages rendered
// earlier (<keep>/<name>), and finally the renderer. A rendered package is
// written to the keep folder and cached, so it is rendered once; concurrent
// first requests for one name wait for that one render.
//
// Thread-safe: called from every server worker thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/PackageRenderer.h"

namespace server {

using PackageBytes = std::shared_ptr<const std::string>;

class PackageStore {
 public:
  struct Options {
    std::filesystem::path packRoot;   // the content pack folder
    std::filesystem::path keepRoot;   // where rendered packages are kept
    size_t memoryBudgetBytes = 256u << 20;
  };

  enum class Status { Found, NotFound, Failed };
  struct Lookup {
    Status status = Status::NotFound;
    PackageBytes bytes;
    std::string error;
  };

  // renderer may be null (only pre-rendered files are served).
  PackageStore(Options options, PackageRenderer* renderer);
  PackageStore(const PackageStore&) = delete;
  PackageStore& operator=(const PackageStore&) = delete;

  Lookup Get(std::string_view name);

  size_t RenderCount() const;
  size_t CachedBytes() const;

 private:
  Lookup Produce(const std::string& name);
  Lookup ReadFileLookup(const std::filesystem::path& file);
  bool Keep(const std::string& name, const std::string& bytes, std::string& error);
  void Remember(const std::string& name, const PackageBytes& bytes);

  Options options_;
  PackageRenderer* renderer_;

  mutable std::mutex mutex_;
  // Memory cache, least recently used at the back.
  std::list<std::pair<std::string, PackageBytes>> lru_;
  std::unordered_map<std::string, decltype(lru_)::iterator> cached_;
  size_t cachedBytes_ = 0;
  // One shared result per name being produced right now.
  std::unordered_map<std::string, std::shared_future<Lookup>> inFlight_;
  size_t renderCount_ = 0;
};

}  // namespace server
