/*
 * Maps the program folder's name and the service site onto edition settings, window titles and
 * updater parameters.
 */
#include "host/HostEdition.h"

#include "platform/Text.h"

namespace host {

FolderEdition EditionOfFolder(std::string_view programFolder) {
  const std::string lower = platform::ToLowerAscii(programFolder);
  // The first match wins: a path containing both "riffboxsora" and "riffboxeng" is kSora.
  if (lower.find("riffboxsora") != std::string::npos) return FolderEdition::kSora;
  if (lower.find("riffboxminto") != std::string::npos) return FolderEdition::kMinto;
  if (lower.find("riffboxeng") != std::string::npos) return FolderEdition::kEnglish;
  return FolderEdition::kNone;
}

bool PartnerFolderWithoutService(FolderEdition folder, const CPCommandLineInfo& commandLine) {
  const bool partner = folder == FolderEdition::kSora || folder == FolderEdition::kMinto;
  return partner && !commandLine.Given(CommandLineKey::kServiceSite);
}

void ApplyEditionRules(FolderEdition folder, CPCommandLineInfo& commandLine) {
  if (folder == FolderEdition::kEnglish) {
    commandLine.SetValue(CommandLineKey::kServiceSite, std::string(kSiteEnglish));
    commandLine.SetValue(CommandLineKey::kLanguage, "1");
    commandLine.SetValue(CommandLineKey::kSiteArea, "1");
  }
  // Runs after the English override, so only other folders can reach the "QLN" default.
  if (commandLine.Value(CommandLineKey::kServiceSite).empty()) {
    commandLine.SetValue(CommandLineKey::kServiceSite, std::string(kSiteKorean));
  }
}

std::string WindowTitleOf(std::string_view site) {
  if (site == kSiteEnglish) return "RiffBox";
  if (site == kSiteSora) return "SORA 리프박스";
  if (site == kSiteMinto) return "MINTO 리프박스";
  // QLN and any unknown site get the Korean title.
  return "리프박스";
}

std::string UpdaterParameterOf(std::string_view site) {
  if (site == kSiteEnglish) return "riffboxeng";
  if (site == kSiteMinto) return "riffboxMI";
  // SORA, like QLN and unknown sites, gets "riffbox".
  return "riffbox";
}

// Any site but the two listed, including an empty one, counts as a partner.
bool IsPartnerSite(std::string_view site) { return site != kSiteKorean && site != kSiteEnglish; }

}  // namespace host
