/*
 * Tests the slot client against ScriptedGateway, which answers every POST with text set per case
 * and records the last path and form fields. ParseSlotList is checked on its own first.
 * ServerSlots is built on a ServiceContext aimed at the gateway and on a RecordingHost that logs
 * each call. Loading and deleting are then judged by the host's calls and the fields the gateway
 * received. SlotSaveProgress is fed job messages by hand, with a RecordingView that captures
 * progress text, end messages and closes.
 */
#include "services/ServerSlots.h"

#include <gtest/gtest.h>

#include "ScriptedGateway.h"
#include "services/SlotSaveProgress.h"

namespace services {
namespace {

// Records with fewer than two fields are skipped but still take a position. A record with a third
// field uses it as slotNumber, otherwise the one-based position is used. column3 holds the fourth
// field when there is one. For example, the record "C" "d" is third in its reply, so it gets "3".
TEST(SlotList, RecordsFieldsAndNumbers) {
  struct Case {
    std::string reply;
    std::vector<std::string> titles, numbers, column3;
  } cases[] = {
      // Two records of two fields: numbered by position.
      {"Song A\x07" "2024-01-01\x0E" "Song B\x07" "2024-01-02", {"Song A", "Song B"}, {"1", "2"}, {"", ""}},
      // Full records keep the server's numbers; short records are skipped
      // but still count for the position.
      {"A\x07" "d\x07" "7\x07" "180\x0E" "broken\x0E" "C\x07" "d", {"A", "C"}, {"7", "3"}, {"180", ""}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<SlotEntry> list = ParseSlotList(c.reply);
    ASSERT_EQ(list.size(), c.titles.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].title, c.titles[i]);
      EXPECT_EQ(list[i].slotNumber, c.numbers[i]);
      EXPECT_EQ(list[i].column3, c.column3[i]);
    }
  }
}

// Records every call the slot client makes on its host. accept sets what both load calls return,
// so a loader that refuses the data can be simulated.
struct RecordingHost : SlotHost {
  std::vector<std::string> texts, songs, messages;
  int refreshes = 0;
  bool accept = true;
  bool LoadSongText(const std::string& text) override {
    texts.push_back(text);
    return accept;
  }
  bool LoadProtectedSong(const std::string& bytes) override {
    songs.push_back(bytes);
    return accept;
  }
  void ShowMessage(const settings::MessageKey& key) override { messages.emplace_back(key.key); }
  void RefreshSlotView() override { ++refreshes; }
};

// slots_ is built before SetUp fills context_ and session_, and the siteCode set later in a test
// still changes the request. The tests therefore rely on ServerSlots reading both at each call.
class ScriptedSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.messageServer = {"127.0.0.1", gateway_.port()};
    context_.totalTimeoutMs = 5000;
    session_.appSessionId = "APP1";
    session_.userSeq = "42";
  }
  testing_support::ScriptedGateway gateway_;
  ServiceContext context_;
  SessionRecord session_;
  RecordingHost host_;
  ServerSlots slots_{context_, session_, host_};
};

// A reply under 100 bytes is never handed to the host. An empty reply also shows one message,
// while 1 to 99 bytes fail silently. At 100 bytes the song is passed on and LoadSlot returns true.
TEST_F(ScriptedSlotsTest, BinaryLoadRepliesBySize) {
  struct Case {
    size_t bytes;
    size_t songs;
    size_t messages;
  } cases[] = {{0, 0, 1}, {1, 0, 0}, {50, 0, 0}, {99, 0, 0}, {100, 1, 0}};
  for (const Case& c : cases) {
    // Resetting the host clears the recorded calls and also puts accept back to true.
    host_ = {};
    gateway_.Reply(std::string(c.bytes, 'x'));
    EXPECT_EQ(slots_.LoadSlot(3), c.songs == 1) << c.bytes;
    EXPECT_EQ(host_.songs.size(), c.songs) << c.bytes;
    EXPECT_EQ(host_.messages.size(), c.messages) << c.bytes;
  }
  EXPECT_EQ(gateway_.Param("MODE"), "LOAD_SLOT");
  EXPECT_EQ(gateway_.Param("SLOT_NUM"), "3");
  EXPECT_EQ(host_.messages, std::vector<std::string>{});
  // Only the 100-byte load succeeded, so the current slot is the one it asked for.
  EXPECT_EQ(slots_.CurrentSlot(), 3);

  // The partner sites ask by user number.
  session_.siteCode = "SORA";
  host_.accept = false;  // the loader refused the bytes: no current slot change
  gateway_.Reply(std::string(200, 'y'));
  EXPECT_FALSE(slots_.LoadSlot(5));
  EXPECT_EQ(gateway_.LastPath(), "/msgs/LoadSlot_byseq.qln");
  EXPECT_EQ(gateway_.Param("user_seq"), "42");
  EXPECT_EQ(slots_.CurrentSlot(), 3);
}

