// Who is logged in and where the servers are: one record per control, owned
// by the core, written by the login operations on the UI thread and copied by
// the workers that need it (the save job, the socket link) when they start.
#pragma once

#include <string>

#include "services/ServiceContext.h"

namespace services {

// Permission flags.
inline constexpr int kPermitLocalSongFiles = 1;     // save and load songs as local files
inline constexpr int kPermitForeignSongFiles = 4;  // song files of another service open

// The server kinds the skin package hands out, in its order.
enum class ServerKind { Presence = 0, Slot = 1, Sound = 2, Record = 3 };

struct SessionRecord {
  std::string siteCode = "QLN";  // "QLN", or the partner portals "SORA" / "MINTO"
  std::string userSeq;
  std::string userName;
  std::string userId;
  std::string level;
  std::string extraId = "0";  // set only by the web page's login
  int permissions = kPermitLocalSongFiles;
  std::string webSessionId;
  std::string appSessionId;
  // "0" by default; sent to the UI as the menu setting.
  std::string menuSetting = "0";
  ServiceEndpoint presence;
  ServiceEndpoint slot;
  ServiceEndpoint sound;
  ServiceEndpoint record;

  bool LoggedIn() const { return !userId.empty(); }
  bool IsOwnSite() const { return siteCode == "QLN"; }
  ServiceEndpoint& Server(ServerKind kind) {
    switch (kind) {
      case ServerKind::Presence: return presence;
      case ServerKind::Slot: return slot;
      case ServerKind::Sound: return sound;
      case ServerKind::Record: break;
    }
    return record;
  }
  const ServiceEndpoint& Server(ServerKind kind) const { return const_cast<SessionRecord*>(this)->Server(kind); }
};

}  // namespace services
