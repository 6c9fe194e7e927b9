/*
 * Queues download requests from sound objects, fetches each named file over HTTP into a local
 * cache on a worker thread, and hands the result to every object waiting on that name.
 * RequestSound groups requests by name in waiting_, records each object's name in requesters_ and
 * adds one queue item per name. A work message wakes RunQueue, which pops items one at a time and
 * calls Fetch, then Complete. Sound packages share one Connection per queue run, while each
 * recording opens its own. Complete and CancelSound both take the completion lock before the queue
 * lock, so a hand-over and a cancel never interleave.
 */
#include "services/CDownloadThread.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "services/CurlHandle.h"
#include "services/ServiceDefaults.h"
#include "services/SoundCache.h"

namespace services {
namespace {

// Sent as a header on every request of every Connection, to both the sound and the record server.
constexpr char kStreamingAgent[] = "User-Agent: RIFFBOX Streaming Module/0.9";

// Keeps '/' and unreserved characters; everything else is percent-encoded,
// so a take name with spaces or '?' still names one path.
std::string EncodePath(const std::string& path) {
  // Each byte outside the kept set becomes '%' plus the hex digits of its high and low nibble,
  // e.g. a space (0x20) becomes "%20".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A cache file name that stays inside the cache folder.
bool IsSafeCacheName(const std::string& name) {
  // Only the part after the last '/' is checked, e.g. "a/.." is refused while "a/b" passes; an
  // empty base, ".", "..", any control byte below 0x20 or a backslash rejects the name.
  const size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return false;
  return std::none_of(base.begin(), base.end(), [](unsigned char c) { return c < 0x20 || c == '\\'; });
}

}  // namespace

// One HTTP connection kept open across the items of a queue run.
class CDownloadThread::Connection {
 public:
  // The handle may fail to initialise; then no option is set, and Get returns a default Result
  // whose code is CURLE_FAILED_INIT.
  Connection(const ServiceEndpoint& endpoint, const Config& config, const std::atomic<bool>& stopping)
      : endpoint_(endpoint) {
    if (curl_) {
      curl_.SetTimeouts(config.connectTimeoutMs, config.totalTimeoutMs);
      // Shutdown must not wait for a stalled transfer's time-out.
      curl_.AbortWhen(&stopping);
      // headers_ already exists here because members are initialised before the constructor body
      // runs, and it lives as long as the Connection.
      curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers_.get());
    }
  }

  // contentLength stays -1 when no length was announced; asked holds the byte count that a refused
  // body asked for.
  struct Result {
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    curl_off_t contentLength = -1;
    std::string body;
    CurlHandle::BodyFault fault = CurlHandle::BodyFault::None;
    long long asked = 0;
  };

  Result Get(const std::string& path) {
    Result result;
    if (!curl_) return result;
    const std::string url = "http://" + endpoint_.host + ":" + std::to_string(endpoint_.port) + EncodePath(path);
    curl_easy_setopt(curl_.get(), CURLOPT_URL, url.c_str());
    curl_.CollectBody(&result.body, kSoundDownloadLimit);
    result.code = curl_easy_perform(curl_.get());
    // Read right after the transfer: it also turns libcurl's CURLE_FILESIZE_EXCEEDED refusal into
    // TooLarge, with the announced length as asked.
    result.fault = curl_.BodyFaultAfter(result.code);
    result.asked = curl_.LastBodyAsked();
    // Read even after a failed transfer; status stays 0 when no response arrived.
    curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &result.contentLength);
    return result;
  }

 private:
  ServiceEndpoint endpoint_;
  CurlHandle curl_;
  CurlHeaders headers_{{kStreamingAgent}};
};

CDownloadThread::CDownloadThread(Config config) : config_(std::move(config)), worker_("download", kEndMessage) {}

CDownloadThread::~CDownloadThread() { Stop(); }

// The cache folder is created before the worker starts so that the first Fetch can write into it.
// Only kWorkMessage runs the queue; any other message is ignored by this hook.
bool CDownloadThread::Start() {
  platform::CreateFolderPath(config_.cacheFolder);
  platform::WorkerThread::Hooks hooks;
  hooks.onMessage = [this](uint32_t message, uintptr_t, intptr_t) {
    if (message == kWorkMessage) RunQueue();
  };
  return worker_.Start(std::move(hooks), platform::ThreadPriority::BelowNormal);
}

