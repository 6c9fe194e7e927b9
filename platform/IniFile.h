// Private-profile INI files, the way the settings of this program have always
// been kept: every read opens the file anew (another process or the user may
// have edited it), every write goes to disk at once.
//
// Format: "[Section]" lines, "key=value" lines, ';' comment lines. Section
// and key names match case-insensitively (ASCII); values are trimmed, and a
// value wrapped in matching quotes loses them. A missing file, section or key
// gives the caller's default.
//
// Encoding: UTF-8 (with or without BOM) or UTF-16LE with BOM on read; a write
// keeps the file's encoding and line endings (new files: UTF-8, "\r\n").
// Every write replaces the file atomically (temporary file + rename), so a
// crash never leaves a half-written settings file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }

  // The key's value, or nullopt when the file, section or key is missing.
  // A key that is present with an empty value gives "".
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const;
  // Reads the value as the C runtime's atoi would (leading digits); the
  // default only when the key is missing.
  long long GetInt(std::string_view section, std::string_view key, long long defaultValue) const;

  // All keys of a section in file order (empty when missing).
  std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Each returns false when the file cannot be written; the old file is then
  // left as it was.
  [[nodiscard]] bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  [[nodiscard]] bool WriteInt(std::string_view section, std::string_view key, long long value);
  [[nodiscard]] bool DeleteKey(std::string_view section, std::string_view key);
  [[nodiscard]] bool DeleteSection(std::string_view section);

 private:
  std::string path_;
};

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
// Replaces a file atomically: writes a temporary file in the same folder,
// flushes it to disk and renames it over the target.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace platform
