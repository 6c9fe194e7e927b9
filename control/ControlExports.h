// The control's exports: the main movie's export of the song to a file the
// user names, and the publication of a saved slot to the service's site
// (exporting::CPublishFlow, for which this is the host: the core, the login
// record, the dialogs and the browser).
//
// Both run their dialogs modally on the UI thread. A song export asks for the
// file in the desktop's save-file chooser (started in the user's default
// folder), renders it with the export dialog and tells the main movie how it
// ended: Flash_ExportEnded(state, path) with state "done", "cancelled",
// "failed" or "nofile" (the chooser was cancelled). UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/DialogHost.h"
#include "control/UploadProgressView.h"
#include "export/PublishFlow.h"

namespace engine {
class CEngineMain;
class FlashPusher;
}  // namespace engine

namespace control {

// The file an export of `title` proposes: the default folder, the title with
// the characters a file name cannot hold replaced, the format's extension.
std::string ProposedExportPath(const std::string& folder, const std::string& title, int format);
const char* ExportExtension(int format);

class ControlExports final : private exporting::PublishHost {
 public:
  struct Wiring {
    engine::CEngineMain* core = nullptr;
    engine::FlashPusher* pusher = nullptr;  // the main view's pushes
    std::string moduleFolder;               // where Gate<site>.so are
    // Ends an open login or message dialog as OK.
    std::function<void()> closeDialogs;
  };

  ControlExports(const DialogHost& host, Wiring wiring);
  ~ControlExports() override;
  ControlExports(const ControlExports&) = delete;
  ControlExports& operator=(const ControlExports&) = delete;

  // SetExportSlot of the scripting interface, and the control's timer.
  void SetExportSlot(const std::string& text) { flow_.SetExportSlot(text); }
  void OnTimer() { flow_.OnTimer(); }
  const std::string& PendingAction() const { return flow_.PendingAction(); }
  exporting::PublishResult PublishNow(exporting::PublishForm form) { return flow_.PublishSong(form); }
  // The launcher's event number (sent with a publication).
  void SetEventNumber(std::string number) { eventNumber_ = std::move(number); }

  // The main movie's export: queued to run after the request that asked for
  // it has been answered. False when an export is running or there is no
  // song (no part or no track).
  bool StartSongExport(int format, bool normalise);
  bool ExportRunning() const { return exportRunning_; }

 private:
  void RunSongExport(int format, bool normalise);
  // The chosen path; nullopt when none was chosen, with noChooser set when
  // the desktop has no save-file chooser installed.
  std::optional<std::string> ChooseExportPath(int format, bool& noChooser);
  void ReportExportEnd(const std::string& state, const std::string& path);

  // exporting::PublishHost
  int PartCount() const override;
  int TrackCount() const override;
  bool SongChangedSinceSave() const override;
  int CurrentSlot() const override;
  std::string SongTitle() const override;
  std::string SongGenre() const override;
  void StopPlayback() override;
  exporting::PublishSession Session() const override;
  std::string SiteCode() const override;
  std::string SiteArea() const override;
  bool LoadSlot(int slot) override;
  std::string Request(const std::string& url, int tag) override;
  bool RenderWithExportDialog(const std::string& path) override;
  void ShowError(const settings::MessageKey& key, int state) override;
  void ShowMessageBox(const std::string& title, const std::string& text) override;
  void CloseLoginOrMessageDialog() override;
  gate::UploadWindow& GateWindow() override { return upload_; }
  void OpenInBrowser(const std::string& url) override;
  std::string ModuleFolder() const override { return wiring_.moduleFolder; }
  std::string CacheFolder() const override;
  void Pause(int milliseconds) override;

  DialogHost host_;
  Wiring wiring_;
  engine::CEngineMain& core_;
  UploadProgressView upload_;
  exporting::CPublishFlow flow_{*this};
  std::string eventNumber_;
  bool exportRunning_ = false;
  // Posted work checks it: the control may be gone when it runs.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace control
