// A whole export from the dialog's side: start, texts, the result files, the
// message that reaches the window and the end event.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Probe.h"
#include "TempDir.h"
#include "export/CExportDlg.h"
#include "export/CExportThread.h"
#include "export/CExportUISkeleton.h"
#include "export/ExportMessages.h"
#include "export/SoundBlockSource.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageReporter.h"

namespace exporting {
namespace {

// Records every text under a lock. SetProgress plays the user: once the position reaches cancelAt,
// it cancels the export; a cancelAt of 0 never cancels.
class TestDialog : public CExportUISkeleton {
 public:
  using CExportUISkeleton::CExportUISkeleton;
  void SetText(const std::string& text) override {
    std::lock_guard lock(mutex);
    texts.push_back(text);
  }
  void SetProgress(long long position, long long) override {
    if (cancelAt > 0 && position >= cancelAt) CancelExport();
  }
  std::mutex mutex;
  std::vector<std::string> texts;
  long long cancelAt = 0;
};

class CExportThreadTest : public ::testing::Test {
 protected:
  CExportThreadTest() {
    // The window target stores the first message that arrives and quits the loop, which ends the
    // Run call inside Export.
    window = loop.AddTarget([this](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
      received = message;
      loop.Quit();
      return 0;
    });
    const std::string tone = dir.File("block.wav");
    EXPECT_TRUE(export_test::WriteToneWave(tone, 1.0));
    std::ifstream in(tone, std::ios::binary);
    SoundBlock block;
    // The source holds a single block made from a one-second tone wave. It is rendered for 1000
    // ms, with a 200 ms fade.
    block.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                    std::istreambuf_iterator<char>());
    RenderPlan plan;
    plan.renderLengthMs = 1000;
    plan.fadeLengthMs = 200;
    source = std::make_unique<SoundBlockSource>(std::vector<SoundBlock>{block}, plan);
    std::filesystem::create_directory(out);
    dialog = std::make_unique<TestDialog>(loop, window);
    // No start delay and no signal sound, so a test only pays for the signal when it turns it on.
    dialog->startDelayMs = 0;
    dialog->signal = false;
    dialog->context.source = source.get();
    dialog->context.siteCode = "QLN";
    dialog->context.userId = "user01";
    dialog->context.songTitle = "Song";
    dialog->context.serviceAddress = "http://127.0.0.1/";
    // The signal sound is looked up in this folder. The failure tests point programFolder
    // elsewhere to make the signal missing.
    dialog->context.programFolder = std::string(RIFFBOX_BINARY_DIR) + "/bin";
  }

  // Runs the export to its message; the message that arrived.
  uint32_t Export(int format, const std::string& target, const std::string& second = "") {
    // Each call overwrites the format and both targets, so one fixture can run several exports in
    // turn. The end event must already be set when the window's message arrives.
    dialog->format = format;
    dialog->targetPath = target;
    dialog->secondTargetPath = second;
    EXPECT_TRUE(dialog->StartExport());
    loop.Run();
    EXPECT_TRUE(dialog->EndEvent().IsSet());
    return received;
  }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
    // Sorted, so the comparisons do not depend on the order in which the directory lists its
    // entries.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir dir;
  std::string out = dir.File("out");
  platform::EventLoop loop;
  platform::EventLoop::TargetId window = 0;
  uint32_t received = 0;
  std::unique_ptr<SoundBlockSource> source;
  std::unique_ptr<TestDialog> dialog;
};

TEST_F(CExportThreadTest, MakesMp3AndWmaFromOneRenderWithTheSiteTexts) {
  // Both files come from one render. The text list shows the data check, the first two render
  // steps, and then the second file's step.
  ASSERT_EQ(Export(kFormatMp3AndWma, out + "/song.mp3", out + "/song.wma"), WM_EXPORT_DONE);
  EXPECT_EQ(dialog->RunState(), kRunEnded);
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"song.mp3", "song.wma"}));
  EXPECT_EQ(export_test::ProbeFile(out + "/song.mp3").Field("codec_name"), "mp3");
  EXPECT_EQ(export_test::ProbeFile(out + "/song.wma").Field("codec_name"), "wmav2");
  // The user id from the context becomes the WMA artist tag.
  EXPECT_EQ(export_test::ProbeFile(out + "/song.wma").tags["artist"], "user01");
  EXPECT_EQ(dialog->texts,
            (std::vector<std::string>{"Data Checking...", "(1/3)...", "(2/3)...", "(2/2)..."}));
}

