// The device output against the no-sound output in the same run, through a
// private PulseAudio daemon with a null sink (no sound reaches a speaker):
// - DeviceStreams: 40 Ogg Vorbis streams playing for 3 s of audio. Figures
//   per output: the sound thread's CPU time per second of audio (the thread
//   that mixes: the device's callback thread with the client library's own
//   work on it, or the no-sound output's pacing thread), the mixer's share
//   of the 10 ms block budget, the whole process's CPU per second of audio
//   (decoding included), device underruns; and the device's figures as a
//   ratio of the no-sound ones.
// - PlayToMonitor: from unpausing a click to its first sample recorded from
//   the sink's monitor (the round trip of output and monitor input), split
//   at the block that carries it out of the mixer, next to the output
//   latency the device reports, and the size of the chunks the monitor's
//   input arrives in (the figure's resolution).
// Skipped with the reason when the daemon cannot start.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sndfile.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "PulseServer.h"
#include "sound/System.h"
#include "support/MixTap.h"

namespace {

using Clock = std::chrono::steady_clock;

testing_support::PulseServer& Server() {
  static testing_support::PulseServer server;
  return server;
}

// A chord-like tone of `seconds` as Ogg Vorbis bytes (what sound packages hold).
sound::SharedBytes OggTone(double seconds, double root) {
  const auto frames = static_cast<std::size_t>(seconds * sound::kSampleRate);
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sound::kSampleRate;
    const double v = 0.05 * (std::sin(2 * std::numbers::pi * root * t) + std::sin(2 * std::numbers::pi * root * 1.5 * t));
    samples[2 * i] = samples[2 * i + 1] = static_cast<float>(v);
  }
  const std::string path = (std::filesystem::temp_directory_path() / "riffbox-bench-tone.ogg").string();
  SF_INFO info{};
  info.samplerate = sound::kSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return nullptr;
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// On the mixing thread: which thread that is (for its CPU clock), and when
// the first block with a frame above `level` left the mixer once armed.
class MixWatch final : public bench_support::MixTap {
 public:
  void OnBlockRealTime(const float* out, unsigned frames) noexcept override {
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0) clock_.store(clock);
    hasClock_.store(true, std::memory_order_release);
    if (!armed_.load(std::memory_order_acquire)) return;
    for (unsigned i = 0; i < 2 * frames; ++i)
      if (std::fabs(out[i]) > 0.5f) {
        armed_.store(false);
        heardAt_.store(Clock::now().time_since_epoch().count() + static_cast<Clock::rep>(
                           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                               static_cast<double>(i / 2) / sound::kSampleRate)).count()));
        return;
      }
  }
  // The mixing thread's CPU seconds so far (0 before its first block).
  double ThreadCpuSeconds() const {
    return hasClock_.load(std::memory_order_acquire) ? CpuSeconds(clock_.load()) : 0;
  }
  void Arm() {
    heardAt_.store(0);
    armed_.store(true, std::memory_order_release);
  }
  // Clock::now() of the block that carried the sound out, or nullopt.
  std::optional<Clock::time_point> Heard() const {
    const Clock::rep at = heardAt_.load();
    if (at == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(at));
  }

 private:
  std::atomic<clockid_t> clock_{};
  std::atomic<bool> hasClock_{false};
  std::atomic<bool> armed_{false};
  std::atomic<Clock::rep> heardAt_{0};
};

std::unique_ptr<sound::System> MakeSystem(sound::OutputType output, bench_support::MixTap* tap) {
  std::unique_ptr<sound::System> system;
  if (sound::System_Create(system) != sound::Result::Ok) return nullptr;
  (void)system->setOutput(output);
  (void)system->setDSPBufferSize(441, 10);  // the engine's settings
  (void)system->setStreamBufferSize(sound::kSampleRate / 4, sound::TimeUnit::Pcm);
  if (system->init(2000, 0, nullptr) != sound::Result::Ok) return nullptr;
  if (tap->Attach(*system) != sound::Result::Ok) return nullptr;
  return system;
}

struct StreamFigures {
  double soundThreadPercent = 0;  // the mixing thread's CPU per second of audio
  double mixerPercent = 0;  // the mixer's share of the block budget
  double processPercent = 0;  // all CPU of the process per second of audio
  double underruns = 0;
};

