// Values passed to the sound system's operations. The mix runs at one fixed
// format: 44.1 kHz, stereo, 32-bit float, in blocks of 441 frames (10 ms).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

inline constexpr int kSampleRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr unsigned kDefaultBlockFrames = 441;  // one mix block = 10 ms
inline constexpr unsigned kMaxBlockFrames = 4096;

// Where the mix goes (chosen by a setting so the program also runs headless).
enum class OutputType {
  Device,        // the default sound device through PortAudio; also the record input
  NoSound,       // no device, paced in real time (headless use, tests)
  WavWriter,     // paced in real time, writes what would be heard to the file named at init
  WavWriterNrt,  // not paced: every System::update mixes exactly one block into the file
};

// Creation flags of sounds; combine with |.
enum Mode : unsigned {
  kModeDefault = 0,
  kMode2D = 1u << 0,
  kModeSoftware = 1u << 1,
  kModeAccurateTime = 1u << 2,  // lengths are exact (always so here)
  kModeOpenMemory = 1u << 3,    // the bytes are copied; the caller may free them at once
  kModeOpenMemoryPoint = 1u << 4,  // the bytes are read in place until Sound::release
  kModeOpenUser = 1u << 5,      // an empty PCM buffer described by CreateSoundExInfo
  kModeUnicode = 1u << 6,       // paths are UTF-8 here anyway; accepted for callers that pass it
  kModeLoopNormal = 1u << 7,    // play from the start again at the end, forever
};

enum class SoundFormat { None, Pcm16, Float };
enum class SoundType { Unknown, Wav, OggVorbis, Flac, Mp3, User };
enum class TimeUnit { Ms, Pcm };
enum class SpeakerMode { Stereo, Mono };
enum class Resampler { Linear };
enum class FftWindow { Rectangular };

enum InitFlags : unsigned {
  kInitNormal = 0,
  // Streams are decoded ahead on a worker in every mode; in NRT mode update
  // waits for the decoder, which gives what this flag asks for.
  kInitStreamFromUpdate = 1u << 0,
};

// playSound's channel choice.
enum class ChannelIndex : int { Free = -1, Reuse = -2 };

// Extra facts for createStream/createSound: the byte count of an in-memory
// sound, or the shape of a user buffer.
struct CreateSoundExInfo {
  unsigned length = 0;  // bytes
  int numChannels = 0;
  int defaultFrequency = 0;
  SoundFormat format = SoundFormat::None;
};

// Immutable sound bytes that several sounds may share.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct CpuUsage {
  float dsp = 0;     // the mixer's share of one core, percent
  float stream = 0;  // the stream decoder's share, percent
  float update = 0;
  float total = 0;
};

}  // namespace sound
