/*
 * Builds a message or song-popup overlay from one view and one command object, and listens for
 * dialog-result messages on its own event-loop target. Open wires the command object, loads the
 * movie and opens the frame; DoModal and Create both go through it. DoModal runs a nested loop
 * that OnResult ends with the result. Create leaves the dialog modeless; OnResult then takes the
 * frame down and hands the result to the stored callback.
 */
#include "control/CMsgDlg.h"

#include <utility>

#include "bridge/WindowMessages.h"

namespace {

// Gives the frame title for each known movie id; any other id falls back to "Message".
const char* FrameLabel(int movie) {
  switch (movie) {
    case control::kMoviePopupNew: return "New song";
    case control::kMoviePopupLoad: return "Open a song";
    case control::kMoviePopupSave: return "Save the song";
    case control::kMovieRecordMessage: return "Recording notice";
    default: return "Message";
  }
}

}  // namespace

CMsgDlg::CMsgDlg(const control::DialogHost& host, std::string text, int type)
    : CMsgDlg(host, std::move(text), type, Options{}) {}

CMsgDlg::CMsgDlg(const control::DialogHost& host, std::string text, int type, Options options)
    : host_(host),
      options_(options),
      text_(std::move(text)),
      type_(type),
      view_(host.shell, host.shell.NewViewId(options.popupType != 0 ? "popup" : "message")) {
  target_ = host_.loop.AddTarget([this](uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
    if (message == bridge::kMessageBoxResultMessage) OnResult(static_cast<int>(wParam));
    return 0;
  });
}

CMsgDlg::~CMsgDlg() {
  Close();
  host_.loop.RemoveTarget(target_);
}

bool CMsgDlg::Open() {
  if (open_) return true;
  commands_.SetView(&view_);
  commands_.SetEngine(host_.engine);
  commands_.SetMessages(host_.messages);
  commands_.SetCore(host_.core);
  // A song popup gets the kSongPopup view kind; a plain message gets kPopup.
  commands_.SetViewKind(options_.popupType != 0 ? bridge::ViewKind::kSongPopup : bridge::ViewKind::kPopup);
  commands_.SetMessage(text_, type_);
  view_.SetCommands(&commands_);
  // A dialog without its movie could never be answered.
  if (!host_.skin.LoadMovie(view_, options_.movie) || !view_.HasMovie()) return false;
  control::DialogFrame frame;
  frame.viewId = view_.id();
  frame.label = FrameLabel(options_.movie);
  frame.shape = host_.skin.GetShape(options_.movie).value_or(control::DefaultShape(options_.movie));
  frame.dimsMainView = true;
  frame.placement = host_.shell.PlacementFor(options_.desktopCentred);
  // Reset before opening, so the first result after each Open is the one that counts.
  ended_ = false;
  open_ = true;
  host_.windows.Activate(target_);
  host_.shell.OpenDialogFrame(std::move(frame));
  return true;
}

int CMsgDlg::DoModal() {
  // Set before Open, because OnResult reads modal_ to choose between ending the loop and running
  // the callback.
  modal_ = true;
  if (!Open()) return bridge::kResultCancel;
  const intptr_t result = host_.loop.RunModal(target_);
  Close();
  return result == platform::EventLoop::kModalAbandoned ? bridge::kResultCancel : static_cast<int>(result);
}

bool CMsgDlg::Create(std::function<void(int)> onClosed) {
  modal_ = false;
  onClosed_ = std::move(onClosed);
  return Open();
}

void CMsgDlg::Close() {
  if (!open_) return;
  open_ = false;
  host_.windows.Deactivate(target_);
  host_.shell.CloseFrame(view_.id());
}

void CMsgDlg::OnResult(int result) {
  // Results that arrive while the dialog is closed, or after the first one, are dropped.
  if (!open_ || ended_) return;
  ended_ = true;
  if (modal_) {
    host_.loop.EndModal(target_, result);
    return;
  }
  // The frame is down before the callback runs, so the callback sees IsOpen() as false.
  Close();
  if (onClosed_) onClosed_(result);
}
