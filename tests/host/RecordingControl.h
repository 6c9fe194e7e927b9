// A control that records the scripting calls the launcher makes, in order,
// as "Member(arg,arg)" lines; its boolean answers are set by the test.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "control/RiffBoxCtrlInterface.h"
#include "host/HostWindowView.h"

namespace host_test {

// The answers the recording control gives from its boolean calls. Each starts as true, so a test
// sets only the one whose failure it wants to see.
struct ControlAnswers {
  bool siteName = true;
  bool doLoad = true;
  bool doLogin = true;
  bool launcherLogin = true;
};

// Each call that acts or changes state appends one line to the shared calls vector, so a test can
// check the order of calls. The getters return fixed values.
class RecordingControl final : public control::DRiffBox {
 public:
  // calls is held by reference, so the vector must outlive the control. answers is copied and does
  // not change afterwards.
  RecordingControl(std::vector<std::string>& calls, ControlAnswers answers) : calls_(calls), answers_(answers) {}

  void AboutBox() override { Note("AboutBox()"); }
  // Returns the last path given to SetFlashUIFile, or an empty string before any was set.
  std::string GetFlashUIFile() const override { return flashUIFile_; }
  void SetFlashUIFile(const std::string& path) override {
    // Property writes are recorded as "Name=value" rather than as calls, so a test can find them
    // by prefix; RunningLauncher looks for "LoadRBWFile=".
    Note("FlashUIFile=" + path);
    flashUIFile_ = path;
  }
  bool SetUserInfo(const std::string& a, const std::string& b, const std::string& c) override {
    Note("SetUserInfo(" + a + "," + b + "," + c + ")");
    return true;
  }
  bool DoLogin(const std::string& file) override {
    Note("DoLogin(" + file + ")");
    return answers_.doLogin;
  }
  bool DoLoad() override {
    Note("DoLoad()");
    return answers_.doLoad;
  }
  std::string GetFlashMsgFile() const override { return ""; }
  void SetFlashMsgFile(const std::string& path) override { Note("FlashMsgFile=" + path); }
  bool SetServiceSiteName(const std::string& site) override {
    Note("SetServiceSiteName(" + site + ")");
    return answers_.siteName;
  }
  std::string GetUserID() const override { return ""; }
  void SetUserID(const std::string& id) override { Note("UserID=" + id); }
  std::string GetLoadRBWFile() const override { return ""; }
  void SetLoadRBWFile(const std::string& request) override { Note("LoadRBWFile=" + request); }
  // Login is not recorded and returns true whatever the answers say.
  bool Login(const std::string&, const std::string&) override { return true; }
  bool LauncherLogin(const std::string& a, const std::string& b) override {
    Note("LauncherLogin(" + a + "," + b + ")");
    return answers_.launcherLogin;
  }
  void RiffBoxClose() override { Note("RiffBoxClose()"); }
  bool ASPLogin(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                const std::string& e) override {
    Note("ASPLogin(" + a + "," + b + "," + c + "," + d + "," + e + ")");
    return true;
  }
  void SetOption(const std::string& o) override { Note("SetOption(" + o + ")"); }
  void SetWebSession(const std::string& s, const std::string& u) override { Note("SetWebSession(" + s + "," + u + ")"); }
  void SetExportSlot(const std::string& s, const std::string& u) override { Note("SetExportSlot(" + s + "," + u + ")"); }
  void LuncherEventID(const std::string& s, const std::string& u) override { Note("LuncherEventID(" + s + "," + u + ")"); }
  std::string ShellAddress() const override { return "http://127.0.0.1:1/open?key=k"; }
  std::string LastError() const override { return "no skin"; }

 private:
  // Takes the line by value and moves it in, so a temporary built by the caller is not copied
  // again.
  void Note(std::string line) { calls_.push_back(std::move(line)); }
  std::vector<std::string>& calls_;
  ControlAnswers answers_;
  std::string flashUIFile_;
};

// A window that records what it was asked.
class RecordingView final : public host::HostWindowView {
 public:
  void SetTitle(const std::string& t) override { title = t; }
  void Resize(int w, int h) override { size = std::to_string(w) + "x" + std::to_string(h); }
  void ShowPage(const std::string& url) override { page = url; }
  // Counts calls instead of setting a flag, so a test can check that the window was raised exactly
  // once.
  void BringToFront() override { ++broughtToFront; }
  // The view counts as visible only after ShowPage has been given a non-empty URL.
  bool Visible() const override { return !page.empty(); }
  // Messages pile up in the order they were shown, and nothing here clears them.
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void Close() override { closed = true; }

  std::string title, size, page;
  // Atomic, so it can be incremented and read from different threads without a data race.
  std::atomic<int> broughtToFront{0};
  std::vector<std::string> messages;
  bool closed = false;
};

}  // namespace host_test
