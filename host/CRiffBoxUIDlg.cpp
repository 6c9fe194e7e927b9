/*
 * Drives the launcher window. The control is made through a given factory, OnInitDialog hands it
 * the command line and config values, and OnMessage answers messages posted to the dialog's
 * event-loop target. Load and track requests from a later start are read back from the hand-over
 * file in the temporary folder. Closing, an upgrade and a failed login all set closing_ and then
 * run onClose_; once closing_ is set, later close requests do nothing.
 */
#include "host/CRiffBoxUIDlg.h"

#include "host/HandoverFiles.h"
#include "host/HostEdition.h"
#include "host/PendingUpdates.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"

namespace host {
namespace {

// These alias the control's message numbers, so OnMessage's switch can name them beside the host's
// own.
constexpr uint32_t kCloseMessage = control::kHostCloseMessage;
constexpr uint32_t kUpgradeMessage = control::kHostUpgradeMessage;

// Counts UTF-16 units: "3" is one, a character outside the Basic Multilingual Plane is two, and an
// empty value is zero, so it is never written.
bool IsOneCharacter(const std::string& text) { return platform::Utf16Length(text) == 1; }

}  // namespace

// Reads config.ini on each call, so a language written by OnInitDialog is used. Without a catalog
// entry, the built-in default sentence is returned.
std::string UpgradeFailureText(const std::string& programFolder) {
  const platform::IniFile config(platform::JoinPath(programFolder, "config.ini"));
  const long long language = config.GetInt("GENERAL", "language", 0);
  const std::string catalog = platform::JoinPath(
      platform::JoinPath(programFolder, settings::LanguageFolderName(language)), "msg.ini");
  return platform::IniFile(catalog).GetString("MSG", "msg_upgrade_fail", "업그레이드에 실패했습니다");
}

CRiffBoxUIDlg::CRiffBoxUIDlg(platform::EventLoop& loop, HostFolders folders, CPCommandLineInfo commandLine,
                             HostWindowView& view, std::function<void()> onClose)
    : loop_(loop),
      folders_(std::move(folders)),
      commandLine_(std::move(commandLine)),
      view_(view),
      onClose_(std::move(onClose)) {
  // The handler uses this dialog, so the destructor removes the target, after it has destroyed the
  // control.
  target_ = loop_.AddTarget([this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return OnMessage(message, wParam, lParam);
  });
}

CRiffBoxUIDlg::~CRiffBoxUIDlg() {
  DestroyControl();
  loop_.RemoveTarget(target_);
}

// The site points at the loop and at this dialog; a null result from the factory gives false.
bool CRiffBoxUIDlg::CreateControl(const ControlFactory& create) {
  control::ControlSite site;
  site.loop = &loop_;
  site.container = this;
  site.programFolder = folders_.program;
  control_ = create(site);
  return control_ != nullptr;
}

void CRiffBoxUIDlg::DestroyControl() { control_.reset(); }

std::string CRiffBoxUIDlg::ConfigPath() const { return platform::JoinPath(folders_.program, "config.ini"); }

std::string CRiffBoxUIDlg::HandoverPath() const { return platform::JoinPath(folders_.temp, kHandoverFileName); }

InitOutcome CRiffBoxUIDlg::OnInitDialog() {
  using K = CommandLineKey;
  // The edition rules change commandLine_ itself, so OnUpgrade later reads the same site.
  ApplyEditionRules(EditionOfFolder(folders_.program), commandLine_);
  const std::string site = commandLine_.Value(K::kServiceSite);

  // The page is shown from the start: the control may ask the user
  // something (a modal message) before DoLoad returns.
  view_.ShowPage(control_->ShellAddress());
  // On kEmpty the page stays shown, but the window title is not set.
  if (!control_->SetServiceSiteName(site)) return InitOutcome::kEmpty;
  view_.SetTitle(WindowTitleOf(site));

  // The movies are web pages here; a message movie placed beside the program
  // replaces the skin's, one that is not there leaves the skin's in force.
  control_->SetFlashUIFile(platform::JoinPath(folders_.program, "riffbox.html"));
  control_->SetFlashMsgFile(platform::JoinPath(folders_.program, "message.html"));

  // Only a single character is a language or site-area number; anything
  // longer would be a malformed portal link and leaves the setting alone.
  platform::IniFile config(ConfigPath());
  // "L:2" writes "2"; "L:12" or an absent key leaves config.ini as it was.
  if (IsOneCharacter(commandLine_.Value(K::kLanguage))) {
    (void)config.WriteString("GENERAL", "language", commandLine_.Value(K::kLanguage));
  }
  if (IsOneCharacter(commandLine_.Value(K::kSiteArea))) {
    (void)config.WriteString("GENERAL", "sitearea", commandLine_.Value(K::kSiteArea));
  }

  const bool partner = IsPartnerSite(site);
  // The partner login's result is ignored; DoLoad runs either way.
  if (partner) {
    (void)control_->ASPLogin(commandLine_.Value(K::kUserSeq), commandLine_.Value(K::kUserId),
                             commandLine_.Value(K::kUserName), commandLine_.Value(K::kPartnerKey), "");
  }

  if (!control_->DoLoad()) return InitOutcome::kEmpty;

  control_->SetOption(commandLine_.Value(K::kOption));
  control_->SetWebSession(commandLine_.Value(K::kWebSession), "");

  if (!partner) {
    // LauncherLogin is tried only when there is a web session. Otherwise, or when it fails,
    // DoLogin with login.html decides, and if DoLogin fails the window closes.
    const bool launcherLoggedIn = !commandLine_.Value(K::kWebSession).empty() &&
                                  control_->LauncherLogin(commandLine_.Value(K::kUserId), commandLine_.Value(K::kUserSeq));
    if (!launcherLoggedIn && !control_->DoLogin(platform::JoinPath(folders_.program, "login.html"))) {
      closing_ = true;
      if (onClose_) onClose_();
      return InitOutcome::kLoginFailed;
    }
  }

  control_->LuncherEventID(commandLine_.Value(K::kEventId), "");

  // Load order: a load slot wins; an export slot alone loads nothing; otherwise an existing song
  // file is loaded; otherwise TRLOAD: is used. When an export slot is given, it is always set,
  // after any load.
  const std::string& loadSlot = commandLine_.Value(K::kLoadSlot);
  const std::string& exportSlot = commandLine_.Value(K::kExportSlot);
  if (!loadSlot.empty()) {
    control_->SetLoadRBWFile(loadSlot);
  } else if (exportSlot.empty()) {
    if (!commandLine_.FileName().empty() && platform::FileExists(commandLine_.FileName())) {
      control_->SetLoadRBWFile(commandLine_.FileName());
    } else if (!commandLine_.Value(K::kTrackLoad).empty()) {
      // Through the hand-over file, so the length rule of 2025 applies.
      if (WriteUtf16File(HandoverPath(), commandLine_.Value(K::kTrackLoad), ByteOrderMark::kWithout)) OnTrackLoad();
    }
  }
  if (!exportSlot.empty()) control_->SetExportSlot(exportSlot, "");
  return InitOutcome::kRunning;
}

void CRiffBoxUIDlg::ShapeHostWindow(const control::ShapeRecord& shape) {
  // A zero or negative size is ignored.
  if (shape.width > 0 && shape.height > 0) view_.Resize(shape.width, shape.height);
}

void CRiffBoxUIDlg::OnCloseRequested() {
  // Once closing_ is set, every request is dropped. Before that, each request goes to the control,
  // which closes the window only through 11024.
  if (closing_) return;
  if (control_) {
    control_->RiffBoxClose();
  } else {
    // No control (it failed to start): nothing to ask, the window just goes.
    closing_ = true;
    if (onClose_) onClose_();
  }
}

void CRiffBoxUIDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (control_ && !paths.empty()) control_->SetLoadRBWFile(paths.front());
}

