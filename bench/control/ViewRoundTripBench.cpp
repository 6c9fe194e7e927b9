// UI request round trip through the browser: the page POSTs a request, the
// view server hands it to the UI thread, the command object answers with a
// 100-row table, the page decodes the rows. Timed inside the page by
// roundtrip.mjs (Chromium through playwright-core) and reported here with
// p50 and p95 (target: p95 under 20 ms), against a reference measured in
// the same run: the same reply bytes fetched as a static reply of the same
// server and decoded the same way (no UI thread, no command dispatch).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Etc.h"
#include "control/CWebView.h"
#include "control/ViewShell.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"

namespace {

// Each reply row carries four cells: the row index, a name built from it, a fixed text, and the
// request's first argument echoed back.
constexpr int kRows = 100;
// Each benchmark runs exactly this many iterations, and Measure rejects driver output whose invoke
// or static lines hold any other count, so each iteration replays one sample.
constexpr int kSamples = 300;

// Used twice: behind the live main view, and once against CaptureView to produce the static
// reference. Because of this, both paths carry identical rows.
class BenchCommands : public CFlashUI_Etc {
 public:
  BenchCommands() {
    commands_.Add("App_GetBenchTable", [this](const CFlashRequest& request) {
      CFlashReply reply(view());
      for (int row = 0; row < kRows; ++row)
        reply.AddRow({std::to_string(row), "Tone name " + std::to_string(row), "0x20a0ff", request.Text(0)});
      reply.ReturnTable();
    });
  }
};

// The reply the command sends, captured once to serve as the static reference.
class CaptureView : public CFlashObjectSkeleton {
 public:
  // Keeps the value the command returns. OnFlashCall must finish before LoadMovieText reads it,
  // which the order inside the UI thread guarantees.
  void SetReturnValue(const std::string& value) override { reply = value; }
  std::string reply;
};

// Timings are in milliseconds, since Report divides them by 1000 for seconds. A non-empty error
// makes both benchmarks skip.
struct Samples {
  std::vector<double> invoke;
  std::vector<double> reference;
  std::string error;
};

// Concatenates every number from each line starting with the label and a space. For example,
// "invoke 1.5 2" gives {1.5, 2}. Reading a line stops at its first non-number token, and the
// required space keeps "invoked ..." from matching.
std::vector<double> ParseLine(const std::string& output, const std::string& label) {
  std::vector<double> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(label + " ", 0) != 0) continue;
    std::istringstream numbers(line.substr(label.size() + 1));
    double v;
    while (numbers >> v) values.push_back(v);
  }
  return values;
}

// A file that cannot be opened yields an empty string, which Measure reports as an unbuilt shell
// page.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

Samples Measure() {
  Samples samples;
  const std::string shellPage = ReadFile(std::string(RIFFBOX_BINARY_DIR) + "/movies/shell.html");
  if (shellPage.empty()) {
    samples.error = "no built shell page (build the movies target)";
    return samples;
  }
  // The mutex guards url, started and uiLoop, which the UI thread publishes once and the measuring
  // thread reads after the wait.
  std::mutex mutex;
  std::condition_variable ready;
  std::string url;
  bool started = false;
  platform::EventLoop* uiLoop = nullptr;

  std::thread ui([&] {
    platform::EventLoop loop;
    control::ViewShell shell(loop);
    shell.SetShellPage(shellPage);
    BenchCommands commands;
    CWebView main(shell, "main");
    main.SetCommands(&commands);
    main.LoadMovieText("<!doctype html><title>bench</title>");
    shell.ShowMainFrame("main");

    // The reference reply is produced synchronously before the server starts, from a plain command
    // call with no UI thread involved. The &amp; is XML escaping inside the invoke text.
    CaptureView capture;
    BenchCommands referenceCommands;
    referenceCommands.SetView(&capture);
    referenceCommands.OnFlashCall(
        "<invoke name=\"App_GetBenchTable\" returntype=\"xml\"><arguments><string>rock &amp; roll</string>"
        "</arguments></invoke>");
    CWebView reference(shell, "bench");
    reference.LoadMovieText(capture.reply);

    // An empty url is the failure signal the waiting thread checks, so OneTimeUrl is read only
    // after a successful Start.
    const bool ok = shell.Start();
    {
      std::lock_guard lock(mutex);
      url = ok ? shell.OneTimeUrl() : std::string();
      uiLoop = &loop;
      started = true;
    }
    ready.notify_all();
    // Blocks until the measuring thread calls Quit, so every object created in this thread stays
    // alive while the browser is running.
    if (ok) loop.Run();
    shell.Stop();
  });
  {
    std::unique_lock lock(mutex);
    // The predicate covers spurious wakeups and a notify that happens before the wait begins.
    ready.wait(lock, [&] { return started; });
  }
  if (url.empty()) {
    samples.error = "the view server did not start";
  } else {
    std::string error;
    const auto result = platform::RunProcess(
        {"node", std::string(RIFFBOX_SOURCE_DIR) + "/bench/control/roundtrip.mjs", url, std::to_string(kSamples)},
        platform::ProcessOutput::Capture, &error);
    if (!result || result->exitCode != 0) {
      samples.error = "the browser driver failed: " + (result ? result->output : error);
    } else {
      samples.invoke = ParseLine(result->output, "invoke");
      samples.reference = ParseLine(result->output, "static");
      if (samples.invoke.size() != kSamples || samples.reference.size() != kSamples)
        samples.error = "the browser driver returned too few samples";
    }
  }
  // Without Quit, loop.Run never returns and join blocks forever.
  uiLoop->Quit();
  ui.join();
  return samples;
}

// Measure runs once, on the first call; both benchmarks then share its samples.
const Samples& MeasuredSamples() {
  static const Samples samples = Measure();
  return samples;
}

// Takes a copy, sorts it, and picks index floor(p*n) clamped to n-1. With n=300, p=0.95 gives
// index 285 and p=0.5 gives index 150.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& reference,
            bool withRatio) {
  const Samples& samples = MeasuredSamples();
  if (!samples.error.empty()) {
    state.SkipWithError(samples.error.c_str());
    return;
  }
  size_t i = 0;
  // Replays the recorded samples as manual iteration times, cycling by modulo. With
  // Iterations(kSamples), each sample is used once.
  for (auto _ : state) state.SetIterationTime(ours[i++ % ours.size()] / 1000.0);
  state.counters["p50_ms"] = Percentile(ours, 0.50);
  state.counters["p95_ms"] = Percentile(ours, 0.95);
  if (withRatio) {
    // A ratio above 1 means the request round trip is slower than the static fetch of the same
    // bytes.
    state.counters["x_reference_p50"] = Percentile(ours, 0.50) / Percentile(reference, 0.50);
    state.counters["x_reference_p95"] = Percentile(ours, 0.95) / Percentile(reference, 0.95);
  }
}

void BM_UiRequestTable100(benchmark::State& state) {
  Report(state, MeasuredSamples().invoke, MeasuredSamples().reference, true);
}
BENCHMARK(BM_UiRequestTable100)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);

void BM_StaticFetchReference(benchmark::State& state) {
  Report(state, MeasuredSamples().reference, MeasuredSamples().reference, false);
}
BENCHMARK(BM_StaticFetchReference)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
