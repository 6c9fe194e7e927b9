/*
 * Fetches an enciphered sound package for preview, from the local cache when the file is there and
 * otherwise from the sound server, and starts playback before the download ends. Transfer collects
 * the body libcurl delivers and deciphers it chunk by chunk into a ProgressiveSoundBuffer sized
 * from the announced length. It calls the startPreview hook once enough chunks are in.
 * FetchPreview then sorts the outcome into a cancel, an error shown through the reporter, or
 * success. On success it stores the still-enciphered body in the cache, so a later call for the
 * same name takes the FromCache path.
 */
#include "services/PreviewFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "platform/Crypto.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "services/CurlHandle.h"
#include "services/ReplyFields.h"
#include "services/SoundCache.h"

namespace services {
namespace {

constexpr size_t kChunk = content::kCipherChunk;

struct Transfer {
  const PreviewFetchConfig* config;
  const PreviewFetchHooks* hooks;
  CURL* curl;
  int startMs;
  int endMs;
  size_t startAfterChunk;
  // Held by reference: the cipher belongs to FetchPreview, which outlives the transfer.
  const platform::BlowfishCbc& cipher;
  std::string raw;
  std::shared_ptr<ProgressiveSoundBuffer> buffer;
  size_t chunksPlaced = 0;
  bool started = false;
  bool failedChunk = false;
  bool notOk = false;
  // Set when the announced or received body exceeded the limit or could not
  // be allocated: error 1006 with the size asked for.
  long long refusedSize = -1;

  // Deciphers and places every whole chunk received so far (all of them,
  // the short last one included, when `final`).
  void PlaceReadyChunks(bool final) {
    // Chunks are deciphered strictly in order, and one that fails to decipher stops all further
    // placing for this transfer.
    while (buffer && !failedChunk) {
      const size_t offset = chunksPlaced * kChunk;
      if (offset >= raw.size()) break;
      const size_t available = raw.size() - offset;
      // During the transfer a short tail may still grow, so it waits; when final is set it is the
      // last chunk.
      if (available < kChunk && !final) break;
      const std::string_view chunk = std::string_view(raw).substr(offset, kChunk);
      auto plain = cipher.Decrypt(platform::BlowfishIv{}, chunk);
      if (!plain) {
        failedChunk = true;
        break;
      }
      buffer->PlaceChunk(chunksPlaced, *plain);
      ++chunksPlaced;
      // Playback starts once, as soon as the count reaches startAfterChunk, so playing overlaps
      // the rest of the download.
      if (!started && chunksPlaced == startAfterChunk) Start();
    }
  }

  void Start() {
    started = true;
    if (hooks->startPreview) hooks->startPreview(buffer, startMs, endMs);
  }

