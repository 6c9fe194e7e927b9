// Autosave and recovery: the recovery file format, when the core writes and
// removes recovery files, the restore offer (damaged files skipped with a
// message), and a program killed with SIGKILL mid-edit whose last autosave
// comes back on the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineTestSupport.h"
#include "engine/RecoveryFiles.h"
#include "platform/IniFile.h"
#include "song/CData_Code.h"
#include "song/SongTextWriter.h"

// The kill test hands the child this process's whole environment, plus the variable that names its
// recovery folder.
extern char** environ;

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineRig;

// A song of the fixture's content with `parts` parts and a bass track.
std::string FixtureSong(int parts) {
  // Builds the song on a throwaway engine and keeps only its text, so each caller loads the same
  // song into its own engine; a count of 3 gives three "Verse" parts.
  EngineRig rig;
  auto core = rig.MakeEngine();
  auto& header = core->Song().header;
  header.title = "Recovered";
  header.userId = "tester";
  header.style.styleId = "3";
  header.style.tempoId = "2";
  header.style.keyId = "1";
  for (int i = 0; i < parts; ++i) core->Song().AppendPart("1", "Verse", "");
  TrackRequest bass;
  bass.trackId = "2";
  bass.variationId = "201";
  bass.toneId = "2011";
  // One block per part, so the bass track covers every part of the song.
  bass.blockIds = std::vector<std::string>(static_cast<size_t>(parts), "20001");
  core->Timeline().AddTrack(bass);
  return song::BuildSongText(core->Song(), {});
}

// The tests vary only the recovery folder and the interval; Initialise runs here, so callers get
// an engine ready to load a song or offer a restore.
std::unique_ptr<CEngineMain> MakeAutosavingEngine(EngineRig& rig, const std::string& folder,
                                                  std::chrono::milliseconds interval) {
  EngineOptions options;
  options.loop = &rig.loop;
  options.settings = rig.store.get();
  options.messages = rig.reporter.get();
  options.messageTexts = rig.catalog.get();
  options.pusher = &rig.pusher;
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  options.registryPath = rig.dir.path() + "/registry.ini";
  options.recoveryFolder = folder;
  options.autosaveInterval = interval;
  auto engine = std::make_unique<CEngineMain>(options);
  engine->Initialise();
  return engine;
}

// Marking the timeline modified is what makes autosave write: an unmodified song is skipped. It
// also needs the song to have at least one part.
void Edit(CEngineMain& core, const std::string& name) {
  core.Song().parts[0]->codeText = name;
  core.Timeline().SetModified(true);
}

// Seven writes at times one millisecond apart, with List newest first: five stay, so list[0] is
// write 6 and list[4] is write 2. savedAt is in seconds, so 1'700'000'000'006 ms reads back as
// 1'700'000'000. The CRLF and non-ASCII title check that the text comes back byte for byte.
TEST(RecoveryFilesTest, AFileReadsBackAndOnlyTheNewestFiveStay) {
  testing_support::TempDir dir;
  RecoveryFiles files(dir.File("recovery"));
  const std::string text = "[GENERAL]\r\ntitle=Café ♪\r\n\r\n[CODE]\r\n";
  std::string error;
  for (int64_t i = 0; i < 7; ++i)
    ASSERT_TRUE(files.Write(text + std::to_string(i), {"/rec/a.wav", "/rec/b.wav"}, 1'700'000'000'000 + i, error));
  const std::vector<std::string> list = files.List();
  ASSERT_EQ(list.size(), 5u);
  const auto newest = RecoveryFiles::Read(list[0], error);
  ASSERT_TRUE(newest) << error;
  EXPECT_EQ(newest->songText, text + "6");
  EXPECT_EQ(newest->savedAt, 1'700'000'000);
  EXPECT_EQ(newest->takes, (std::vector<std::string>{"/rec/a.wav", "/rec/b.wav"}));
  EXPECT_EQ(RecoveryFiles::Read(list[4], error)->songText, text + "2");
  // Two saves in one millisecond keep both.
  ASSERT_TRUE(files.Write("x", {}, 1'800'000'000'000, error));
  // Same millisecond as the write before: both files stay, and the later one is listed first.
  ASSERT_TRUE(files.Write("y", {}, 1'800'000'000'000, error));
  EXPECT_EQ(RecoveryFiles::Read(files.List()[0], error)->songText, "y");
  EXPECT_EQ(RecoveryFiles::Read(files.List()[1], error)->songText, "x");
}

TEST(RecoveryFilesTest, DamagedFilesAreRefusedWithAReason) {
  testing_support::TempDir dir;
  // A well-formed file built in memory, which each case then damages in one way.
  const std::string good = RecoveryFiles::Format({"", 1700000000, {"t.wav"}, "[GENERAL]\r\ntitle=x\r\n"});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped.back() = 'X';
  std::string badLength = good;
  // Replaces "length=" and the two characters after it with "length=99", so the declared length no
  // longer describes the body.
  badLength.replace(badLength.find("length="), 9, "length=99");
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"a byte changed", flipped},
      {"a wrong length", badLength},
      {"another file", "[GENERAL]\r\ntitle=x\r\n"},
      {"no head end", good.substr(0, good.find("\n\n"))},
      {"empty", ""},
  };
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomically(dir.File("good"), good));
  ASSERT_TRUE(RecoveryFiles::Read(dir.File("good"), error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::WriteFileAtomically(dir.File("bad"), c.bytes));
    error.clear();
    EXPECT_FALSE(RecoveryFiles::Read(dir.File("bad"), error));
    EXPECT_FALSE(error.empty());
  }
  // A file that does not exist reads as false as well.
  EXPECT_FALSE(RecoveryFiles::Read(dir.File("missing"), error));
}

class AutosaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 60 s interval keeps time-driven writes out of the way, so the tests control them through
    // explicit ticks, Shutdown and SaveNow.
    core_ = MakeAutosavingEngine(rig_, folder_, 60s);
    ASSERT_EQ(core_->LoadSongText(FixtureSong(3)), song::SongLoadStatus::Loaded);
    ASSERT_FALSE(core_->Autosave().OfferRestore()) << "nothing to restore yet";
  }
  std::vector<std::string> Files() { return RecoveryFiles(folder_).List(); }
  // Files() is newest first; at(0) throws when there is no file at all.
  std::string Newest() {
    std::string error;
    return RecoveryFiles::Read(Files().at(0), error)->songText;
  }

  EngineRig rig_;
  // Inside the rig's temporary folder, so each test starts with an empty recovery folder.
  std::string folder_ = rig_.dir.path() + "/state/RiffBox/recovery";
  std::unique_ptr<CEngineMain> core_;
};

// The song is written once a change has waited 60 s after the tick that first saw it. After the
// edit, t0+1s sees it and t0+60s is only 59 s later. t0+61s writes, and the same holds for 301 s
// and 361 s after the second edit.
TEST_F(AutosaveTest, ChangesAreWrittenAfterTheIntervalAndGoOnceTheSongIsSaved) {
  const auto t0 = SongAutosave::Clock::now();
  SongAutosave& autosave = core_->Autosave();
  autosave.Tick(t0);
  EXPECT_TRUE(Files().empty()) << "an unchanged song is not written";

  Edit(*core_, "First");
  autosave.Tick(t0 + 1s);
  autosave.Tick(t0 + 60s);
  EXPECT_TRUE(Files().empty()) << "not before 60 s of changes";
  autosave.Tick(t0 + 61s);
  ASSERT_EQ(Files().size(), 1u);
  EXPECT_EQ(Newest(), core_->Edits().SongText());
  autosave.Tick(t0 + 300s);
  EXPECT_EQ(Files().size(), 1u) << "nothing new to write";

  Edit(*core_, "Second");
  autosave.Tick(t0 + 301s);
  autosave.Tick(t0 + 361s);
  ASSERT_EQ(Files().size(), 2u);
  EXPECT_NE(Newest().find("Second"), std::string::npos);

  // Once the song counts as saved, the next tick removes every recovery file, not just the newest.
  core_->Timeline().SetModified(false);  // what a save does
  autosave.Tick(t0 + 362s);
  EXPECT_TRUE(Files().empty());
}

TEST_F(AutosaveTest, QuittingWithUnsavedChangesKeepsThemAndASavedSongLeavesNothing) {
  Edit(*core_, "Unsaved");
  // Shutdown writes unsaved changes at once, without waiting for the interval.
  core_->Shutdown();
  ASSERT_EQ(Files().size(), 1u);
  EXPECT_NE(Newest().find("Unsaved"), std::string::npos);

  EngineRig rig;
  // A separate rig and folder, so the file left just above cannot be offered here.
  auto clean = MakeAutosavingEngine(rig, rig.dir.path() + "/recovery", 60s);
  ASSERT_FALSE(clean->Autosave().OfferRestore());
  ASSERT_EQ(clean->LoadSongText(FixtureSong(2)), song::SongLoadStatus::Loaded);
  clean->Autosave().SaveNow();  // unmodified: nothing to write
  clean->Shutdown();
  EXPECT_TRUE(RecoveryFiles(rig.dir.path() + "/recovery").List().empty());
}

