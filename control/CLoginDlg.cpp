/*
 * Runs the login movie as a modal overlay. DoModal opens the frame, activates the dialog's
 * event-loop target and runs a nested loop. The target's handler ends that loop with the wParam of
 * the first dialog-result message. Close deactivates the target and takes the frame down, and the
 * destructor then removes the target from the loop.
 */
#include "control/CLoginDlg.h"

#include "bridge/WindowMessages.h"
#include "control/SkinMovies.h"

CLoginDlg::CLoginDlg(const control::DialogHost& host)
    : host_(host), view_(host.shell, host.shell.NewViewId("login")) {
  commands_.SetView(&view_);
  commands_.SetEngine(host_.engine);
  commands_.SetMessages(host_.messages);
  commands_.SetCore(host_.core);
  commands_.SetViewKind(bridge::ViewKind::kMain);
  view_.SetCommands(&commands_);
  target_ = host_.loop.AddTarget([this](uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
    // ended_ lets only the first result end the loop, and results that arrive while the dialog is
    // closed are ignored.
    if (message == bridge::kMessageBoxResultMessage && open_ && !ended_) {
      ended_ = true;
      host_.loop.EndModal(target_, static_cast<intptr_t>(wParam));
    }
    return 0;
  });
}

CLoginDlg::~CLoginDlg() {
  Close();
  host_.loop.RemoveTarget(target_);
}

int CLoginDlg::DoModal() {
  if (!host_.skin.LoadMovie(view_, control::kMovieLogin) || !view_.HasMovie()) return bridge::kResultCancel;
  control::DialogFrame frame;
  frame.viewId = view_.id();
  frame.label = "RiffBox";
  frame.shape = host_.skin.GetShape(control::kMovieLogin).value_or(control::DefaultShape(control::kMovieLogin));
  frame.dimsMainView = true;
  frame.placement = host_.shell.PlacementFor(false);
  open_ = true;
  // Reset on each run so that a later DoModal can be ended again.
  ended_ = false;
  host_.windows.Activate(target_);
  host_.shell.OpenDialogFrame(std::move(frame));
  const intptr_t result = host_.loop.RunModal(target_);
  Close();
  // A loop the event loop abandons ends as a cancel instead of passing that value on.
  return result == platform::EventLoop::kModalAbandoned ? bridge::kResultCancel : static_cast<int>(result);
}

void CLoginDlg::Close() {
  if (!open_) return;
  open_ = false;
  host_.windows.Deactivate(target_);
  host_.shell.CloseFrame(view_.id());
}
