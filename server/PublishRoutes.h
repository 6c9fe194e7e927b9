// Publishing and the public pages of the web site.
// Program requests:
//   Gateway MODE=EXPORT_CHECK&APP_SESSION_ID&SLOT_NUM  the slot's published
//        song id, "0" when it was never published (or the session is not
//        the slot owner's)
//   POST /procfile/UploadUserSong.php  the gate's multipart form: exportfile
//        (the MP3), user_seq, slot, title, websession, jangre, ... The user
//        is proved by the web session or by a live program session from the
//        same address. Answers the new song id, or an error text.
//   Gateway MODE=CURRENT_CONTEST  "<number>|<song file>" of the latest contest
// Pages (browser):
//   /song/<id>                 the song's page with an <audio> player
//   /songs/<id>.mp3            the song
//   /user/<user_seq>           a user's published songs
//   Gateway MODE=MYRIFFBOX&APP_SESSION_ID   the session user's songs and slots
//   Gateway MODE=EXPORT&APP_SESSION_ID&SONG_NUM[&EVENT_NUM&SERVICE]  after
//        publishing: the new song
//   Gateway MODE=TODAY_POPUP   today's page: latest songs and the contest
//   Gateway ?id=&req=/path     the web gateway: forwards to a page of this site
//   /, /zb/contest_list.php, /Guide/Intro/,
//   /_Component/FlvPlayer/_Swf/tutorial/
#pragma once

#include <filesystem>

#include "server/AccountPolicy.h"
#include "server/AccountStore.h"
#include "server/RouteSupport.h"
#include "server/ServiceLog.h"
#include "server/ServiceStore.h"
#include "server/SessionGate.h"

namespace server {

class PublishRoutes {
 public:
  PublishRoutes(AccountStore& accounts, ServiceStore& content, SessionGate& gate, const AccountPolicy& policy,
                std::filesystem::path songFolder, ServiceLog& log);

  void Register(httplib::Server& http, GatewayModes& modes);

  // MP3 bytes start with an ID3 tag or an MPEG audio frame header.
  static bool LooksLikeMp3(std::string_view bytes);

 private:
  void Upload(const httplib::Request& req, const RequestForm& form, httplib::Response& res);
  void SongPage(int64_t songId, httplib::Response& res);
  void UserPage(int64_t userSeq, const std::string& heading, bool withSlots, httplib::Response& res);
  std::string SongList(const std::vector<PublishedSong>& songs);

  AccountStore& accounts_;
  ServiceStore& content_;
  SessionGate& gate_;
  const AccountPolicy& policy_;
  std::filesystem::path songFolder_;
  ServiceLog& log_;
};

}  // namespace server
