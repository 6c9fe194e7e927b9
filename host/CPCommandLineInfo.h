// The launcher's command line. Each argument loses one leading '/' or '-' and
// is then tested against the keys in the order of kCommandLineKeys; the first
// key the argument begins with takes it, and its value is the argument with
// every occurrence of the key text removed ("SVC:QLNSVC:" -> "QLN"). The
// portals that start the program rely on this loose rule, so it stays.
//
// An argument that matches no key is a switch when it began with '-', or with
// '/' and holds no further '/' ("/installSORA"); otherwise it is a file name
// (the first one is kept: the song a file manager asks us to open). An
// absolute path such as "/home/me/song.rbw" is therefore a file, not a switch.
//
// Our own options ("--no-window", "--help") are taken before the keys.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class CommandLineKey {
  kSession,
  kCode,
  kLanguage,
  kLoadSlot,
  kExportSlot,
  kSiteArea,
  kServiceSite,
  kUserId,
  kUserSeq,
  kUserName,
  kPartnerKey,
  kOption,
  kTrackLoad,
  kWebSession,
  kEventId,
};

struct KeySpelling {
  CommandLineKey key;
  std::string_view text;
};

// Test order matters: "USERID:" before "USERSEQ:" is harmless, but an
// argument is only ever taken by the first key it begins with.
inline constexpr std::array<KeySpelling, 15> kCommandLineKeys{{
    {CommandLineKey::kSession, "SESSION:"},
    {CommandLineKey::kCode, "CODE:"},
    {CommandLineKey::kLanguage, "L:"},
    {CommandLineKey::kLoadSlot, "LOADSLOT:"},
    {CommandLineKey::kExportSlot, "EXPORTSLOT:"},
    {CommandLineKey::kSiteArea, "A:"},
    {CommandLineKey::kServiceSite, "SVC:"},
    {CommandLineKey::kUserId, "USERID:"},
    {CommandLineKey::kUserSeq, "USERSEQ:"},
    {CommandLineKey::kUserName, "USERNAME:"},
    {CommandLineKey::kPartnerKey, "CK:"},
    {CommandLineKey::kOption, "UL:"},
    {CommandLineKey::kTrackLoad, "TRLOAD:"},
    {CommandLineKey::kWebSession, "WEBSESSION:"},
    {CommandLineKey::kEventId, "EV:"},
}};

class CPCommandLineInfo {
 public:
  // argv without the program name.
  void Parse(const std::vector<std::string>& arguments);

  // The value of a key; "" when it was not given.
  const std::string& Value(CommandLineKey key) const { return values_[static_cast<size_t>(key)]; }
  void SetValue(CommandLineKey key, std::string value) { values_[static_cast<size_t>(key)] = std::move(value); }
  // Whether the key appeared at all (an "SVC:" with an empty value counts).
  bool Given(CommandLineKey key) const { return given_[static_cast<size_t>(key)]; }

  const std::string& FileName() const { return fileName_; }
  // Switches without their leading '/' or '-'.
  const std::vector<std::string>& Switches() const { return switches_; }
  bool HasSwitch(std::string_view name) const;

  bool NoWindow() const { return noWindow_; }
  bool HelpRequested() const { return help_; }

  // The whole command line as given, arguments joined by one space (what a
  // later start finds in "39hunied9h").
  const std::string& FullCommandLine() const { return fullCommandLine_; }

 private:
  std::array<std::string, kCommandLineKeys.size()> values_;
  std::array<bool, kCommandLineKeys.size()> given_{};
  std::string fileName_;
  std::vector<std::string> switches_;
  bool noWindow_ = false;
  bool help_ = false;
  std::string fullCommandLine_;
};

// `text` with every occurrence of `key` removed.
std::string RemoveEvery(std::string_view text, std::string_view key);

}  // namespace host
