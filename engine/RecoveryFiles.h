// The autosaved songs of the recovery folder ($XDG_STATE_HOME/RiffBox/recovery).
// One file per autosave, named recovery-<ms since 1970, 13 digits>.txt so
// that names sort by age; the newest `keep` stay.
//
// File layout (UTF-8, LF line ends in the head):
//   RiffBox recovery 1          magic and version
//   saved=<seconds since 1970>  when it was written
//   take=<path>                 one line per take file the song names (0..n)
//   length=<bytes>              size of the song text
//   sha1=<40 hex digits>        SHA-1 of the song text
//   <empty line>
//   <song text>                 exactly `length` bytes, as the writer made it
// A file whose head does not parse, whose length or checksum does not match
// is corrupt: it is reported and skipped, never loaded.
//
// Writes replace atomically (temporary file, flush, rename). Any thread, one
// at a time per folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct RecoveryRecord {
  std::string path;
  int64_t savedAt = 0;  // seconds since 1970
  std::vector<std::string> takes;
  std::string songText;
};

class RecoveryFiles {
 public:
  explicit RecoveryFiles(std::string folder, size_t keep = 5) : folder_(std::move(folder)), keep_(keep) {}

  // $XDG_STATE_HOME/RiffBox/recovery.
  static std::string DefaultFolder();

  // A new recovery file, then the oldest beyond `keep` go. False (with the
  // reason in `error`) when the folder or the file could not be written.
  [[nodiscard]] bool Write(const std::string& songText, const std::vector<std::string>& takes, int64_t savedAtMs,
                           std::string& error);
  // Recovery files, newest first.
  std::vector<std::string> List() const;
  // One file; nullopt with the reason in `error` when it is unreadable or
  // corrupt.
  static std::optional<RecoveryRecord> Read(const std::string& path, std::string& error);
  static std::string Format(const RecoveryRecord& record);
  void RemoveAll() const;

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  size_t keep_;
};

}  // namespace engine
