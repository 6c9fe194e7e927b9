// The message server's paths. The client posts every request form-encoded
// (the text after "?" becomes the body), so parameters are read from the
// body and, for hand-made GETs, from the query:
//   /Gateway.php  (and /APP/Gateway.php) dispatches MODE through the mode
//                 table the route families fill; here:
//                 MODE=CONTEST_RBW&CONTEST_NUM -> the contest song's file name
//                 MODE=RBWDATA&RBWNAME         -> the song file's bytes
//   /msgs/get_event_rbw_list.qln?ev=N  event songs: file, title, genre, tempo
//   /msgs/appver.qln?ver=&language=&isweb=     status, forced, notice
//   /msgs/gasa_cate.qln?language=N             categories: id, name
//   /msgs/gasa_title.qln?cid=N&language=N      titles: id, title
//   /msgs/gasa_content.qln?id=N&language=N     title, lyric text
// Replies are UTF-8. Ids must be decimal digits (400 otherwise); unknown ids
// get 404 so that the client reports them instead of failing silently.
#pragma once

#include "server/RouteSupport.h"
#include "server/ServiceLog.h"
#include "server/ServiceStore.h"
#include "server/SongFiles.h"
#include "server/VersionPolicy.h"

namespace httplib {
class Server;
}

namespace server {

class MessageRoutes {
 public:
  MessageRoutes(ServiceStore& store, const SongFiles& songs, VersionPolicy version, ServiceLog& log);

  // Registers /Gateway.php over `modes`, which must outlive the server.
  void Register(httplib::Server& http, GatewayModes& modes);

 private:
  ServiceStore& store_;
  const SongFiles& songs_;
  VersionPolicy version_;
  ServiceLog& log_;
};

}  // namespace server
