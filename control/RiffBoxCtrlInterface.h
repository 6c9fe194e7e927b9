// The control's scripting interface: the only way the host (RiffBoxUI) drives
// libRiffBoxCtrl.so. The members of DRiffBox keep the order of their dispatch
// ids (the binary contract between the two files); the host creates the
// control through the one exported factory below and never sees its class.
//
// Threads: every member runs on the UI thread, the thread that runs the
// EventLoop handed to the factory. The host keeps that loop running (Run)
// for the control's lifetime and destroys the control on that thread,
// before it unloads the library.
#pragma once

#include <cstdint>
#include <string>

#include "control/ShapeRecord.h"
#include "platform/EventLoop.h"

namespace control {

inline constexpr char kRiffBoxCtrlProgId[] = "RIFFBOX.RiffBoxCtrl.1";
// The class id the factory answers to; any other id creates nothing.
inline constexpr char kRiffBoxCtrlClassId[] = "{8E4B2C71-3F0A-4D6B-9C15-7A2E64B0D913}";
// Name of the exported factory (extern "C", see CreateRiffBoxCtrlFn).
inline constexpr char kCreateRiffBoxCtrlSymbol[] = "CreateRiffBoxCtrl";

// Messages the control posts to the host window.
inline constexpr uint32_t kHostCloseMessage = 11024;    // close the program
inline constexpr uint32_t kHostUpgradeMessage = 11025;  // wParam 1: forced upgrade

// The host's side of the control: its top-level window.
class ControlContainer {
 public:
  virtual ~ControlContainer() = default;
  // The host window as a target of the UI thread's loop; the control posts
  // 11024/11025 to it. 0 when the host has no window.
  virtual platform::EventLoop::TargetId HostWindow() const = 0;
  // Whether the host window is shown (dialogs are placed over it when it is).
  virtual bool HostWindowVisible() const = 0;
  // The skin's main-window shape (skin operation 3); the host sizes and
  // rounds its window from it.
  virtual void ShapeHostWindow(const ShapeRecord& shape) = 0;
  // The main movie's window commands: minimise the host window, and start
  // moving it with the pointer (the button is down on the movie's title
  // area). A host without a window of its own ignores them.
  virtual void MinimizeHostWindow() {}
  virtual void BeginHostWindowDrag() {}
};

struct ControlSite {
  platform::EventLoop* loop = nullptr;      // the UI thread's loop; required
  ControlContainer* container = nullptr;    // may be null (no host window)
  std::string programFolder;                // empty: the folder of libRiffBoxCtrl.so
};

// _DRiffBox. Texts are UTF-8; "bool" results are the only failure reports.
class DRiffBox {
 public:
  virtual ~DRiffBox() = default;

  virtual void AboutBox() = 0;                                                  // -552
  virtual std::string GetFlashUIFile() const = 0;                               // 1
  virtual void SetFlashUIFile(const std::string& path) = 0;                     // 1
  virtual bool SetUserInfo(const std::string& siteDomainName, const std::string& userId,
                           const std::string& userName) = 0;                    // 2
  virtual bool DoLogin(const std::string& loginFlashUIFile) = 0;                // 3
  virtual bool DoLoad() = 0;                                                    // 4
  virtual std::string GetFlashMsgFile() const = 0;                              // 5
  virtual void SetFlashMsgFile(const std::string& path) = 0;                    // 5
  virtual bool SetServiceSiteName(const std::string& siteName) = 0;             // 6
  virtual std::string GetUserID() const = 0;                                    // 7
  virtual void SetUserID(const std::string& userId) = 0;                        // 7
  virtual std::string GetLoadRBWFile() const = 0;                               // 8
  virtual void SetLoadRBWFile(const std::string& request) = 0;                  // 8
  virtual bool Login(const std::string& userId, const std::string& password) = 0;  // 9
  virtual bool LauncherLogin(const std::string& sessionData, const std::string& codeData) = 0;  // 10
  virtual void RiffBoxClose() = 0;                                              // 11
  virtual bool ASPLogin(const std::string& userSeq, const std::string& userId,
                        const std::string& userName, const std::string& cookies,
                        const std::string& reserve) = 0;                        // 12
  virtual void SetOption(const std::string& option) = 0;                        // 13
  virtual void SetWebSession(const std::string& session, const std::string& unused) = 0;     // 14
  virtual void SetExportSlot(const std::string& exportSlot, const std::string& unused) = 0;   // 15
  virtual void LuncherEventID(const std::string& eventSeq, const std::string& unused) = 0;   // 16

  // Not dispatch members: what a browser window needs to show the control.
  // The one-time address of the shell page (empty before window creation
  // started the view server).
  virtual std::string ShellAddress() const = 0;
  // The error text of the last failing member, for the host's message
  // ("QLN.rbs is missing", "the view server could not listen: ...").
  virtual std::string LastError() const = 0;
};

// The factory: constructs the control and runs its window creation. The
// class id may also be the programmatic id. Null when the id is not ours,
// the site has no loop (or the call is not on the loop's thread), or window
// creation failed (the view server could not listen); RiffBoxCtrlCreateError
// then says why. The caller owns the result.
using CreateRiffBoxCtrlFn = DRiffBox* (*)(const char* classId, const ControlSite* site);
// Why the calling thread's last CreateRiffBoxCtrl returned null ("" after a
// success), for the host's message.
inline constexpr char kRiffBoxCtrlCreateErrorSymbol[] = "RiffBoxCtrlCreateError";
using RiffBoxCtrlCreateErrorFn = const char* (*)();

}  // namespace control

extern "C" control::DRiffBox* CreateRiffBoxCtrl(const char* classId, const control::ControlSite* site);
extern "C" const char* RiffBoxCtrlCreateError();
