/*
 * Covers CEngineMain start-up and shutdown through EngineRig: settings clamped and written back,
 * stale work files removed, the sound output falling back to no sound, the single registered
 * instance, engine window messages turned into interface pushes, content language switching and
 * cache trimming on destruction. Most tests build the engine with rig.MakeEngine. Two build it
 * from EngineOptions instead to supply their own EngineHost. Messages go in through rig.loop.Send,
 * and the pushes they cause are read from rig.pusher right after. The last test checks the
 * SystemCpuLoad functions on fixed /proc/stat text and time pairs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineTestSupport.h"
#include "engine/CStatic_Track.h"
#include "engine/EngineMessages.h"
#include "engine/SystemCpuLoad.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;

TEST(EngineCoreTest, StartUpClampsAndWritesBackSettingsAndRunsOnNoSound) {
  // PrePlayVolume 1500 and RecordingOffset -5000 are out of range. Start-up clamps them to 1000
  // and -2000 and writes those back under OPTIONS.
  EngineRig rig("SoundOutput=nosound\r\nPrePlayVolume=1500\r\nRecordingOffset=-5000\r\n");
  // A work file last read a year ago goes at start-up; a fresh one stays.
  ASSERT_TRUE(platform::CreateFolderPath(rig.store->WorkFolder()));
  const std::string stale = rig.store->WorkFolder() + "/old.wav";
  const std::string fresh = rig.store->WorkFolder() + "/new.wav";
  ASSERT_TRUE(platform::WriteFileAtomically(stale, "RIFF"));
  ASSERT_TRUE(platform::WriteFileAtomically(fresh, "RIFF"));
  // Both access and modification times are set 366 days back, past a year, and only on the stale
  // file.
  const timespec yearAgo[2] = {{std::time(nullptr) - 366 * 86400, 0}, {std::time(nullptr) - 366 * 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), yearAgo, 0), 0);
  auto engine = rig.MakeEngine();
  EXPECT_FALSE(platform::FileExists(stale));
  EXPECT_TRUE(platform::FileExists(fresh));
  EXPECT_TRUE(platform::FolderExists(rig.store->RecordFolder()));
  EXPECT_TRUE(engine->IsInitialised());
  EXPECT_EQ(engine->PrePlayVolume(), 1000);
  EXPECT_EQ(engine->RecordingOffset(), -2000);
  EXPECT_EQ(rig.store->ReadInt("OPTIONS", "PrePlayVolume", 0), 1000);
  EXPECT_EQ(rig.store->ReadInt("OPTIONS", "RecordingOffset", 0), -2000);
  ASSERT_TRUE(engine->SoundReady());
  EXPECT_EQ(engine->SoundOutput(), sound::OutputType::NoSound);
  EXPECT_TRUE(rig.presenter.shown.empty());
  // The catalogs and presets of the content database are loaded.
  ASSERT_NE(engine->Catalogs(), nullptr);
  EXPECT_FALSE(engine->Catalogs()->Chords().empty());
  EXPECT_FALSE(engine->TrackPresets().empty());
  EXPECT_EQ(CEngineMain::Instance(), engine.get());
}

// A second engine made while the first lives is not registered. Its destruction leaves the first
// registered, and the first's destruction clears the registration to null.
TEST(EngineCoreTest, OnlyTheFirstEngineIsRegisteredAndItsDestructorClearsIt) {
  EngineRig rig;
  auto first = rig.MakeEngine(false);
  {
    auto second = rig.MakeEngine(false);
    EXPECT_EQ(CEngineMain::Instance(), first.get());
  }
  EXPECT_EQ(CEngineMain::Instance(), first.get());
  first.reset();
  EXPECT_EQ(CEngineMain::Instance(), nullptr);
}

TEST(EngineCoreTest, AnOutputThatCannotStartIsReportedOnceAndTheEngineGoesOnWithoutSound) {
  // The wav writer cannot open a file in a folder that does not exist, so its start fails.
  EngineRig rig("SoundOutput=wavwriter\r\nSoundOutputFile=/nonexistent-folder/out.wav\r\n");
  auto engine = rig.MakeEngine();
  ASSERT_EQ(rig.presenter.shown.size(), 1u);
  // The one message shown carries 1013. SoundReady still holds because the engine falls back to
  // NoSound.
  EXPECT_NE(rig.presenter.shown[0].second.find("1013"), std::string::npos) << rig.presenter.shown[0].second;
  EXPECT_TRUE(engine->SoundReady());
  EXPECT_EQ(engine->SoundOutput(), sound::OutputType::NoSound);
  // Everything after the sound system still ran: catalogs and timer 2000.
  EXPECT_FALSE(engine->Catalogs()->Chords().empty());
  // Timer kCpuUsageTimerId must still be set up: one tick gives one Flash_CPUUsage push.
  rig.loop.Send(engine->Window(), platform::kTimerMessage, kCpuUsageTimerId);
  EXPECT_EQ(rig.pusher.Named("Flash_CPUUsage").size(), 1u);
}

TEST(EngineCoreTest, AFailedVersionCheckLeavesTheEngineUninitialised) {
  // A host whose version check fails. Initialise returns false before the sound system and the
  // downloads are created, so both stay null.
  struct Refusing : EngineHost {
    bool RunVersionCheck() override { return false; }
  } host;
  EngineRig rig;
  EngineOptions options;
  options.loop = &rig.loop;
  options.settings = rig.store.get();
  options.host = &host;
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  CEngineMain engine(options);
  EXPECT_FALSE(engine.Initialise());
  EXPECT_FALSE(engine.IsInitialised());
  EXPECT_EQ(engine.SoundSystem(), nullptr);
  EXPECT_EQ(engine.Downloads(), nullptr);
}

TEST(EngineCoreTest, TheClockUnitAdvancesTheSongPositionInMixBlocksOnlyWhileRunning) {
  EngineRig rig;
  auto engine = rig.MakeEngine();
  ASSERT_TRUE(engine->SoundReady());
  std::this_thread::sleep_for(60ms);
  // The clock has not been started, so 60ms of sound output leaves the position at 0.
  EXPECT_EQ(engine->Sync().SongPosition(), 0);
  engine->Sync().SetClockRunning(true);
  std::this_thread::sleep_for(200ms);
  engine->Sync().SetClockRunning(false);
  const int position = engine->Sync().SongPosition();
  // 200ms of running gives at least 100. The position moves in whole mix blocks, so it stays a
  // multiple of 10.
  EXPECT_GE(position, 100);
  EXPECT_EQ(position % 10, 0);
  std::this_thread::sleep_for(50ms);
  // Once stopped, the position holds.
  EXPECT_EQ(engine->Sync().SongPosition(), position);
}

TEST(EngineCoreTest, EngineMessagesBecomeTheirPushes) {
  EngineRig rig;
  auto engine = rig.MakeEngine();
  // Record track index 3 is the first argument of each Flash_SetRecordStartPos push.
  engine->SetRecordTrackIndex(3);
  rig.loop.Send(engine->Window(), WM_ENGINE_PREVIEWSTATE, 1);
  // -500 passes as a huge unsigned word. Its push carries 0, so a negative start position is shown
  // as 0, while 1500 passes through unchanged.
  rig.loop.Send(engine->Window(), WM_ENGINE_RECORDSTARTED, static_cast<uintptr_t>(-500));
  rig.loop.Send(engine->Window(), WM_ENGINE_RECORDSTARTED, 1500);
  rig.loop.Send(engine->Window(), WM_ENGINE_BLOCKSSTARTED, 0);
  rig.loop.Send(engine->Window(), platform::kTimerMessage, kCpuUsageTimerId);
  std::vector<std::string> names;
  for (const auto& push : rig.pusher.pushes) names.push_back(push.function);
  // One CPU timer tick gives two pushes, Flash_CPUUsage and then Flash_NULL.
  EXPECT_EQ(names, (std::vector<std::string>{"Flash_PreplayPlay", "Flash_SetRecordStartPos", "Flash_SetRecordStartPos",
                                             "Flash_SpectrumStart", "Flash_CPUUsage", "Flash_NULL"}));
  EXPECT_EQ(rig.pusher.pushes[1].arguments, (std::vector<FlashArg>{3, 0}));
  EXPECT_EQ(rig.pusher.pushes[2].arguments, (std::vector<FlashArg>{3, 1500}));
}

TEST(EngineCoreTest, TheNumberedMessageBoxShowsItsTextAndFreesIt) {
  struct Shown : EngineHost {
    // Records each box as its kind and text, in order.
    void ShowMessageBox(int kind, const std::string& text) override { boxes.emplace_back(kind, text); }
    std::vector<std::pair<int, std::string>> boxes;
  } host;
  EngineRig rig;
  EngineOptions options;
  options.loop = &rig.loop;
  options.settings = rig.store.get();
  options.pusher = &rig.pusher;
  options.host = &host;
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  CEngineMain engine(options);
  ASSERT_TRUE(engine.Initialise());
  // The text is a heap string the handler owns (LeakSanitizer checks the free).
  auto* text = new std::string("a worker's notice");
  rig.loop.Send(engine.Window(), WM_ENGINE_MESSAGEBOX, 2, reinterpret_cast<intptr_t>(text));
  // A null text pointer shows an empty text.
  rig.loop.Send(engine.Window(), WM_ENGINE_MESSAGEBOX, 1, 0);
  EXPECT_EQ(host.boxes, (std::vector<std::pair<int, std::string>>{{2, "a worker's notice"}, {1, ""}}));
}

TEST(EngineCoreTest, ContentNamesFollowTheLanguageOfTheSettings) {
  EngineRig rig;
  // Language index 1 gives the English names, 2 the Japanese and 0 the Korean, as the checks below
  // show.
  ASSERT_TRUE(rig.store->SetLanguageIndex(1));
  auto engine = rig.MakeEngine();
  ASSERT_NE(engine->Catalogs()->FindTrackTable("1"), nullptr);
  EXPECT_EQ(engine->Catalogs()->FindTrackTable("1")->name, "Piano");
  EXPECT_NE(engine->Queries()->VariationList("0", "1", "2").find("Piano A"), std::string::npos);

  // A switch to Japanese renames the catalogs the song's tracks point into.
  TrackRequest plan;
  plan.trackId = "1";
  ASSERT_GE(engine->Timeline().AddTrack(plan), 0);
  ASSERT_TRUE(rig.store->SetLanguageIndex(2));
  engine->ApplyContentLanguage();
  EXPECT_EQ(engine->Catalogs()->FindTrackTable("1")->name, "ピアノ");
  // After the switch, the song's track still points at the catalog entry that FindTrackTable
  // returns, so no track is left holding an entry of the old language.
  EXPECT_EQ(engine->Song().tracks[0]->catalogEntry, engine->Catalogs()->FindTrackTable("1"));
  EXPECT_NE(engine->Queries()->VariationList("0", "1", "2").find("ピアノ A"), std::string::npos);
  ASSERT_TRUE(rig.store->SetLanguageIndex(0));
  engine->ApplyContentLanguage();
  EXPECT_EQ(engine->Catalogs()->FindTrackTable("1")->name, "피아노");
}

TEST(EngineCoreTest, DestructionTrimsTheCacheOldestFirstAndRemovesTheEmergencySong) {
  EngineRig rig;
  // config.ini in kor_ini sets the cache limits: trimming starts above maxsize, 4000 bytes, and
  // goes on until less than minsize, 1500, remains.
  std::ofstream(rig.ModuleFolder() + "/kor_ini/config.ini") << "[WAVE_FOLDERSIZE]\r\nmaxsize=4000\r\nminsize=1500\r\n";
  auto engine = rig.MakeEngine();
  const std::string cache = rig.store->CacheFolder();
  // Five 1000-byte files, f0 ten hours old and each next one an hour newer, so f0 is the least
  // recently used.
  const time_t base = time(nullptr) - 36000;
  for (int i = 0; i < 5; ++i) {
    const std::string path = cache + "/f" + std::to_string(i) + ".rbf";
    std::ofstream(path) << std::string(1000, 'x');
    const timespec times[2] = {{base + 3600 * i, 0}, {base + 3600 * i, 0}};  // last use: access and change
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  std::ofstream(rig.store->EmergencySongPath()) << "song";
  engine.reset();
  // 5000 bytes > 4000: the oldest go until less than 1500 remain.
  EXPECT_FALSE(std::filesystem::exists(cache + "/f0.rbf"));
  EXPECT_FALSE(std::filesystem::exists(cache + "/f3.rbf"));
  EXPECT_TRUE(std::filesystem::exists(cache + "/f4.rbf"));
  EXPECT_FALSE(std::filesystem::exists(rig.store->EmergencySongPath()));
}

TEST(SystemCpuLoadTest, LoadFollowsIdleShareOfElapsedTimeOverProcessors) {
  // 820 is the idle value 800 plus the iowait value 20, the fourth and fifth numbers of the cpu
  // line. Text without a cpu line gives nullopt.
  EXPECT_EQ(ParseProcStatIdle("cpu  100 0 50 800 20 0 0 0 0 0\ncpu0 1 2 3 4\n"), 820u);
  EXPECT_EQ(ParseProcStatIdle("intr 1 2 3"), std::nullopt);
  // Each CpuTimes pair is idle time, then elapsed time. Idle is divided by the processors: 100
  // idle over 2 processors against 100 elapsed is half idle, giving 505. The table's results are
  // ten times the busy percent plus 5, and 0 when no time passed.
  struct Case {
    CpuTimes previous, current;
    int processors, tenths;
  } cases[] = {
      {{0, 0}, {100, 100}, 2, 505},   // half of two processors idle: 50 %
      {{0, 0}, {200, 100}, 2, 5},     // all idle
      {{0, 0}, {0, 100}, 4, 1005},    // all busy
      {{10, 10}, {10, 10}, 2, 0},     // no time passed
  };
  for (const Case& c : cases) EXPECT_EQ(CpuLoadTenths(c.previous, c.current, c.processors), c.tenths);
  SystemCpuLoad load;
  EXPECT_EQ(load.Sample(), 0);  // the first reading has nothing to compare with
}

}  // namespace
}  // namespace engine::testing
