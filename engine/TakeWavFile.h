// The WAV file of a recorded take, cut from the record buffer.
//
// Layout (little-endian; every field as stored files of older takes have it):
//   0  "RIFF", u32 data bytes + 36
//   8  "WAVE"
//  12  "fmt ", u32 16, u16 1 (PCM), u16 channels, u32 frequency,
//      u32 frequency x bits x channels / 8, u16 bits x channels / 8, u16 bits
//  36  "data", u32 data bytes - frequency / 10
//  44  the data bytes
// The data chunk's size field is a tenth of a second of bytes short of what
// follows; readers of these takes rely on it as it stands, so it is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound {
class Sound;
}

namespace engine {

struct TakeWavLayout {
  unsigned skipBytes = 0;  // cut from the buffer's start (a negative record start)
  unsigned dataBytes = 0;  // written after the header
};

// recordStartSeconds < 0 trims the start: that much audio is cut, rounded
// down to whole frames; a cut longer than the take keeps all of it.
TakeWavLayout LayoutTakeWav(unsigned frames, int channels, int bits, int frequency, double recordStartSeconds);

std::vector<std::uint8_t> TakeWavHeader(int channels, int frequency, int bits, unsigned dataBytes);

// Writes `frames` recorded frames of the user buffer (minus the trim) to
// `path`; false (and no file) when the buffer cannot be read or the file not
// written (a full disk).
bool WriteTakeWav(const std::string& path, sound::Sound& buffer, unsigned frames, double recordStartSeconds);

}  // namespace engine
