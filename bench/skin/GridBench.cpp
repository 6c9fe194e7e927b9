// The main movie's grid with a 30-part x 40-track song, in Chromium: the
// built main movie in the view shell, fed by a real core (no-sound output,
// the content fixture) through the same push path as the program. The song
// is built the way a user's big song is, written as song text and loaded
// from it; the playhead pushes come from the core's own playback timer.
// The browser half (grid.mjs) times, inside the page and with Chromium's
// performance metrics:
//   - the grid drawn after Flash_DataLoadEnd (target: within 100 ms), against
//     the same grid drawn from its markup in the same page;
//   - the main-thread time of each playhead push during playback (target:
//     under 2 ms), against the same page over the same playback with the
//     playhead pushes withheld (the same grid without the playhead).
// This program serves the page and prints what the driver measured.
//
//   bench_grid [rounds]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "EngineTestSupport.h"
#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Etc.h"
#include "bridge/FlashViewPusher.h"
#include "bridge/WindowMessages.h"
#include "control/ActiveWindowStack.h"
#include "control/CWebView.h"
#include "control/DialogSkin.h"
#include "control/SkinMovies.h"
#include "control/ViewShell.h"
#include "engine/CEngineMain.h"
#include "engine/CStatic_Track.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"
#include "song/SongTextWriter.h"

namespace {

constexpr int kParts = 30;
constexpr int kTracks = 40;

// Wall-clock milliseconds, comparable with the page's timeOrigin + now().
double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The core's pushes to the main view, with the time Flash_DataLoadEnd left
// and a switch that withholds the playhead pushes (the reference phases).
class BenchPusher : public engine::FlashPusher {
 public:
  explicit BenchPusher(CFlashObjectSkeleton* view) : inner_(view) {}
  void Push(std::string_view function, std::vector<engine::FlashArg> arguments) override {
    if (function == "Flash_SetCurrentPos") {
      if (!playhead) return;
      ++positions;
    }
    inner_.Push(function, std::move(arguments));
    if (function == "Flash_DataLoadEnd") loadEndMs = WallMs();
  }
  bool playhead = true;
  int positions = 0;
  double loadEndMs = 0;