bool PlayStreams(sound::OutputType output, const sound::SharedBytes& bytes, int streams, StreamFigures* figures) {
  MixWatch watch;
  std::unique_ptr<sound::System> system = MakeSystem(output, &watch);
  if (!system) return false;
  for (int i = 0; i < streams; ++i) {
    sound::Sound* sound = nullptr;
    sound::Channel* channel = nullptr;
    (void)system->createStream(bytes, sound::kModeLoopNormal, &sound);
    (void)system->playSound(sound::ChannelIndex::Free, sound, false, &channel);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // pre-roll settles
  const double cpuBefore = ProcessCpuSeconds();
  const double threadBefore = watch.ThreadCpuSeconds();
  const std::uint64_t blocksBefore = system->BlocksMixed();
  const std::uint64_t underrunsBefore = system->UnderrunCount() + system->DeviceUnderrunCount();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double audioSeconds = static_cast<double>(system->BlocksMixed() - blocksBefore) / 100.0;
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double threadCpu = watch.ThreadCpuSeconds() - threadBefore;
  float mixPercent = 0;
  (void)system->getCPUUsage(&mixPercent, nullptr, nullptr, nullptr, nullptr);
  figures->soundThreadPercent = audioSeconds > 0 ? threadCpu / audioSeconds * 100 : 0;
  figures->mixerPercent = mixPercent;
  figures->processPercent = audioSeconds > 0 ? cpu / audioSeconds * 100 : 0;
  figures->underruns =
      static_cast<double>(system->UnderrunCount() + system->DeviceUnderrunCount() - underrunsBefore);
  return true;
}

void DeviceStreams(benchmark::State& state) {
  if (!Server().Running()) {
    state.SkipWithError(("no private sound server: " + Server().Why()).c_str());
    return;
  }
  const int streams = static_cast<int>(state.range(0));
  const sound::SharedBytes bytes = OggTone(4.0, 196);
  for (auto _ : state) {
    StreamFigures device;
    StreamFigures silent;
    if (!PlayStreams(sound::OutputType::NoSound, bytes, streams, &silent) ||
        !PlayStreams(sound::OutputType::Device, bytes, streams, &device)) {
      state.SkipWithError("a sound system did not start");
      return;
    }
    state.counters["device_sound_thread_%"] = device.soundThreadPercent;
    state.counters["nosound_sound_thread_%"] = silent.soundThreadPercent;
    state.counters["device_vs_nosound_sound_thread"] =
        silent.soundThreadPercent > 0 ? device.soundThreadPercent / silent.soundThreadPercent : 0;
    state.counters["device_mixer_%"] = device.mixerPercent;
    state.counters["nosound_mixer_%"] = silent.mixerPercent;
    state.counters["device_cpu_%_per_audio_s"] = device.processPercent;
    state.counters["nosound_cpu_%_per_audio_s"] = silent.processPercent;
    state.counters["device_vs_nosound_cpu"] = silent.processPercent > 0 ? device.processPercent / silent.processPercent : 0;
    state.counters["device_underruns"] = device.underruns;
  }
}
BENCHMARK(DeviceStreams)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

// A click of 5 ms at full level, as 16-bit WAV bytes.
sound::SharedBytes Click() {
  std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                     16,  0,   0,   0,   1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0,
                                     4,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  const unsigned frames = 4410;
  for (unsigned i = 0; i < frames; ++i) {
    const std::int16_t v = i < 220 ? static_cast<std::int16_t>(i % 2 ? 30000 : -30000) : 0;
    for (int c = 0; c < 2; ++c) {
      bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
      bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
    }
  }
  const std::uint32_t data = frames * 4;
  for (int i = 0; i < 4; ++i) {
    bytes[40 + i] = static_cast<std::uint8_t>(data >> (8 * i));
    bytes[4 + i] = static_cast<std::uint8_t>((data + 36) >> (8 * i));
  }
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

void PlayToMonitor(benchmark::State& state) {
  if (!Server().Running()) {
    state.SkipWithError(("no private sound server: " + Server().Why()).c_str());
    return;
  }
  for (auto _ : state) {
    MixWatch watch;
    std::unique_ptr<sound::System> system = MakeSystem(sound::OutputType::Device, &watch);
    if (!system) {
      state.SkipWithError("the device did not start");
      return;
    }
    sound::Sound* click = nullptr;
    sound::Channel* channel = nullptr;
    (void)system->createStream(Click(), sound::kModeDefault, &click);
    (void)system->playSound(sound::ChannelIndex::Free, click, true, &channel);
    sound::CreateSoundExInfo info;
    info.length = 2 * sound::kSampleRate * 2;  // 2 s of mono
    info.numChannels = 1;
    info.defaultFrequency = sound::kSampleRate;
    info.format = sound::SoundFormat::Pcm16;
    sound::Sound* buffer = nullptr;
    (void)system->createSound(nullptr, sound::kModeOpenUser, &info, &buffer);
    if (system->recordStart(buffer, false) != sound::Result::Ok) {
      state.SkipWithError("the monitor does not record");
      return;
    }
    // The input runs; the click's start is placed on its clock. Through the
    // pulse plugin the monitor's input can take over a second to deliver its
    // first frames, and then delivers them in chunks (the figure's
    // resolution).
    unsigned before = 0;
    for (int i = 0; i < 1000 && before < 4410; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      (void)system->getRecordPosition(&before);
    }
    (void)system->getRecordPosition(&before);
    if (before < 4410) {
      state.SkipWithError("the monitor delivered nothing within 5 s");
      return;
    }
    unsigned chunk = before;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      unsigned now = 0;
      (void)system->getRecordPosition(&now);
      if (now != before) {
        chunk = now - before;
        break;
      }
    }
    (void)system->getRecordPosition(&before);
    watch.Arm();
    const Clock::time_point played = Clock::now();
    (void)channel->setPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    (void)system->recordStop();
    void* data = nullptr;
    unsigned bytes = 0;
    (void)buffer->lock(0, ~0u, &data, nullptr, &bytes, nullptr);
    const auto* samples = static_cast<const std::int16_t*>(data);
    long heard = -1;
    for (unsigned i = before; i < bytes / 2; ++i)
      if (std::abs(samples[i]) > 8000) {
        heard = static_cast<long>(i);
        break;
      }
    (void)buffer->unlock(data, nullptr, bytes, 0);
    if (heard < 0) {
      state.SkipWithError("the click was not heard at the monitor");
      return;
    }
    const double toMonitor = (heard - static_cast<long>(before)) / 44.1;
    state.counters["play_to_monitor_ms"] = toMonitor;
    if (const auto mixed = watch.Heard()) {
      const double toMixer = std::chrono::duration<double, std::milli>(*mixed - played).count();
      state.counters["play_to_mixer_ms"] = toMixer;
      state.counters["mixer_to_monitor_ms"] = toMonitor - toMixer;
    }
    state.counters["device_output_latency_ms"] = system->OutputLatency() * 1000;
    state.counters["monitor_input_chunk_ms"] = chunk / 44.1;
  }
}
BENCHMARK(PlayToMonitor)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
