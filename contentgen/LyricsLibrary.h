// The lyrics library of the pack, for the lyrics service: categories per
// language (0 Korean, 1 English, 2 Japanese) and original lyrics written for
// the pack. Stored as lyrics.dat (SQLite) with the tables
//   lyric_categories (id, language, name, sortnum)
//   lyrics           (id, category_id, title, body, sortnum)
// Bodies use LF between lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace contentgen {

struct LyricCategoryEntry {
  int id;
  int language;
  std::string name;
};

struct LyricEntry {
  int id;
  int categoryId;
  std::string title;
  std::string body;
};

constexpr const char* kLyricsFileName = "lyrics.dat";

const std::vector<LyricCategoryEntry>& LyricCategories();
const std::vector<LyricEntry>& Lyrics();

bool WriteLyricsLibrary(const std::filesystem::path& file, std::string* error);

}  // namespace contentgen
