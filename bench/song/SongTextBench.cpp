// Reading song texts: a large ordinary song (30 parts x 40 tracks, three
// effect tracks of 50 items) and a text with 20000 effect items, whose cost
// grew with the square of its size when every key was looked up by scanning
// the text. Each is reported as a ratio against a reference measured in the
// same run on the same text: one pass that splits it into lines and each
// line at '=' (the least any reader must do). Target: under 50x the
// reference for both texts (a reader that scans the text per key is far
// beyond 1000x on the second).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "song/DocumentSongBuilder.h"
#include "song/SongTextLoader.h"

namespace {

std::string LargeSong() {
  std::string text =
      "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\ntitle=Bench\r\nstyleid=1\r\ntempoid=3\r\n[CODE]\r\n";
  for (int i = 1; i <= 30; ++i)
    text += "codeid" + std::to_string(i) + "=" + std::to_string(i % 12 + 1) + "\r\ncodetext" +
            std::to_string(i) + "=C\r\ncodetype" + std::to_string(i) + "=\r\n";
  for (int t = 1; t <= 40; ++t) {
    std::string ids, volumes;
    for (int i = 1; i <= 30; ++i) {
      ids += std::to_string(t * 1000 + i) + (i < 30 ? "," : "");
      volumes += std::string("1000") + (i < 30 ? "," : "");
    }
    text += "[TRACK" + std::to_string(t) + "]\r\ntrackid=" + std::to_string(t + 20) +
            "\r\ntrackvariationid=5\r\nvolume=800\r\npan=63\r\nmastervolume=1000\r\nmute=0\r\nsolo=0\r\n"
            "toneid=50\r\ntrackfxid=0\r\nsongids=" +
            ids + "\r\nsongmastervolume=" + volumes + "\r\nsongvolume=" + volumes + "\r\n";
  }
  for (int e = 0; e < 3; ++e) {
    text += "[EFFECTTRACK" + std::to_string(e) + "]\r\nvolume=1000\r\nmute=0\r\nsolo=0\r\ntrackfxid=0\r\n";
    for (int j = 1; j <= 50; ++j)
      text += "id" + std::to_string(j) + "=7\r\npos" + std::to_string(j) + "=" + std::to_string(j) +
              ".5\r\neffectitemvolume" + std::to_string(j) + "=1000\r\n";
  }
  return text;
}

std::string ManyEffectItems() {
  std::string text =
      "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\n[EFFECTTRACK0]\r\nvolume=1000\r\n";
  for (int j = 1; j <= 20000; ++j)
    text += "id" + std::to_string(j) + "=7\r\npos" + std::to_string(j) + "=" + std::to_string(j) +
            ".5\r\neffectitemvolume" + std::to_string(j) + "=1000\r\n";
  return text;
}

const std::string& TextOf(int which) {
  static const std::string large = LargeSong();
  static const std::string many = ManyEffectItems();
  return which == 0 ? large : many;
}

class AcceptAll : public song::SongContentCheck {
 public:
  bool VariationExists(const std::string&, const std::string&) override { return true; }
  bool ToneExists(const std::string&, const std::string&, const std::string&) override { return true; }
  bool BlockExists(const std::string&, const std::string&, const std::string&) override { return true; }
  std::string FirstToneOfVariation(const std::string&, const std::string&) override { return ""; }
  std::string BpmOfTempo(const std::string&) override { return "110"; }
  std::string KeyName(const std::string&) override { return "D"; }
};

class Silent : public song::SongMessages {
 public:
  void ShowErrorMessage(const std::string&, const std::string&) override {}
  void ShowServiceError(const std::string&, int, int) override {}
  std::string LookupMessage(const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
};

class Qln : public song::SongSession {
 public:
  song::SongSite Site() const override { return {}; }
};

void BM_Reference(benchmark::State& state) {
  const std::string& text = TextOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + start, end - start);
      const size_t eq = line.find('=');
      lines.emplace_back(line.substr(0, eq), eq == std::string_view::npos ? "" : line.substr(eq + 1));
      start = end + 2;
    }
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadSongText(benchmark::State& state) {
  const std::string& text = TextOf(static_cast<int>(state.range(0)));
  AcceptAll content;
  song::DocumentSongBuilder builder;
  song::SongView view;
  Silent messages;
  Qln session;
  song::SongTextLoader loader(song::SongLoadServices{content, builder, view, messages, session});
  for (auto _ : state) {
    song::SongDocument doc;
    benchmark::DoNotOptimize(
        loader.LoadSongText(doc, text, song::SongDataForm::Text, song::ServiceCheck::Off));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Reference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints each load's time as a multiple of the reference on the same text.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const std::string arg = name.substr(name.rfind('/') + 1);
      const double cpu = run.GetAdjustedCPUTime();
      if (name.find("Reference") != std::string::npos) {
        reference_[arg] = cpu;
      } else if (reference_.count(arg) && reference_[arg] > 0) {
        GetOutputStream() << "  " << name << " (" << (arg == "0" ? "large song" : "20000 effect items")
                          << "): " << cpu / reference_[arg]
                          << "x the reference in CPU time; target: under 50x\n";
      }
    }
  }

 private:
  std::map<std::string, double> reference_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
