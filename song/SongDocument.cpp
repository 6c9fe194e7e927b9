/*
 * Keeps the song's parts and tracks as owned objects; an appended part's reference stays valid
 * while the part stays in the list.
 */
#include "song/SongDocument.h"

#include <utility>

namespace song {

void SongDocument::ClearPartsAndTracks() {
  tracks.clear();
  parts.clear();
}

CData_Code& SongDocument::AppendPart(std::string codeId, std::string codeText, std::string codeType) {
  parts.push_back(std::make_unique<CData_Code>(std::move(codeId), std::move(codeText), std::move(codeType)));
  return *parts.back();
}

}  // namespace song
