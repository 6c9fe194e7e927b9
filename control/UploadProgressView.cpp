#include "control/UploadProgressView.h"

#include <chrono>

#include "settings/MessageReporter.h"

namespace control {
namespace {

constexpr char kUploadTitle[] = "Publishing";
constexpr char kUploadLabel[] = "Uploading";

}  // namespace

UploadProgressView::UploadProgressView(const DialogHost& host) : host_(host) {}

UploadProgressView::~UploadProgressView() { HideUploadDialog(); }

void UploadProgressView::ShowUploadDialog(const std::string& step, const std::string& title, const std::string& body,
                                          std::function<void()> onCancel) {
  HideUploadDialog();
  dialog_ = std::make_unique<CProgressDlg>(host_, CProgressDlg::Kind::kExport, title.empty() ? kUploadTitle : title);
  label_ = kUploadLabel;
  dialog_->Open(std::move(onCancel));
  dialog_->SetStep(step);
  dialog_->SetDetail(body);
  dialog_->SetProgress(label_, 0);
}

void UploadProgressView::SetUploadProgress(int percent) {
  if (dialog_) dialog_->SetProgress(label_, percent);
}

void UploadProgressView::HideUploadDialog() {
  if (!dialog_) return;
  // Dropping the dialog drops the gate's cancel callback with it.
  dialog_->Close();
  dialog_.reset();
}

void UploadProgressView::MessageBox(const std::string& text) {
  if (host_.messages != nullptr)
    (void)host_.messages->ShowPlainMessage(text, settings::MessageType::Ok, settings::Delivery::Send);
}

void UploadProgressView::PostToUi(std::function<void()> task) {
  host_.loop.PostTask([alive = std::weak_ptr<bool>(alive_), task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void UploadProgressView::RunModal(const std::function<bool()>& ended) {
  // The gate's worker ends in bounded time (the HTTP client's time-outs);
  // the loop serves the dialog's Cancel and the worker's messages meanwhile.
  while (!ended()) {
    if (host_.loop.RunUntil(ended, std::chrono::hours(1))) break;
  }
}

}  // namespace control
