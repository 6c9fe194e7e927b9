/*
 * Run owns the EventLoop and the dialog on its own stack and publishes pointers to them under
 * doorMutex_. Post and PostMessage read those pointers under the same mutex, so work sent before
 * they are published or after Run clears them is dropped.
 */
#include "host/ControlThread.h"

#include <cstdio>

#include "host/HostEdition.h"

namespace host {

ControlThread::ControlThread(CRiffBoxUIApp& app, HostWindowView& view, std::function<void()> ended)
    : app_(app), view_(view), ended_(std::move(ended)) {}

ControlThread::~ControlThread() { Join(); }

void ControlThread::Start() {
  // The lambda keeps this, so the destructor's Join must finish Run before the members go.
  thread_ = std::thread([this] { Run(); });
}

void ControlThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void ControlThread::Post(std::function<void(CRiffBoxUIDlg&)> work) {
  std::lock_guard lock(doorMutex_);
  if (!loop_ || !dialog_) return;
  CRiffBoxUIDlg* dialog = dialog_;
  loop_->PostTask([dialog, work = std::move(work)] { work(*dialog); });
}

void ControlThread::PostMessage(uint32_t message) {
  std::lock_guard lock(doorMutex_);
  if (loop_ && dialog_) loop_->Post(dialog_->HostWindow(), message);
}

void ControlThread::Run() {
  platform::EventLoop loop;
  CRiffBoxUIDlg dialog(loop, app_.Folders(), app_.CommandLine(), view_, [&loop] { loop.Quit(); });
  {
    std::lock_guard lock(doorMutex_);
    loop_ = &loop;
    dialog_ = &dialog;
  }

  std::string error;
  // On failure the loop never runs: the message is shown, the exit code becomes 1, and teardown
  // follows.
  if (!dialog.CreateControl([&](const control::ControlSite& site) { return app_.Library().Create(site, &error); })) {
    view_.ShowMessage(error);
    exitCode_ = 1;
  } else {
    CPCommandLineInfo edition = app_.CommandLine();
    // A copy is edited so the app's command line stays as given; an English folder thus titles the
    // window "RiffBox" whatever SVC: said.
    ApplyEditionRules(EditionOfFolder(app_.Folders().program), edition);
    const std::string title = WindowTitleOf(edition.Value(CommandLineKey::kServiceSite));
    std::string listenError;
    const bool listening = app_.Instance().Listen(
        [this, title](const std::string& asked) {
          if (asked != title) return false;
          view_.BringToFront();
          return true;
        },
        [this](uint32_t message) { PostMessage(message); }, &listenError);
    if (!listening) std::fprintf(stderr, "RiffBox: later starts cannot reach this window (%s).\n", listenError.c_str());

    if (dialog.OnInitDialog() == InitOutcome::kEmpty) {
      view_.ShowMessage("RiffBox could not start: " + dialog.Control()->LastError());
    }
    loop.Run();
    app_.Instance().StopListening();
  }

  {
    // Cleared before DestroyControl so other threads can no longer queue work for a dialog that is
    // being torn down.
    std::lock_guard lock(doorMutex_);
    loop_ = nullptr;
    dialog_ = nullptr;
  }
  dialog.DestroyControl();
  view_.Close();
  if (ended_) ended_();
}

}  // namespace host
