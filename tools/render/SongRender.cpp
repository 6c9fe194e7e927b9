/*
 * Runs one headless render of a song file and maps each kind of failure to an exit code from
 * ExitCode. Cheap checks on the song, the output and the content pack come first. Then a private
 * settings folder (ToolFolders) is set up, and the message, service-error and progress adapters
 * are wired into an engine that runs on the event loop. The function waits on the loop until every
 * block's sound has been loaded, then starts the export through a TerminalExportDialog and waits
 * for the end message posted to a loop target. The engine lives in an inner scope, so it is
 * destroyed before the temporary folder is removed.
 */
#include "tools/render/SongRender.h"

#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "content/ContentDb.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "export/CExportUISkeleton.h"
#include "export/EngineRenderSource.h"
#include "export/ExportMessages.h"
#include "export/TemporaryTarget.h"
#include "platform/EventLoop.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "services/ServiceContext.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageCatalog.h"
#include "settings/MessagePresenter.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "song/SongFiles.h"
#include "song/SongProtection.h"
#include "song/SongTextValue.h"
#include "tools/render/TerminalProgress.h"

namespace render_tool {
namespace {

namespace fs = std::filesystem;

// This port is used when neither --service nor config.ini gives a valid one.
constexpr int kDefaultServicePort = 8080;
// This is the longest the sound loading may take in total, whether or not blocks keep finishing.
constexpr auto kLoadLimit = std::chrono::minutes(10);
// A service that accepts connections but sends nothing is given up after
// this long without a block finishing.
constexpr auto kStallLimit = std::chrono::seconds(30);

// Every diagnostic line goes to the run's error stream, prefixed with the tool name.
void Error(FILE* errors, const std::string& text) { std::fprintf(errors, "riffbox-render: %s\n", text.c_str()); }

// The engine's messages (a damaged song, a missing signal sound) go to stderr.
class PrintingPresenter : public settings::MessagePresenter {
 public:
  explicit PrintingPresenter(FILE* errors) : errors_(errors) {}
  // The lock keeps two messages from being written at once. Line breaks become spaces so each
  // message stays on one output line, and the message is answered as acknowledged.
  int PresentMessage(settings::MessageType, std::string text, settings::Delivery) override {
    std::lock_guard lock(mutex_);
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    Error(errors_, text);
    return settings::kResultOk;
  }

 private:
  FILE* errors_;
  std::mutex mutex_;
};

// The first failed download ends the run: the tool cannot wait for a
// service that is not there.
class ServiceFailures : public services::ServiceErrorReporter {
 public:
  // Only the first error is kept; later calls return at once, so Describe always reports the first
  // failure.
  void ShowServiceError(const std::string& extra, int code, int state) override {
    std::lock_guard lock(mutex_);
    if (failed_) return;
    failed_ = true;
    code_ = code;
    state_ = state;
    extra_ = extra;
  }
  // The request log is discarded.
  void AppendRequestLog(const std::string&) override {}
  bool Failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }
  std::string Describe() {
    std::lock_guard lock(mutex_);
    if (code_ == 1010) return "no answer (" + extra_ + ")";
    // The HTTP status is left out when it equals kNoServiceState. For example, code 3 with state
    // 404 and extra text "x" reads "error 3, HTTP status 404 (x)".
    return "error " + std::to_string(code_) + (state_ != settings::kNoServiceState ? ", HTTP status " + std::to_string(state_) : "") +
           (extra_.empty() ? "" : " (" + extra_ + ")");
  }

 private:
  std::mutex mutex_;
  bool failed_ = false;
  int code_ = 0;
  int state_ = 0;
  std::string extra_;
};

class TerminalExportDialog : public exporting::CExportUISkeleton {
 public:
  TerminalExportDialog(platform::EventLoop& loop, platform::EventLoop::TargetId window, TerminalProgress& progress)
      : CExportUISkeleton(loop, window), progress_(progress) {}
  // The label is chosen by exact text; any text other than the two listed shows "Encoding".
  void SetText(const std::string& text) override {
    if (text == "Data Checking...") progress_.SetLabel("Checking blocks");
    else if (text == "(1/3)...") progress_.SetLabel("Rendering");
    else progress_.SetLabel("Encoding");
  }
  void SetProgress(long long position, long long range) override { progress_.SetProgress(position, range); }

