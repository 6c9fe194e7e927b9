// Outcome of loading a song. Every refusal has already been shown to the user
// by the time the caller sees it.
#pragma once

#include <string_view>

namespace song {

enum class SongLoadStatus {
  Loaded,
  NotDecryptable,   // damaged or foreign protected data (message 1015)
  OldVersion,       // file_version missing or below 970 (message 1015)
  ForeignService,   // written by another edition (message 1025)
  MissingStyleId,   // error 1005
  FileNotReadable,  // local file missing, unreadable or damaged (error 5001)
  Cancelled,        // the user chose not to leave the current song
  Ignored,          // nothing to load (a URL body of 99 bytes or less)
};

std::string_view DescribeSongLoadStatus(SongLoadStatus status);

}  // namespace song
