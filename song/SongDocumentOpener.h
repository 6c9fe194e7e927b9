// Opens a song document by name: a server slot number, an export request, a
// track list ("[/TRACKINFOLOAD/]" followed by "track,variation,pan,volume,
// mastervolume" records separated by '|'), a local song file or a URL.
// Names given before the engine has started are remembered and handled once
// it has.
#pragma once

#include <string>
#include <string_view>

#include "song/SongDocument.h"
#include "song/SongFiles.h"

namespace song {

inline constexpr std::string_view kTrackListMarker = "[/TRACKINFOLOAD/]";

class SongDocumentOpener {
 public:
  explicit SongDocumentOpener(SongFiles& files);

  void OpenSongDocument(SongDocument& song, std::string name);
  // Called once when the engine has started: handles the remembered name.
  void EngineStarted(SongDocument& song);
  // Adds one instrument track per valid record of the payload (marker and
  // all); returns how many were added.
  size_t LoadTrackList(SongDocument& song, std::string_view payload);

 private:
  bool engineStarted_ = false;
  std::string startupDocument_;
  SongFiles& files_;
};

}  // namespace song
