/*
 * Builds test signals as interleaved float frames at the mix rate and encodes them with libsndfile
 * into in-memory file bytes, through a virtual-IO buffer that grows as it is written. It also
 * reads mixed WAV output back into a Heard so tests can measure level, peak and onset. NrtRig ties
 * these together. Its constructor creates a system that writes each update's block to a temp WAV,
 * Stream keeps a copy of each byte buffer alive while the system reads it in place, and Blocks
 * drives update a block at a time. Finish must come last, since it releases the system before
 * ReadWav decodes the file.
 */
#include "SoundTestKit.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

namespace soundtest {

namespace {

// Backing store for libsndfile's virtual IO. After a seek, position may lie past the end of bytes,
// and Write grows the vector to cover it.
struct GrowingBuffer {
  std::vector<std::uint8_t> bytes;
  sf_count_t position = 0;
};

// Reports the current byte count, so SEEK_END and Read's bound follow the buffer as Write grows
// it.
sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<GrowingBuffer*>(user)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* b = static_cast<GrowingBuffer*>(user);
  // SEEK_CUR counts from position, SEEK_END from the size, and anything else (SEEK_SET) from 0.
  // For example, with size 100, Seek(-10, SEEK_END) gives 90.
  sf_count_t base = whence == SEEK_CUR ? b->position : whence == SEEK_END ? Length(user) : 0;
  b->position = base + offset;
  return b->position;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* b = static_cast<GrowingBuffer*>(user);
  // Copies at most what is left after position. At or past the end, n is zero or negative and 0 is
  // returned, which libsndfile reads as end of data.
  sf_count_t n = std::min<sf_count_t>(count, Length(user) - b->position);
  if (n <= 0) return 0;
  std::memcpy(out, b->bytes.data() + b->position, static_cast<std::size_t>(n));
  b->position += n;
  return n;
}
sf_count_t Write(const void* in, sf_count_t count, void* user) {
  auto* b = static_cast<GrowingBuffer*>(user);
  // A write reaching past the end resizes first, and value-initialisation zero-fills any gap. For
  // example, size 44 with position 44 and a 1764-byte write gives size 1808. Rewrites inside the
  // buffer, such as a header at 0, overwrite in place.
  if (b->position + count > Length(user)) b->bytes.resize(static_cast<std::size_t>(b->position + count));
  std::memcpy(b->bytes.data() + b->position, in, static_cast<std::size_t>(count));
  b->position += count;
  return count;
}
sf_count_t Tell(void* user) { return static_cast<GrowingBuffer*>(user)->position; }

}  // namespace

// Frames are seconds times the rate, truncated: 0.5 s at 44100 gives 22050 frames, or 44100
// samples in stereo. Every channel of a frame gets the same value.
Signal Sine(double frequency, double seconds, float amplitude, int channels) {
  Signal s;
  s.channels = channels;
  const auto frames = static_cast<std::size_t>(seconds * sound::kSampleRate);
  s.samples.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    // Phase is computed from the frame index, not accumulated, so it does not drift. Frequency 0
    // gives sin(0) = 0 everywhere.
    const float v = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / sound::kSampleRate));
    for (int c = 0; c < channels; ++c) s.samples[i * channels + c] = v;
  }
  return s;
}

// Sine with zero frequency and zero amplitude, so every sample is 0.
Signal Silence(double seconds, int channels) { return Sine(0, seconds, 0, channels); }

Signal Constant(double seconds, float value, int channels) {
  Signal s = Silence(seconds, channels);
  for (float& v : s.samples) v = value;
  return s;
}

Signal Impulse(double seconds, float amplitude, int channels) {
  Signal s = Silence(seconds, channels);
  // Only frame 0's samples, one per channel, get the amplitude.
  for (int c = 0; c < channels; ++c) s.samples[c] = amplitude;
  return s;
}

Signal SilenceThenSine(double before, double frequency, double seconds, float amplitude) {
  // Both parts use the default channel count, so appending the tone's samples keeps frames
  // aligned.
  Signal s = Silence(before);
  Signal tone = Sine(frequency, seconds, amplitude);
  s.samples.insert(s.samples.end(), tone.samples.begin(), tone.samples.end());
  return s;
}

