/*
 * Shows each message in the modal message dialog, picking queued, direct or cross-thread delivery
 * from the requested delivery and the calling thread.
 */
#include "control/MessageDialogPresenter.h"

#include <optional>

#include "control/CMsgDlg.h"

namespace control {

MessageDialogPresenter::MessageDialogPresenter(const DialogHost& host) : host_(host) {}

MessageDialogPresenter::~MessageDialogPresenter() = default;

int MessageDialogPresenter::ShowModal(settings::MessageType type, const std::string& text) {
  CMsgDlg::Options options;
  options.movie = type == settings::MessageType::DailyNotice ? kMovieRecordMessage : kMovieMessage;
  CMsgDlg dialog(host_, text, static_cast<int>(type), options);
  return dialog.DoModal();
}

int MessageDialogPresenter::PresentMessage(settings::MessageType type, std::string text,
                                           settings::Delivery delivery) {
  if (delivery == settings::Delivery::Post) {
    // The weak pointer lets a queued message be dropped silently when the presenter is destroyed
    // before the UI thread runs it.
    host_.loop.PostTask([this, alive = std::weak_ptr<bool>(alive_), type, text = std::move(text)] {
      if (!alive.expired()) ShowModal(type, text);
    });
    return settings::kResultNone;
  }
  if (host_.loop.IsLoopThread()) return ShowModal(type, text);
  std::optional<int> result;
  // A SendTask that fails, or that runs without setting a result, counts as Cancel.
  if (!host_.loop.SendTask([&] { result = ShowModal(type, text); })) return settings::kResultCancel;
  return result.value_or(settings::kResultCancel);
}

}  // namespace control