 private:
  bridge::FlashViewPusher inner_;
};

// The song as a user meets it: built, written as song text (loaded on request).
std::string BigSongText(engine::CEngineMain& core) {
  auto& header = core.Song().header;
  header.title = "Grid bench";
  header.userId = "bench";
  header.style.styleId = "3";
  header.style.tempoId = "2";
  header.style.keyId = "1";
  for (int p = 0; p < kParts; ++p) core.Song().AppendPart(p % 4 == 2 ? "5" : "1", "Part", "");
  for (int t = 0; t < kTracks; ++t) {
    engine::TrackRequest plan;
    const bool piano = t % 2 == 0;
    plan.trackId = piano ? "1" : "2";
    plan.variationId = piano ? "101" : "201";
    plan.toneId = piano ? "1011" : "2011";
    for (int p = 0; p < kParts; ++p)
      plan.blockIds.push_back((p + t) % 7 == 0 ? "0" : piano ? (p % 2 ? "10003" : "10001") : (p % 3 ? "20002" : "20001"));
    core.Timeline().AddTrack(plan);
  }
  return song::BuildSongText(core.Song(), {});
}

// The main view's commands: the real families, plus the bench's own.
class BenchCommands : public CFlashUI_Etc {
 public:
  BenchCommands(engine::CEngineMain*& core, BenchPusher*& pusher, const std::string& songText) {
    // Loads the song; answers "<start ms> <Flash_DataLoadEnd ms>" (wall clock).
    commands_.Add("App_BenchLoad", [this, &core, &pusher, &songText](const CFlashRequest&) {
      const double start = WallMs();
      const bool loaded = core->LoadSongText(songText) == song::SongLoadStatus::Loaded;
      CFlashReply(view()).ReturnString(loaded ? std::to_string(start) + " " + std::to_string(pusher->loadEndMs)
                                              : std::string("failed"));
    });
    // ON/OFF: playhead pushes sent or withheld; answers the count sent so far.
    commands_.Add("App_BenchPlayhead", [this, &pusher](const CFlashRequest& request) {
      pusher->playhead = request.Text(0) == "ON";
      CFlashReply(view()).ReturnNumber(pusher->positions);
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string rounds = argc > 1 ? argv[1] : "5";
  const std::string movies = std::string(RIFFBOX_BINARY_DIR) + "/movies";

  std::mutex mutex;
  std::condition_variable ready;
  std::string url;
  std::string error;
  bool started = false;
  platform::EventLoop* uiLoop = nullptr;

  std::thread ui([&] {
    engine::testing::EngineRig rig;
    rig.presenter.answers[settings::MessageType::YesNo] = settings::kResultYes;
    control::ViewShell shell(rig.loop);
    control::MovieFolderSkin skin(movies);
    control::ActiveWindowStack windows(rig.loop);
    bridge::SetWindowMessages(&windows);

    engine::CEngineMain* core = nullptr;
    BenchPusher* pusherRef = nullptr;
    std::string songText;
    BenchCommands commands(core, pusherRef, songText);
    CWebView main(shell, shell.NewViewId("main"));
    main.SetCommands(&commands);
    BenchPusher pusher(&main);
    pusherRef = &pusher;

    engine::EngineOptions options;
    options.loop = &rig.loop;
    options.settings = rig.store.get();
    options.messages = rig.reporter.get();
    options.messageTexts = rig.catalog.get();
    options.pusher = &pusher;
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    options.registryPath = rig.dir.path() + "/registry.ini";
    auto owned = std::make_unique<engine::CEngineMain>(options);
    core = owned.get();
    bool ok = core->Initialise();
    if (ok) {
      // Built on a core of its own, so the view's core starts empty.
      engine::EngineOptions quiet = options;
      engine::SilentPusher silent;
      quiet.pusher = &silent;
      quiet.registryPath = rig.dir.path() + "/builder-registry.ini";
      engine::CEngineMain builder(quiet);
      builder.Initialise();
      songText = BigSongText(builder);
    }
    commands.SetCore(core);
    commands.SetMessages(rig.reporter.get());

    const std::string shellPage = [&] {
      std::string text;
      if (FILE* f = std::fopen((movies + "/shell.html").c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
      }
      return text;
    }();
    shell.SetShellPage(shellPage);
    std::string failure;
    if (!ok) failure = "the core did not start";
    else if (shellPage.empty() || !skin.LoadMovie(main, control::kMovieMain)) failure = "no built movies in " + movies;
    if (failure.empty()) shell.ShowMainFrame(main.id());
    ok = failure.empty() && shell.Start();
    if (failure.empty() && !ok) failure = "the view server did not start";
    {
      std::lock_guard lock(mutex);
      url = ok ? shell.OneTimeUrl() : std::string();
      error = failure;
      uiLoop = &rig.loop;
      started = true;
    }
    ready.notify_all();
    if (ok) rig.loop.Run();
    owned.reset();
    shell.Stop();
    bridge::SetWindowMessages(nullptr);
  });
  {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return started; });
  }
  int status = 0;
  if (url.empty()) {
    std::fprintf(stderr, "bench_grid: %s\n", error.c_str());
    status = 1;
  } else {
    std::string runError;
    const auto result = platform::RunProcess(
        {"node", std::string(RIFFBOX_SOURCE_DIR) + "/bench/skin/grid.mjs", url, rounds},
        platform::ProcessOutput::Capture, &runError);
    if (!result) {
      std::fprintf(stderr, "bench_grid: the browser driver did not run: %s\n", runError.c_str());
      status = 1;
    } else {
      std::fputs(result->output.c_str(), stdout);
      if (result->exitCode != 0) {
        std::fprintf(stderr, "bench_grid: the browser driver failed (exit %d)\n", result->exitCode);
        status = 1;
      }
    }
  }
  uiLoop->Quit();
  ui.join();
  return status;
}