 private:
  TerminalProgress& progress_;
};

// A private settings folder: the no-sound output, and nothing the tool does
// touches the program's own config.ini.
struct ToolFolders {
  ToolFolders() {
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder. If it fails, root
    // stays empty, which RunSongRender checks before going on.
    std::string pattern = (fs::temp_directory_path() / "riffbox-render-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    std::error_code ignored;
    // Errors from creating the subfolders are ignored; only the root folder is checked by the
    // caller.
    fs::create_directories(fs::path(root) / "module" / "kor_ini", ignored);
    fs::create_directories(fs::path(root) / "documents", ignored);
    // The config selects language 0 and the nosound output, so the engine plays nothing.
    std::ofstream(fs::path(root) / "module" / "config.ini")
        << "[GENERAL]\r\nlanguage=0\r\n[OPTIONS]\r\nSoundOutput=nosound\r\n";
  }
  ~ToolFolders() { Remove(); }
  // Clearing root after the removal means a second call, such as the one from the destructor, does
  // nothing.
  void Remove() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
    root.clear();
  }
  std::string root;
};

// A --service argument is used as it stands. Otherwise config.ini beside the program can replace
// the host, when it is non-empty, and the port, when it lies in 1..65535. For example, a host with
// port 0 gives that host on 8080.
services::ServiceEndpoint ConfiguredService(const RenderArguments& arguments) {
  if (!arguments.serviceHost.empty()) return {arguments.serviceHost, arguments.servicePort};
  const platform::IniFile config(platform::JoinPath(platform::ProgramFolder(), "config.ini"));
  services::ServiceEndpoint endpoint{"127.0.0.1", kDefaultServicePort};
  const std::string host = config.GetString(settings::config::kOptions, settings::config::kSoundHost, "");
  const long long port = config.GetInt(settings::config::kOptions, settings::config::kSoundPort, 0);
  if (!host.empty()) endpoint.host = host;
  if (port > 0 && port <= 65535) endpoint.port = static_cast<int>(port);
  return endpoint;
}

// Every item that has a sound to wait for.
std::vector<engine::BlockPlayback*> SoundedBlocks(engine::CEngineMain& engine) {
  std::vector<engine::BlockPlayback*> blocks;
  // The engine's lock is held while walking the tracks. Items with no BlockPlayback, or with an
  // empty soundPath, are skipped.
  std::lock_guard lock(engine.Sync().Lock());
  for (const auto& track : engine.Song().tracks) {
    for (const auto& item : track->Items()) {
      engine::BlockPlayback* block = engine::BlockPlayback::Of(*item);
      if (block != nullptr && !item->soundPath.empty()) blocks.push_back(block);
    }
  }
  return blocks;
}

// The artist tag: without a login, the user who saved the song.
std::string SongAuthor(const std::string& songBytes) {
  // A protected song is unprotected first; if that fails, the raw bytes are searched. With no
  // userid the tag is empty.
  const std::optional<std::string> text = song::UnprotectSongText(songBytes);
  return song::GetSongTextValue("GENERAL", "userid", "", text ? *text : songBytes);
}

}  // namespace

