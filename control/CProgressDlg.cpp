/*
 * Shows the program's progress page in a fixed-size rounded overlay and keeps the shown fields in
 * members. Each setter stores its value and then calls Publish, which sends title, step, progress
 * text, percent and detail together in one Flash call, but only while the dialog is open. Values
 * set before Open are kept and sent by the Publish at the end of Open. End closes the dialog first
 * and then shows its message through the host's reporter.
 */
#include "control/CProgressDlg.h"

#include <algorithm>
#include <utility>

#include "bridge/CFlashCall.h"
#include "control/ControlPages.h"
#include "settings/MessageReporter.h"

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 250;  // title, progress text, bar, estimate line, buttons
constexpr int kCorner = 24;

}  // namespace

CProgressDlg::Commands::Commands(CProgressDlg& dialog) {
  // A Cancel press is ignored while the dialog is closed or has no callback. The dialog is
  // captured by reference, and this command object is one of its members.
  commands_.Add("App_ProgressCancel", [&dialog](const CFlashRequest&) {
    if (dialog.open_ && dialog.onCancel_) dialog.onCancel_();
  });
}

CProgressDlg::CProgressDlg(const control::DialogHost& host, Kind kind, std::string title)
    : host_(host), kind_(kind), title_(std::move(title)), view_(host.shell, host.shell.NewViewId("progress")) {
  commands_.SetView(&view_);
  commands_.SetMessages(host_.messages);
  commands_.SetViewKind(bridge::ViewKind::kMain);
  view_.SetCommands(&commands_);
}

CProgressDlg::~CProgressDlg() { Close(); }

std::string CProgressDlg::FormatProgress(std::string_view label, int percent) {
  // For example, ("Saving", 142) gives "Saving 100%".
  return std::string(label) + " " + std::to_string(std::clamp(percent, 0, 100)) + "%";
}

void CProgressDlg::Open(std::function<void()> onCancel) {
  // The callback is replaced even when the dialog is already open, so a second Open swaps it
  // without reloading the page.
  onCancel_ = std::move(onCancel);
  if (open_) return;
  view_.LoadMovieText(control::ProgressPageHtml());
  control::DialogFrame frame;
  frame.viewId = view_.id();
  frame.label = title_;
  frame.shape = control::RoundedShape(kWidth, kHeight, kCorner);
  frame.dimsMainView = true;
  frame.placement = host_.shell.PlacementFor(false);
  open_ = true;
  host_.shell.OpenDialogFrame(std::move(frame));
  Publish();
}

void CProgressDlg::SetStep(std::string step) {
  step_ = std::move(step);
  Publish();
}

void CProgressDlg::SetProgress(std::string_view label, int percent) {
  percent_ = std::clamp(percent, 0, 100);
  // The label is not stored; the text is rebuilt from the label on each call.
  progressText_ = FormatProgress(label, percent_);
  Publish();
}

void CProgressDlg::SetDetail(std::string detail) {
  // An unchanged detail sends no call to the page.
  if (detail == detail_) return;
  detail_ = std::move(detail);
  Publish();
}

void CProgressDlg::Publish() {
  if (!open_) return;
  CFlashCall(&view_, "Flash_SetProgressState")
      .AddString(title_)
      .AddString(step_)
      .AddString(progressText_)
      .AddNumber(percent_)
      .AddString(detail_)
      .Invoke();
}

int CProgressDlg::End(const settings::MessageKey& message) {
  Close();
  // Without a reporter, End returns kResultNone and shows nothing.
  if (host_.messages == nullptr) return settings::kResultNone;
  return host_.messages->ShowMessageDialog(message, settings::MessageType::Ok);
}

void CProgressDlg::Close() {
  if (!open_) return;
  open_ = false;
  host_.shell.CloseFrame(view_.id());
}
