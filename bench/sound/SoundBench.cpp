// Sound system costs against references measured in the same run:
// - MixBlock: one 441-frame block of N playing streams through the mixer,
//   next to a plain gain-and-sum of the same amount of decoded data; the
//   share of the 10 ms real-time budget is reported too.
// - RealTimeStreams: process CPU share of one core while a NoSound system
//   plays 40 Ogg Vorbis streams in real time (decoding included).
// - TypicalSongNrt: the typical song (16 parts x 8 tracks of 21.3 s Ogg
//   Vorbis blocks, one new block per track per part) mixed by the NRT WAV
//   writer, next to the time to only decode the same 128 block instances and
//   to ffmpeg's adelay+amix of the same files (skipped without ffmpeg).
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numbers>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "sound/MixCommand.h"
#include "sound/Mixer.h"
#include "sound/SndfileReader.h"
#include "sound/System.h"
#include "sound/Voice.h"

namespace {

using Clock = std::chrono::steady_clock;

// Encodes test tones to Ogg Vorbis or WAV bytes entirely in memory, then times sound-system work
// on them against references measured in the same run. The Buffer struct and its Length, Seek,
// Read, Write and Tell functions act as libsndfile's virtual file, so MakeBlock never touches
// disk. MixBlock drives a Mixer directly with hand-built commands, while the other benchmarks go
// through a System. SongBlocks caches one encoded block per track, shared by DecodeAllSeconds and
// TypicalSongNrt. FfmpegPeerSeconds reads the track files that TypicalSongNrt writes before it is
// called.
struct Buffer {
  std::vector<std::uint8_t> bytes;
  sf_count_t position = 0;
};
// Reports the byte vector's current size; Seek uses it for SEEK_END, and Read and Write use it as
// their bound.
sf_count_t Length(void* u) { return static_cast<sf_count_t>(static_cast<Buffer*>(u)->bytes.size()); }
// The new position is the base (the current position for SEEK_CUR, the size for SEEK_END,
// otherwise zero) plus the offset, e.g. SEEK_END with -4 on 100 bytes gives 96; a position past
// the end makes Read return 0 and Write extend the vector.
sf_count_t Seek(sf_count_t o, int whence, void* u) {
  auto* b = static_cast<Buffer*>(u);
  b->position = (whence == SEEK_CUR ? b->position : whence == SEEK_END ? Length(u) : 0) + o;
  return b->position;
}
sf_count_t Read(void* out, sf_count_t n, void* u) {
  auto* b = static_cast<Buffer*>(u);
  // Clamps the request to the bytes left, so a read at or past the end returns 0, which libsndfile
  // takes as end of data.
  n = std::min<sf_count_t>(n, Length(u) - b->position);
  if (n <= 0) return 0;
  std::memcpy(out, b->bytes.data() + b->position, static_cast<std::size_t>(n));
  b->position += n;
  return n;
}
sf_count_t Write(const void* in, sf_count_t n, void* u) {
  auto* b = static_cast<Buffer*>(u);
  // Grows the vector only when the write runs past its end, so a seek back followed by a write
  // overwrites earlier bytes in place.
  if (b->position + n > Length(u)) b->bytes.resize(static_cast<std::size_t>(b->position + n));
  std::memcpy(b->bytes.data() + b->position, in, static_cast<std::size_t>(n));
  b->position += n;
  return n;
}
sf_count_t Tell(void* u) { return static_cast<Buffer*>(u)->position; }

// A chord-like test tone of `seconds`, encoded as Ogg Vorbis or 16-bit WAV.
sound::SharedBytes MakeBlock(double seconds, double root, bool ogg) {
  const auto frames = static_cast<std::size_t>(seconds * sound::kSampleRate);
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sound::kSampleRate;
    // Three sines at the root, 1.26x and 1.5x the root, each scaled by 0.1, so the sum stays
    // within ±0.3.
    const double v = 0.1 * (std::sin(2 * std::numbers::pi * root * t) + std::sin(2 * std::numbers::pi * root * 1.26 * t) +
                            std::sin(2 * std::numbers::pi * root * 1.5 * t));
    samples[2 * i] = static_cast<float>(v);
    // The right channel is 0.9 of the left, so the two channels differ.
    samples[2 * i + 1] = static_cast<float>(v * 0.9);
  }
  SF_INFO info{};
  info.samplerate = sound::kSampleRate;
  info.channels = 2;
  info.format = ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  Buffer buffer;
  // The callbacks are listed in SF_VIRTUAL_IO's field order: file length, seek, read, write, tell.
  SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
  // Closing comes before taking the bytes because sf_close flushes the encoder's last data into
  // the buffer.
  sf_close(file);
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(buffer.bytes));
}