// The list reply gives two records whose third fields are "7" and a text that is not all digits.
// DeleteSlot takes a one-based index into the list fetched just before.
TEST_F(ScriptedSlotsTest, DeleteTakesAOneBasedIndexAndOnlyDigitsGoBack) {
  gateway_.Reply("A\x07" "d\x07" "7\x0E" "B\x07" "d\x07" "7 OR 1=1");
  ASSERT_EQ(slots_.GetSlotList().size(), 2u);
  gateway_.Reply("1");
  // Indexes 0 and 3 are outside a two-entry list; none of these refused calls refreshes the view.
  EXPECT_FALSE(slots_.DeleteSlot(0));
  EXPECT_FALSE(slots_.DeleteSlot(3));
  EXPECT_FALSE(slots_.DeleteSlot(2));  // not a number
  EXPECT_EQ(host_.refreshes, 0);
  // A reply of "1" counts as success and refreshes once; the reply "0" below is a failure and
  // leaves the count at one.
  EXPECT_TRUE(slots_.DeleteSlot(1));
  EXPECT_EQ(gateway_.Param("MODE"), "DELETE_SLOT");
  EXPECT_EQ(gateway_.Param("SLOT_NUM"), "7");
  EXPECT_EQ(host_.refreshes, 1);
  gateway_.Reply("0");
  EXPECT_FALSE(slots_.DeleteSlot(1));
  EXPECT_EQ(host_.refreshes, 1);
}

// Records progress text, percents and end messages. Close counts its calls and keeps the last ok
// flag.
struct RecordingView : SlotSaveView {
  std::vector<std::string> texts, endMessages;
  std::vector<int> percents;
  int closes = 0;
  bool saved = false;
  void SetProgressText(const std::string& text) override { texts.push_back(text); }
  void SetProgressPercent(int percent) override { percents.push_back(percent); }
  void ShowEndMessage(const settings::MessageKey& key) override { endMessages.emplace_back(key.key); }
  void Close(bool ok) override {
    ++closes;
    saved = ok;
  }
};

// The first progress call has 400 in its last argument and 0 in wParam, and adds no text. The
// later calls with 100 and 400 in wParam give 25% and 100%, so the percent is wParam over that
// 400.
TEST(SlotSaveDialog, ProgressTextAndEndMessages) {
  struct Case {
    uint32_t message;
    uintptr_t wParam;
    const char* endKey;
    bool saved;
  } cases[] = {{kSlotSaveDone, 0, "10011", true},
               {kSlotSaveCancelled, 0, "10010", false},
               {kSlotSaveFailed, 0, "10012", false},
               {kSlotSaveFailed, static_cast<uintptr_t>(SaveFailure::QuotaExceeded), "10013", false}};
  for (const Case& c : cases) {
    RecordingView view;
    SlotSaveProgress progress(view, "Saving");
    EXPECT_TRUE(progress.OnJobMessage(kUploadProgressMessage, 0, 400));
    EXPECT_TRUE(progress.OnJobMessage(kUploadProgressMessage, 100, 0));
    EXPECT_TRUE(progress.OnJobMessage(kUploadProgressMessage, 400, 0));
    EXPECT_EQ(view.texts, (std::vector<std::string>{"Saving 25%", "Saving 100%"}));
    EXPECT_TRUE(progress.OnJobMessage(c.message, c.wParam, 0));
    EXPECT_TRUE(progress.OnJobMessage(c.message, c.wParam, 0));  // a second end changes nothing
    EXPECT_EQ(view.endMessages, std::vector<std::string>{c.endKey});
    // Only the first end message closes the view; the repeat still returns true but has no effect.
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.saved, c.saved);
  }
  RecordingView view;
  SlotSaveProgress progress(view, "Saving");
  // A message number the dialog does not handle is reported as not handled.
  EXPECT_FALSE(progress.OnJobMessage(1234, 0, 0));
}

}  // namespace
}  // namespace services
