/*
 * Serves package bytes through Get, which checks the in-memory LRU cache and then joins or starts
 * one production per name. Produce tries the file locations in turn and falls back to the
 * renderer, keeping rendered bytes on disk. Get caches successful results and hands each result to
 * waiters through a shared future. The mutex guards the cache, the in-flight table and the render
 * count, and is never held during file reads or renders.
 */
#include "server/PackageStore.h"


#include <fstream>
#include <iterator>
#include <system_error>

#include "server/SafePath.h"

namespace server {

namespace {

constexpr std::string_view kPreviewPrefix = "presong/";

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

PackageStore::PackageStore(Options options, PackageRenderer* renderer)
    : options_(std::move(options)), renderer_(renderer) {}

PackageStore::Lookup PackageStore::Get(std::string_view requested) {
  // Names that fail IsSafeRelativeName are refused before any lookup, so they never reach the
  // in-flight table or the file system.
  if (!IsSafeRelativeName(requested)) return {Status::NotFound, nullptr, "bad package name"};
  const std::string name(requested);

  std::shared_future<Lookup> pending;
  std::promise<Lookup> promise;
  {
    std::lock_guard lock(mutex_);
    if (auto it = cached_.find(name); it != cached_.end()) {
      // splice moves the hit to the front without copying, marking it most recently used. The
      // iterator stored in cached_ stays valid.
      lru_.splice(lru_.begin(), lru_, it->second);
      return {Status::Found, it->second->second, {}};
    }
    if (auto it = inFlight_.find(name); it != inFlight_.end()) {
      pending = it->second;
    } else {
      // The first caller registers its future before releasing the lock. A second caller for the
      // same name then finds it and waits instead of producing again.
      inFlight_.emplace(name, promise.get_future().share());
    }
  }
  if (pending.valid()) return pending.get();

  Lookup result;
  try {
    result = Produce(name);
  } catch (const std::exception& e) {
    // An exception becomes a Failed result, so the promise below is still fulfilled and any
    // waiters get the same failure.
    result = {Status::Failed, nullptr, e.what()};
  }
  {
    std::lock_guard lock(mutex_);
    if (result.status == Status::Found) Remember(name, result.bytes);
    // Failures are not cached; erasing the in-flight entry lets the next request try again.
    inFlight_.erase(name);
  }
  // Set after the lock is released. A caller arriving in between finds the cached bytes, or starts
  // a new production after a failure.
  promise.set_value(result);
  return result;
}

PackageStore::Lookup PackageStore::Produce(const std::string& name) {
  if (auto file = ResolveFileInside(options_.packRoot / "qlnnew", name)) return ReadFileLookup(*file);
  if (name.starts_with(kPreviewPrefix)) {
    if (auto file = ResolveFileInside(options_.packRoot, name)) return ReadFileLookup(*file);
  }
  if (auto file = ResolveFileInside(options_.keepRoot, name)) return ReadFileLookup(*file);
  if (!renderer_ || !renderer_->Knows(name)) return {Status::NotFound, nullptr, {}};

  std::string error;
  auto rendered = renderer_->Render(name, error);
  {
    std::lock_guard lock(mutex_);
    ++renderCount_;
  }
  if (!rendered) return {Status::Failed, nullptr, "render " + name + ": " + error};
  auto bytes = std::make_shared<const std::string>(std::move(*rendered));
  // A package that cannot be kept is still served; it renders again later.
  Keep(name, *bytes, error);
  return {Status::Found, std::move(bytes), {}};
}

PackageStore::Lookup PackageStore::ReadFileLookup(const std::filesystem::path& file) {
  auto bytes = ReadWholeFile(file);
  if (!bytes) return {Status::Failed, nullptr, "cannot read " + file.string()};
  return {Status::Found, std::make_shared<const std::string>(std::move(*bytes)), {}};
}

bool PackageStore::Keep(const std::string& name, const std::string& bytes, std::string& error) {
  const auto target = TargetInside(options_.keepRoot, name);
  if (!target) return false;
  std::error_code ec;
  std::filesystem::create_directories(target->parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // Write beside the target and rename, so a reader never sees half a file.
  const auto temporary = target->string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = "cannot write " + temporary;
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, *target, ec);
  if (ec) {
    error = ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

void PackageStore::Remember(const std::string& name, const PackageBytes& bytes) {
  // A package larger than the whole budget is never cached, since adding it would evict everything
  // including itself.
  if (bytes->size() > options_.memoryBudgetBytes) return;
  lru_.emplace_front(name, bytes);
  cached_[name] = lru_.begin();
  cachedBytes_ += bytes->size();
  // Evicts from the back until the total fits the budget. For example, with a budget of 10 and
  // packages of 4 then 5 cached, adding 3 makes 12; the oldest (4) is dropped, leaving 8.
  while (cachedBytes_ > options_.memoryBudgetBytes && !lru_.empty()) {
    cachedBytes_ -= lru_.back().second->size();
    cached_.erase(lru_.back().first);
    lru_.pop_back();
  }
}

size_t PackageStore::RenderCount() const {
  std::lock_guard lock(mutex_);
  return renderCount_;
}

size_t PackageStore::CachedBytes() const {
  std::lock_guard lock(mutex_);
  return cachedBytes_;
}

}  // namespace server
