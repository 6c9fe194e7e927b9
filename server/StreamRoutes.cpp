/*
 * Registers the stream server's downloads on an httplib server: packages from the PackageStore,
 * recorded takes from the data folder's recfiles tree, and songs through SongFiles. Packages and
 * recordings go through ServeShared, which streams a shared buffer in pieces under a declared
 * length; songs are moved into the response whole. A missing item gets a plain-text 404, and a
 * failed package lookup is logged and answered with 500.
 */
#include "server/StreamRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "server/SafePath.h"

namespace server {

namespace {

constexpr const char* kBinary = "application/octet-stream";
// Cap on one sink write. httplib calls the provider again at the next offset until the declared
// size is sent; for example, 150 KiB goes out as 64, 64 and 22 KiB.
constexpr size_t kWritePiece = 64 * 1024;

void NotFound(httplib::Response& res) {
  res.status = 404;
  res.set_content("not found\n", "text/plain; charset=utf-8");
}

// Serves shared immutable bytes without copying them into the response.
void ServeShared(httplib::Response& res, PackageBytes bytes) {
  const size_t size = bytes->size();
  // An empty buffer gets plain content instead of a provider, still with a Content-Length of 0.
  if (size == 0) return res.set_content("", kBinary);
  res.set_content_provider(size, kBinary,
                           [bytes = std::move(bytes)](size_t offset, size_t length, httplib::DataSink& sink) {
                             const size_t piece = std::min(length, kWritePiece);
                             // A false return from sink.write ends the transfer.
                             return sink.write(bytes->data() + offset, piece);
                           });
}

}  // namespace

StreamRoutes::StreamRoutes(PackageStore& packages, const SongFiles& songs, std::filesystem::path dataFolder,
                           ServiceLog& log)
    : packages_(packages), songs_(songs), recordings_(std::move(dataFolder) / "recfiles"), log_(log) {}

void StreamRoutes::Register(httplib::Server& http) {
  http.Get(R"(/qlnnew/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    auto lookup = packages_.Get(req.matches[1].str());
    switch (lookup.status) {
      case PackageStore::Status::Found:
        ServeShared(res, std::move(lookup.bytes));
        return;
      case PackageStore::Status::NotFound:
        NotFound(res);
        return;
      case PackageStore::Status::Failed:
        log_.Write(LogLevel::Error, lookup.error);
        res.status = 500;
        res.set_content("package unavailable\n", "text/plain; charset=utf-8");
        return;
    }
  });

  // The pattern allows only 1 to 3 digit folder names and a last part without slashes. For
  // example, /recfiles/12/345/take.rbr is resolved as 12/345/take.rbr under recordings_.
  http.Get(R"(/recfiles/(\d{1,3})/(\d{1,3})/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1].str() + "/" + req.matches[2].str() + "/" + req.matches[3].str();
    const auto file = ResolveFileInside(recordings_, name);
    std::ifstream in;
    if (file) in.open(*file, std::ios::binary);
    // in stays unopened when the name does not resolve, so an unresolved name and an unopenable
    // file both become 404.
    if (!in.is_open()) return NotFound(res);
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
    ServeShared(res, std::move(bytes));
  });

  // The match may contain slashes; SongFiles decides what the name may reach.
  auto song = [this](const httplib::Request& req, httplib::Response& res) {
    auto bytes = songs_.Read(req.matches[1].str());
    if (!bytes) return NotFound(res);
    res.set_content(std::move(*bytes), kBinary);
  };
  http.Get(R"(/rbw/(.+))", song);
  // The same handler answers POST.
  http.Post(R"(/rbw/(.+))", song);
}

}  // namespace server
