// The launcher's only window: it hosts the control, passes the command line
// to it through the scripting interface, and reacts to the window messages
// of a later start (2024, 2025), of the control (11024 close, 11025
// upgrade) and to dropped song files.
//
// Threads: lives on the UI thread, the thread that runs `loop` (the loop the
// control is given). The window it draws into (HostWindowView) may belong to
// another toolkit thread; it is only called through that interface.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/RiffBoxCtrlInterface.h"
#include "host/CPCommandLineInfo.h"
#include "host/HostWindowView.h"
#include "platform/EventLoop.h"

namespace host {

inline constexpr uint32_t kLoadRequestMessage = 2024;  // "dlatl.tmp" holds a song, slot or export
inline constexpr uint32_t kTrackLoadMessage = 2025;    // "dlatl.tmp" holds track information
inline constexpr char kTrackInfoMarker[] = "[/TRACKINFOLOAD/]";

struct HostFolders {
  std::string program;  // the control, config.ini, the updater, the skin packages
  std::string temp;     // the user's temporary folder ("dlatl.tmp")
};

// How the dialog start ended.
enum class InitOutcome {
  kRunning,      // the control runs
  kEmpty,        // SetServiceSiteName or DoLoad failed: the window stays, without a working interface
  kLoginFailed,  // DoLogin failed: the window closes
};

class CRiffBoxUIDlg final : public control::ControlContainer {
 public:
  // `onClose` runs (UI thread) when the program is to end: 11024, after an
  // upgrade started, or a failed login.
  CRiffBoxUIDlg(platform::EventLoop& loop, HostFolders folders, CPCommandLineInfo commandLine,
                HostWindowView& view, std::function<void()> onClose);
  ~CRiffBoxUIDlg() override;
  CRiffBoxUIDlg(const CRiffBoxUIDlg&) = delete;
  CRiffBoxUIDlg& operator=(const CRiffBoxUIDlg&) = delete;

  // The control is made with this dialog as its container (see HostWindow),
  // by `create` (the library's factory, or a test's).
  using ControlFactory = std::function<std::unique_ptr<control::DRiffBox>(const control::ControlSite&)>;
  [[nodiscard]] bool CreateControl(const ControlFactory& create);
  control::DRiffBox* Control() const { return control_.get(); }

  // The start sequence: site, title, movie paths, language and site-area
  // writes, DoLoad, options, logins, event id, load request, export slot.
  InitOutcome OnInitDialog();

  // The user closes the window: the control asks, and posts 11024 when the
  // user confirms.
  void OnCloseRequested();
  // Files dropped on the window; the first one is opened.
  void OnDropFiles(const std::vector<std::string>& paths);

  // Destroys the control (UI thread), before its library is unloaded.
  void DestroyControl();

  // ControlContainer
  platform::EventLoop::TargetId HostWindow() const override { return target_; }
  bool HostWindowVisible() const override { return view_.Visible(); }
  void ShapeHostWindow(const control::ShapeRecord& shape) override;

 private:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void OnLoadRequest();
  void OnTrackLoad();
  void OnUpgrade(bool forced);
  std::string ConfigPath() const;
  std::string HandoverPath() const;

  platform::EventLoop& loop_;
  HostFolders folders_;
  CPCommandLineInfo commandLine_;
  HostWindowView& view_;
  std::function<void()> onClose_;
  platform::EventLoop::TargetId target_ = 0;
  std::unique_ptr<control::DRiffBox> control_;
  bool closing_ = false;
};

// "<program folder>/<language folder>/msg.ini", section MSG, key
// "msg_upgrade_fail", with its default when missing.
std::string UpgradeFailureText(const std::string& programFolder);

}  // namespace host
