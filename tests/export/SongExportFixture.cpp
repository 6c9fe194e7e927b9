/*
 * Shared setup and helpers for song export tests. It locates the built test pack, unprotects
 * starting songs and trims them, and computes expected render lengths. Each test takes an
 * exclusive lock on the pack, starts a package renderer and a sound service on a port the system
 * picks, and writes a minimal module config. It then builds settings, messages and an engine
 * pointed at that service. LoadSong hands song text to the engine and runs the event loop until
 * its sound blocks stop loading. TearDown releases the parts in reverse order and drops the lock
 * last.
 */
#include "SongExportFixture.h"

#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "content/ContentDb.h"
#include "engine/BlockPlayback.h"
#include "platform/IniFile.h"
#include "server/ManifestPackageRenderer.h"
#include "server/ServiceFixture.h"
#include "song/SongProtection.h"

namespace export_song_test {
namespace fs = std::filesystem;
namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> values;
  std::istringstream in(text);
  // getline drops a trailing empty field, so "5,6," yields two values, and empty text yields none.
  for (std::string value; std::getline(in, value, ',');) values.push_back(value);
  return values;
}

std::string JoinCommas(const std::vector<std::string>& values) {
  std::string out;
  // A comma goes before every value except the first.
  for (const std::string& value : values) out += (out.empty() ? "" : ",") + value;
  return out;
}

}  // namespace

std::string PackFolder() { return std::string(RIFFBOX_BINARY_DIR) + "/testpack"; }

std::string StartingSongText(const std::string& name) {
  const auto blob = platform::ReadFileBytes(PackFolder() + "/rbw/" + name);
  // An unreadable file and a failed unprotect both yield empty text.
  if (!blob) return {};
  return song::UnprotectSongText(*blob).value_or(std::string());
}

std::string CutSong(const std::string& text, int parts, int onParts, int tracks, const std::string& extraSections) {
  std::istringstream in(text);
  std::string out, line, section;
  bool keep = true;
  while (std::getline(in, line)) {
    // Strips CR so each line is written back once with "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      section = line;
      keep = true;
      // atoi reads the track number after "[TRACK": "[TRACK12]" gives 12, and tracks numbered
      // above the limit are dropped.
      if (section.starts_with("[TRACK")) keep = std::atoi(section.c_str() + 6) <= tracks;
      // "[GASATRACK" does not start with "[TRACK", so these sections are always dropped.
      if (section.starts_with("[GASATRACK")) keep = false;
      if (keep) out += line + "\r\n";
      continue;
    }
    if (!keep) continue;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    if (section == "[CODE]") {
      const size_t digits = key.find_first_of("0123456789");
      // A [CODE] key whose first digit run exceeds parts is dropped: with parts 3, a key holding 4
      // goes.
      if (digits != std::string::npos && std::atoi(key.c_str() + digits) > parts) continue;
    } else if (section.starts_with("[TRACK") && (key == "songids" || key == "songvolume" || key == "songmastervolume")) {
      std::vector<std::string> values = SplitCommas(line.substr(eq + 1));
      // The per-part lists are cut or padded to parts entries, padding with "1000".
      values.resize(static_cast<size_t>(parts), "1000");
      if (key == "songids")
        for (size_t i = static_cast<size_t>(onParts); i < values.size(); ++i) values[i] = "0";
      line = key + "=" + JoinCommas(values);
    }
    out += line + "\r\n";
  }
  return out + extraSections;
}

// Counts one 441-frame block per 10 ms step plus two. For example, (-250, 1000) gives (125 + 2) ×
// 441 = 56007.
long long RenderFrames(int fromMs, int toMs) { return ((toMs - fromMs) / 10 + 2) * 441LL; }

int PrintingPresenter::PresentMessage(settings::MessageType, std::string text, settings::Delivery) {
  shown.push_back(text);
  // Keeps each message text and always reports OK.
  return settings::kResultOk;
}

SongExportTest::SongExportTest() = default;
SongExportTest::~SongExportTest() = default;

// The content folder is set once for the whole suite.
void SongExportTest::SetUpTestSuite() { content::SetContentFolder(PackFolder()); }

