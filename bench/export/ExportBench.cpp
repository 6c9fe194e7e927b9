// Export costs against ffmpeg doing the same work in the same run:
// - RenderWav/<parts>/<tracks>: a song of 21.3 s Ogg Vorbis blocks, one per
//   track per part (each track's block shared by its parts), rendered to WAV
//   (decode ahead included). Peers: ffmpeg's adelay+amix of every block
//   instance, and its best form (one looped input per track, then amix).
// - RenderMp3/<parts>/<tracks>: the same render and MP3 at 128 kbit/s end
//   to end, the encoder reading the wave as the render writes it (as the
//   export does); peer: ffmpeg's best form encoding with libmp3lame at 128k.
//   render_then_encode_s is the same work one after the other.
// - RenderNormalised/<parts>/<tracks>: the render to a float wave and the
//   loudness stage (measure, gain, the limiter where the peaks need it) into
//   the 16-bit wave, against the plain 16-bit render of the same song in the
//   same run: normalise_cost is the ratio of the two.
// Reported as x real time and as ratios to the peers (the machine is shared,
// so absolute times say little).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/ConcurrentMp3Encoder.h"
#include "export/EncodeTexts.h"
#include "export/LoudnessNormaliser.h"
#include "export/OfflineRender.h"
#include "export/SoundBlockSource.h"
#include "export/WaveToSndfile.h"
#include "export/WaveTomp3.h"
#include "platform/Process.h"
#include "sound/Types.h"


namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using exporting::RenderObserver;

constexpr int kBlockMs = 21300;

class QuietObserver : public RenderObserver {
 public:
  void SetText(const std::string&) override {}
  void SetProgress(long long, long long) override {}
  void OnFramesWritten(std::uint64_t frames) override {
    this->frames = frames;
    if (mp3 != nullptr) mp3->FramesWritten(frames);
  }
  exporting::ConcurrentMp3Encoder* mp3 = nullptr;
  std::uint64_t frames = 0;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

fs::path Folder() {
  fs::path folder = fs::temp_directory_path() / "riffbox_bench_export";
  fs::create_directories(folder);
  return folder;
}

// A chord-like tone per track, encoded as Ogg Vorbis: track<N>.ogg.
std::string TrackFile(int track) {
  fs::path ogg = Folder() / ("track" + std::to_string(track) + ".ogg");
  if (fs::exists(ogg)) return ogg.string();
  fs::path wav = Folder() / "tone.wav";
  {
    const double root = 110.0 * (1 + track % 12) * (track >= 12 ? 1.5 : 1.0);
    const int frames = kBlockMs * 441 / 10;
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
      double t = i / 44100.0;
      double v = 0.03 * (std::sin(2 * M_PI * root * t) + std::sin(2 * M_PI * root * 1.26 * t) +
                         std::sin(2 * M_PI * root * 1.5 * t));
      samples[2 * i] = static_cast<float>(v);
      samples[2 * i + 1] = static_cast<float>(v * 0.9);
    }
    // Written through the FLAC path's reader side: a plain 16-bit WAV.
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    out.write("data", 4);
    u32(frames * 4);
    for (float s : samples) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(s * 32767))));
  }
  (void)exporting::WaveToOgg(ogg.string(), wav.string(), {}, 0.4, nullptr);
  fs::remove(wav);
  return ogg.string();
}

sound::SharedBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

double RunFfmpeg(const std::vector<std::string>& args) {
  const auto started = Clock::now();
  const auto result = platform::RunProcess(args);
  if (!result || result->exitCode != 0) return -1;
  return Seconds(started);
}

// Every block instance as its own input, delayed to its part, all summed.
double FfmpegEveryInstance(int parts, int tracks) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  std::string filter, inputs;
  int input = 0;
  for (int part = 0; part < parts; ++part) {
    for (int track = 0; track < tracks; ++track, ++input) {
      args.insert(args.end(), {"-i", TrackFile(track)});
      const std::string delay = std::to_string(part * kBlockMs);
      filter += "[" + std::to_string(input) + ":a]adelay=" + delay + "|" + delay + "[d" + std::to_string(input) + "];";
      inputs += "[d" + std::to_string(input) + "]";
    }
  }
  filter += inputs + "amix=inputs=" + std::to_string(input) + ":normalize=0";
  args.insert(args.end(), {"-filter_complex", filter, (Folder() / "ffmpeg_all.wav").string()});
  return RunFfmpeg(args);
}

// One input per track, its block looped once per part, then one amix.
double FfmpegBestForm(int parts, int tracks, const std::string& output, bool mp3) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  std::string inputs;
  for (int track = 0; track < tracks; ++track) {
    args.insert(args.end(), {"-stream_loop", std::to_string(parts - 1), "-i", TrackFile(track)});
    inputs += "[" + std::to_string(track) + ":a]";
  }
  args.insert(args.end(), {"-filter_complex", inputs + "amix=inputs=" + std::to_string(tracks) + ":normalize=0"});
  if (mp3) args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "128k"});
  args.push_back(output);
  return RunFfmpeg(args);
}

struct Rendered {
  double seconds = 0;
  double songSeconds = 0;
};