// Chooses libsndfile's container and codec from the enum. If the virtual open fails, the failure
// is recorded and an empty vector is returned.
std::vector<std::uint8_t> Encode(const Signal& signal, Container container) {
  SF_INFO info{};
  info.samplerate = sound::kSampleRate;
  info.channels = signal.channels;
  switch (container) {
    case Container::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case Container::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case Container::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case Container::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
  }
  GrowingBuffer buffer;
  SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
  // EXPECT rather than ASSERT, because a function returning a value cannot use ASSERT. The caller
  // gets empty bytes instead.
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  if (container == Container::Ogg) {
    double quality = 0.9;
    // The Vorbis quality is set after open and before any frames are written.
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  sf_writef_float(file, signal.samples.data(), static_cast<sf_count_t>(signal.Frames()));
  // sf_close finishes the header and trailer in the buffer. The bytes are only copied out after
  // it.
  sf_close(file);
  return buffer.bytes;
}

// The pid and a process-wide atomic counter keep names apart across parallel test processes and
// across calls within one, giving names of the form prefix_pid_counter_stem.
std::string TempPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  return (std::filesystem::temp_directory_path() /
          ("riffbox_sound_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + stem))
      .string();
}

double Heard::Rms(int channel, std::size_t first, std::size_t count) const {
  double sum = 0;
  // Stops at the end of the range or at the last frame, whichever comes first. The sum of squares
  // is divided by count, and a count of 0 gives 0.
  for (std::size_t i = first; i < first + count && i < Frames(); ++i) sum += At(i, channel) * At(i, channel);
  return count ? std::sqrt(sum / count) : 0;
}

double Heard::Peak(int channel, std::size_t first, std::size_t count) const {
  double peak = 0;
  // The largest absolute sample on one channel. An empty range gives 0.
  for (std::size_t i = first; i < first + count && i < Frames(); ++i) peak = std::max<double>(peak, std::abs(At(i, channel)));
  return peak;
}

long Heard::FirstAbove(float threshold, std::size_t from) const {
  // Scans frames from `from`, and each channel within a frame, so the result is the earliest frame
  // where any channel crosses the threshold.
  for (std::size_t i = from; i < Frames(); ++i) {
    for (int c = 0; c < channels; ++c) {
      if (std::abs(At(i, c)) > threshold) return static_cast<long>(i);
    }
  }
  return -1;
}

Heard ReadWav(const std::string& path) {
  Heard heard;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path;
  // On open failure, heard keeps 0 channels, so Frames() is 0, Rms and Peak give 0 and FirstAbove
  // gives -1.
  if (file == nullptr) return heard;
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
  heard.channels = info.channels;
  heard.sampleRate = info.samplerate;
  // Sized from the header's frame count times channels before one bulk read.
  heard.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  sf_readf_float(file, heard.samples.data(), info.frames);
  sf_close(file);
  return heard;
}

NrtRig::NrtRig(const std::string& stem, int channels) : path_(TempPath(stem + ".wav")) {
  EXPECT_EQ(sound::System_Create(system_), sound::Result::Ok);
  EXPECT_EQ(system_->setOutput(sound::OutputType::WavWriterNrt), sound::Result::Ok);
  // 441 frames is one 10 ms block at 44.1 kHz. Finish's reader relies on blocks of that size.
  EXPECT_EQ(system_->setDSPBufferSize(441, 10), sound::Result::Ok);
  // The temp path is passed as the WAV writer's output file name.
  EXPECT_EQ(system_->init(channels, sound::kInitStreamFromUpdate, path_.c_str()), sound::Result::Ok);
}

NrtRig::~NrtRig() {
  // Destroys the system first, then deletes the temp WAV, whether or not Finish ran.
  system_.reset();
  std::filesystem::remove(path_);
}

sound::Sound* NrtRig::Stream(const std::vector<std::uint8_t>& bytes, unsigned mode) {
  // The system reads the stored copy in place, so the caller's vector may go away. Growing keep_
  // moves the inner vectors without moving their heap data, so earlier pointers stay valid.
  keep_.push_back(bytes);
  sound::CreateSoundExInfo info;
  // The length tells the memory-point open how many bytes to read from the pointer.
  info.length = static_cast<unsigned>(bytes.size());
  sound::Sound* s = nullptr;
  EXPECT_EQ(system_->createStream(keep_.back().data(), mode, &info, &s), sound::Result::Ok);
  return s;
}

sound::Channel* NrtRig::Play(sound::Sound* sound, bool paused) {
  sound::Channel* channel = nullptr;
  EXPECT_EQ(system_->playSound(sound::ChannelIndex::Free, sound, paused, &channel), sound::Result::Ok);
  return channel;
}

void NrtRig::Blocks(int count) {
  // A failed ASSERT returns from Blocks only, so no further updates run, but the test itself goes
  // on.
  for (int i = 0; i < count; ++i) ASSERT_EQ(system_->update(), sound::Result::Ok);
}

Heard NrtRig::Finish() {
  // Releasing first closes the WAV file, so ReadWav sees a complete file.
  EXPECT_EQ(system_->release(), sound::Result::Ok);
  return ReadWav(path_);
}

}  // namespace soundtest