void SongExportTest::SetUp() {
  ASSERT_TRUE(fs::is_regular_file(PackFolder() + "/pattern.dat")) << "the test pack is built with the tests";
  // The lock serialises tests sharing the pack's service data across processes. O_CLOEXEC keeps
  // spawned programs from inheriting the locked descriptor.
  lockFd_ = open((PackFolder() + "/.service.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  ASSERT_GE(lockFd_, 0);
  ASSERT_EQ(flock(lockFd_, LOCK_EX), 0);

  std::string error;
  renderer_ = server::ManifestPackageRenderer::Create(PackFolder(), 2, error);
  ASSERT_TRUE(renderer_) << error;
  server::ServiceOptions options;
  options.contentFolder = PackFolder();
  options.dataFolder = PackFolder() + "/service-data";
  // Port 0 lets the system pick a free port, which is read back through service_->port().
  options.port = 0;
  options.threads = 4;
  service_ = std::make_unique<server_testing::RunningService>(options, renderer_.get());

  const std::string module = dir.path() + "/module";
  fs::create_directories(module + "/kor_ini");
  // The sound output is set to nosound in the config.
  std::ofstream(module + "/config.ini") << "[GENERAL]\r\nlanguage=0\r\n[OPTIONS]\r\nSoundOutput=nosound\r\n";
  settings::SettingsFolders folders;
  folders.module = module;
  folders.documents = dir.path() + "/documents";
  folders.home = dir.path();
  folders.userCache = dir.path() + "/cache";
  fs::create_directories(folders.documents);
  store_ = std::make_unique<settings::SettingsStore>(folders);
  catalog_ = std::make_unique<settings::MessageCatalog>(store_->CatalogPath());
  reporter_ = std::make_unique<settings::MessageReporter>(*catalog_);
  reporter_->SetPresenter(&presenter);

  engine::EngineOptions engineOptions;
  engineOptions.loop = &loop;
  engineOptions.settings = store_.get();
  engineOptions.messages = reporter_.get();
  engineOptions.messageTexts = catalog_.get();
  // The engine fetches sounds from the service started above.
  engineOptions.soundServer = {"127.0.0.1", service_->port()};
  engineOptions.installCrashFilter = false;
  engineOptions.raiseProcessPriority = false;
  engine_ = std::make_unique<engine::CEngineMain>(engineOptions);
  ASSERT_TRUE(engine_->Initialise());
  ASSERT_TRUE(engine_->SoundReady()) << engine_->SoundError();
}

void SongExportTest::TearDown() {
  // The engine goes first, since it was given the reporter, the store and the service's port.
  engine_.reset();
  // The presenter is detached before the fixture's presenter is destroyed.
  if (reporter_) reporter_->SetPresenter(nullptr);
  service_.reset();
  renderer_.reset();
  // Closing the descriptor releases the flock.
  if (lockFd_ >= 0) close(lockFd_);  // drops the lock
}

int SongExportTest::ServicePort() const { return service_->port(); }

::testing::AssertionResult SongExportTest::LoadSong(const std::string& text) {
  const song::SongLoadStatus status = engine_->LoadSongText(text);
  if (status != song::SongLoadStatus::Loaded)
    return ::testing::AssertionFailure() << "load: " << song::DescribeSongLoadStatus(status);
  std::vector<engine::BlockPlayback*> blocks;
  for (const auto& track : engine_->Song().tracks)
    for (const auto& item : track->Items())
      if (auto* block = engine::BlockPlayback::Of(*item); block && !item->soundPath.empty()) blocks.push_back(block);
  // Waits up to 120 s, turning the loop until no block with a sound path is still in the Requested
  // state.
  const bool settled = loop.RunUntil(
      [&] {
        for (engine::BlockPlayback* block : blocks)
          if (block->State() == static_cast<int>(services::SoundLoadState::Requested)) return false;
        return true;
      },
      std::chrono::seconds(120));
  if (!settled) return ::testing::AssertionFailure() << "blocks still loading";
  // Once loading settles, each block must be ready, and a failure names the block's sound path.
  for (engine::BlockPlayback* block : blocks)
    if (!block->IsReady()) return ::testing::AssertionFailure() << "no sound for " << block->Item().soundPath;
  return ::testing::AssertionSuccess() << blocks.size() << " blocks";
}

}  // namespace export_song_test
