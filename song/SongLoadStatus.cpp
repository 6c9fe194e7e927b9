/*
 * Gives each load status a short readable text; every enumerator has its own case, and anything
 * else reports "unknown".
 */
#include "song/SongLoadStatus.h"

namespace song {

std::string_view DescribeSongLoadStatus(SongLoadStatus status) {
  switch (status) {
    case SongLoadStatus::Loaded:
      return "loaded";
    case SongLoadStatus::NotDecryptable:
      return "the song data is damaged or was not written by this program";
    case SongLoadStatus::OldVersion:
      return "the song text has no supported file_version (970 or later)";
    case SongLoadStatus::ForeignService:
      return "the song was written by another service edition";
    case SongLoadStatus::MissingStyleId:
      return "the song text has no valid styleid in [GENERAL]";
    case SongLoadStatus::FileNotReadable:
      return "the song file cannot be read or is damaged";
    case SongLoadStatus::Cancelled:
      return "cancelled";
    case SongLoadStatus::Ignored:
      return "nothing to load";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to the enum.
  return "unknown";
}

}  // namespace song
