// What the core asks of the control around it: the version check, the
// loading dialog, the native message dialog and the popup message view.
// Every operation has a harmless default so a core without a control (tools,
// tests, benchmarks) runs with a plain EngineHost. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/SlotSaveJob.h"

namespace engine {

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The version check at start-up; false when the program must not run.
  virtual bool RunVersionCheck() { return true; }
  virtual void OpenLoadingDialog() {}
  virtual void SetLoadingProgress(int /*percent*/) {}
  virtual void CloseLoadingDialog() {}
  // The native message dialog (WM_ENGINE_MESSAGEBOX), shown modally.
  virtual void ShowMessageBox(int /*kind*/, const std::string& /*text*/) {}
  // When a popup message view is open, hands it the preview state and
  // returns true; false sends the state to the main view instead.
  virtual bool ForwardPreviewState(int /*state*/) { return false; }
  // The modeless song popup: 1 new song, 2 load, 3 save. While it is open
  // the main view ignores the mouse. False when it could not be shown.
  virtual bool OpenSongPopup(int /*popupType*/) { return false; }
  // Closes the open song popup, if any.
  virtual void CloseSongPopup() {}
  virtual bool IsSongPopupOpen() const { return false; }
  // The modal login dialog (title "RiffBox"); its result: 1 after a login,
  // 2 when cancelled or when it cannot be shown.
  virtual int ShowLoginDialog() { return 2; }
  // The main movie's export of the song to a file the user names; `format`
  // as the export dialogs number them. False when it cannot start now (an
  // export running, no song).
  virtual bool StartSongExport(int /*format*/, bool /*normalise*/) { return false; }
  // App_UploadStatusPopup: the English form of the publication, at once.
  virtual void PublishSongNow() {}
  // The program's language changed: every open view other than the main
  // one (which the core's pushes reach) shows its texts in it.
  virtual void ShowLanguage(int /*languageIndex*/) {}

  // The program window: minimise it, start dragging it at the pointer, and
  // the close question (RiffBoxClose).
  virtual void MinimizeWindow() {}
  virtual void BeginWindowDrag() {}
  virtual void CloseProgram() {}
  // The desktop's file chooser for opening a song file, starting in
  // `startFolder`; nullopt when the user cancelled or there is none.
  virtual std::optional<std::string> ChooseOpenPath(const std::string& /*startFolder*/) { return std::nullopt; }
  // The save-progress dialog of a server slot save: `makeJob` prepares the
  // job with the post function the dialog listens to (null: nothing to
  // save, the refusal is already shown); the dialog runs it to its end.
  // True when the song was saved. Without a control the job runs to its end
  // with no dialog.
  using SlotSaveJobMaker = std::function<std::unique_ptr<services::SlotSaveJob>(services::SlotSaveJob::Post)>;
  virtual bool RunSlotSave(const SlotSaveJobMaker& makeJob);
  // The publishing side of the popups: the upload sites offered for the
  // current slot ("0" when none), arming the upload of one site (run on the
  // control's next timer tick), running the armed upload step at once, and
  // the export flow of a popup ended after a save.
  virtual std::string UploadSiteList() { return "0"; }
  virtual void ArmUpload(const std::string& /*siteNumber*/) {}
  virtual void RunUploadStep() {}
  virtual void StartExportFlow() {}
};

}  // namespace engine
