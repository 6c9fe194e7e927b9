// The site edition the launcher runs as: picked from the program folder's
// name (an installer puts each edition in its own folder) or from "SVC:".
#pragma once

#include <string>
#include <string_view>

#include "host/CPCommandLineInfo.h"

namespace host {

inline constexpr std::string_view kSiteKorean = "QLN";
inline constexpr std::string_view kSiteEnglish = "QLNENG";
inline constexpr std::string_view kSiteSora = "SORA";
inline constexpr std::string_view kSiteMinto = "MINTO";

// What the lower-cased program folder path says about the edition. The
// words are searched in this order: "riffboxsora", "riffboxminto",
// "riffboxeng".
enum class FolderEdition { kNone, kSora, kMinto, kEnglish };
FolderEdition EditionOfFolder(std::string_view programFolder);

// True when the launcher must end at once: a partner edition's folder
// started without "SVC:" (only the portal starts those copies).
bool PartnerFolderWithoutService(FolderEdition folder, const CPCommandLineInfo& commandLine);

// The English folder rule: site "QLNENG", language "1", site area "1",
// whatever the command line said. Other folders change nothing. Then an
// empty "SVC:" becomes "QLN".
void ApplyEditionRules(FolderEdition folder, CPCommandLineInfo& commandLine);

// The window title: the product name in the edition's language, with the
// portal's name in front for the partner editions.
std::string WindowTitleOf(std::string_view site);
// The updater's parameter text for the edition.
std::string UpdaterParameterOf(std::string_view site);
// Partner editions log in through the portal (ASPLogin).
bool IsPartnerSite(std::string_view site);

}  // namespace host