// stopping_ is set first, so RequestSound refuses new work and a running transfer is aborted
// through AbortWhen. The queue is then cleared under both locks before the worker is stopped.
void CDownloadThread::Stop() {
  stopping_ = true;
  ClearDownloads();
  worker_.Stop();
}

// The number before the first '_' picks two folder levels: its thousands group and its last three
// digits. For example, "1234567_x" gives n = 1234567 and "/recfiles/234/567/1234567_x".
std::string CDownloadThread::RecordingPath(const std::string& name) {
  const long long n = platform::ParseLeadingInt(name.substr(0, name.find('_')));
  return platform::Format("/recfiles/%lld/%lld/%s", (n / 1000) % 1000, n % 1000, name.c_str());
}

size_t CDownloadThread::QueueLength() const {
  std::lock_guard lock(queueMutex_);
  return queue_.size();
}

// A repeated request from the same object first cancels its earlier one, so each object waits on
// at most one name. A second object asking for a pending name joins its waiting list and adds no
// queue item. The worker is woken only when it is idle and not paused; a running loop picks up the
// new item by itself.
void CDownloadThread::RequestSound(DownloadRequester* object) {
  if (stopping_ || !object) return;
  const std::string name = object->DownloadFileName();
  if (name.empty()) return;
  std::lock_guard lock(queueMutex_);
  // Track code "14" marks a recording, which is not requested again once loaded; any other code is
  // a sound package.
  Kind kind = Kind::SoundPackage;
  if (object->DownloadTrackCode() == "14") {
    kind = Kind::Recording;
    if (object->LoadState() == SoundLoadState::Loaded) return;
  }
  // Cancelling before re-registering keeps requesters_ and waiting_ from holding this object under
  // two names.
  CancelLocked(object);
  object->SetLoadState(SoundLoadState::Requested);
  requesters_[object] = name;
  auto waiting = waiting_.find(name);
  if (waiting != waiting_.end()) {
    waiting->second.push_back(object);  // already pending: coalesced
  } else {
    waiting_[name] = {object};
    // The queue holds one item per pending name, tagged with the object that created it.
    queue_.push_back({name, kind, object});
  }
  if (!busy_ && !paused_) worker_.PostThreadMessage(kWorkMessage);
}

// Taking the completion lock first waits out a Complete in progress, so no later hand-over for
// this request reaches the object.
void CDownloadThread::CancelSound(DownloadRequester* object) {
  std::lock_guard completion(completionMutex_);
  std::lock_guard lock(queueMutex_);
  CancelLocked(object);
}

// An object that is not registered is ignored. Otherwise it leaves its name's waiting list; when
// that list empties, the name leaves waiting_ and the queue item that this object created is
// dropped. An item already popped by RunQueue still downloads, and its Complete finds no waiting
// list.
void CDownloadThread::CancelLocked(DownloadRequester* object) {
  auto requester = requesters_.find(object);
  if (requester == requesters_.end()) return;
  auto waiting = waiting_.find(requester->second);
  if (waiting != waiting_.end()) {
    auto& list = waiting->second;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    if (list.empty()) {
      waiting_.erase(waiting);
      queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                  [&](const Item& item) { return item.firstRequester == object; }),
                   queue_.end());
    }
  }
  requesters_.erase(requester);
}

// An item being fetched still finishes, but its Complete finds no waiting entry and hands nothing
// over.
void CDownloadThread::ClearDownloads() {
  std::lock_guard completion(completionMutex_);
  std::lock_guard lock(queueMutex_);
  queue_.clear();
  waiting_.clear();
  requesters_.clear();
}

// Pausing does not stop the current item, because RunQueue checks paused_ between items. Unpausing
// wakes the worker only if it is idle and work is queued.
void CDownloadThread::SetPaused(bool paused) {
  std::lock_guard lock(queueMutex_);
  paused_ = paused;
  if (!paused_ && !busy_ && !queue_.empty()) worker_.PostThreadMessage(kWorkMessage);
}

// With no reporter configured the report is dropped.
void CDownloadThread::Report(const std::string& extra, int code, int state) {
  if (config_.reporter) config_.reporter->ShowServiceError(extra, code, state);
}

// busy_ changes only under the queue lock, so RequestSound and SetPaused post a work message only
// when no loop is running to take the new item. The sound Connection lives for the whole run, so
// consecutive packages reuse one libcurl handle.
void CDownloadThread::RunQueue() {
  Connection soundConnection(config_.soundServer, config_, stopping_);
  while (true) {
    Item item;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty() || paused_ || stopping_) {
        busy_ = false;
        return;
      }
      busy_ = true;
      item = queue_.front();
      queue_.pop_front();
    }
    // Complete runs for every popped item, whether it succeeded or failed, so the waiting objects
    // get an answer.
    const bool failed = !Fetch(item, soundConnection);
    Complete(item.name, failed, item.kind);
  }
}

