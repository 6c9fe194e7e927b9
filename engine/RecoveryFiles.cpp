/*
 * Writes, lists, reads and removes the recovery files of one folder. Write picks a free
 * millisecond name, formats the record with Format and prunes through List, which returns only
 * well-named files, newest first. Read checks the magic line, parses the head and checks the body
 * against the stated length and checksum. Read's error texts are worded to follow "An autosaved
 * song" in the autosave's report.
 */
#include "engine/RecoveryFiles.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Crypto.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace engine {
namespace {

constexpr std::string_view kMagic = "RiffBox recovery 1";
constexpr std::string_view kPrefix = "recovery-";
constexpr std::string_view kSuffix = ".txt";

bool IsRecoveryName(const std::string& name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  const std::string_view digits =
      std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Exactly 13 digits, as the writer's %013lld produces, so that names of equal length sort by
  // age.
  return digits.size() == 13 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int64_t> ParseInt(std::string_view text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: an empty value or "12x" gives nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string RecoveryFiles::DefaultFolder() {
  return platform::JoinPath(platform::JoinPath(platform::StateFolder(), "RiffBox"), "recovery");
}

std::string RecoveryFiles::Format(const RecoveryRecord& record) {
  std::string out(kMagic);
  out += "\nsaved=" + std::to_string(record.savedAt) + "\n";
  for (const std::string& take : record.takes) out += "take=" + take + "\n";
  out += "length=" + std::to_string(record.songText.size()) + "\n";
  out += "sha1=" + platform::Sha1Hex(record.songText) + "\n\n";
  out += record.songText;
  return out;
}

bool RecoveryFiles::Write(const std::string& songText, const std::vector<std::string>& takes, int64_t savedAtMs,
                          std::string& error) {
  if (!platform::CreateFolderPath(folder_)) {
    error = "cannot create " + folder_;
    return false;
  }
  // A name of its own even when two saves fall in one millisecond.
  std::string path;
  // If the name for savedAtMs is taken, the next millisecond is tried, and so on until a name is
  // free. Only the name moves: savedAt keeps the given time.
  for (int64_t ms = savedAtMs;; ++ms) {
    char name[40];
    std::snprintf(name, sizeof name, "recovery-%013lld.txt", static_cast<long long>(ms));
    path = platform::JoinPath(folder_, name);
    if (!platform::FileExists(path)) break;
  }
  // Integer division turns milliseconds into the head's seconds: 1999 ms gives 1.
  const RecoveryRecord record{path, savedAtMs / 1000, takes, songText};
  if (!platform::WriteFileAtomically(path, Format(record))) {
    error = "cannot write " + path;
    return false;
  }
  const std::vector<std::string> files = List();
  std::error_code ignored;
  // List is newest first, so the indexes from keep_ on are the oldest files. With keep 5 and 7
  // files, the last two go. Removal failures are ignored.
  for (size_t i = keep_; i < files.size(); ++i) std::filesystem::remove(files[i], ignored);
  return true;
}

std::vector<std::string> RecoveryFiles::List() const {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (IsRecoveryName(entry.path().filename().string())) files.push_back(entry.path().string());
  }
  // Every path shares the folder and a fixed-width name, so a descending string order is newest
  // first.
  std::sort(files.begin(), files.end(), std::greater<>());
  return files;
}

std::optional<RecoveryRecord> RecoveryFiles::Read(const std::string& path, std::string& error) {
  const std::optional<std::string> bytes = platform::ReadFileBytes(path);
  if (!bytes) {
    error = "cannot be read";
    return std::nullopt;
  }
  const std::string_view text = *bytes;
  // Only the first blank line ends the head, so the song text may itself contain blank lines.
  const size_t headEnd = text.find("\n\n");
  if (!text.starts_with(std::string(kMagic) + "\n") || headEnd == std::string_view::npos) {
    error = "is not a recovery file";
    return std::nullopt;
  }
  RecoveryRecord record;
  record.path = path;
  std::optional<int64_t> saved, length;
  std::string sha1;
  // The head runs from after the magic line up to and including the newline at headEnd, so every
  // head line ends in a newline. If the magic line is followed directly by the blank line, the
  // head is empty.
  std::string_view head = text.substr(kMagic.size() + 1, headEnd - kMagic.size());
  while (!head.empty()) {
    const size_t eol = head.find('\n');
    const std::string_view line = head.substr(0, eol);
    head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 1);
    const size_t eq = line.find('=');
    // Lines without '=' and unknown keys are skipped. A repeated saved, length or sha1 line keeps
    // the last value, and every take line is kept.
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "saved") saved = ParseInt(value);
    else if (key == "length") length = ParseInt(value);
    else if (key == "sha1") sha1 = std::string(value);
    else if (key == "take") record.takes.emplace_back(value);
  }
  const std::string_view body = text.substr(headEnd + 2);
  // A negative length is rejected before the cast. A body longer or shorter than length, as in a
  // truncated file, fails here.
  if (!saved || !length || *length < 0 || static_cast<size_t>(*length) != body.size()) {
    error = "is cut short or damaged";
    return std::nullopt;
  }
  if (platform::Sha1Hex(body) != sha1) {
    error = "is damaged (its checksum does not match)";
    return std::nullopt;
  }
  record.savedAt = *saved;
  record.songText = std::string(body);
  return record;
}

void RecoveryFiles::RemoveAll() const {
  std::error_code ignored;
  for (const std::string& file : List()) std::filesystem::remove(file, ignored);
}

}  // namespace engine