// The damaged file is named with a later time than the good one, so it is met first, reported, and
// passed over in favour of the older readable file.
TEST_F(AutosaveTest, TheNewestReadableFileIsOfferedWithItsTimeAndDamagedOnesAreReported) {
  RecoveryFiles files(folder_);
  std::string error;
  // What the core autosaves: the text of a song it holds.
  ASSERT_EQ(core_->LoadSongText(FixtureSong(4)), song::SongLoadStatus::Loaded);
  const std::string older = core_->Edits().SongText();
  ASSERT_TRUE(files.Write(older, {}, 1'700'000'000'000, error));
  ASSERT_TRUE(platform::WriteFileAtomically(folder_ + "/recovery-1700000099000.txt", "RiffBox recovery 1\ngarbage"));

  EngineRig rig;
  rig.presenter.answers[settings::MessageType::YesNo] = settings::kResultYes;
  auto next = MakeAutosavingEngine(rig, folder_, 60s);
  ASSERT_TRUE(next->Autosave().OfferRestore());
  EXPECT_EQ(next->Edits().SongText(), older);
  EXPECT_TRUE(next->Timeline().Modified()) << "a restored song still needs saving";
  // Two messages, in order: the report naming the damaged file, then the yes/no offer.
  ASSERT_EQ(rig.presenter.shown.size(), 2u);
  EXPECT_NE(rig.presenter.shown[0].second.find("recovery-1700000099000.txt"), std::string::npos);
  EXPECT_EQ(rig.presenter.shown[1].first, settings::MessageType::YesNo);
  // The offer shows the good file's time as a date; the prefix leaves the day's last digit open,
  // so the check holds in any time zone.
  EXPECT_NE(rig.presenter.shown[1].second.find("2023-11-1"), std::string::npos) << rig.presenter.shown[1].second;
  EXPECT_FALSE(next->Edits().History().CanUndo()) << "a restore starts the history afresh";

  // Declined: the song stays, the files go and the next start asks nothing.
  EngineRig declining;
  declining.presenter.answers[settings::MessageType::YesNo] = settings::kResultNo;
  auto third = MakeAutosavingEngine(declining, folder_, 60s);
  ASSERT_TRUE(files.Write(older, {}, 1'700'000'100'000, error));
  EXPECT_FALSE(third->Autosave().OfferRestore());
  EXPECT_TRUE(files.List().empty());
}

// The child side of the kill test: edits and autosaves (interval 0) until
// killed, telling the parent after each save. Runs only when started by it.
TEST(AutosaveChild, EditsAndAutosavesUntilKilled) {
  // Only the parent sets this variable, so a normal test run skips this test.
  const char* folder = std::getenv("RIFFBOX_AUTOSAVE_CHILD_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "started by the kill test only";
  EngineRig rig;
  // With interval 0, each Tick after an edit writes a file, so every printed "saved" follows a
  // completed write.
  auto core = MakeAutosavingEngine(rig, folder, 0ms);
  ASSERT_EQ(core->LoadSongText(FixtureSong(3)), song::SongLoadStatus::Loaded);
  ASSERT_FALSE(core->Autosave().OfferRestore());
  for (int i = 1; i < 100000; ++i) {
    Edit(*core, "Edit " + std::to_string(i));
    core->Autosave().Tick();
    std::printf("saved %d\n", i);
    // stdout is a pipe here and would otherwise be buffered, keeping the parent waiting for lines
    // the child has already printed.
    std::fflush(stdout);
    std::this_thread::sleep_for(10ms);
  }
}

// Re-runs this same test binary, found through /proc/self/exe and filtered to the child test, with
// its standard output on a pipe.
TEST(AutosaveKillTest, AProgramKilledMidEditGetsItsLastAutosaveBack) {
  testing_support::TempDir dir;
  const std::string folder = dir.File("recovery");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("RIFFBOX_AUTOSAVE_CHILD_FOLDER=" + folder);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=AutosaveChild.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets fgets see end of input if the child exits before ten
  // saves.
  close(out[1]);

  // Until the child has saved ten edits (or gives up).
  FILE* lines = fdopen(out[0], "r");
  char line[256];
  int saved = 0;
  while (saved < 10 && std::fgets(line, sizeof line, lines) != nullptr) std::sscanf(line, "saved %d", &saved);
  // SIGKILL gives the child no chance to shut down, so only the files written by its ticks remain.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  std::fclose(lines);
  ASSERT_GE(saved, 10) << "the child did not get to edit";
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string error;
  const std::vector<std::string> files = RecoveryFiles(folder).List();
  ASSERT_FALSE(files.empty());
  // The five-file limit still holds after a kill.
  EXPECT_LE(files.size(), 5u);
  const auto last = RecoveryFiles::Read(files[0], error);
  ASSERT_TRUE(last) << error;

  EngineRig rig;
  rig.presenter.answers[settings::MessageType::YesNo] = settings::kResultYes;
  auto next = MakeAutosavingEngine(rig, folder, 60s);
  ASSERT_TRUE(next->Autosave().OfferRestore());
  EXPECT_EQ(next->Edits().SongText(), last->songText);
  // The code text is "Edit <n>"; substr(5) skips "Edit " and atoi gives n. The child prints only
  // after a save, so the restored n is at least the last count read.
  const int restoredEdit = std::atoi(next->Song().parts[0]->codeText.substr(5).c_str());
  EXPECT_GE(restoredEdit, saved) << "the last autosave, not an older one";
}

}  // namespace
}  // namespace engine
