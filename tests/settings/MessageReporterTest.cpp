/*
 * Checks that MessageReporter builds message texts from the catalogue and hands them to a
 * MessagePresenter with the right type and delivery. A recording presenter stands in for the
 * dialog: it captures each message and returns a preset answer, so dialog results can be checked
 * too. The fixture writes a catalogue with error codes, service-error labels, a slotted message
 * and a notice template, then attaches the presenter.
 */
#include "settings/MessageReporter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "TempDir.h"

namespace settings {
namespace {

// Stands in for the control's message dialog: records what would be shown.
class RecordingPresenter : public MessagePresenter {
 public:
  struct Shown {
    MessageType type;
    std::string text;
    Delivery delivery;
  };
  int PresentMessage(MessageType type, std::string text, Delivery delivery) override {
    shown.push_back({type, std::move(text), delivery});
    // The preset answer is what the reporter's dialog calls return; it starts as kResultYes.
    return answer;
  }
  std::vector<Shown> shown;
  int answer = kResultYes;
};

class MessageReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.File("msg.ini")) << "[ERRORMSG]\n"
                                           "1003=Server failed.\n"
                                           "1004=No service.\\nCheck login.\n"
                                           "[GENERAL]\nstatemsg=Details\nstatecode=State\nerrorcode=Code\n"
                                           "[MSG]\nslot=Slot %s is taken.\n"
                                           "[NOTICEMSG]\nNotice=[Notice] %s\n";
    // Without a presenter the reporter shows nothing, as the last test proves.
    reporter_.SetPresenter(&presenter_);
  }
  using Shown = RecordingPresenter::Shown;
  Shown Last() const {
    // Returns a visible placeholder instead of calling back() on an empty vector, which would be
    // undefined.
    if (presenter_.shown.empty()) return {MessageType::Ok, "<nothing shown>", Delivery::Post};
    return presenter_.shown.back();
  }

  testing_support::TempDir dir_;
  MessageCatalog catalog_{dir_.File("msg.ini")};
  RecordingPresenter presenter_;
  // Declared after catalog_ so the catalogue it is given already exists.
  MessageReporter reporter_{catalog_};
};

TEST_F(MessageReporterTest, ServiceErrorLinesFollowCodeStateAndDetail) {
  const struct {
    const char* extra;
    int code;
    int state;
    const char* expected;
  } cases[] = {
      // Error 1003, status 404, no detail: text, empty line, state, code.
      {"", 1003, 404, "Server failed.\n\nState: 404\nCode: 1003"},
      // State 5000 means "no state": no state line.
      {"", 1004, kNoServiceState, "No service.\nCheck login.\n\nCode: 1004"},
      {"host:pageindex=3", 1004, kNoServiceState, "No service.\nCheck login.\n\nDetails: host:pageindex=3\nCode: 1004"},
      // A code the catalogue lacks leaves the first line empty.
      {"/qlnnew/a.rbf", 1010, 500, "\n\nDetails: /qlnnew/a.rbf\nState: 500\nCode: 1010"},
  };
  // Each text is the catalogue message for the code (empty if absent), a blank line, then optional
  // Details and State lines and always the Code line, with labels taken from the GENERAL section.
  for (const auto& c : cases) {
    reporter_.ShowServiceError(c.extra, c.code, c.state, Delivery::Post);
    EXPECT_EQ(Last().text, c.expected);
    EXPECT_EQ(Last().type, MessageType::Error);
    EXPECT_EQ(Last().delivery, Delivery::Post);
  }
}

TEST_F(MessageReporterTest, ServiceErrorUsesBuiltInLabelsWithoutCatalogue) {
  MessageCatalog empty(dir_.File("none.ini"));
  MessageReporter reporter(empty);
  reporter.SetPresenter(&presenter_);
  reporter.ShowServiceError("", 1003, 404, Delivery::Send);
  // With no catalogue the first line is empty and built-in labels are used; empty extra text adds
  // no Details line.
  EXPECT_EQ(Last().text, "\n\n상태값: 404\n에러코드: 1003");
}

TEST_F(MessageReporterTest, ErrorsNoticesAndQuestionsReachThePresenter) {
  // A numeric key string is looked up in ERRORMSG; "fallback" goes unused because 1003 exists.
  reporter_.ShowErrorMessage("1003", "fallback", Delivery::Send);
  EXPECT_EQ(Last().text, "Server failed.");
  EXPECT_EQ(Last().type, MessageType::Error);
  EXPECT_EQ(Last().delivery, Delivery::Send);

  reporter_.ShowErrorMessage(msg::kErrorPartLimit, Delivery::Post);
  // The catalogue lacks this key, so its built-in text is shown.
  EXPECT_EQ(Last().text, msg::kErrorPartLimit.defaultText);
  EXPECT_EQ(Last().delivery, Delivery::Post);

  reporter_.ShowNotice("Maintenance at 3 am");
  EXPECT_EQ(Last().text, "[Notice] Maintenance at 3 am");
  EXPECT_EQ(Last().type, MessageType::Notice);
  // Notices take no delivery argument and are sent.
  EXPECT_EQ(Last().delivery, Delivery::Send);

  presenter_.answer = kResultNo;
  // Looks up "slot" in MSG, fills its slot with "2" and returns the presenter's answer.
  EXPECT_EQ(reporter_.ShowMessageDialog("slot", "", std::string_view("2"), MessageType::YesNo), kResultNo);
  EXPECT_EQ(Last().text, "Slot 2 is taken.");
  EXPECT_EQ(Last().type, MessageType::YesNo);
  EXPECT_EQ(reporter_.ShowMessageDialog(msg::kAskDeleteTrack, MessageType::YesNo), kResultNo);
  EXPECT_EQ(Last().text, msg::kAskDeleteTrack.defaultText);
}

TEST_F(MessageReporterTest, NothingIsShownWithoutAPresenter) {
  reporter_.SetPresenter(nullptr);
  // Without a presenter, dialogs return kResultNone and nothing is recorded.
  EXPECT_EQ(reporter_.ShowMessageDialog(msg::kAskDeleteTrack, MessageType::YesNo), kResultNone);
  reporter_.ShowServiceError("", 1003, 404, Delivery::Send);
  EXPECT_TRUE(presenter_.shown.empty());
}

}  // namespace
}  // namespace settings
