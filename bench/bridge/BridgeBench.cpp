// UI requests per second through decode + gates + dispatch + reply, reported
// with the ratio against a reference measured in the same run: the least any
// implementation must do for the same request (parse the XML text with
// pugixml, no selections, and append the same reply text without escaping).
#include <benchmark/benchmark.h>

#include <chrono>
#include <pugixml.hpp>
#include <string>

#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Etc.h"

namespace {

constexpr int kRows = 100;
const std::string kRequest =
    "<invoke name=\"App_GetTimbreItemList\" "
    "returntype=\"xml\"><arguments><string>3</string><number>7</number>"
    "<string>rock &amp; roll</string></arguments></invoke>";

class CountingView : public CFlashObjectSkeleton {
 public:
  void SetReturnValue(const std::string& value) override { bytes += value.size(); }
  size_t bytes = 0;
};

// A command object whose families hold a realistic number of commands ahead
// of the one asked for, so the name search costs what it will cost.
class BenchUI : public CFlashUI_Etc {
 public:
  BenchUI() {
    for (int i = 0; i < 40; ++i)
      CFlashUI_Etc::commands_.Add("App_Filler" + std::to_string(i), [](const CFlashRequest&) {});
    for (int i = 0; i < 30; ++i)
      CFlashUI_Option::commands_.Add("App_Option" + std::to_string(i), [](const CFlashRequest&) {});
    CFlashUI_Track::commands_.Add("App_GetTimbreItemList", [this](const CFlashRequest& request) {
      CFlashReply reply(view());
      const int track = request.Number(1);
      for (int row = 0; row < kRows; ++row)
        reply.AddRow({std::to_string(row + track), "Tone name " + std::to_string(row), "", "0x20a0ff",
                      request.Text(2)});
      reply.ReturnTable();
    });
    CFlashUI_Track::commands_.Add("App_GetTrackCount",
                                  [this](const CFlashRequest&) { CFlashReply(view()).ReturnNumber(12); });
  }
};

size_t ReferenceOnce(const std::string& request) {
  pugi::xml_document document;
  document.load_buffer(request.data(), request.size());
  std::string value = "<array>";
  value.reserve(32 * 1024);
  for (int row = 0; row < kRows; ++row) {
    value.append("<property id=\"").append(std::to_string(row)).append("\"><array>");
    const std::string cells[] = {std::to_string(row + 7), "Tone name " + std::to_string(row), "0x20a0ff",
                                 "rock & roll"};
    for (int j = 0; j < 4; ++j) {
      value.append("<property id=\"").append(std::to_string(j)).append("\"><string>");
      value.append(cells[j]).append("</string></property>");
    }
    value.append("</array></property>");
  }
  value.append("</array>");
  benchmark::DoNotOptimize(document);
  benchmark::DoNotOptimize(value);
  return value.size();
}

using Clock = std::chrono::steady_clock;

double NanosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Each iteration serves one request and then runs the reference once, each
// timed on its own, so that the load of a shared machine weighs on both alike.
void RunRequests(benchmark::State& state, const std::string& request, bool withReference) {
  CountingView view;
  BenchUI ui;
  ui.SetView(&view);
  double oursNanos = 0;
  double referenceNanos = 0;
  size_t sink = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    ui.OnFlashCall(request);
    oursNanos += NanosSince(start);
    if (withReference) {
      start = Clock::now();
      sink += ReferenceOnce(kRequest);
      referenceNanos += NanosSince(start);
    }
  }
  benchmark::DoNotOptimize(sink);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["requests_per_second"] = iterations * 1e9 / oursNanos;
  state.counters["reply_bytes"] = static_cast<double>(view.bytes) / iterations;
  if (withReference) state.counters["x_reference"] = oursNanos / referenceNanos;
}

void BM_RequestWithTableReply(benchmark::State& state) { RunRequests(state, kRequest, true); }
BENCHMARK(BM_RequestWithTableReply);

void BM_RequestWithNumberReply(benchmark::State& state) {
  RunRequests(state, "<invoke name=\"App_GetTrackCount\" returntype=\"xml\"><arguments></arguments></invoke>",
              false);
}
BENCHMARK(BM_RequestWithNumberReply);

}  // namespace

BENCHMARK_MAIN();
