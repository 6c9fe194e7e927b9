// The song being edited: its header, its part row (left to right) and its
// tracks (top to bottom). The document owns parts and tracks; tracks own
// their items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "song/CData_Code.h"
#include "song/CData_Track.h"
#include "song/SongHeader.h"

namespace song {

struct SongDocument {
  // Removes every part and track (and so every item); the header stays.
  void ClearPartsAndTracks();
  CData_Code& AppendPart(std::string codeId, std::string codeText, std::string codeType);

  SongHeader header;
  std::vector<std::unique_ptr<CData_Code>> parts;
  std::vector<std::unique_ptr<CData_Track>> tracks;
};

}  // namespace song
