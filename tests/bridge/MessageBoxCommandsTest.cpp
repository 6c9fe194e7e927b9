/*
 * Drives CFlashUI_Etc's message box commands as the movie does, by handing invoke XML to
 * OnFlashCall. The fixture connects the UI to a RecordingView for replies, to an AnswerEngine that
 * keeps each stored answer, and to a RecordingWindows that registers itself as the process-wide
 * WindowMessages sink and keeps each posted message. SetUp makes the view a popup and gives it a
 * type 2 message holding XML special characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestDoubles.h"
#include "bridge/CFlashUI_Etc.h"
#include "bridge/WindowMessages.h"

namespace {

using bridge_test::RecordingView;

struct Posted {
  uint32_t message;
  uintptr_t wParam;
};

// It registers in its constructor and unregisters in its destructor, so it must outlive ui_.
// Because it is declared before ui_ in the fixture, it is destroyed after ui_.
class RecordingWindows : public bridge::WindowMessages {
 public:
  RecordingWindows() { bridge::SetWindowMessages(this); }
  ~RecordingWindows() override { bridge::SetWindowMessages(nullptr); }
  bool PostToActiveWindow(uint32_t message, uintptr_t wParam, intptr_t) override {
    posted.push_back({message, wParam});
    return true;
  }
  std::vector<Posted> posted;
};

class AnswerEngine : public bridge::EngineAccess {
 public:
  bool IsRecording() const override { return false; }
  void StoreMessageBoxAnswer(int result) override { answers.push_back(result); }
  std::vector<int> answers;
};

// The argument is pasted in unescaped, so callers must pass text without XML special characters.
std::string Invoke(const std::string& name, const std::string& arg = "") {
  return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments><string>" + arg +
         "</string></arguments></invoke>";
}

class MessageBoxCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_.SetView(&view_);
    ui_.SetEngine(&engine_);
    ui_.SetViewKind(bridge::ViewKind::kPopup);
    ui_.SetMessage("Delete the part <3> & go?", 2);
  }
  RecordingView view_;
  AnswerEngine engine_;
  RecordingWindows windows_;
  CFlashUI_Etc ui_;
};

TEST_F(MessageBoxCommandsTest, MessageViewReadsItsTextAndType) {
  ui_.OnFlashCall(Invoke("App_GetMessageBoxText"));
  ui_.OnFlashCall(Invoke("App_GetMessageBoxType"));
  EXPECT_EQ(view_.returns,
            (std::vector<std::string>{"<string>Delete the part &lt;3&gt; &amp; go?</string>", "<number>2</number>"}));
}

// In the main view, reading the message and answering it are both refused: no reply is sent and
// nothing is posted.
TEST_F(MessageBoxCommandsTest, MainViewMayNotReadTheMessage) {
  ui_.SetViewKind(bridge::ViewKind::kMain);
  ui_.OnFlashCall(Invoke("App_GetMessageBoxText"));
  ui_.OnFlashCall(Invoke("App_SetMessageBoxResult", "OK"));
  EXPECT_TRUE(view_.returns.empty());
  EXPECT_TRUE(windows_.posted.empty());
}

TEST_F(MessageBoxCommandsTest, EachAnswerPostsItsResultToTheActiveWindow) {
  const struct {
    const char* text;
    uintptr_t result;
  } cases[] = {{"OK", 1}, {"YES", 6}, {"NO", 7}, {"CANCEL", 2}, {"CLOSE", 8}, {"MAYBE", 2}, {"", 2}, {"ok", 2}};
  for (const auto& c : cases) {
    windows_.posted.clear();
    engine_.answers.clear();
    ui_.OnFlashCall(Invoke("App_SetMessageBoxResult", c.text));
    ASSERT_EQ(windows_.posted.size(), 1u) << c.text;
    EXPECT_EQ(windows_.posted[0].message, bridge::kMessageBoxResultMessage) << c.text;
    EXPECT_EQ(windows_.posted[0].wParam, c.result) << c.text;
    EXPECT_EQ(engine_.answers, std::vector<int>{static_cast<int>(c.result)}) << c.text;
  }
  EXPECT_TRUE(view_.returns.empty());  // the command answers nothing
}

// ENDPOPUP closes no message dialog, so nothing is posted and nothing is stored.
TEST_F(MessageBoxCommandsTest, EndPopupEndsNoMessageDialog) {
  ui_.OnFlashCall(Invoke("App_SetMessageBoxResult", "ENDPOPUP"));
  EXPECT_TRUE(windows_.posted.empty());
  EXPECT_TRUE(engine_.answers.empty());
}

}  // namespace
