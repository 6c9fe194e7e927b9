/*
 * Builds sorted tables of hashed section headers, key lines and section ends in one pass, then
 * answers each look-up by binary search plus a direct comparison against the text. Value narrows
 * the search to the section body between its header and the next CR LF '[', and reads up to the
 * line's CR LF. Look-ups the index cannot hold fall back to a full GetSongTextValue scan. Every
 * value handed out, by either route, is charged against one byte budget through Hand.
 */
#include "song/SongTextIndex.h"

#include <algorithm>

#include "platform/Text.h"
#include "song/SongTextValue.h"

namespace song {
namespace {

// Section names and keys the reader asks for are short; longer ones are
// looked up directly.
constexpr size_t kMaxIndexedName = 64;

uint64_t HashOf(std::string_view name) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

// The budget allows four bytes per text byte plus 64 KiB, so a 1,000,000-byte text allows
// 4,065,536 bytes of values.
SongTextIndex::SongTextIndex(std::string_view text) : text_(text), budget_(4 * text.size() + 64 * 1024) {
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '[') {
      // "[name]": the name runs to the first ']' and holds no '['.
      const size_t limit = std::min(text.size(), at + 2 + kMaxIndexedName);
      for (size_t end = at + 1; end < limit; ++end) {
        if (text[end] == '[') break;
        if (text[end] == ']') {
          headers_.emplace_back(HashOf(text.substr(at + 1, end - at - 1)), at);
          break;
        }
      }
    } else if (c == '\n') {
      // "\nkey=": the key runs to the first '=' and holds no '\n'.
      const size_t limit = std::min(text.size(), at + 2 + kMaxIndexedName);
      for (size_t end = at + 1; end < limit; ++end) {
        if (text[end] == '\n') break;
        if (text[end] == '=') {
          keyLines_.emplace_back(HashOf(text.substr(at + 1, end - at - 1)), at);
          break;
        }
      }
      // The CR of each CR LF '[' is recorded as the point where the previous section body ends.
      if (at > 0 && text[at - 1] == '\r' && at + 1 < text.size() && text[at + 1] == '[')
        sectionEnds_.push_back(at - 1);
    }
  }
  // Sorting (hash, position) pairs keeps the entries of one hash in text order, which both finders
  // rely on.
  std::sort(headers_.begin(), headers_.end());
  std::sort(keyLines_.begin(), keyLines_.end());
}

size_t SongTextIndex::FindHeader(const std::string& name) const {
  const uint64_t hash = HashOf(name);
  for (auto it = std::lower_bound(headers_.begin(), headers_.end(), Entry{hash, 0});
       it != headers_.end() && it->first == hash; ++it) {
    const size_t at = it->second;
    // A hash match is confirmed against the text itself, so colliding names are passed over.
    if (text_.substr(at + 1, name.size()) == name && at + 1 + name.size() < text_.size() &&
        text_[at + 1 + name.size()] == ']')
      return at;  // entries of one hash are in text order: this is the first
  }
  return std::string_view::npos;
}

size_t SongTextIndex::FindKeyLine(const std::string& key, size_t begin, size_t end) const {
  const uint64_t hash = HashOf(key);
  // Starting the search at (hash, begin) skips the key lines that lie before the body.
  for (auto it = std::lower_bound(keyLines_.begin(), keyLines_.end(), Entry{hash, begin});
       it != keyLines_.end() && it->first == hash; ++it) {
    const size_t at = it->second;
    // The whole "\nkey=" must lie in the body; later matches lie further out.
    if (at + key.size() + 2 > end) return std::string_view::npos;
    if (text_.substr(at + 1, key.size()) == key && text_[at + 1 + key.size()] == '=') return at;
  }
  return std::string_view::npos;
}

std::string SongTextIndex::Value(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) {
  const std::string name = platform::ToUpperAscii(section);
  const std::string lowerKey = platform::ToLowerAscii(key);
  // A name the constructor could not have indexed would never be found in the tables, so it goes
  // to the full scan instead.
  const bool indexable = name.size() <= kMaxIndexedName && lowerKey.size() <= kMaxIndexedName &&
                         name.find_first_of("[]") == std::string::npos &&
                         lowerKey.find_first_of("\n=") == std::string::npos;
  if (!indexable) return Hand(GetSongTextValue(section, key, defaultValue, text_), defaultValue);

  const size_t header = FindHeader(name);
  if (header == std::string_view::npos) return std::string(defaultValue);
  // For "[GENERAL]" at 0 the body starts at 9; if a CR LF '[' follows at 19, the body ends there.
  // A key line "title=Hi" whose '\n' is at 10 then gives a value starting at 17, which reads "Hi".
  const size_t bodyBegin = header + name.size() + 2;
  auto cut = std::lower_bound(sectionEnds_.begin(), sectionEnds_.end(), bodyBegin);
  const size_t bodyEnd = cut == sectionEnds_.end() ? text_.size() : *cut;

  const size_t line = FindKeyLine(lowerKey, bodyBegin, bodyEnd);
  if (line == std::string_view::npos) return std::string(defaultValue);
  const size_t valueBegin = line + lowerKey.size() + 2;
  const std::string_view rest = text_.substr(valueBegin, bodyEnd - valueBegin);
  return Hand(rest.substr(0, rest.find("\r\n")), defaultValue);
}

std::string SongTextIndex::Hand(std::string_view value, std::string_view defaultValue) {
  // Once the budget is exceeded it drops to zero, so every later non-empty value gives its
  // default, while empty values still pass.
  if (value.size() > budget_) {
    budget_ = 0;
    return std::string(defaultValue);
  }
  budget_ -= value.size();
  return std::string(value);
}

}  // namespace song
