// The stream server's paths:
//   GET /qlnnew/<package path>            sound packages and presong/ previews
//   GET /recfiles/<a>/<b>/<name>          recorded takes under <data>/recfiles
//   GET|POST /rbw/<file>                  songs by file name (the client's
//                                         message-server request is a POST)
// Every reply carries Content-Length: the client allocates from it and
// drops a download whose length differs.
#pragma once

#include <filesystem>

#include "server/PackageStore.h"
#include "server/ServiceLog.h"
#include "server/SongFiles.h"

namespace httplib {
class Server;
}

namespace server {

class StreamRoutes {
 public:
  StreamRoutes(PackageStore& packages, const SongFiles& songs, std::filesystem::path dataFolder, ServiceLog& log);

  void Register(httplib::Server& http);

 private:
  PackageStore& packages_;
  const SongFiles& songs_;
  std::filesystem::path recordings_;
  ServiceLog& log_;
};

}  // namespace server
