// Decoding and analysis helpers for the rendered-audio tests.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace contentgen::test {

struct Decoded {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes Ogg Vorbis bytes with libsndfile; empty on failure.
Decoded DecodeAudio(const std::string& bytes);

// Energy per pitch class (0 = C) of the mono mix, from a magnitude spectrum
// between 50 Hz and 2 kHz; normalised to sum 1.
std::array<double, 12> Chroma(const Decoded& audio);

// Largest absolute sample-to-sample step within [from, to) frames, any channel.
double MaxStep(const Decoded& audio, size_t from, size_t to);
double RmsOf(const Decoded& audio, size_t from, size_t to);

}  // namespace contentgen::test
