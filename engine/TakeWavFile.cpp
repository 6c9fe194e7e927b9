/*
 * Writes a recorded take as a 44-byte PCM WAV header followed by the take's bytes. LayoutTakeWav
 * decides which bytes of the record buffer to keep, and TakeWavHeader builds the header from that
 * data size. WriteTakeWav locks just that range of the buffer, writes the header and then the
 * data, and removes the file again if any write fails.
 */
#include "engine/TakeWavFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sound/Sound.h"

namespace engine {

namespace {

// Lowest byte first, the little-endian order of every WAV field.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

TakeWavLayout LayoutTakeWav(unsigned frames, int channels, int bits, int frequency, double recordStartSeconds) {
  const unsigned blockAlign = static_cast<unsigned>(channels * bits / 8);
  const unsigned long long all = static_cast<unsigned long long>(frames) * blockAlign;
  TakeWavLayout layout;
  layout.dataBytes = static_cast<unsigned>(all);
  // Example: 44100 frames of 16-bit stereo at 44100 Hz with a start of −0.5 s: blockAlign 4, all
  // 176400 bytes, 22050 frames or 88200 bytes skipped, 88200 bytes written.
  if (recordStartSeconds < 0 && blockAlign > 0) {
    // The trim is the same time as the take's start moved by, in whole frames
    // at the take's own byte rate (a fixed stereo rate would cut a mono take
    // twice as long as its start moved, and half frames scramble the samples).
    const auto skipFrames = static_cast<unsigned long long>(-recordStartSeconds * frequency);
    const unsigned long long skip = skipFrames * blockAlign;
    // A skip longer than the take leaves the layout with no skip and every byte.
    if (skip <= all) {
      layout.skipBytes = static_cast<unsigned>(skip);
      layout.dataBytes = static_cast<unsigned>(all - skip);
    }
  }
  return layout;
}

std::vector<std::uint8_t> TakeWavHeader(int channels, int frequency, int bits, unsigned dataBytes) {
  std::vector<std::uint8_t> header;
  header.reserve(44);
  PutTag(header, "RIFF");
  PutU32(header, dataBytes + 36);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  PutU32(header, 16);
  PutU16(header, 1);
  PutU16(header, static_cast<std::uint16_t>(channels));
  PutU32(header, static_cast<std::uint32_t>(frequency));
  PutU32(header, static_cast<std::uint32_t>(frequency * bits * channels / 8));
  PutU16(header, static_cast<std::uint16_t>(bits * channels / 8));
  PutU16(header, static_cast<std::uint16_t>(bits));
  PutTag(header, "data");
  // A take shorter than the shortfall declares an empty chunk rather than a
  // wrapped-around size of 4 GB.
  const unsigned shortfall = static_cast<unsigned>(frequency / 10);
  PutU32(header, dataBytes > shortfall ? dataBytes - shortfall : 0);
  return header;
}

bool WriteTakeWav(const std::string& path, sound::Sound& buffer, unsigned frames, double recordStartSeconds) {
  sound::SoundType type{};
  sound::SoundFormat format{};
  int channels = 0;
  int bits = 0;
  float frequency = 0;
  // A failing format or defaults query, or a channel count or bit depth that is not positive,
  // gives false before any file is created.
  if (buffer.getFormat(&type, &format, &channels, &bits) != sound::Result::Ok ||
      buffer.getDefaults(&frequency, nullptr, nullptr, nullptr) != sound::Result::Ok || channels <= 0 || bits <= 0)
    return false;
  const int rate = static_cast<int>(frequency);
  const TakeWavLayout layout = LayoutTakeWav(frames, channels, bits, rate, recordStartSeconds);
  const std::vector<std::uint8_t> header = TakeWavHeader(channels, rate, bits, layout.dataBytes);

  void* data = nullptr;
  unsigned locked = 0;
  void* unused = nullptr;
  unsigned unusedLength = 0;
  // An empty take locks nothing and writes only the header; the unlock below is skipped for the
  // same case.
  if (layout.dataBytes > 0 &&
      buffer.lock(layout.skipBytes, layout.dataBytes, &data, &unused, &locked, &unusedLength) != sound::Result::Ok)
    return false;
  bool written = false;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    if (written && locked > 0) written = std::fwrite(data, 1, locked, file) == locked;
    // The close result counts too, since buffered bytes may first fail to reach the disk there.
    written = std::fclose(file) == 0 && written;
  }
  if (layout.dataBytes > 0) (void)buffer.unlock(data, unused, locked, unusedLength);
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return written;
}

}  // namespace engine