Rendered RenderSong(int parts, int tracks, const std::string& wave, QuietObserver& observer,
                    bool floatWave = false) {
  std::vector<exporting::SoundBlock> blocks;
  std::vector<sound::SharedBytes> sounds;
  for (int track = 0; track < tracks; ++track) sounds.push_back(ReadBytes(TrackFile(track)));
  for (int part = 0; part < parts; ++part) {
    for (int track = 0; track < tracks; ++track) {
      exporting::SoundBlock block;
      block.bytes = sounds[static_cast<size_t>(track)];
      block.startMs = part * kBlockMs;
      blocks.push_back(block);
    }
  }
  exporting::RenderPlan plan;
  plan.renderLengthMs = parts * kBlockMs;
  const auto started = Clock::now();
  exporting::SoundBlockSource source(std::move(blocks), plan, exporting::DecodeAhead::Yes);
  std::atomic<int> runState{exporting::kRunStarted};
  exporting::RenderRequest request{wave, ""};
  request.floatWave = floatWave;
  const bool ok = exporting::RenderToWave(source, request, runState, observer) == exporting::RenderOutcome::Rendered;
  Rendered result;
  result.seconds = ok ? Seconds(started) : -1;
  result.songSeconds = (plan.renderLengthMs + exporting::kTailMs) / 1000.0;
  return result;
}

void RenderWav(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0)), tracks = static_cast<int>(state.range(1));
  const std::string wave = (Folder() / "render.wav").string();
  for (auto _ : state) {
    const double best = FfmpegBestForm(parts, tracks, (Folder() / "ffmpeg_best.wav").string(), false);
    const double every = FfmpegEveryInstance(parts, tracks);
    QuietObserver observer;
    const Rendered render = RenderSong(parts, tracks, wave, observer);
    state.SetIterationTime(render.seconds);
    state.counters["render_s"] = render.seconds;
    state.counters["x_realtime"] = render.songSeconds / render.seconds;
    state.counters["ffmpeg_best_s"] = best;
    state.counters["ffmpeg_every_s"] = every;
    if (best > 0) state.counters["x_faster_than_best"] = best / render.seconds;
    if (every > 0) state.counters["x_faster_than_every"] = every / render.seconds;
  }
}

void RenderMp3(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0)), tracks = static_cast<int>(state.range(1));
  const std::string wave = (Folder() / "render.wav").string();
  const std::string mp3 = (Folder() / "render.mp3").string();
  for (auto _ : state) {
    const double peer = FfmpegBestForm(parts, tracks, (Folder() / "ffmpeg_best.mp3").string(), true);
    const exporting::EncodeTexts texts{"Bench", "http://127.0.0.1/", "bench", "RiffBox"};
    // The export's form: the encoder reads the wave as the render writes it.
    auto started = Clock::now();
    {
      exporting::ConcurrentMp3Encoder encoder(mp3, wave, texts, 128, 44100);
      QuietObserver observer;
      observer.mp3 = encoder.Start() ? &encoder : nullptr;
      const Rendered render = RenderSong(parts, tracks, wave, observer);
      std::atomic<int> runState{exporting::kRunStarted};
      const bool encoded = observer.mp3 != nullptr && render.seconds > 0 &&
                           encoder.Finish(observer.frames, runState, nullptr);
      const double total = encoded ? Seconds(started) : -1;
      state.SetIterationTime(total);
      state.counters["total_s"] = total;
      state.counters["render_s"] = render.seconds;
      state.counters["x_realtime"] = render.songSeconds / total;
      state.counters["ffmpeg_best_mp3_s"] = peer;
      if (peer > 0) state.counters["x_faster_than_best"] = peer / total;
    }
    // Render, then encode: what the overlap saves.
    started = Clock::now();
    QuietObserver observer;
    const Rendered render = RenderSong(parts, tracks, wave, observer);
    const bool encoded = render.seconds > 0 && exporting::WaveTomp3(mp3, wave, texts, 128, 44100, nullptr);
    const double serial = encoded ? Seconds(started) : -1;
    state.counters["render_then_encode_s"] = serial;
  }
}

void RenderNormalised(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0)), tracks = static_cast<int>(state.range(1));
  const std::string wave = (Folder() / "render.wav").string();
  const std::string mix = (Folder() / "mix.wav").string();
  for (auto _ : state) {
    QuietObserver observer;
    const Rendered plain = RenderSong(parts, tracks, wave, observer);
    const auto started = Clock::now();
    const Rendered raw = RenderSong(parts, tracks, mix, observer, true);
    std::atomic<int> runState{exporting::kRunStarted};
    exporting::NormaliseReport report;
    const bool ok = raw.seconds > 0 &&
                    exporting::NormaliseWave(mix, wave, runState, observer, &report) == exporting::NormaliseOutcome::Done;
    const double total = ok ? Seconds(started) : -1;
    state.SetIterationTime(total);
    state.counters["plain_render_s"] = plain.seconds;
    state.counters["normalised_s"] = total;
    state.counters["normalise_cost"] = plain.seconds > 0 ? total / plain.seconds : -1;
    state.counters["input_lufs"] = report.inputLufs;
    state.counters["gain_db"] = report.gainDb;
    state.counters["limited"] = report.limited ? 1 : 0;
    state.counters["passes"] = report.passes;
  }
}

BENCHMARK(RenderWav)->Args({16, 8})->Args({30, 40})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(RenderMp3)->Args({16, 8})->Args({30, 40})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(RenderNormalised)->Args({16, 8})->Args({30, 40})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
