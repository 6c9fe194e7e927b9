// The control: the one object the program is made of. It owns the main view
// and its command object, the application core, the view server with the
// shell page the host's window shows, the dialogs, and the skin of the
// edition. The host drives it only through DRiffBox (RiffBoxCtrlInterface.h)
// and creates it through the exported factory.
//
// Life: construction (settings, message facility, views; properties read
// back) -> Create, the window creation (paths, core and its wiring, view
// server) -> SetServiceSiteName (skin) -> DoLoad (core start-up with the
// loading dialog, main movie) -> RiffBoxClose (11024 to the host) ->
// destruction (popup and dialogs, view server, core, in that order).
//
// Threads: everything runs on the UI thread, the thread of the loop the host
// handed over. Worker threads of the core reach the UI only through the core
// window's messages, whose handlers call back into this object as its
// engine::EngineHost.
#pragma once

#include <array>
#include <memory>
#include <vector>
#include <string>

#include "bridge/CFlashUI_Etc.h"
#include "control/ActiveWindowStack.h"
#include "control/CWebView.h"
#include "control/ControlExports.h"
#include "control/ControlProperties.h"
#include "control/DialogHost.h"
#include "control/MainViewPusher.h"
#include "control/MessageDialogPresenter.h"
#include "control/RiffBoxCtrlInterface.h"
#include "control/SkinSlot.h"
#include "control/ViewShell.h"
#include "engine/EngineHost.h"
#include "services/ServiceContext.h"
#include "services/SettingsErrorReporter.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageReporter.h"
#include "settings/RequestLog.h"
#include "settings/SettingsStore.h"
#include "song/SongFileHost.h"
#include "song/SongSession.h"

class CLoadingDlg;
class CMsgDlg;

namespace engine {
class CEngineMain;
class ContestState;
}

namespace control {

class CoreAccess;
class SkinPackage;

// config.ini, section OPTIONS: 1 reads the movies from loose files in the
// <program folder>/<site code> folder instead of the package's resources.
inline constexpr char kSkinFolderModeKey[] = "SkinFolderMode";

class CRiffBoxCtrl final : public DRiffBox, private engine::EngineHost, private song::SongFileHost {
 public:
  // Construction: nothing is started yet. `site.loop` must be set.
  explicit CRiffBoxCtrl(const ControlSite& site);
  ~CRiffBoxCtrl() override;
  CRiffBoxCtrl(const CRiffBoxCtrl&) = delete;
  CRiffBoxCtrl& operator=(const CRiffBoxCtrl&) = delete;

  // The window creation: movie paths, the core and its wiring, the view
  // server. False (LastError says why) when the view server cannot listen.
  bool Create();

  // The control the process's input rules look at (the last one created).
  static CRiffBoxCtrl* Current();

  // DRiffBox
  void AboutBox() override;
  std::string GetFlashUIFile() const override { return properties_.flashUIFile; }
  void SetFlashUIFile(const std::string& path) override;
  bool SetUserInfo(const std::string& siteDomainName, const std::string& userId,
                   const std::string& userName) override;
  bool DoLogin(const std::string& loginFlashUIFile) override;
  bool DoLoad() override;
  std::string GetFlashMsgFile() const override { return properties_.flashMsgFile; }
  void SetFlashMsgFile(const std::string& path) override;
  bool SetServiceSiteName(const std::string& siteName) override;
  std::string GetUserID() const override { return properties_.userId; }
  void SetUserID(const std::string& userId) override;
  std::string GetLoadRBWFile() const override { return loadRBWFile_; }
  void SetLoadRBWFile(const std::string& request) override;
  bool Login(const std::string& userId, const std::string& password) override;
  bool LauncherLogin(const std::string& sessionData, const std::string& codeData) override;
  void RiffBoxClose() override;
  bool ASPLogin(const std::string& userSeq, const std::string& userId, const std::string& userName,
                const std::string& cookies, const std::string& reserve) override;
  void SetOption(const std::string& option) override;
  void SetWebSession(const std::string& session, const std::string& unused) override;
  void SetExportSlot(const std::string& exportSlot, const std::string& unused) override;
  void LuncherEventID(const std::string& eventSeq, const std::string& unused) override;
  std::string ShellAddress() const override;
  std::string LastError() const override { return lastError_; }

  const std::string& siteName() const { return siteName_; }
  bool englishEdition() const { return englishEdition_; }
  // What the control's dialogs are built on (the save-progress and export
  // dialogs of the slot and export work take it from here).
  const DialogHost& dialogHost() const { return dialogHost_; }
  // The application core (null before Create).
  engine::CEngineMain* core() const { return engine_.get(); }
  // The launcher's event id and the service's current contest (null before
  // Create).
  const engine::ContestState* contest() const { return contest_.get(); }
  // The modeless song popup now open, or null.
  CMsgDlg* openPopup() const { return openPopup_.get(); }