TEST_F(CExportThreadTest, EveryFormatLeavesOnlyItsResult) {
  struct Case {
    int format;
    const char* file;
    const char* codec;
  } cases[] = {{kFormatWav, "song.wav", "pcm_s16le"},
               {kFormatOgg, "song.ogg", "vorbis"},
               {kFormatMp3, "song.mp3", "mp3"},
               {kFormatWma, "song.wma", "wmav2"},
               {kFormatFlac, "song.flac", "flac"}};
  dialog->signal = true;  // the shipped signal sound in the program folder
  for (const Case& c : cases) {
    // The folder is emptied for each case, so OutFiles sees only that case's result.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    ASSERT_EQ(Export(c.format, out + "/" + c.file), WM_EXPORT_DONE) << c.file;
    EXPECT_EQ(OutFiles(), std::vector<std::string>{c.file});
    export_test::Probe probe = export_test::ProbeFile(out + "/" + c.file);
    EXPECT_EQ(probe.Field("codec_name"), c.codec) << c.file;
    // The signal (0.35 s) and the song (1 s, plus the last steps).
    EXPECT_NEAR(probe.Duration(), 1.38, 0.08) << c.file;
  }
}

TEST_F(CExportThreadTest, FailuresAndCancelLeaveNoFile) {
  dialog->signal = true;
  dialog->context.programFolder = dir.File("no-signal-here");
  // The signal is on but the program folder has no signal sound, so the export fails before
  // writing anything.
  EXPECT_EQ(Export(kFormatWav, out + "/song.wav"), WM_EXPORT_FAILED);
  EXPECT_TRUE(OutFiles().empty());

  dialog->signal = false;
  // Format 9 matches no known format and fails.
  EXPECT_EQ(Export(9, out + "/song.x"), WM_EXPORT_FAILED);
  EXPECT_TRUE(OutFiles().empty());

  // The target folder does not exist; only the message is checked, since nothing could be written
  // there.
  EXPECT_EQ(Export(kFormatMp3, dir.File("missing-folder/song.mp3")), WM_EXPORT_FAILED);

  dialog->bitrate = 100;  // not an MP3 bitrate: the encoder fails
  EXPECT_EQ(Export(kFormatMp3, out + "/song.mp3"), WM_EXPORT_FAILED);
  EXPECT_EQ(dialog->RunState(), kRunEnded);
  EXPECT_TRUE(OutFiles().empty());

  // Cancels through TestDialog::SetProgress once the position reaches 300, which leaves no partial
  // file.
  dialog->cancelAt = 300;
  EXPECT_EQ(Export(kFormatMp3, out + "/song.mp3"), WM_EXPORT_CANCELLED);
  EXPECT_TRUE(OutFiles().empty());
}

// The control's progress dialog as the export dialogs drive it.
class RecordingView : public ExportDialogView {
 public:
  // Keeps the dialog's cancel callback. SetProgress calls it once the percent reaches
  // cancelAtPercent, the way a user's cancel button would; a cancelAtPercent of 0 never cancels.
  void Open(std::function<void()> onCancel) override { onCancel_ = std::move(onCancel); }
  void SetStep(std::string step) override { steps.push_back(step); }
  void SetProgress(std::string_view label, int percent) override {
    lastLabel = label;
    percents.push_back(percent);
    if (cancelAtPercent > 0 && percent >= cancelAtPercent && onCancel_) onCancel_();
  }
  // Records the message key the dialog ends with and returns 0 as the user's answer.
  int End(const settings::MessageKey& message) override {
    ended.push_back(std::string(message.key));
    return 0;
  }
  std::vector<std::string> steps, ended;
  std::vector<int> percents;
  std::string lastLabel;
  int cancelAtPercent = 0;

 private:
  std::function<void()> onCancel_;
};

template <typename Dialog>
std::unique_ptr<Dialog> MakeDialog(platform::EventLoop& loop, RecordingView& view, SoundBlockSource& source,
                                   const std::string& target) {
  // Every dialog type gets the same setup: MP3, no start delay, no signal, and the fixture's
  // one-block source.
  auto dialog = std::make_unique<Dialog>(loop, view);
  dialog->startDelayMs = 0;
  dialog->signal = false;
  dialog->context.source = &source;
  dialog->format = kFormatMp3;
  dialog->targetPath = target;
  return dialog;
}