int RunSongRender(const RenderRun& run) {
  const RenderArguments& arguments = run.arguments;
  FILE* errors = run.errors;
  // With no cancel flag, the run is never cancelled.
  auto cancelled = [&] { return run.cancel != nullptr && run.cancel->load(); };

  // Checks that need no engine come first, so a bad call fails at once.
  std::error_code ec;
  // The error_code overloads keep missing or unreadable paths from throwing, and the message tells
  // a missing path from one that is not a file.
  if (!fs::is_regular_file(arguments.songPath, ec)) {
    Error(errors, "cannot read the song '" + arguments.songPath + "': " +
                      (fs::exists(arguments.songPath, ec) ? "not a file" : "no such file"));
    return kExitSong;
  }
  const std::optional<std::string> songBytes = platform::ReadFileBytes(arguments.songPath);
  // Songs larger than kMaxSongFileBytes are refused before they reach the engine.
  if (!songBytes || songBytes->size() > song::kMaxSongFileBytes) {
    Error(errors, "cannot read the song '" + arguments.songPath + "'" + (songBytes ? ": too large for a song file" : ""));
    return kExitSong;
  }
  {
    // The probe creates the target once to test that it can be written before any engine work
    // starts. Its scope ends before the real export. strerror(errno) reports the error left by
    // Create.
    exporting::TemporaryTarget probe(arguments.outputPath);
    if (fs::is_directory(arguments.outputPath, ec) || !probe.Create()) {
      Error(errors, "cannot write '" + arguments.outputPath + "': " +
                        (fs::is_directory(arguments.outputPath, ec) ? "it is a folder" : std::strerror(errno)));
      return kExitTarget;
    }
  }
  // Without --content, pattern.dat is looked for in the program's folder.
  const std::string contentFolder = arguments.contentFolder.empty() ? platform::ProgramFolder() : arguments.contentFolder;
  if (!fs::is_regular_file(fs::path(contentFolder) / "pattern.dat", ec)) {
    Error(errors, "no content database (pattern.dat) in '" + contentFolder + "'; give the content pack with --content");
    return kExitContent;
  }
  content::SetContentFolder(contentFolder);

  // The folders object is declared before the engine's scope, so the temporary tree is removed
  // only after the engine has been destroyed, on every return path.
  ToolFolders folders;
  if (folders.root.empty()) {
    Error(errors, "cannot make a working folder under " + fs::temp_directory_path().string());
    return kExitTarget;
  }
  settings::SettingsFolders settingsFolders;
  settingsFolders.module = folders.root + "/module";
  settingsFolders.documents = folders.root + "/documents";
  settingsFolders.home = folders.root;
  // Only the package cache is the real one, so packages fetched in earlier runs are reused; all
  // other settings stay in the temporary tree.
  settingsFolders.userCache = platform::CacheFolder();  // packages fetched before are used again
  settings::SettingsStore store(settingsFolders);
  settings::MessageCatalog catalog(store.CatalogPath());
  settings::MessageReporter reporter(catalog);
  PrintingPresenter presenter(errors);
  reporter.SetPresenter(&presenter);
  ServiceFailures serviceFailures;
  TerminalProgress progress(run.progress, errors);

  platform::EventLoop loop;
  const services::ServiceEndpoint service = ConfiguredService(arguments);
  const std::string serviceText = service.host + ":" + std::to_string(service.port);
  // Only the export's outcome sets exitCode; each earlier failure returns directly, which destroys
  // the engine first.
  int exitCode = kExitOk;
  {
    engine::EngineOptions options;
    options.loop = &loop;
    options.settings = &store;
    options.messages = &reporter;
    options.messageTexts = &catalog;
    options.soundServer = service;
    options.serviceErrors = &serviceFailures;
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    engine::CEngineMain engine(options);
    // Both a started engine and a ready sound output are needed; SoundError gives the reason for
    // either failure.
    if (!engine.Initialise() || !engine.SoundReady()) {
      Error(errors, "cannot start the engine: " + engine.SoundError());
      return kExitExport;
    }
    // The song is loaded from text or protected form with the service check turned off.
    const song::SongLoadStatus status =
        engine.LoadSongText(*songBytes, song::SongDataForm::TextOrProtected, song::ServiceCheck::Off);
    if (status != song::SongLoadStatus::Loaded) {
      Error(errors, "'" + arguments.songPath + "' is damaged or not a song file (" +
                        std::string(song::DescribeSongLoadStatus(status)) + ")");
      return kExitSong;
    }
    int lengthMs = 0;
    {
      std::lock_guard lock(engine.Sync().Lock());
      // The length is read under the engine's lock. A result of 0 or less means no block is
      // switched on.
      lengthMs = exporting::SongRenderLengthMs(engine.Song(), engine.Timeline().PartLengthMs());
    }
    if (lengthMs <= 0) {
      Error(errors, "'" + arguments.songPath + "' has no block switched on: nothing to render");
      return kExitSong;
    }

    // Packages come from the cache or the service; a failed fetch ends the run.
    const std::vector<engine::BlockPlayback*> blocks = SoundedBlocks(engine);
    // A block counts as settled once its state leaves Requested, whether it loaded or failed.
    // Readiness is checked separately after the wait.
    const int requested = static_cast<int>(services::SoundLoadState::Requested);
    progress.SetLabel("Loading sounds");
    long long lastDone = -1;
    auto lastMoved = std::chrono::steady_clock::now();
    bool stalled = false;
    // The loop calls this repeatedly. Because lastDone starts at -1, the first call counts as
    // progress and starts the stall clock. The wait ends when all blocks have settled, a service
    // error is recorded, a cancel is asked for, or the count has not changed for longer than
    // kStallLimit. For example, 10 blocks stuck at 7 for 31 s count as stalled.
    auto settled = [&] {
      long long done = 0;
      for (engine::BlockPlayback* block : blocks) done += block->State() != requested ? 1 : 0;
      progress.SetProgress(done, static_cast<long long>(blocks.size()));
      const auto now = std::chrono::steady_clock::now();
      if (done != lastDone) {
        lastDone = done;
        lastMoved = now;
      }
      stalled = now - lastMoved > kStallLimit;
      return done == static_cast<long long>(blocks.size()) || serviceFailures.Failed() || cancelled() || stalled;
    };
    // A false result from the wait is reported below in the same way as a stall.
    const bool loaded = loop.RunUntil(settled, std::chrono::duration_cast<std::chrono::milliseconds>(kLoadLimit));
    progress.Finish();
    // Cancellation is checked first, so a cancel ends with 130 even if a fetch also failed.
    if (cancelled()) return kExitCancelled;
    if (serviceFailures.Failed() || stalled || !loaded) {
      Error(errors, "cannot fetch the song's sounds from the service at " + serviceText + ": " +
                        (serviceFailures.Failed() ? serviceFailures.Describe() : "it stopped answering"));
      return kExitService;  // the engine's shutdown ends the transfer in flight
    }
    int missing = 0;
    // Blocks that settled without becoming ready are counted, and any such block ends the run with
    // the service exit code.
    for (engine::BlockPlayback* block : blocks) missing += block->IsReady() ? 0 : 1;
    if (missing > 0) {
      Error(errors, std::to_string(missing) + " of " + std::to_string(blocks.size()) +
                        " block sounds could not be loaded from the service at " + serviceText);
      return kExitService;
    }

    uint32_t ended = 0;
    // The export's end message arrives at this target; the wait below ends once it has been
    // recorded as nonzero.
    const platform::EventLoop::TargetId window = loop.AddTarget([&](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
      ended = message;
      return 0;
    });
    {
      TerminalExportDialog dialog(loop, window, progress);
      dialog.context = exporting::EngineExportContext(engine);
      // The export context comes from the engine, with a fixed site code, the song's own author
      // tag and the service address as an http URL.
      dialog.context.siteCode = "QLN";
      dialog.context.userId = SongAuthor(*songBytes);
      dialog.context.serviceAddress = "http://" + serviceText + "/";
      dialog.targetPath = arguments.outputPath;
      dialog.format = arguments.format;
      dialog.bitrate = arguments.bitrate;
      dialog.signal = arguments.signal;
      dialog.normalise = arguments.normalise;
      dialog.startDelayMs = 0;
      if (!dialog.StartExport()) {
        Error(errors, "cannot start the export thread");
        return kExitExport;
      }
      bool cancelAsked = false;
      // A cancel is passed to the dialog only once. The loop still waits for the dialog's own end
      // message, and the one-year limit means it waits in practice until that message arrives.
      loop.RunUntil(
          [&] {
            if (cancelled() && !cancelAsked) {
              cancelAsked = true;
              dialog.CancelExport();
            }
            return ended != 0;
          },
          std::chrono::hours(24 * 365));
      progress.Finish();
    }
    // The target is removed only after the dialog's scope has closed.
    loop.RemoveTarget(window);
    // The cancelled message gives 130 and the done message leaves 0. Any other nonzero message
    // counts as a failed export, exit code 7.
    if (ended == exporting::WM_EXPORT_CANCELLED) {
      exitCode = kExitCancelled;
    } else if (ended != exporting::WM_EXPORT_DONE) {
      Error(errors, "the export of '" + arguments.songPath + "' to '" + arguments.outputPath + "' failed");
      exitCode = kExitExport;
    }
  }
  return exitCode;
}

}  // namespace render_tool
