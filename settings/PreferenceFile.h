// preference.xml and ShortCutList.xml beside the control (read only).
#pragma once

#include <optional>
#include <string>

namespace settings {

// One effects-track name per language, comma separated.
inline constexpr std::string_view kDefaultEffectTrackNames = "효과음트랙,Effects Track,効果音トラック";

// The text of /preference/base/EFFECT_TRACK, or the default when the file or
// the node is missing or the file is not XML; '\' 'n' becomes a line break.
std::string ReadEffectTrackNames(const std::string& preferencePath);

// The whole short-cut list as UTF-8, handed to the UI unchanged. The file is
// UTF-16LE after a byte-order mark; a file without one is read as UTF-8.
// nullopt when it cannot be read.
std::optional<std::string> ReadShortcutList(const std::string& shortcutListPath);

}  // namespace settings
