#include "control/CRiffBoxCtrl.h"

#include <filesystem>
#include <utility>

#include "bridge/CFlashCall.h"
#include "bridge/WindowMessages.h"
#include "content/ContentDb.h"
#include "control/CLoadingDlg.h"
#include "control/CLoginDlg.h"
#include "control/CMsgDlg.h"
#include "control/CSaveUploadDlg.h"
#include "control/SongFileChooser.h"
#include "control/ControlPages.h"
#include "control/CoreAccess.h"
#include "control/SaveChangesCheck.h"
#include "control/SkinPackage.h"
#include "engine/CEngineMain.h"
#include "engine/ContestState.h"
#include "engine/EngineAccount.h"
#include "platform/Folders.h"
#include "services/ServiceDefaults.h"
#include "services/ServiceSettings.h"
#include "services/VersionCheck.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "settings/StartupSettings.h"
#include "settings/TraceLog.h"

namespace control {
namespace {

CRiffBoxCtrl* g_currentControl = nullptr;

// The control's periodic timer: a publication the hosting page asked for
// starts on its next tick.
constexpr uint32_t kPendingActionTimerId = 1;
constexpr uint32_t kPendingActionTimerMs = 500;

void ModuleAnchor() {}

std::string ProgramFolderOf(const ControlSite& site) {
  if (!site.programFolder.empty()) return site.programFolder;
  return platform::ModuleFolderOf(reinterpret_cast<const void*>(&ModuleAnchor));
}

settings::SettingsFolders FoldersOf(const std::string& programFolder) {
  settings::SettingsFolders folders = settings::SettingsFoldersOfThisModule();
  folders.module = programFolder;
  return folders;
}

bool IsPlainSiteCode(const std::string& code) {
  if (code.empty() || code.size() > 32) return false;
  for (const char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

CRiffBoxCtrl::CRiffBoxCtrl(const ControlSite& site)
    : loop_(*site.loop),
      container_(site.container),
      programFolder_(ProgramFolderOf(site)),
      store_(FoldersOf(programFolder_)),
      catalog_(store_.CatalogPath()),
      reporter_(catalog_),
      requestLog_(store_.RequestLogPath()),
      serviceErrors_(reporter_, requestLog_, settings::Delivery::Post),
      shell_(loop_),
      windows_(loop_),
      dialogHost_{loop_, shell_, windows_, skin_, nullptr, &reporter_, nullptr},
      mainView_(shell_, shell_.NewViewId("main")),
      pusher_(mainView_),
      properties_(ControlProperties::Load(store_)) {}

CRiffBoxCtrl::~CRiffBoxCtrl() {
  // A contest request under way ends first: it reports through this object.
  contest_.reset();
  // The dialogs first: their views and command objects point at the core.
  openPopup_.reset();
  loading_.reset();
  exports_.reset();
  reporter_.SetPresenter(nullptr);
  // Requests still waiting for the UI thread are answered before the core
  // they may reach goes.
  shell_.Stop();
  // The core window's destruction stops the core; then the core itself.
  if (engine_) engine_->Shutdown();
  flashUI_.SetCore(nullptr);
  flashUI_.SetEngine(nullptr);
  engine_.reset();
  access_.reset();
  if (windowMessagesInstalled_ && bridge::GetWindowMessages() == &windows_) bridge::SetWindowMessages(nullptr);
  if (g_currentControl == this) g_currentControl = nullptr;
  if (window_ != 0) loop_.RemoveTarget(window_);
}

CRiffBoxCtrl* CRiffBoxCtrl::Current() { return g_currentControl; }

bool CRiffBoxCtrl::Create() {
  if (created_) return true;
  created_ = true;
  window_ = loop_.AddTarget(
      [this](uint32_t message, uintptr_t wParam, intptr_t lParam) { return HandleWindowMessage(message, wParam, lParam); });
  windows_.SetBaseWindow(window_);
  if (bridge::GetWindowMessages() == nullptr) {
    bridge::SetWindowMessages(&windows_);
    windowMessagesInstalled_ = true;
  }
  g_currentControl = this;
  ComputeMoviePaths();

  // pattern.dat and event.dat sit beside the program.
  content::SetContentFolder(programFolder_);

  // The core and its wiring: the command object's view and core, the core's
  // host (this control) and its pushes (the main view).
  engine::EngineOptions options;
  options.loop = &loop_;
  options.settings = &store_;
  options.messages = &reporter_;
  options.messageTexts = &catalog_;
  options.host = this;
  options.pusher = &pusher_;
  // The servers config.ini names (the launcher's own service on another
  // port, a company's server), else the built-in ones.
  const settings::StartupSettings startup = settings::ReadStartupSettings(store_);
  options.messageServer = services::MakeServiceContext(startup, nullptr).messageServer;
  options.soundServer = services::SoundServer(startup, options.messageServer);
  options.serviceErrors = &serviceErrors_;
  options.site = CoreSite();
  options.fileHost = this;
  options.recoveryFolder = engine::RecoveryFiles::DefaultFolder();
  engine_ = std::make_unique<engine::CEngineMain>(std::move(options));
  access_ = std::make_unique<CoreAccess>(*engine_);
  contest_ = std::make_unique<engine::ContestState>(loop_);
  dialogHost_.engine = access_.get();
  dialogHost_.core = engine_.get();
  presenter_ = std::make_unique<MessageDialogPresenter>(dialogHost_);
  ControlExports::Wiring exportWiring;
  exportWiring.core = engine_.get();
  exportWiring.pusher = &pusher_;
  exportWiring.moduleFolder = platform::ModuleFolderOf(reinterpret_cast<const void*>(&ModuleAnchor));
  exportWiring.closeDialogs = [this] {
    if (windows_.Active() != window_) (void)windows_.PostToActiveWindow(bridge::kMessageBoxResultMessage, bridge::kResultOk, 0);
  };
  exports_ = std::make_unique<ControlExports>(dialogHost_, std::move(exportWiring));
  (void)loop_.SetTimer(window_, kPendingActionTimerId, kPendingActionTimerMs);

  flashUI_.SetView(&mainView_);
  flashUI_.SetEngine(access_.get());
  flashUI_.SetMessages(&reporter_);
  flashUI_.SetCore(engine_.get());
  flashUI_.SetViewKind(bridge::ViewKind::kMain);
  mainView_.SetCommands(&flashUI_);
  reporter_.SetPresenter(presenter_.get());

  shell_.SetShellPage(ShellPageHtml());
  // Dialogs sit over the host's window while it is shown, else on the desktop.
  shell_.SetParentVisibleQuery([this] { return container_ == nullptr || container_->HostWindowVisible(); });
  if (!shell_.Start()) {
    lastError_ = "the program's window cannot be shown: its view server could not listen on 127.0.0.1";
    return false;
  }
  return true;
}

void CRiffBoxCtrl::ComputeMoviePaths() {
  if (siteName_.empty()) {
    loadingMoviePath_ = platform::JoinPath(programFolder_, "loading.html");
    messageMoviePath_ = properties_.flashMsgFile;
    recordMessageMoviePath_ = platform::JoinPath(programFolder_, "recmessage.html");
    loginMoviePath_ = platform::JoinPath(programFolder_, "login.html");
  } else {
    const std::string skinFolder = platform::JoinPath(programFolder_, siteName_);
    loadingMoviePath_ = platform::JoinPath(skinFolder, "loading.html");
    messageMoviePath_ = platform::JoinPath(skinFolder, "message.html");
    recordMessageMoviePath_ = platform::JoinPath(skinFolder, "recmessage.html");
    loginMoviePath_ = platform::JoinPath(skinFolder, "login.html");
    properties_.flashUIFile = platform::JoinPath(skinFolder, "riffbox.html");
  }
  skin_.SetExplicitPath(kMovieLoading, loadingMoviePath_);
  skin_.SetExplicitPath(kMovieMessage, messageMoviePath_);
  skin_.SetExplicitPath(kMovieRecordMessage, recordMessageMoviePath_);
}

std::string CRiffBoxCtrl::ShellAddress() const { return created_ ? shell_.OneTimeUrl() : std::string(); }

// ---- scripting members --------------------------------------------------

void CRiffBoxCtrl::AboutBox() {
  reporter_.ShowPlainMessage("RiffBox " + std::string(services::kBuildNumber), settings::MessageType::Ok,
                             settings::Delivery::Send);
}

void CRiffBoxCtrl::SetFlashUIFile(const std::string& path) {
  properties_.flashUIFile = path;
  (void)properties_.Save(store_);
}

void CRiffBoxCtrl::SetFlashMsgFile(const std::string& path) {
  properties_.flashMsgFile = path;
  messageMoviePath_ = path;
  skin_.SetExplicitPath(kMovieMessage, messageMoviePath_);
  (void)properties_.Save(store_);
}

void CRiffBoxCtrl::SetUserID(const std::string& userId) {
  properties_.userId = userId;
  (void)properties_.Save(store_);
}

bool CRiffBoxCtrl::SetUserInfo(const std::string& siteDomainName, const std::string& userId,
                               const std::string& userName) {
  // Kept for the host's own use only: an identity the service has not
  // confirmed never logs anyone in (the logins below ask the service).
  hostLogin_.siteDomain = siteDomainName;
  hostLogin_.userId = userId;
  hostLogin_.userName = userName;
  return true;
}

bool CRiffBoxCtrl::DoLogin(const std::string& /*loginFlashUIFile*/) {
  // The argument is not read: the login movie is the skin folder's.
  loginMoviePath_ = platform::JoinPath(programFolder_ + (siteName_.empty() ? "" : "/" + siteName_), "login.html");
  skin_.SetExplicitPath(kMovieLogin, loginMoviePath_);
  return true;
}

bool CRiffBoxCtrl::Login(const std::string& /*userId*/, const std::string& /*password*/) { return true; }

bool CRiffBoxCtrl::SetServiceSiteName(const std::string& siteName) {
  siteName_ = siteName.empty() ? "QLN" : siteName;
  englishEdition_ = siteName_ == "QLNENG";
  skin_.Reset();
  // The site code names a library file that is loaded and run: only a plain
  // code may reach the file system.
  if (!IsPlainSiteCode(siteName_)) {
    lastError_ = "\"" + siteName_ + "\" is not a site code (letters, digits and '_' only)";
    return false;
  }
  ComputeMoviePaths();
  if (engine_) engine_->SetSite(CoreSite());
  std::string error;
  std::unique_ptr<SkinPackage> package =
      SkinPackage::Load(platform::JoinPath(programFolder_, siteName_ + ".rbs"), error);
  if (!package) {
    lastError_ = error;
    return false;
  }
  // Loose movie files beside the package replace its own ones (editions
  // trying new movies without building a package).
  if (store_.ReadInt(settings::config::kOptions, kSkinFolderModeKey, 0) == 1) package->SetFolderMode(true);
  ApplySkinServers(*package);
  if (engine_) {
    engine_->Account().Session().siteCode = skinSiteCode_.empty() ? std::string("QLN") : skinSiteCode_;
    for (int kind = 0; kind < skin::kServerKindCount; ++kind)
      if (!skinServers_[static_cast<size_t>(kind)].host.empty())
        engine_->Account().SetServer(static_cast<services::ServerKind>(kind), skinServers_[static_cast<size_t>(kind)]);
  }
  skin_.Set(std::move(package));
  return true;
}

song::SongSite CRiffBoxCtrl::CoreSite() const {
  song::SongSite site;
  site.siteCode = siteName_.empty() ? std::string("QLN") : siteName_;
  // The core's edition flag: the part and track limits, App_GetProgramID and
  // the English save notice all read it.
  site.siteOption = englishEdition_ ? "1" : "0";
  return site;
}

void CRiffBoxCtrl::ApplySkinServers(SkinPackage& package) {
  for (int kind = 0; kind < skin::kServerKindCount; ++kind) {
    std::string host;
    int port = 0;
    if (package.GetServer(kind, host, port)) skinServers_[static_cast<size_t>(kind)] = {host, port};
  }
  std::string siteCode;
  int unusedPort = 0;
  if (package.GetServer(skin::kSiteCodeKind, siteCode, unusedPort)) skinSiteCode_ = siteCode;
  // The sound server (kind 2) is where blocks and previews come from;
  // RIFFBOX_PUMP_URL/PORT in config.ini still override it at start-up.
  const services::ServiceEndpoint& sound = skinServers_[skin::kSoundServer];
  if (engine_ && !sound.host.empty()) engine_->SetSoundServer(sound);
}

bool CRiffBoxCtrl::DoLoad() {
  if (!created_ || !engine_) {
    lastError_ = "the control has no window yet";
    return false;
  }
  // (The old player's local-security and script-access switches have no
  // counterpart: the view server only ever serves this program's movies.)
  if (!engine_->Initialise()) {
    lastError_ = "the program may not start now (the service's version check stopped it)";
    return false;
  }
  if (skin_.HasSkin()) {
    if (container_ != nullptr) {
      if (const std::optional<ShapeRecord> shape = skin_.GetShape(kMovieMain)) container_->ShapeHostWindow(*shape);
    }
    if (skin_.LoadMovie(mainView_, kMovieMain) && mainView_.HasMovie()) shell_.ShowMainFrame(mainView_.id());
  }
  if (!loadRBWFile_.empty() && platform::FileExists(loadRBWFile_)) engine_->OpenSongDocument(loadRBWFile_);
  return true;
}

void CRiffBoxCtrl::SetLoadRBWFile(const std::string& request) {
  loadRBWFile_ = request;
  if (UserLoggedIn()) {
    CloseSongPopup();
    pusher_.Push("Flash_ListenerOn", {});
  } else {
    reporter_.ShowErrorMessage(settings::msg::kErrorRequestFailed, settings::Delivery::Send);
  }
  if (engine_) engine_->OpenSongDocument(request);
}

services::SessionRecord* CRiffBoxCtrl::Session() const { return engine_ ? &engine_->Account().Session() : nullptr; }

bool CRiffBoxCtrl::UserLoggedIn() const {
  const services::SessionRecord* session = Session();
  return session != nullptr && !session->webSessionId.empty();
}

bool CRiffBoxCtrl::LauncherLogin(const std::string& sessionData, const std::string& codeData) {
  if (!engine_) {
    lastError_ = "the control has no window yet";
    return false;
  }
  // The launcher login binds this program's session on the service to the
  // web login: a program without one starts it first.
  services::LoginService& logins = engine_->Account().Logins();
  if (engine_->Account().Session().appSessionId.empty() && !logins.StartAppSession()) {
    lastError_ = "the service did not start a program session";
    return false;
  }
  if (logins.LauncherLogin(sessionData, codeData)) return true;
  lastError_ = "the service did not accept the launcher's login";
  return false;
}

bool CRiffBoxCtrl::ASPLogin(const std::string& userSeq, const std::string& userId, const std::string& userName,
                            const std::string& cookies, const std::string& /*reserve*/) {
  if (!engine_) {
    lastError_ = "the control has no window yet";
    return false;
  }
  // The partner portal vouches for its user; its key is the extra id.
  return engine_->Account().Logins().ASPLogin(userSeq, userId, userName, cookies);
}

void CRiffBoxCtrl::SetOption(const std::string& option) {
  if (settings::OptionEnablesTrace(option)) (void)settings::EnableTrace(option, store_.TraceFolder());
  hostLogin_.option = option;
  if (engine_) (void)engine_->Account().ApplyOption(option);
}

void CRiffBoxCtrl::SetWebSession(const std::string& session, const std::string& /*unused*/) {
  hostLogin_.webSession = session;
  if (engine_) engine_->Account().Logins().SetWebSession(session);
}

void CRiffBoxCtrl::SetExportSlot(const std::string& exportSlot, const std::string& /*unused*/) {
  hostLogin_.exportSlot = exportSlot;
  if (exports_) exports_->SetExportSlot(exportSlot);
}

void CRiffBoxCtrl::LuncherEventID(const std::string& eventSeq, const std::string& /*unused*/) {
  hostLogin_.eventId = eventSeq;
  if (exports_) exports_->SetEventNumber(eventSeq);
  // The service is asked for its current contest off the UI thread.
  if (!engine_ || !contest_) return;
  contest_->SetEventId(eventSeq);
  engine::EngineAccount& account = engine_->Account();
  contest_->Refresh(account.Context(), account.Session().appSessionId, account.Session().webSessionId);
}

void CRiffBoxCtrl::RiffBoxClose() {
  const int answer = reporter_.ShowMessageDialog(settings::msg::kAskQuit, settings::MessageType::YesNo);
  if (answer != settings::kResultYes) return;
  if (!CheckSaveChanges()) return;
  PostToHost(kHostCloseMessage, 0);
}

bool CRiffBoxCtrl::CheckSaveChanges() {
  if (!engine_) return true;
  return SaveChangesCheck(*engine_, reporter_, store_, siteName_.empty() ? "QLN" : siteName_).Run();
}

bool CRiffBoxCtrl::AskSaveChanges() { return CheckSaveChanges(); }

// The chooser's title in the user's language (0 Korean, 1 English, 2 Japanese).
static const char* ChooserTitle(ChooseFor purpose, long long language) {
  static constexpr const char* kSave[] = {"곡 저장하기", "Save the song", "曲を保存"};
  static constexpr const char* kOpen[] = {"곡 열기", "Open a song", "曲を開く"};
  const size_t index = language >= 0 && language <= 2 ? static_cast<size_t>(language) : 0;
  return purpose == ChooseFor::Save ? kSave[index] : kOpen[index];
}

std::optional<std::string> CRiffBoxCtrl::ChooseSavePath(const std::string& startFolder) {
  return ChooseSongFile(ChooseFor::Save, StartFolder(startFolder), ChooserTitle(ChooseFor::Save, store_.LanguageIndex()));
}

std::optional<std::string> CRiffBoxCtrl::ChooseOpenPath(const std::string& startFolder) {
  return ChooseSongFile(ChooseFor::Open, StartFolder(startFolder), ChooserTitle(ChooseFor::Open, store_.LanguageIndex()));
}

std::string CRiffBoxCtrl::StartFolder(const std::string& lastFolder) {
  // The last folder a song went to or came from, else the user's default folder.
  if (!lastFolder.empty() && platform::FolderExists(lastFolder)) return lastFolder;
  return store_.GetDefaultFolder();
}

bool CRiffBoxCtrl::RunSlotSave(const SlotSaveJobMaker& makeJob) {
  CSaveUploadDlg dialog(dialogHost_, englishEdition_ ? "Saving" : "저장", englishEdition_ ? "Saving" : "저장중");
  return dialog.Run(makeJob);
}

void CRiffBoxCtrl::MinimizeWindow() {
  if (container_ != nullptr) container_->MinimizeHostWindow();
}

void CRiffBoxCtrl::BeginWindowDrag() {
  if (container_ != nullptr) container_->BeginHostWindowDrag();
}

void CRiffBoxCtrl::LoadServerSlot(const std::string& /*slot*/) {
  // Server slots come with the online services' slot client.
}

void CRiffBoxCtrl::StartNewSong() { (void)OpenSongPopup(1); }

platform::EventLoop::TargetId CRiffBoxCtrl::HostWindow() const {
  return container_ != nullptr ? container_->HostWindow() : 0;
}

void CRiffBoxCtrl::PostToHost(uint32_t message, uintptr_t wParam) {
  const platform::EventLoop::TargetId host = HostWindow();
  if (host != 0 && loop_.HasTarget(host)) loop_.Post(host, message, wParam);
}

intptr_t CRiffBoxCtrl::HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
  if (message == platform::kTimerMessage && wParam == kPendingActionTimerId) {
    if (exports_) exports_->OnTimer();
    return 0;
  }
  // A dialog result that finds no dialog open (11023 with nothing on top)
  // has nothing to end.
  return 0;
}

// ---- engine::EngineHost --------------------------------------------------

bool CRiffBoxCtrl::RunVersionCheck() {
  const settings::StartupSettings startup = settings::ReadStartupSettings(store_);
  const services::ServiceContext context = services::MakeServiceContext(startup, &serviceErrors_);
  services::VersionCheckHooks hooks;
  hooks.showNotice = [this](const std::string& notice) { reporter_.ShowNotice(notice); };
  hooks.postToHost = [this](uint32_t message, uintptr_t wParam) { PostToHost(message, wParam); };
  return services::CheckVersion(context, static_cast<int>(startup.languageIndex), hooks);
}

void CRiffBoxCtrl::OpenLoadingDialog() {
  if (!loading_) loading_ = std::make_unique<CLoadingDlg>(dialogHost_, siteName_);
  (void)loading_->Show();
}

void CRiffBoxCtrl::SetLoadingProgress(int percent) {
  if (loading_) loading_->SetPos(percent);
}

void CRiffBoxCtrl::CloseLoadingDialog() {
  if (loading_) loading_->Close();
}

void CRiffBoxCtrl::ShowMessageBox(int kind, const std::string& text) {
  CMsgDlg dialog(dialogHost_, text, kind);
  (void)dialog.DoModal();
}

bool CRiffBoxCtrl::ForwardPreviewState(int state) {
  if (!openPopup_ || !openPopup_->IsOpen()) return false;
  static constexpr const char* kPushes[] = {"Flash_PreplayLoad", "Flash_PreplayPlay", "Flash_PreplayStop"};
  if (state >= 0 && state <= 2) CFlashCall(&openPopup_->view(), kPushes[state]).Invoke();
  return true;
}

bool CRiffBoxCtrl::OpenSongPopup(int popupType) {
  if (popupType < 1 || popupType > 3) return false;
  CloseSongPopup();
  CMsgDlg::Options options;
  options.movie = kMovieLoading + 1 + popupType;  // 3 new, 4 load, 5 save
  options.popupType = popupType;
  // The new-song popup at start-up sits on the desktop rule.
  options.desktopCentred = popupType == 1 && !shell_.MainViewShown();
  auto popup = std::make_unique<CMsgDlg>(dialogHost_, std::string(), 0, options);
  CMsgDlg* const shown = popup.get();
  const bool created = popup->Create([this, shown](int) {
    // Closed by its own answer: dropped once its handler has returned.
    loop_.PostTask([this, shown, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired() && openPopup_.get() == shown) openPopup_.reset();
    });
    pusher_.Push("Flash_ListenerOn", {});
  });
  if (!created) return false;
  openPopup_ = std::move(popup);
  return true;
}

void CRiffBoxCtrl::CloseSongPopup() {
  if (!openPopup_) return;
  openPopup_->Close();
  closedPopups_.push_back(std::move(openPopup_));
  loop_.PostTask([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) closedPopups_.clear();
  });
}

int CRiffBoxCtrl::ShowLoginDialog() {
  CLoginDlg dialog(dialogHost_);
  return dialog.DoModal();
}

bool CRiffBoxCtrl::StartSongExport(int format, bool normalise) {
  return exports_ && exports_->StartSongExport(format, normalise);
}

void CRiffBoxCtrl::PublishSongNow() {
  if (exports_) (void)exports_->PublishNow(exporting::PublishForm::English);
}

void CRiffBoxCtrl::ShowLanguage(int languageIndex) {
  // The main view hears it from the core; the song popup is the other view
  // that can be open while the options are changed.
  if (openPopup_ && openPopup_->IsOpen())
    CFlashCall(&openPopup_->view(), "Flash_SetLanguageID").AddString(std::to_string(languageIndex)).Invoke();
}

bool CRiffBoxCtrl::IsSongPopupOpen() const { return openPopup_ && openPopup_->IsOpen(); }

}  // namespace control
