// An index over one song text that answers GetSongTextValue look-ups without
// scanning the text again, so that reading a song takes time in proportion
// to its size (a direct look-up per key makes a text with thousands of items
// quadratic: minutes for a 2 MB text).
//
// Value(section, key, default) returns exactly what
// GetSongTextValue(section, key, default, text) returns, with one bound: the
// bytes of all values handed out are counted, and once they pass four times
// the text's size (plus 64 KiB) every further look-up gives its default. A
// real song reads each value about once; only a text built to make the
// reader copy the same long line over and over meets the bound, and it then
// reads as if it ended there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace song {

class SongTextIndex {
 public:
  // The text must outlive the index.
  explicit SongTextIndex(std::string_view text);

  std::string Value(std::string_view section, std::string_view key, std::string_view defaultValue);

 private:
  using Entry = std::pair<uint64_t, size_t>;  // (hash of the name, position), sorted

  // Position of the '[' of the first "[name]", or npos.
  size_t FindHeader(const std::string& name) const;
  // Position of the first "\n" + key + "=" that lies within [begin, end), or npos.
  size_t FindKeyLine(const std::string& key, size_t begin, size_t end) const;
  std::string Hand(std::string_view value, std::string_view defaultValue);

  std::string_view text_;
  std::vector<Entry> headers_;       // every "[name]" with a short name free of brackets
  std::vector<Entry> keyLines_;      // every "\nkey=" with a short key free of '\n'
  std::vector<size_t> sectionEnds_;  // every "\r\n["
  size_t budget_;
};

}  // namespace song