TEST_F(CExportThreadTest, TheDialogsShowTheStepsAndProgressAndEndWithTheirMessage) {
  RecordingView view;
  auto done = MakeDialog<CExportDlg>(loop, view, *source, out + "/song.mp3");
  EXPECT_EQ(done->DoModal(), ExportEnd::Done);
  // A finished export ends with message 10004. Its last step text is "(2/3)..." and its last
  // percent is 100.
  EXPECT_EQ(view.ended, std::vector<std::string>{"10004"});
  EXPECT_NE(std::find(view.steps.begin(), view.steps.end(), "(1/3)..."), view.steps.end());
  EXPECT_EQ(view.steps.back(), "(2/3)...");
  ASSERT_FALSE(view.percents.empty());
  EXPECT_EQ(view.percents.back(), 100);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"song.mp3"});

  struct Case {
    const char* name;
    bool english;
    int cancelAtPercent;
    std::string target;
    ExportEnd end;
    const char* message;
  };
  // Cancelling at the first percent of 1 or more ends with 10005, or with 10005-1 in the English
  // edition. A target in a missing folder ends with 1022. None of these cases may add a file next
  // to the song.mp3 from the first run.
  const std::vector<Case> cases = {
      {"cancelled", false, 1, out + "/cancelled.mp3", ExportEnd::Cancelled, "10005"},
      {"cancelled, English edition", true, 1, out + "/cancelled.mp3", ExportEnd::Cancelled, "10005-1"},
      {"failed", false, 0, dir.File("missing-folder/song.mp3"), ExportEnd::Failed, "1022"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView caseView;
    caseView.cancelAtPercent = c.cancelAtPercent;
    std::unique_ptr<CExportDlg> dialog;
    if (c.english) {
      dialog = MakeDialog<CExportNewEngDlg>(loop, caseView, *source, c.target);
    } else {
      dialog = MakeDialog<CExportNewDlg>(loop, caseView, *source, c.target);
    }
    EXPECT_EQ(dialog->DoModal(), c.end);
    EXPECT_EQ(caseView.ended, std::vector<std::string>{c.message});
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"song.mp3"}) << "nothing new left behind";
  }
}

// A message the export thread posts (here: the missing signal sound) opens a
// modal message box inside the export dialog's loop. The export's own end,
// handled while that box still shows, must end the export dialog and leave
// the box to the user; ending the box instead left the dialog open for good.
TEST_F(CExportThreadTest, TheExportsEndLeavesAMessageBoxOpenedInsideItToTheUser) {
  // The presenter returns kResultNone at once and shows the box later, as a posted task that runs
  // a nested modal loop. The box is thus opened inside the export dialog's own loop, and its
  // result is whatever ends that nested loop.
  struct MessageBox : settings::MessagePresenter {
    explicit MessageBox(platform::EventLoop& loop) : loop(loop) {}
    int PresentMessage(settings::MessageType, std::string text, settings::Delivery) override {
      loop.PostTask([this, text] {
        shown = text;
        result = loop.RunModal();  // a dialog of its own, ended by its answer
      });
      return settings::kResultNone;
    }
    platform::EventLoop& loop;
    std::string shown;
    intptr_t result = 0;
  } box(loop);
  settings::MessageCatalog catalog(dir.File("no-catalogue.ini"));
  settings::MessageReporter reporter(catalog);
  reporter.SetPresenter(&box);

  RecordingView view;
  auto dialog = MakeDialog<CExportDlg>(loop, view, *source, out + "/song.mp3");
  dialog->signal = true;
  dialog->context.programFolder = dir.File("no-signal-here");
  dialog->context.messages = &reporter;
  // The user answers the box well after the export thread has ended.
  constexpr intptr_t kUsersAnswer = 77;
  std::chrono::steady_clock::time_point endSeen{};
  // On each timer tick after the end event is set, the handler waits 100 ms from the first such
  // tick, and also until the box has shown. Only then does it stop its timer and end the innermost
  // modal loop with the user's answer. A box result of 77 therefore proves that the box outlived
  // the export's end.
  const platform::EventLoop::TargetId user = loop.AddTarget([&](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
    if (message != platform::kTimerMessage || !dialog->EndEvent().IsSet()) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (endSeen == std::chrono::steady_clock::time_point{}) endSeen = now;
    if (now - endSeen < std::chrono::milliseconds(100) || box.shown.empty()) return 0;
    loop.KillTimer(user, 1);
    loop.EndModal(kUsersAnswer);
    return 0;
  });
  // Timer 1 on the user target, ticking every 10 ms, drives the handler above.
  ASSERT_TRUE(loop.SetTimer(user, 1, 10));

  // The missing signal sound makes the export fail; that failure both opens the box and ends the
  // dialog.
  EXPECT_EQ(dialog->DoModal(), ExportEnd::Failed);
  EXPECT_FALSE(box.shown.empty());
  EXPECT_EQ(box.result, kUsersAnswer) << "the box was closed by the export's end, not by the user";
  EXPECT_EQ(view.ended, std::vector<std::string>{"1022"});
  EXPECT_TRUE(OutFiles().empty());
  // The handler captures locals of this test, so its target is removed before they go out of
  // scope.
  loop.RemoveTarget(user);
}

}  // namespace
}  // namespace exporting
