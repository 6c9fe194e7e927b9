// What the song files need to know about the running edition and login.
#pragma once

#include <string>

namespace song {

struct SongSite {
  // Bit of the login's permission flags: accept songs of any service.
  static constexpr int kAcceptAnyService = 4;

  std::string siteCode = "QLN";
  int permissionFlags = 0;
  // The site option flag; "1" turns the old placeholder title into the new one.
  std::string siteOption;
};

class SongSession {
 public:
  virtual ~SongSession() = default;
  virtual SongSite Site() const = 0;
};

}  // namespace song
