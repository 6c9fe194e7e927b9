/*
 * Reads message texts from the current msg.ini and prepares them for display. Each lookup reads
 * the file at the moment's catalogue path, cuts the text to the unit limit, fills in "%s" and
 * turns "\n" pairs into line breaks. The key "NEW_CONTEST_TITLE" instead asks the registered
 * source for its text. The path, the title source and the edition text are guarded by one mutex,
 * which is held only while they are copied or replaced.
 */
#include "settings/MessageCatalog.h"

#include "platform/IniFile.h"
#include "platform/Text.h"

namespace settings {
namespace {

// The next search starts after the inserted text, so a replacement that contains `from` is not
// matched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

// Example: "%s of %s 100%%" with "A" gives "A of  100%". A '%' as the last character is copied as
// is.
std::string FormatCatalogText(std::string_view text, std::string_view argument) {
  std::string out;
  out.reserve(text.size() + argument.size());
  bool argumentUsed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == 's') {
        if (!argumentUsed) out += argument;
        argumentUsed = true;
        ++i;
        continue;
      }
      if (text[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ExpandLineBreaks(std::string_view text) {
  std::string out(text);
  ReplaceAll(out, "\\n", "\n");
  return out;
}

MessageCatalog::MessageCatalog(std::string catalogPath) : catalogPath_(std::move(catalogPath)) {}

void MessageCatalog::SetCatalogPath(std::string catalogPath) {
  std::lock_guard lock(mutex_);
  catalogPath_ = std::move(catalogPath);
}

std::string MessageCatalog::CatalogPath() const {
  std::lock_guard lock(mutex_);
  return catalogPath_;
}

void MessageCatalog::SetContestTitleSource(std::function<std::string()> source) {
  std::lock_guard lock(mutex_);
  contestTitle_ = std::move(source);
}

void MessageCatalog::SetEditionVersionText(std::string text) {
  std::lock_guard lock(mutex_);
  editionVersionText_ = std::move(text);
}

std::string MessageCatalog::LookupMessage(std::string_view section, std::string_view key,
                                          std::string_view defaultText,
                                          std::optional<std::string_view> formatArgument) const {
  std::string text;
  if (key == "NEW_CONTEST_TITLE") {
    // The source is copied under the lock and called after it is released, so a source that calls
    // back into this catalogue does not wait on the held mutex.
    std::function<std::string()> source;
    {
      std::lock_guard lock(mutex_);
      source = contestTitle_;
    }
    text = source ? source() : std::string();
  } else {
    text = platform::IniFile(CatalogPath()).GetString(section, key, defaultText);
  }
  // The text is cut before formatting, so a long argument can make the result longer than the
  // limit. Line breaks are expanded last, so a "\n" pair inside the argument also becomes a break.
  text = platform::CutToUtf16Units(text, kMaxMessageUnits);
  if (formatArgument) text = FormatCatalogText(text, *formatArgument);
  return ExpandLineBreaks(text);
}

std::string MessageCatalog::LookupMessage(const MessageKey& key,
                                          std::optional<std::string_view> formatArgument) const {
  return LookupMessage(key.section, key.key, key.defaultText, formatArgument);
}

std::string MessageCatalog::FlashText(std::string_view key) const {
  std::string text = LookupMessage(msg::kFlashVersion.section, key, "");
  if (key == msg::kFlashVersion.key) {
    std::string edition;
    {
      std::lock_guard lock(mutex_);
      edition = editionVersionText_;
    }
    // The longer placeholder first: "_TOOL_VERSION_" is its prefix.
    ReplaceAll(text, "_TOOL_VERSION_NUMBER_", kToolVersionNumber);
    // The placeholder becomes the build number, a space and the edition text; for example, edition
    // "Pro" gives "201504210 Pro".
    ReplaceAll(text, "_TOOL_VERSION_", platform::Format("%.*s %s", static_cast<int>(kToolBuildNumber.size()),
                                                        kToolBuildNumber.data(), edition.c_str()));
  }
  return text;
}

}  // namespace settings
