// A host for the browser tests of the control: it loads libRiffBoxCtrl.so
// with the dynamic loader, creates the control through its exported factory
// and drives it only through its scripting interface, as RiffBoxUI does.
// It prints the shell page's one-time URL ("url <url>", then "ready") and
// takes commands on standard input, one per line:
//   site <code>       SetServiceSiteName      -> "site ok" | "site failed <why>"
//   load              DoLoad                  -> "load ok" | "load failed <why>"
//   rbw <request>     LoadRBWFile             -> "rbw set"
//   session <text>    SetWebSession           -> "session set"
//   option <text>     SetOption               -> "option set"
//   launcher <num> <key>  LauncherLogin       -> "launcher ok" | "launcher failed <why>"
//   export <text>     SetExportSlot           -> "export set"
//   close             RiffBoxClose            -> "close returned" once it returns
//   visible 0|1       hides or shows the host window -> "visible <0|1>"
//   quit              destroys the control and ends (so does the end of input)
// Messages the control posts to the host window are printed as
// "host <message> <wParam>"; the main-window shape as "shape <w> <h>".
//
//   control_test_host <libRiffBoxCtrl.so> <program folder> [class id]
#include <dlfcn.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "control/RiffBoxCtrlInterface.h"
#include "platform/EventLoop.h"
#include "StdinCommands.h"

namespace {

void Say(const std::string& line) { std::cout << line << std::endl; }

class TestContainer : public control::ControlContainer {
 public:
  explicit TestContainer(platform::EventLoop& loop) : loop_(loop) {
    window_ = loop_.AddTarget([](uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
      Say("host " + std::to_string(message) + " " + std::to_string(wParam));
      return 0;
    });
  }
  ~TestContainer() override { loop_.RemoveTarget(window_); }
  platform::EventLoop::TargetId HostWindow() const override { return window_; }
  bool HostWindowVisible() const override { return visible; }
  void ShapeHostWindow(const control::ShapeRecord& shape) override {
    Say("shape " + std::to_string(shape.width) + " " + std::to_string(shape.height));
  }

  bool visible = true;

 private:
  platform::EventLoop& loop_;
  platform::EventLoop::TargetId window_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: control_test_host <libRiffBoxCtrl.so> <program folder> [class id]\n";
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cerr << "cannot load the control: " << dlerror() << "\n";
    return 1;
  }
  auto create = reinterpret_cast<control::CreateRiffBoxCtrlFn>(dlsym(library, control::kCreateRiffBoxCtrlSymbol));
  auto createError =
      reinterpret_cast<control::RiffBoxCtrlCreateErrorFn>(dlsym(library, control::kRiffBoxCtrlCreateErrorSymbol));
  if (create == nullptr || createError == nullptr) {
    std::cerr << "the library does not export the control's factory\n";
    return 1;
  }

  platform::EventLoop loop;
  TestContainer container(loop);
  control::ControlSite site;
  site.loop = &loop;
  site.container = &container;
  site.programFolder = argv[2];
  std::unique_ptr<control::DRiffBox> control(create(argc > 3 ? argv[3] : control::kRiffBoxCtrlClassId, &site));
  if (!control) {
    Say(std::string("create failed ") + createError());
    dlclose(library);
    return 1;
  }

  const auto run = [&](const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string argument;
    std::getline(in >> std::ws, argument);
    if (command == "site") {
      Say(control->SetServiceSiteName(argument) ? "site ok" : "site failed " + control->LastError());
    } else if (command == "load") {
      Say(control->DoLoad() ? "load ok" : "load failed " + control->LastError());
    } else if (command == "rbw") {
      control->SetLoadRBWFile(argument);
      Say("rbw set");
    } else if (command == "session") {
      control->SetWebSession(argument, "");
      Say("session set");
    } else if (command == "launcher") {
      const size_t space = argument.find(' ');
      const bool ok = control->LauncherLogin(argument.substr(0, space),
                                             space == std::string::npos ? std::string() : argument.substr(space + 1));
      Say(ok ? "launcher ok" : "launcher failed " + control->LastError());
    } else if (command == "export") {
      control->SetExportSlot(argument, "");
      Say("export set");
    } else if (command == "option") {
      control->SetOption(argument);
      Say("option set");
    } else if (command == "close") {
      control->RiffBoxClose();
      Say("close returned");
    } else if (command == "visible") {
      container.visible = argument == "1";
      Say("visible " + argument);
    } else if (command == "quit") {
      loop.Quit();
    } else if (!command.empty()) {
      Say("unknown " + command);
    }
  };

  const StdinCommands commands(loop, run);

  Say("url " + control->ShellAddress());
  Say("ready");
  loop.Run();
  control.reset();
  dlclose(library);
  return 0;
}
