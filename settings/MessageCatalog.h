// Lookups in the per-language message catalogue msg.ini. The file is read on
// every lookup (it may be edited or switched while the program runs), so a
// lookup may run on any thread.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "settings/MessageKeys.h"

namespace settings {

// Version texts that the "M_POP_VERSION" text carries.
inline constexpr std::string_view kToolVersionNumber = "0.992";
inline constexpr std::string_view kToolBuildNumber = "201504210";
// Longest catalogue text in UTF-16 units (the lookup buffer held 5120
// characters with its terminator).
inline constexpr size_t kMaxMessageUnits = 5119;

class MessageCatalog {
 public:
  // catalogPath: the language folder's msg.ini.
  explicit MessageCatalog(std::string catalogPath);

  // Language switch: later lookups read the new file.
  void SetCatalogPath(std::string catalogPath);
  std::string CatalogPath() const;

  // Source of the current contest title, which the key "NEW_CONTEST_TITLE"
  // stands for (the engine sets it; empty title until then).
  void SetContestTitleSource(std::function<std::string()> source);
  // The edition's version text shown after the build number in "M_POP_VERSION".
  void SetEditionVersionText(std::string text);

  // The catalogue text of section/key, else defaultText, cut to 5119 UTF-16
  // units. With a format argument, "%s" in the text takes the argument. Every
  // two-character sequence '\' 'n' becomes a line break.
  std::string LookupMessage(std::string_view section, std::string_view key, std::string_view defaultText,
                            std::optional<std::string_view> formatArgument = std::nullopt) const;
  std::string LookupMessage(const MessageKey& key,
                            std::optional<std::string_view> formatArgument = std::nullopt) const;

  // A FLASHUI_TEXT text for the UI movies (empty when missing), with the
  // version placeholders of "M_POP_VERSION" filled in.
  std::string FlashText(std::string_view key) const;

 private:
  mutable std::mutex mutex_;
  std::string catalogPath_;
  std::function<std::string()> contestTitle_;
  std::string editionVersionText_;
};

// "%s" -> argument (the first one; later ones stay empty), "%%" -> "%"; any
// other '%' is kept as it stands. Catalogue texts are data a user can edit,
// so they never reach printf.
std::string FormatCatalogText(std::string_view text, std::string_view argument);
// Every '\' 'n' pair becomes '\n'.
std::string ExpandLineBreaks(std::string_view text);

}  // namespace settings
