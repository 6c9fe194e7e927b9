// Undo and redo of one edit on a 30-part x 40-track song, timed from the
// App_Undo (App_Redo) request to the last push of the restored song (the
// pushes are sent within the request), against the edit itself in the same
// run (one App_SetBlockVariation through the same command object, with its
// undo snapshots); the same for the deletion of a part (40 cells come back).
// And the UI thread's time for one autosave of that song (text, checksum,
// atomic write of the recovery file).
//
// Each iteration times the edit, the undo and the redo on their own, one
// after the other, so the load of a shared machine weighs on all alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BridgeTestDoubles.h"
#include "EngineTestSupport.h"
#include "bridge/CFlashUI_Etc.h"
#include "engine/CStatic_Track.h"
#include "song/SongTextWriter.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::testing::EngineRig;

constexpr int kParts = 30;
constexpr int kTracks = 40;

double NanosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

struct Rig {
  EngineRig rig;
  std::unique_ptr<engine::CEngineMain> core;
  bridge_test::RecordingView view;
  CFlashUI_Etc commands;

  explicit Rig(const std::string& recoveryFolder = {}) {
    rig.presenter.answers[settings::MessageType::YesNo] = settings::kResultYes;
    engine::EngineOptions options;
    options.loop = &rig.loop;
    options.settings = rig.store.get();
    options.messages = rig.reporter.get();
    options.messageTexts = rig.catalog.get();
    options.pusher = &rig.pusher;
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    options.registryPath = rig.dir.path() + "/registry.ini";
    options.recoveryFolder = recoveryFolder;
    core = std::make_unique<engine::CEngineMain>(options);
    core->Initialise();
    commands.SetView(&view);
    commands.SetCore(core.get());
    commands.SetMessages(rig.reporter.get());

    // The song as a user meets it: built, written, and read back.
    auto& header = core->Song().header;
    header.userId = "bench";
    header.style.styleId = "3";
    header.style.tempoId = "2";
    header.style.keyId = "1";
    for (int p = 0; p < kParts; ++p) core->Song().AppendPart("1", "Part", "");
    for (int t = 0; t < kTracks; ++t) {
      engine::TrackRequest plan;
      const bool piano = t % 2 == 0;
      plan.trackId = piano ? "1" : "2";
      plan.variationId = piano ? "101" : "201";
      plan.toneId = piano ? "1011" : "2011";
      for (int p = 0; p < kParts; ++p)
        plan.blockIds.push_back(piano ? (p % 2 ? "10003" : "10001") : (p % 3 ? "20002" : "20001"));
      core->Timeline().AddTrack(plan);
    }
    if (core->LoadSongText(song::BuildSongText(core->Song(), {})) != song::SongLoadStatus::Loaded)
      throw std::runtime_error("the bench song did not load");
    (void)core->Autosave().OfferRestore();
    rig.pusher.Clear();
  }

  // One cell edit: the bass cell of part 5 alternates between two blocks.
  void Edit(int n) {
    const std::string block = n % 2 ? "20003" : "20001";
    commands.OnFlashCall("<invoke name=\"App_SetBlockVariation\"><arguments><string>1</string><string>5</string>"
                         "<string>" + block + "</string></arguments></invoke>");
  }
  // The deletion of part 5 (the confirmation is answered yes).
  void DeletePart(int) {
    commands.OnFlashCall("<invoke name=\"App_DeletePart\"><arguments><string>5</string></arguments></invoke>");
  }
  void Undo() { commands.OnFlashCall("<invoke name=\"App_Undo\"><arguments></arguments></invoke>"); }
  void Redo() { commands.OnFlashCall("<invoke name=\"App_Redo\"><arguments></arguments></invoke>"); }
};

// Edit, undo, redo and undo again, so that every iteration starts from the
// same song; the undo time is the mean of both undos.
template <void (Rig::*kEdit)(int)>
void UndoAndRedo(benchmark::State& state) {
  Rig r;
  double editNs = 0, undoNs = 0, redoNs = 0;
  int n = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    (r.*kEdit)(++n);
    editNs += NanosSince(start);
    start = Clock::now();
    r.Undo();
    double undo = NanosSince(start);
    start = Clock::now();
    r.Redo();
    redoNs += NanosSince(start);
    start = Clock::now();
    r.Undo();
    undo += NanosSince(start);
    undoNs += undo / 2;
    state.SetIterationTime(undo / 2 / 1e9);
    r.rig.pusher.Clear();
    r.view.returns.clear();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["edit_ms"] = editNs / iterations / 1e6;
  state.counters["undo_ms"] = undoNs / iterations / 1e6;
  state.counters["redo_ms"] = redoNs / iterations / 1e6;
  state.counters["undo_per_edit"] = undoNs / editNs;
  state.counters["redo_per_edit"] = redoNs / editNs;
}

void BM_UndoOfOneEdit(benchmark::State& state) { UndoAndRedo<&Rig::Edit>(state); }
BENCHMARK(BM_UndoOfOneEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_UndoOfAPartDeletion(benchmark::State& state) { UndoAndRedo<&Rig::DeletePart>(state); }
BENCHMARK(BM_UndoOfAPartDeletion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_AutosaveOnTheUiThread(benchmark::State& state) {
  testing_support::TempDir dir;
  Rig r(dir.File("recovery"));
  double saveNs = 0, textNs = 0;
  int n = 0;
  for (auto _ : state) {
    r.Edit(++n);  // something new to write
    r.core->Timeline().SetModified(true);
    auto start = Clock::now();
    r.core->Autosave().SaveNow();
    const double save = NanosSince(start);
    start = Clock::now();
    benchmark::DoNotOptimize(r.core->Edits().SongText());
    textNs += NanosSince(start);
    state.SetIterationTime(save / 1e9);
    saveNs += save;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["autosave_ms"] = saveNs / iterations / 1e6;
  state.counters["song_text_ms"] = textNs / iterations / 1e6;
}
BENCHMARK(BM_AutosaveOnTheUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
