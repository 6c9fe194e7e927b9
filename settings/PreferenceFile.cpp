/*
 * Reads the two read-only XML files beside the control: one node of preference.xml, and the raw
 * short-cut list normalised to UTF-8.
 */
#include "settings/PreferenceFile.h"

#include <pugixml.hpp>

#include "platform/IniFile.h"
#include "platform/Text.h"
#include "settings/MessageCatalog.h"

namespace settings {

std::string ReadEffectTrackNames(const std::string& preferencePath) {
  pugi::xml_document doc;
  std::string names(kDefaultEffectTrackNames);
  if (doc.load_file(preferencePath.c_str())) {
    pugi::xml_node node = doc.select_node("/preference/base/EFFECT_TRACK").node();
    // A node that exists but has no text gives an empty name list, not the default.
    if (node) names = node.child_value();
  }
  return ExpandLineBreaks(names);
}

std::optional<std::string> ReadShortcutList(const std::string& shortcutListPath) {
  std::optional<std::string> bytes = platform::ReadFileBytes(shortcutListPath);
  if (!bytes) return std::nullopt;
  const std::string_view raw = *bytes;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE)
    return platform::Utf16LeBytesToUtf8(raw.substr(2));
  // A UTF-8 byte-order mark is stripped; anything else passes through unchanged.
  if (raw.starts_with("\xEF\xBB\xBF")) return std::string(raw.substr(3));
  return std::string(raw);
}

}  // namespace settings