double ProcessCpuSeconds() {
  timespec ts{};
  // CLOCK_PROCESS_CPUTIME_ID counts every thread of the process, so decoder threads are included.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// ---- one block through the mixer vs. a plain sum ----------------------

void MixBlock(benchmark::State& state) {
  const int streams = static_cast<int>(state.range(0));
  const unsigned block = sound::kDefaultBlockFrames;
  // The mixer benchmark uses WAV blocks, which keeps the untimed decoding cheap.
  const sound::SharedBytes bytes = MakeBlock(2.0, 220, false);
  sound::Mixer mixer(static_cast<unsigned>(streams), block, 4096);
  std::vector<std::unique_ptr<sound::Voice>> voices;
  for (int i = 0; i < streams; ++i) {
    std::unique_ptr<sound::SndfileReader> reader;
    if (sound::SndfileReader::OpenMemory(bytes->data(), bytes->size(), reader) != sound::Result::Ok) {
      state.SkipWithError("decoder");
      return;
    }
    voices.push_back(std::make_unique<sound::Voice>(std::move(reader), nullptr, true, 8));
    // Calls FillOne until it reports false, so each voice holds as much decoded data as it will
    // take before mixing starts.
    while (voices.back()->FillOne()) {
    }
    sound::MixCommand assign{sound::MixCommand::Kind::SetVoice};
    assign.slot = i;
    assign.voice = voices.back().get();
    sound::MixCommand play{sound::MixCommand::Kind::SetPaused};
    play.slot = i;
    play.flag = false;
    sound::MixCommand pan{sound::MixCommand::Kind::SetPan};
    pan.slot = i;
    // Spreads pans over seven positions: slot 0 gets -1, slot 3 gets 0, slot 6 gets 1, and slot 7
    // wraps back to -1.
    pan.value = (i % 7 - 3) / 3.0f;
    // Each slot gets its voice, then is unpaused, then panned, all queued in that order.
    mixer.Push(assign);
    mixer.Push(play);
    mixer.Push(pan);
  }
  // The reference: the same decoded frames, gain-and-summed in a plain loop.
  std::vector<std::vector<float>> decoded(static_cast<std::size_t>(streams), std::vector<float>(2 * block, 0.1f));
  std::vector<float> out(2 * block);
  double mixSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    // Refills each voice before the first timestamp, so decoding stays outside both timed spans.
    for (auto& voice : voices) voice->FillOne();  // the decoder's share, not timed
    auto started = Clock::now();
    mixer.RunBlockRealTime(out.data());
    auto mixed = Clock::now();
    // The reference clears the output before summing, so its timed span includes the clearing as
    // well as the sum.
    std::memset(out.data(), 0, sizeof(float) * out.size());
    for (const auto& source : decoded) {
      for (unsigned i = 0; i < 2 * block; ++i) out[i] += source[i] * 0.7f;
    }
    benchmark::DoNotOptimize(out.data());
    auto summed = Clock::now();
    mixSeconds += std::chrono::duration<double>(mixed - started).count();
    referenceSeconds += std::chrono::duration<double>(summed - mixed).count();
    // With UseManualTime, the reported iteration time is the mixer's span alone; the reference's
    // span only feeds the counters.
    state.SetIterationTime(std::chrono::duration<double>(mixed - started).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["mix_us"] = mixSeconds / n * 1e6;
  state.counters["sum_us"] = referenceSeconds / n * 1e6;
  // x_sum is total mixer time over total reference time.
  state.counters["x_sum"] = mixSeconds / referenceSeconds;
  // The mean block time over 10 ms, e.g. 50 us per block gives 0.5%.
  state.counters["budget_%"] = mixSeconds / n / 0.010 * 100;
  state.counters["underruns"] = static_cast<double>(mixer.Underruns());
}
BENCHMARK(MixBlock)->Arg(8)->Arg(40)->Arg(64)->Arg(128)->UseManualTime();

// ---- real-time streams on NoSound -------------------------------------

void RealTimeStreams(benchmark::State& state) {
  const int streams = static_cast<int>(state.range(0));
  const sound::SharedBytes bytes = MakeBlock(4.0, 196, true);
  for (auto _ : state) {
    std::unique_ptr<sound::System> system;
    (void)sound::System_Create(system);
    (void)system->setOutput(sound::OutputType::NoSound);
    (void)system->setStreamBufferSize(sound::kSampleRate, sound::TimeUnit::Pcm);
    if (system->init(2000, 0, nullptr) != sound::Result::Ok) {
      state.SkipWithError("init");
      return;
    }
    for (int i = 0; i < streams; ++i) {
      sound::Sound* sound = nullptr;
      sound::Channel* channel = nullptr;
      (void)system->createStream(bytes, sound::kModeLoopNormal, &sound);
      (void)system->playSound(sound::ChannelIndex::Free, sound, false, &channel);
    }
    // Measuring starts only after this wait, so stream start-up decoding falls outside the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // pre-roll settles
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    const std::uint64_t underrunsBefore = system->UnderrunCount();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    float mixPercent = 0, decodePercent = 0;
    (void)system->getCPUUsage(&mixPercent, &decodePercent, nullptr, nullptr, nullptr);
    // Process CPU over wall time; with several busy threads this can exceed 100.
    state.counters["cpu_%_of_core"] = cpu / wall * 100;
    state.counters["mixer_%"] = mixPercent;
    state.counters["decoder_%"] = decodePercent;
    // Only underruns inside the 2 s window count, because the earlier total is subtracted.
    state.counters["underruns"] = static_cast<double>(system->UnderrunCount() - underrunsBefore);
  }
}
BENCHMARK(RealTimeStreams)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- a part boundary: many armed voices start at once ----------------

// Forty tracks start a new block on the same tick. Arg 1: the blocks were
// armed paused long before (primed, decoders parked, reopened on start);
// arg 0, the reference: the same streams created playing at that moment,
// with no time to decode ahead.
// Underruns during the second after the start are the figure.
void PartBoundaryStart(benchmark::State& state) {
  const bool armedAhead = state.range(0) == 1;
  constexpr int kStreams = 40;
  std::vector<sound::SharedBytes> blocks;
  // Each stream gets its own 8 s block, pitched 7 Hz above the previous one, starting at 110 Hz.
  for (int i = 0; i < kStreams; ++i) blocks.push_back(MakeBlock(8.0, 110 + 7 * i, true));
  for (auto _ : state) {
    std::unique_ptr<sound::System> system;
    (void)sound::System_Create(system);
    (void)system->setOutput(sound::OutputType::NoSound);
    if (system->init(2000, 0, nullptr) != sound::Result::Ok) {
      state.SkipWithError("init");
      return;
    }
    std::vector<sound::Channel*> channels(kStreams);
    for (int i = 0; i < kStreams; ++i) {
      sound::Sound* sound = nullptr;
      (void)system->createStream(blocks[i], 0, &sound);
      (void)system->playSound(sound::ChannelIndex::Free, sound, armedAhead, &channels[i]);
    }
    if (armedAhead) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // primed and parked
      // All channels are unpaused in one loop after the wait, so they start together.
      for (sound::Channel* channel : channels) (void)channel->setPaused(false);
    }
    // The count is taken after the start, so only the following second is measured.
    const std::uint64_t underrunsBefore = system->UnderrunCount();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.counters["underruns"] = static_cast<double>(system->UnderrunCount() - underrunsBefore);
  }
}
BENCHMARK(PartBoundaryStart)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the typical song, NRT, vs. decoding alone ------------------------

constexpr int kParts = 16;
constexpr int kTracks = 8;
constexpr double kBlockSeconds = 21.3;

const std::vector<sound::SharedBytes>& SongBlocks() {
  // Built once on first call, so the encoding cost stays outside every timing that uses these
  // blocks.
  static const std::vector<sound::SharedBytes> blocks = [] {
    std::vector<sound::SharedBytes> made;
    // Track pitches are 110 Hz times (track + 1), from 110 to 880 Hz.
    for (int track = 0; track < kTracks; ++track) made.push_back(MakeBlock(kBlockSeconds, 110.0 * (track + 1), true));
    return made;
  }();
  return blocks;
}

double DecodeAllSeconds() {
  const auto started = Clock::now();
  std::vector<float> chunk(2 * 4096);
  // 16 parts x 8 blocks gives the 128 decodes; a fresh reader per instance makes each one decode
  // from the start.
  for (int part = 0; part < kParts; ++part) {
    for (const auto& bytes : SongBlocks()) {
      std::unique_ptr<sound::SndfileReader> reader;
      (void)sound::SndfileReader::OpenMemory(bytes->data(), bytes->size(), reader);
      // Reads 4096-frame chunks until the reader returns 0.
      while (reader->Read(chunk.data(), 4096) > 0) {
      }
    }
  }
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// ffmpeg mixing the same 128 block instances: each input delayed to its
// part's start, all summed into one WAV. Seconds, or -1 when ffmpeg is missing.
double FfmpegPeerSeconds(const std::filesystem::path& folder) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  std::string filter;
  std::string mixInputs;
  int input = 0;
  for (int part = 0; part < kParts; ++part) {
    for (int track = 0; track < kTracks; ++track, ++input) {
      args.push_back("-i");
      args.push_back((folder / ("track" + std::to_string(track) + ".ogg")).string());
      // Part p is delayed by p x 21.3 s, e.g. part 2 by 42600 ms; the value appears twice, once
      // per stereo channel.
      const long delayMs = std::lround(part * kBlockSeconds * 1000);
      filter += "[" + std::to_string(input) + ":a]adelay=" + std::to_string(delayMs) + "|" + std::to_string(delayMs) +
                "[d" + std::to_string(input) + "];";
      mixInputs += "[d" + std::to_string(input) + "]";
    }
  }
  // normalize=0 stops amix from scaling its output by the number of inputs, so ffmpeg produces a
  // plain sum.
  filter += mixInputs + "amix=inputs=" + std::to_string(input) + ":normalize=0";
  args.push_back("-filter_complex");
  args.push_back(filter);
  args.push_back((folder / "ffmpeg_song.wav").string());
  const auto started = Clock::now();
  const auto result = platform::RunProcess(args);
  // Gives -1 both when the process cannot run and when ffmpeg exits with a nonzero code.
  if (!result || result->exitCode != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - started).count();
}

void TypicalSongNrt(benchmark::State& state) {
  const auto& blocks = SongBlocks();
  // Adds 10 s after the last part's start plus its length.
  const double songSeconds = kParts * kBlockSeconds + 10;  // the writer runs on for the tails
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "riffbox_bench_song";
  std::filesystem::create_directories(folder);
  // The track files exist only for ffmpeg; the render itself plays from the in-memory bytes.
  for (int track = 0; track < kTracks; ++track) {
    std::ofstream file(folder / ("track" + std::to_string(track) + ".ogg"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(blocks[static_cast<std::size_t>(track)]->data()),
               static_cast<std::streamsize>(blocks[static_cast<std::size_t>(track)]->size()));
  }
  const std::string path = (folder / "song.wav").string();
  for (auto _ : state) {
    const double decodeSeconds = DecodeAllSeconds();
    // Both reference timings run before started is taken, so neither counts toward the render
    // time.
    const double ffmpegSeconds = FfmpegPeerSeconds(folder);
    const auto started = Clock::now();
    std::unique_ptr<sound::System> system;
    (void)sound::System_Create(system);
    (void)system->setOutput(sound::OutputType::WavWriterNrt);
    (void)system->setStreamBufferSize(1000, sound::TimeUnit::Ms);
    (void)system->init(2000, sound::kInitStreamFromUpdate, path.c_str());
    // 2130 ten-millisecond steps per part; the song runs about 35080 steps.
    const int partBlocks = static_cast<int>(kBlockSeconds * 100);
    const int totalBlocks = static_cast<int>(songSeconds * 100);
    for (int b = 0; b < totalBlocks; ++b) {
      // New blocks start at steps 0, 2130, ... 31950; step 34080 would be part 16 and is excluded,
      // leaving the last 10 s as tail.
      if (b % partBlocks == 0 && b / partBlocks < kParts) {
        for (const auto& bytes : blocks) {
          sound::Sound* sound = nullptr;
          sound::Channel* channel = nullptr;
          (void)system->createStream(bytes, sound::kModeDefault, &sound);
          (void)system->playSound(sound::ChannelIndex::Free, sound, true, &channel);
          (void)channel->setPaused(false);
        }
      }
      (void)system->update();
    }
    // Read before release, while the system still exists.
    const std::uint64_t underruns = system->UnderrunCount();
    (void)system->release();
    const double renderSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    // The manual time covers only system creation, render and release.
    state.SetIterationTime(renderSeconds);
    state.counters["render_s"] = renderSeconds;
    state.counters["decode_only_s"] = decodeSeconds;
    state.counters["x_decode"] = renderSeconds / decodeSeconds;
    // Above 1 means the song renders faster than it would play.
    state.counters["x_realtime"] = songSeconds / renderSeconds;
    state.counters["underruns"] = static_cast<double>(underruns);
    if (ffmpegSeconds > 0) {
      state.counters["ffmpeg_s"] = ffmpegSeconds;
      state.counters["x_faster_than_ffmpeg"] = ffmpegSeconds / renderSeconds;
    }
  }
  // The folder is removed once, after all iterations.
  std::filesystem::remove_all(folder);
}
BENCHMARK(TypicalSongNrt)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
