/*
 * Runs one upload. DoModal shows the dialog, routes the client's progress through Post, starts
 * Upload on a worker thread and runs the UI's modal loop until OnMessage sets ended_, then joins
 * the worker. The worker builds the request from the values, posts it, sorts the reply into an id
 * or an error text, and posts exactly one end message. The UI thread reads songId_ and errorText_
 * only after that message arrives.
 */
#include "gate/CUploadDlg.h"

#include <algorithm>

#include "platform/Text.h"

namespace gate {
namespace {

constexpr char kStepText[] = "3/3";

}  // namespace

CUploadDlg::CUploadDlg(UploadWindow& parent, std::vector<CUploadValue> values)
    : parent_(parent), values_(std::move(values)) {}

CUploadDlg::~CUploadDlg() {
  // A worker still running is cancelled before the join, so the thread never outlives the dialog
  // it points into.
  if (worker_.joinable()) {
    client_.Cancel();
    worker_.join();
  }
}

std::string CUploadDlg::Value(const std::string& name) const {
  for (const CUploadValue& entry : values_)
    if (entry.name == name) return entry.value;
  return {};
}

bool CUploadDlg::DoModal() {
  // The dialog's cancel only asks the client to stop; the worker still ends with its cancelled
  // message.
  parent_.ShowUploadDialog(kStepText, Value("worktitle"), Value("workbodytext"), [this] { client_.Cancel(); });
  parent_.SetUploadProgress(0);
  client_.SetProgressSink([this](uint32_t message, uintptr_t wParam, intptr_t lParam) { Post(message, wParam, lParam); });
  worker_ = std::thread([this] { Upload(); });
  // ended_ is written only by OnMessage, which runs on the UI thread.
  parent_.RunModal([this] { return ended_; });
  // The end message is the worker's last act.
  worker_.join();
  parent_.HideUploadDialog();
  return ok_;
}

void CUploadDlg::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Copies the three values into the task so OnMessage runs later on the UI thread.
  parent_.PostToUi([this, message, wParam, lParam] { OnMessage(message, wParam, lParam); });
}

void CUploadDlg::Upload() {
  client_.ClearFields();
  client_.ClearHeaders();
  for (const CUploadValue& entry : values_) {
    // A "cookies" entry becomes a request header whatever its kind and is never sent as a field.
    if (entry.name == "cookies") {
      // A cookie text that would break the header line is not sent at all.
      (void)client_.AddHeader("Cookie: " + entry.value);
    } else if (entry.kind == kTextValue) {
      // Every text-kind entry is sent, including "uploadurl", "worktitle" and "workbodytext"; the
      // value comes first in the argument order.
      client_.AddTextField(entry.value, entry.name);
    } else if (entry.kind == kFileValue) {
      client_.AddFileField(entry.value, entry.name);
    }
  }
  const bool posted = client_.Post(Value("uploadurl"));
  bool done = false;
  if (!posted) {
    // A server that refused with an explanation says why; otherwise the
    // transfer itself failed.
    const bool answered = client_.LastError() >= 300 && !client_.Reply().empty();
    errorText_ = answered ? platform::Trim(client_.Reply()) : kTransportErrorText;
  } else {
    const std::string reply = platform::Trim(client_.Reply());
    // An id is 1 to 18 decimal digits and not all zeros: "000123" becomes "123", while "0000" or a
    // 19-digit reply is treated as an error text.
    const bool isId = !reply.empty() && reply.size() <= 18 && platform::IsDecimalDigits(reply) &&
                      reply.find_first_not_of('0') != std::string::npos;
    if (isId) {
      // Leading zeros are stripped; the min only guards the npos case, which isValid already
      // excludes.
      songId_ = reply.substr(std::min(reply.find_first_not_of('0'), reply.size()));
      done = true;
    } else {
      errorText_ = reply;
    }
  }
  if (done) {
    Post(kUploadDoneMessage);
  } else {
    // The client's cancelled state picks between the two failure messages.
    Post(client_.Cancelled() ? kUploadCancelledMessage : kUploadFailedMessage);
  }
}

void CUploadDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case services::kUploadProgressMessage:
      // A positive lParam updates the total kept across messages, and wParam is scaled against it:
      // 512 of 2048 shows 25. The clamp keeps the bar within 0 to 100.
      if (lParam > 0) total_ = lParam;
      if (wParam > 0 && total_ > 0) {
        const long long percent = static_cast<long long>(wParam) * 100 / total_;
        parent_.SetUploadProgress(static_cast<int>(std::clamp(percent, 0LL, 100LL)));
      }
      break;
    case kUploadDoneMessage:
      parent_.HideUploadDialog();
      ok_ = true;
      ended_ = true;
      break;
    case kUploadFailedMessage:
      // The error text follows "Transfer Error" with no separator, as in "Transfer Error(Code :
      // 1-1)".
      parent_.MessageBox(std::string(kTransferErrorText) + errorText_);
      ended_ = true;
      break;
    case kUploadCancelledMessage:
      parent_.MessageBox(kTransferCanceledText);
      ended_ = true;
      break;
    default: break;
  }
}

}  // namespace gate
