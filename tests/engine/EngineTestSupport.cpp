/*
 * Supplies the engine tests' shared setup. UseFixtureContent points the process-wide content
 * database at one fixture folder, once per process. EngineRig writes a config.ini into a temporary
 * module folder, then builds a settings store, a message catalog and a reporter whose messages go
 * to a recording presenter. MakeEngine hands all of these, plus the loop and recording pusher, to
 * a new CEngineMain. WavBytes builds a complete PCM WAV image in memory.
 */
#include "EngineTestSupport.h"

#include <filesystem>
#include <fstream>

#include "content/ContentDb.h"
#include "content/ContentFixture.h"

namespace engine::testing {

void UseFixtureContent() {
  // Lives as long as the process's connection; its folder goes at exit.
  static const content::testing::ContentFixture fixture;
  // A static local is initialised only on the first call, so SetContentFolder runs once and later
  // calls do nothing.
  static const bool chosen = [] {
    content::SetContentFolder(fixture.folder());
    return true;
  }();
  (void)chosen;
}

EngineRig::EngineRig(const std::string& optionLines, RigContent content) {
  // With AlreadyChosen the content folder is left as the test binary set it.
  if (content == RigContent::Fixture) UseFixtureContent();
  std::filesystem::create_directories(ModuleFolder() + "/kor_ini");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the store is built. The option lines are appended verbatim under [OPTIONS] and must carry
  // their own CRLF endings.
  std::ofstream(ModuleFolder() + "/config.ini") << "[GENERAL]\r\nlanguage=0\r\n[OPTIONS]\r\n" << optionLines;
  settings::SettingsFolders folders;
  folders.module = ModuleFolder();
  folders.documents = dir.path() + "/documents";
  folders.home = dir.path();
  folders.userCache = dir.path() + "/cache";
  std::filesystem::create_directories(folders.documents);
  store = std::make_unique<settings::SettingsStore>(folders);
  catalog = std::make_unique<settings::MessageCatalog>(store->CatalogPath());
  reporter = std::make_unique<settings::MessageReporter>(*catalog);
  reporter->SetPresenter(&presenter);
}

// The presenter is declared after the reporter, so it is destroyed first; detaching it here keeps
// the reporter from holding a dangling pointer.
EngineRig::~EngineRig() { reporter->SetPresenter(nullptr); }

std::unique_ptr<CEngineMain> EngineRig::MakeEngine(bool initialise) {
  EngineOptions options;
  options.loop = &loop;
  options.settings = store.get();
  options.messages = reporter.get();
  options.messageTexts = catalog.get();
  options.pusher = &pusher;
  options.secrets = secrets;
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  options.registryPath = dir.path() + "/registry.ini";
  auto engine = std::make_unique<CEngineMain>(options);
  // Passing false lets a test adjust the engine before Initialise runs.
  if (initialise) engine->Initialise();
  return engine;
}

// The header is 44 bytes; for frames=100, dataBytes is 400 and the RIFF size is 436. Each frame is
// 2 channels of 16 bits (block align 4, byte rate 176400), and all fields are written
// little-endian.
std::string WavBytes(int frames, int periodFrames) {
  auto put32 = [](std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  auto put16 = [](std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * 4;
  std::string out = "RIFF";
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, 2);
  put32(out, 44100);
  put32(out, 44100 * 4);
  put16(out, 4);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  for (int i = 0; i < frames; ++i) {
    // With periodFrames=100, frames 0–49 are +3000 and frames 50–99 are −3000, repeating.
    const int16_t sample = (i % periodFrames) < periodFrames / 2 ? 3000 : -3000;
    put16(out, static_cast<uint16_t>(sample));
    put16(out, static_cast<uint16_t>(sample));
  }
  return out;
}

}  // namespace engine::testing