 private:
  // engine::EngineHost: what the core asks of the control.
  bool RunVersionCheck() override;
  void OpenLoadingDialog() override;
  void SetLoadingProgress(int percent) override;
  void CloseLoadingDialog() override;
  void ShowMessageBox(int kind, const std::string& text) override;
  bool ForwardPreviewState(int state) override;
  bool OpenSongPopup(int popupType) override;
  void CloseSongPopup() override;
  bool IsSongPopupOpen() const override;
  int ShowLoginDialog() override;
  bool StartSongExport(int format, bool normalise) override;
  void PublishSongNow() override;
  void ShowLanguage(int languageIndex) override;
  void MinimizeWindow() override;
  void BeginWindowDrag() override;
  void CloseProgram() override { RiffBoxClose(); }
  std::optional<std::string> ChooseOpenPath(const std::string& startFolder) override;
  bool RunSlotSave(const SlotSaveJobMaker& makeJob) override;

  // song::SongFileHost: the control's side of opening song documents.
  bool AskSaveChanges() override;
  std::optional<std::string> ChooseSavePath(const std::string& startFolder) override;
  std::string LastSongFolder() override { return lastSongFolder_; }
  void SetLastSongFolder(const std::string& folder) override { lastSongFolder_ = folder; }
  void LoadServerSlot(const std::string& slot) override;
  void SetExportMode(const std::string& mode) override { exportMode_ = mode; }
  void StartNewSong() override;

  intptr_t HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void ComputeMoviePaths();
  void ApplySkinServers(SkinPackage& package);
  // The edition as the core knows it (site code and English-edition flag).
  song::SongSite CoreSite() const;
  bool UserLoggedIn() const;
  services::SessionRecord* Session() const;
  // Where the song file choosers start.
  std::string StartFolder(const std::string& lastFolder);
  // The save-changes check before the program closes; false keeps it open.
  bool CheckSaveChanges();
  platform::EventLoop::TargetId HostWindow() const;
  void PostToHost(uint32_t message, uintptr_t wParam);

  platform::EventLoop& loop_;
  ControlContainer* container_;
  std::string programFolder_;

  settings::SettingsStore store_;
  settings::MessageCatalog catalog_;
  settings::MessageReporter reporter_;
  settings::RequestLog requestLog_;
  services::SettingsErrorReporter serviceErrors_;

  ViewShell shell_;
  ActiveWindowStack windows_;
  SkinSlot skin_;
  DialogHost dialogHost_;
  std::unique_ptr<MessageDialogPresenter> presenter_;

  // In the order of the control's data: main view, core, command object.
  CWebView mainView_;
  MainViewPusher pusher_;
  std::unique_ptr<engine::CEngineMain> engine_;
  std::unique_ptr<CoreAccess> access_;
  CFlashUI_Etc flashUI_;
  std::unique_ptr<engine::ContestState> contest_;

  ControlProperties properties_;
  std::string loadRBWFile_;
  std::string siteName_;
  bool englishEdition_ = false;
  std::string messageMoviePath_;
  std::string recordMessageMoviePath_;
  std::string loadingMoviePath_;
  std::string loginMoviePath_;
  std::string lastSongFolder_;
  std::string exportMode_;

  // What the host handed over for the login (the online-services layer
  // takes them from here).
  struct HostLogin {
    std::string siteDomain;
    std::string userId;
    std::string userName;
    std::string webSession;
    std::string eventId;
    std::string option;
    std::string exportSlot;
  } hostLogin_;

  // The edition's servers (skin server kinds 0..3) and site code, for the
  // online services' session record.
  std::array<services::ServiceEndpoint, 4> skinServers_{};
  std::string skinSiteCode_;

  // The song export and the publication (after the core, before the dialogs).
  std::unique_ptr<ControlExports> exports_;
  std::unique_ptr<CLoadingDlg> loading_;
  std::unique_ptr<CMsgDlg> openPopup_;
  // Popups closed while one of their own requests runs (a song picked in the
  // popup closes it): destroyed once that request has returned.
  std::vector<std::unique_ptr<CMsgDlg>> closedPopups_;
  // Tasks posted to the loop hold this weakly, so one that runs after the
  // control is gone does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  platform::EventLoop::TargetId window_ = 0;
  bool created_ = false;
  bool windowMessagesInstalled_ = false;
  std::string lastError_;
};

}  // namespace control