void CRiffBoxUIDlg::OnLoadRequest() {
  if (!control_) return;
  // A missing or unreadable hand-over file passes empty text to SetLoadRBWFile.
  control_->SetLoadRBWFile(ReadUtf16File(HandoverPath(), kHandoverLoadBytes).value_or(""));
}

void CRiffBoxUIDlg::OnTrackLoad() {
  if (!control_) return;
  // A file holding X is loaded as "[/TRACKINFOLOAD/]X".
  control_->SetLoadRBWFile(kTrackInfoMarker + ReadUtf16File(HandoverPath(), kHandoverTrackBytes).value_or(""));
}

void CRiffBoxUIDlg::OnUpgrade(bool forced) {
  const std::string site = commandLine_.Value(CommandLineKey::kServiceSite);
  std::string parameter = UpdaterParameterOf(site);
  // "/runapp" is appended without a separator. If the updater fails to start, the message is
  // shown, but the window closes all the same.
  if (!forced) parameter += "/runapp";
  std::string error;
  if (!platform::StartProcess({platform::JoinPath(folders_.program, kUpdaterFileName), parameter}, &error)) {
    view_.ShowMessage(UpgradeFailureText(folders_.program));
  }
  closing_ = true;
  if (onClose_) onClose_();
}

intptr_t CRiffBoxUIDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
  switch (message) {
    case kLoadRequestMessage:
      OnLoadRequest();
      return 0;
    case kTrackLoadMessage:
      OnTrackLoad();
      return 0;
    case kCloseMessage:
      closing_ = true;
      if (onClose_) onClose_();
      return 0;
    case kUpgradeMessage:
      // Only a wParam of exactly 1 means forced; any other value is an ordinary upgrade.
      OnUpgrade(wParam == 1);
      return 0;
    default:
      // Every message returns 0, unknown ones included.
      return 0;
  }
}

}  // namespace host
