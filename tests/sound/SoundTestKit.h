// Helpers for the sound tests: test signals, encoding them to real sound
// file bytes with libsndfile, and an NRT rig that mixes into a WAV file and
// decodes it back for listening.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/System.h"

namespace soundtest {

// Interleaved frames at 44.1 kHz.
struct Signal {
  int channels = 2;
  std::vector<float> samples;
  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

Signal Sine(double frequency, double seconds, float amplitude, int channels = 2);
Signal Silence(double seconds, int channels = 2);
Signal Constant(double seconds, float value, int channels = 2);
// One sample of `amplitude` at frame 0, silence after.
Signal Impulse(double seconds, float amplitude, int channels = 2);
// `before` seconds of silence, then a sine.
Signal SilenceThenSine(double before, double frequency, double seconds, float amplitude);

enum class Container { Wav, Ogg, Flac, Mp3 };
std::vector<std::uint8_t> Encode(const Signal& signal, Container container);

std::string TempPath(const std::string& stem);

// A decoded WAV file.
struct Heard {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;
  std::size_t Frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  float At(std::size_t frame, int channel) const { return samples[frame * channels + channel]; }
  // RMS / peak of one side over [first, first + count) frames.
  double Rms(int channel, std::size_t first, std::size_t count) const;
  double Peak(int channel, std::size_t first, std::size_t count) const;
  // First frame whose |sample| on either side exceeds threshold, or -1.
  long FirstAbove(float threshold, std::size_t from = 0) const;
};
Heard ReadWav(const std::string& path);

// A system writing every update's block to a WAV file.
class NrtRig {
 public:
  explicit NrtRig(const std::string& stem, int channels = 64);
  ~NrtRig();
  sound::System& System() { return *system_; }
  sound::Sound* Stream(const std::vector<std::uint8_t>& bytes, unsigned mode = sound::kModeOpenMemoryPoint);
  sound::Channel* Play(sound::Sound* sound, bool paused = true);
  void Blocks(int count);
  // Releases the system (closing the file) and decodes it.
  Heard Finish();

 private:
  std::string path_;
  std::unique_ptr<sound::System> system_;
  std::vector<std::vector<std::uint8_t>> keep_;
};

}  // namespace soundtest
