// The four texts every encoded export carries as tags.
#pragma once

#include <string>

namespace exporting {

struct EncodeTexts {
  std::string title;    // the song title (UTF-8)
  std::string address;  // the service's web address, stored as the comment
  std::string userId;   // the logged-in user, stored as the artist
  std::string product;  // "RiffBox", stored as the encoder / encoded-by tag
};

}  // namespace exporting
