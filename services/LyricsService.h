// The lyrics library on the message server: categories, titles of a
// category, and one lyric. No login needed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/ServiceContext.h"

namespace services {

struct IdNameList {
  std::vector<std::string> ids;
  std::vector<std::string> names;
};

IdNameList GetLyricCategories(const ServiceContext& context, int languageIndex);
// categoryId must be decimal digits; anything else gives an empty list.
IdNameList GetLyricTitles(const ServiceContext& context, const std::string& categoryId, int languageIndex);
// The lyric's two fields; nullopt when the reply has fewer than two.
std::optional<std::pair<std::string, std::string>> GetLyric(const ServiceContext& context,
                                                            const std::string& lyricId, int languageIndex);

// A list reply: records at character 14, fields at character 7; records
// with at least two fields give (field 0, field 1), others are skipped.
IdNameList ParseIdNameList(const std::string& reply);

}  // namespace services
