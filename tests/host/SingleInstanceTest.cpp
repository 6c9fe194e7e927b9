// Two starts of the launcher in one process: the first holds the instance
// lock and listens, the second hands its request over and ends.
#include "host/SingleInstance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "RecordingControl.h"
#include "TempDir.h"
#include "host/CRiffBoxUIApp.h"
#include "host/HostEdition.h"

namespace host {
namespace {

using testing_support::TempDir;

// Builds a first launcher inside the test process. Its folders sit under the given root, its
// dialog has a recording control, and it holds the instance lock while listening on the runtime
// folder.
class RunningLauncher {
 public:
  // instance_ is built from runtime_, which works because runtime_ is declared before instance_
  // and so is initialized first.
  explicit RunningLauncher(const std::string& root)
      : program_(root + "/riffbox"), temp_(root + "/tmp"), runtime_(root + "/run"), instance_(runtime_) {
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(temp_);
    std::filesystem::create_directories(runtime_);
    dialog_ = std::make_unique<CRiffBoxUIDlg>(loop_, HostFolders{program_, temp_}, CPCommandLineInfo{}, view_,
                                              [] {});
    // The factory ignores the control site and returns a recording control that writes into
    // calls_, with every answer left true.
    EXPECT_TRUE(dialog_->CreateControl([&](const control::ControlSite&) {
      return std::make_unique<host_test::RecordingControl>(calls_, host_test::ControlAnswers{});
    }));
    // The lock is taken here, so every later SecondStart finds it already held.
    EXPECT_TRUE(instance_.Acquire());
    EXPECT_TRUE(instance_.Listen(
        [this](const std::string& title) {
          // A hand-over is accepted only when the title asked for matches the window title for
          // "QLN". On a match the view is raised, which the first test counts.
          if (title != WindowTitleOf("QLN")) return false;
          view_.BringToFront();
          return true;
        },
        [this](uint32_t message) { loop_.Post(dialog_->HostWindow(), message); }));
  }

  // Runs the first launcher's loop until its control got a load request.
  std::string NextLoad() {
    std::string load;
    loop_.RunUntil(
        [&] {
          // Rescans every call on each check and keeps the last "LoadRBWFile=" value; substr(12)
          // drops that 12-character prefix.
          for (const std::string& call : calls_) {
            if (call.starts_with("LoadRBWFile=")) load = call.substr(12);
          }
          return !load.empty();
        },
        std::chrono::seconds(5));
    return load;
  }

  AppStart SecondStart(std::vector<std::string> arguments, const std::string& programFolder = "") {
    // A separate app object that shares the temp and runtime folders. Passing another program
    // folder makes it start as the RiffBoxEng test does.
    CRiffBoxUIApp second(HostFolders{programFolder.empty() ? program_ : programFolder, temp_}, runtime_);
    return second.InitInstance(arguments);
  }

  host_test::RecordingView& View() { return view_; }
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  std::string program_, temp_, runtime_;
  platform::EventLoop loop_;
  host_test::RecordingView view_;
  std::vector<std::string> calls_;
  SingleInstance instance_;
  std::unique_ptr<CRiffBoxUIDlg> dialog_;
};

TEST(SingleInstanceTest, SecondStartHandsItsSlotToTheFirstAndEnds) {
  TempDir root;
  RunningLauncher first(root.path());
  const AppStart second = first.SecondStart({"LOADSLOT:x"});
  EXPECT_EQ(second.next, AppStart::Next::kEnd);
  EXPECT_EQ(second.exitCode, 0);
  // "x" is what followed "LOADSLOT:" in the second start's argument.
  EXPECT_EQ(first.NextLoad(), "x");
  EXPECT_EQ(first.View().broughtToFront.load(), 1);
}

TEST(SingleInstanceTest, TrackInformationGoesOverAsTrackLoad) {
  TempDir root;
  RunningLauncher first(root.path());
  EXPECT_EQ(first.SecondStart({"TRLOAD:9,1,63,1000,1000", "LOADSLOT:4"}).next, AppStart::Next::kEnd);
  // The track argument is what gets loaded: its values follow a marker prefix, and slot 4 does not
  // appear.
  EXPECT_EQ(first.NextLoad(), "[/TRACKINFOLOAD/]9,1,63,1000,1000");
}

TEST(SingleInstanceTest, AnotherEditionsWindowIsNotTheOneSoughtAndNothingIsHandedOver) {
  TempDir root;
  RunningLauncher first(root.path());
  std::filesystem::create_directories(root.File("RiffBoxEng"));
  // Started from another program folder, the second app asks for a window title that the first
  // one's callback refuses.
  const AppStart second = first.SecondStart({"LOADSLOT:x"}, root.File("RiffBoxEng"));
  EXPECT_EQ(second.next, AppStart::Next::kEnd);
  EXPECT_NE(second.message.find("did not answer"), std::string::npos) << second.message;
  // The first launcher's control saw no call at all, and no dlatl.tmp file appears in the shared
  // temp folder.
  EXPECT_TRUE(first.Calls().empty());
  EXPECT_FALSE(std::filesystem::exists(root.File("tmp/dlatl.tmp")));
}

TEST(SingleInstanceTest, LockIsFreedWhenTheFirstEnds) {
  TempDir root;
  {
    SingleInstance first(root.path());
    ASSERT_TRUE(first.Acquire());
    ASSERT_TRUE(first.Listen([](const std::string&) { return true; }, [](uint32_t) {}));
    SingleInstance second(root.path());
    // A second object on the same folder cannot take the lock while the first holds it, even
    // inside one process.
    EXPECT_FALSE(second.Acquire());
  }
  // When first leaves its scope its socket file is removed, so a third object can take the lock.
  EXPECT_FALSE(std::filesystem::exists(SingleInstance(root.path()).SocketPath()));
  SingleInstance third(root.path());
  EXPECT_TRUE(third.Acquire());
}

}  // namespace
}  // namespace host
