// Local song files and songs fetched by URL.
//
// A local song file (.rbw) is the protected form of the song text (see
// SongProtection.h). Saving writes a temporary file beside the target,
// flushes it and renames it over the target, so a failed save leaves the old
// file as it was.
#pragma once

#include <string>

#include "song/SongDocument.h"
#include "song/SongFileHost.h"
#include "song/SongLoadStatus.h"
#include "song/SongTextLoader.h"
#include "song/UrlFetcher.h"

namespace song {

// Error shown (with the path as its extra text) when a song file cannot be
// written; the old file is untouched.
inline constexpr int kMessageFileNotWritable = 5002;
// Song files are small texts; anything larger is not a song file.
inline constexpr size_t kMaxSongFileBytes = 64u * 1024u * 1024u;
// Bodies of this many bytes or fewer are not songs.
inline constexpr size_t kMinSongUrlBodyBytes = 100;

class SongFiles {
 public:
  SongFiles(SongTextLoader& loader, SongFileHost& host, UrlFetcher& fetcher);

  // Writes the song to path (asks for one when empty). False when the user
  // cancelled or the file could not be written (the error is shown).
  bool SaveSongFile(const SongDocument& song, std::string path, const std::string& titleOverride);

  // After the save-changes question: reads, decrypts and loads the file
  // (service check on). Error 5001 with the path when it cannot be read or
  // decrypted.
  SongLoadStatus OpenSongFile(SongDocument& song, const std::string& path);

  // Fetches the URL and loads the body: URL-escaped UTF-8 text when
  // file_version is visible in it, otherwise URL-escaped protected data.
  // No service check.
  SongLoadStatus OpenSongUrl(SongDocument& song, const std::string& url);

  SongTextLoader& Loader() { return loader_; }
  SongFileHost& Host() { return host_; }

 private:
  SongTextLoader& loader_;
  SongFileHost& host_;
  UrlFetcher& fetcher_;
};

}  // namespace song