  // libcurl calls this on the preview thread: nothing may throw out of it.
  static size_t Write(char* data, size_t size, size_t count, void* opaque) noexcept {
    auto* self = static_cast<Transfer*>(opaque);
    const size_t bytes = size * count;
    // The first delivery decides: status and announced length are checked once, and after that
    // buffer or notOk records the decision for later calls.
    if (!self->buffer && !self->notOk) {
      long status = 0;
      curl_off_t length = -1;
      curl_easy_getinfo(self->curl, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_getinfo(self->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (status != 200 || length < 0) {
        // Nothing of this body is used: end the transfer rather than read
        // whatever the server keeps sending.
        self->notOk = true;
        return 0;
      }
      // A length over the limit is refused before any memory is reserved for it.
      if (static_cast<unsigned long long>(length) > self->config->bodyLimit) {
        self->refusedSize = length;
        return 0;
      }
      try {
        self->raw.reserve(static_cast<size_t>(length));
        // The buffer is sized to the announced enciphered length, and each later write is checked
        // against that size.
        self->buffer = std::make_shared<ProgressiveSoundBuffer>(static_cast<size_t>(length));
      } catch (const std::bad_alloc&) {
        self->refusedSize = length;
        return 0;
      }
    }
    if (self->notOk) return 0;
    // Returning 0 makes libcurl end the transfer with a write error.
    if (self->raw.size() + bytes > self->buffer->size()) return 0;  // more than announced
    try {
      self->raw.append(data, bytes);
      self->PlaceReadyChunks(false);
    } catch (const std::bad_alloc&) {
      self->refusedSize = static_cast<long long>(self->buffer->size());
      return 0;
    }
    return bytes;
  }

  static int Progress(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Transfer*>(opaque);
    // A non-zero return makes libcurl abort the transfer, which FetchPreview reports as a cancel.
    return self->hooks->cancelled && self->hooks->cancelled() ? 1 : 0;
  }
};

void LogFailure(const PreviewFetchConfig& config, const PreviewFetchRequest& request, const std::string& kind,
                const std::string& path) {
  if (!config.reporter) return;
  config.reporter->AppendRequestLog(platform::Format("%s : %s,%s,%s == %s", kind.c_str(),
                                                     request.logContext[0].c_str(), request.logContext[1].c_str(),
                                                     request.logContext[2].c_str(), path.c_str()));
}

bool Cancelled(const PreviewFetchHooks& hooks) { return hooks.cancelled && hooks.cancelled(); }

// The cache file holds the enciphered body, so it is deciphered in full here before playback
// starts, and the file is touched only after every chunk has deciphered.
PreviewFetchResult FromCache(const PreviewFetchConfig& config, const std::string& localPath, int startMs, int endMs,
                             const PreviewFetchHooks& hooks) {
  auto raw = platform::ReadFileBytes(localPath);
  if (!raw) return PreviewFetchResult::Failed;
  auto buffer = std::make_shared<ProgressiveSoundBuffer>(raw->size());
  const platform::BlowfishCbc cipher(config.soundKey);
  for (size_t index = 0; index * kChunk < raw->size(); ++index) {
    if (Cancelled(hooks)) {
      buffer->Abandon();
      return PreviewFetchResult::Cancelled;
    }
    auto plain = cipher.Decrypt(platform::BlowfishIv{}, std::string_view(*raw).substr(index * kChunk, kChunk));
    if (!plain) return PreviewFetchResult::Failed;
    buffer->PlaceChunk(index, *plain);
  }
  TouchCacheFile(localPath);
  if (hooks.startPreview) hooks.startPreview(buffer, startMs, endMs);
  return PreviewFetchResult::Started;
}

}  // namespace

// Example: startMs 8000 gives ceil(8000 * 11.5 / 4000) = 23, plus 6 = 29 chunks; a startMs of 0 or
// below gives 6.
size_t PreviewStartChunk(int startMs) {
  return static_cast<size_t>(std::ceil(std::max(0, startMs) * 11.5 / 4000.0)) + 6;
}

PreviewFetchResult FetchPreview(const PreviewFetchConfig& config, const PreviewFetchRequest& request,
                                const PreviewFetchHooks& hooks) {
  int startMs = 0, endMs = 0;
  // A startAndEnd with anything other than exactly two fields leaves both times at 0.
  const std::vector<std::string> fields = SplitReply(request.startAndEnd, kFieldSeparator);
  if (fields.size() == 2) {
    startMs = static_cast<int>(platform::ParseLeadingInt(fields[0]));
    endMs = static_cast<int>(platform::ParseLeadingInt(fields[1]));
  }
  const std::string localPath = CachePathFor(config.cacheFolder, request.name);
  // A cached file is used without any request to the server.
  if (platform::FileExists(localPath)) return FromCache(config, localPath, startMs, endMs, hooks);

  const std::string path = "/qlnnew/" + request.name;
  CurlHandle curl;
  if (!curl) return PreviewFetchResult::Failed;
  CurlHeaders headers({"User-Agent: RIFFBOX Streaming Module/0.9"});
  const platform::BlowfishCbc cipher(config.soundKey);
  // raw starts empty and buffer null; the first Write call fills them in.
  Transfer transfer{&config, &hooks, curl.get(), startMs, endMs, PreviewStartChunk(startMs), cipher, {}, nullptr};
  const std::string url =
      "http://" + config.soundServer.host + ":" + std::to_string(config.soundServer.port) + path;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl.SetTimeouts(config.connectTimeoutMs, config.totalTimeoutMs);
  const CURLcode code = curl_easy_perform(curl.get());

  // Each result after the transfer other than success abandons the buffer, if Write created one.
  const auto abandon = [&](PreviewFetchResult result) {
    if (transfer.buffer) transfer.buffer->Abandon();
    return result;
  };
  // The order of checks matters: a callback abort or a refused size also ends curl_easy_perform
  // with an error code, and neither may be reported as a transport failure below.
  if (code == CURLE_ABORTED_BY_CALLBACK) return abandon(PreviewFetchResult::Cancelled);
  if (transfer.refusedSize >= 0) {
    if (config.reporter)
      config.reporter->ShowServiceError(
          "", 1006, static_cast<int>(std::min<long long>(transfer.refusedSize, std::numeric_limits<int>::max())));
    return abandon(PreviewFetchResult::Failed);
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // No connection at all: the request could not be opened.
  if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_FAILED_INIT) {
    if (config.reporter) config.reporter->ShowServiceError(path, 1010, 5000);
    return abandon(PreviewFetchResult::Failed);
  }
  // A non-200 status also made Write return 0, so the status checks must come before the generic
  // check on the code.
  if (status == 404) {
    LogFailure(config, request, "404", path);
    return abandon(PreviewFetchResult::Failed);
  }
  if (status != 0 && status != 200) {
    if (config.reporter) config.reporter->ShowServiceError("", 1011, static_cast<int>(status));
    return abandon(PreviewFetchResult::Failed);
  }
  // Every other transport failure (time-out, cut short, no status at all):
  // a request-log line and 1012 with the path and the failure's text.
  if (code != CURLE_OK || !transfer.buffer) {
    // Status 200 with no buffer means the server announced no length and Write set notOk, so the
    // message reads "no length announced".
    const std::string why = !transfer.buffer && status == 200 ? "no length announced" : curl_easy_strerror(code);
    LogFailure(config, request, why, path);
    if (config.reporter) config.reporter->ShowServiceError(path + " " + why, 1012, 5000);
    return abandon(PreviewFetchResult::Failed);
  }
  // Now the short last chunk is placed as well.
  transfer.PlaceReadyChunks(true);
  // A body shorter than announced, or a chunk that failed to decipher, is neither played nor
  // cached.
  if (transfer.failedChunk || transfer.raw.size() != transfer.buffer->size())
    return abandon(PreviewFetchResult::Failed);
  // A package with fewer chunks than startAfterChunk never reached the threshold, so playback
  // starts here.
  if (!transfer.started) transfer.Start();
  platform::CreateFolderPath(config.cacheFolder);
  (void)platform::WriteFileAtomically(localPath, transfer.raw);
  return PreviewFetchResult::Started;
}

}  // namespace services