// A cached file counts as success with no request and is only touched. Aborts, refused bodies,
// libcurl errors and non-200 statuses count as failures. A short body, or one with no announced
// length, returns true but writes nothing, and Complete then acts on what the cache holds.
bool CDownloadThread::Fetch(const Item& item, Connection& soundConnection) {
  if (!IsSafeCacheName(item.name)) return false;
  const std::string localPath = CachePathFor(config_.cacheFolder, item.name);
  if (platform::FileExists(localPath)) {
    TouchCacheFile(localPath);
    return true;
  }
  const std::string path =
      item.kind == Kind::SoundPackage ? "/qlnnew/" + item.name : RecordingPath(item.name);
  // Counted before the request, so DownloadCount includes failed and aborted GETs but not cache
  // hits.
  ++downloads_;
  Connection::Result result;
  if (item.kind == Kind::SoundPackage) {
    result = soundConnection.Get(path);
  } else {
    // Each recording opens a fresh connection to the record server.
    Connection recordConnection(config_.recordServer, config_, stopping_);
    result = recordConnection.Get(path);
  }
  if (result.code == CURLE_ABORTED_BY_CALLBACK) return false;  // shutting down: nobody to tell
  if (result.fault != CurlHandle::BodyFault::None) {
    // More than any package or take: the buffer is refused, as one that
    // cannot be allocated.
    Report("", 1006, static_cast<int>(std::min<long long>(result.asked, std::numeric_limits<int>::max())));
    return false;
  }
  // Nothing reaches the cache, so Complete marks a recording RecordingFailed and a package
  // NotAvailable.
  if (result.code == CURLE_PARTIAL_FILE) return true;  // short body: nothing written
  if (result.code != CURLE_OK) {
    Report(path, 1010, 5000);
    return false;
  }
  if (result.status != 200) {
    Report("", 1011, static_cast<int>(result.status));
    return false;
  }
  // Only a complete body reaches the cache; a short one writes nothing.
  if (result.contentLength < 0 || static_cast<size_t>(result.contentLength) != result.body.size()) return true;
  // The atomic write means a reader never sees a half-written cache file; its result becomes the
  // item's success.
  return platform::WriteFileAtomically(localPath, result.body);
}

// Empty and unsafe names are refused before any file access; a missing file gives nullopt, as does
// a failed decipher.
std::optional<std::string> CDownloadThread::DecodeSoundFile(const std::string& name) const {
  if (name.empty() || !IsSafeCacheName(name)) return std::nullopt;
  auto bytes = platform::ReadFileBytes(CachePathFor(config_.cacheFolder, name));
  if (!bytes) return std::nullopt;
  return content::DecipherSoundPackage(*bytes, config_.soundKey);
}

// Runs on the worker and holds both locks for the whole hand-over, decoding included, so
// CancelSound blocks until it ends. A package is decoded once and the same shared bytes go to
// every waiting object. A failed or undecodable package sets NotAvailable. Each waiting object
// loads a recording from the cache path only when the fetch succeeded and the file exists.
void CDownloadThread::Complete(const std::string& name, bool failed, Kind kind) {
  std::lock_guard completion(completionMutex_);
  std::lock_guard lock(queueMutex_);
  auto waiting = waiting_.find(name);
  // No waiting list means every requester cancelled or the downloads were cleared.
  if (waiting == waiting_.end()) return;
  std::vector<DownloadRequester*> objects = std::move(waiting->second);
  waiting_.erase(waiting);

  std::shared_ptr<const std::string> bytes;
  if (kind == Kind::SoundPackage && !failed) {
    if (auto decoded = DecodeSoundFile(name)) bytes = std::make_shared<const std::string>(std::move(*decoded));
  }
  const std::string localPath = CachePathFor(config_.cacheFolder, name);
  for (DownloadRequester* object : objects) {
    requesters_.erase(object);
    if (kind == Kind::SoundPackage) {
      if (bytes) object->HandOverSoundBytes(bytes);
      else object->SetLoadState(SoundLoadState::NotAvailable);
    } else if (failed || !platform::FileExists(localPath)) {
      object->SetLoadState(SoundLoadState::RecordingFailed);
    } else {
      object->LoadSoundFromFile(localPath);
    }
  }
}

}  // namespace services
