/*
 * Turns encoded sounds into in-memory 16-bit PCM WAV buffers. DecodeToWav decodes one buffer with
 * the sndfile reader and writes a 44-byte header followed by clamped samples. DecodeAll spreads a
 * list over threads that claim indices from a shared counter, and keeps each result only while the
 * running byte total stays within the budget. DecodeSharedOnce collects each distinct block buffer
 * by address, decodes the list once and points every block that shares a buffer at the same
 * decoded one.
 */
#include "export/DecodedSounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "sound/SndfileReader.h"

namespace exporting {
namespace {

constexpr std::int64_t kChunkFrames = 8192;

// RIFF/WAVE, PCM 16 bit: offset field
//  0 "RIFF", 4 file size - 8, 8 "WAVE", 12 "fmt ", 16 16, 20 format 1,
//  22 channels, 24 rate, 28 byte rate, 32 block align, 34 bits 16,
//  36 "data", 40 data size, 44 samples (little endian).
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// For 2 channels at 44100 Hz the byte rate is 44100 × 2 × 2 = 176400 and the block align is 4.
std::vector<std::uint8_t> WavHeader(int channels, int rate, std::uint32_t dataBytes) {
  std::vector<std::uint8_t> header(44);
  std::memcpy(header.data(), "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow plus
  // the data.
  PutU32(header, 4, 36 + dataBytes);
  std::memcpy(header.data() + 8, "WAVEfmt ", 8);
  PutU32(header, 16, 16);
  PutU16(header, 20, 1);
  PutU16(header, 22, static_cast<std::uint16_t>(channels));
  PutU32(header, 24, static_cast<std::uint32_t>(rate));
  PutU32(header, 28, static_cast<std::uint32_t>(rate * channels * 2));
  PutU16(header, 32, static_cast<std::uint16_t>(channels * 2));
  PutU16(header, 34, 16);
  std::memcpy(header.data() + 36, "data", 4);
  PutU32(header, 40, dataBytes);
  return header;
}

}  // namespace

sound::SharedBytes DecodeToWav(std::string_view encoded) {
  if (encoded.empty()) return nullptr;
  std::unique_ptr<sound::SndfileReader> reader;
  if (sound::SndfileReader::OpenMemory(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), reader) != sound::Result::Ok) {
    return nullptr;
  }
  const int channels = reader->Channels();
  const std::int64_t frames = reader->Frames();
  // The mix runs at 44.1 kHz; other rates stay with the stream's own reader.
  if (channels < 1 || frames <= 0 || reader->SampleRate() != sound::kSampleRate) return nullptr;
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * channels * 2;
  // Larger sounds are not decoded, since the data size is written into the header's 32-bit fields.
  if (dataBytes > 0xFFFFFFF0u) return nullptr;
  auto out = std::make_shared<std::vector<std::uint8_t>>(WavHeader(channels, sound::kSampleRate, static_cast<std::uint32_t>(dataBytes)));
  // The buffer is sized in full up front and filled in place after the header.
  out->resize(44 + dataBytes);
  std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * channels);
  std::size_t at = 44;
  std::int64_t done = 0;
  while (done < frames) {
    std::int64_t got = reader->Read(chunk.data(), std::min(kChunkFrames, frames - done));
    if (got <= 0) break;
    for (std::int64_t i = 0; i < got * channels; ++i) {
      float clamped = std::clamp(chunk[i], -1.0f, 1.0f);
      // Samples are clamped before scaling by 32767, so 1.0 becomes 32767 and -1.0 becomes -32767
      // without overflow.
      auto sample = static_cast<std::int16_t>(std::lrint(clamped * 32767.0f));
      (*out)[at++] = static_cast<std::uint8_t>(sample);
      (*out)[at++] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8);
    }
    done += got;
  }
  // A reader that stops early makes the whole sound fail, rather than leaving silence at its end.
  if (done != frames) return nullptr;
  return out;
}

std::vector<sound::SharedBytes> DecodeAll(const std::vector<std::string_view>& encoded, unsigned threads,
                                          std::size_t budgetBytes) {
  std::vector<sound::SharedBytes> decoded(encoded.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> used{0};
  auto work = [&] {
    // Each thread claims the next index from the shared counter, so every sound is decoded by
    // exactly one thread.
    for (std::size_t i = next++; i < encoded.size(); i = next++) {
      sound::SharedBytes wav = DecodeToWav(encoded[i]);
      if (!wav) continue;
      // The size is added to the shared total before the check, and a result that would take the
      // total past the budget is dropped, leaving its entry null.
      if (used.fetch_add(wav->size()) + wav->size() > budgetBytes) continue;
      decoded[i] = std::move(wav);
    }
  };
  std::vector<std::thread> workers;
  // With threads at 4 this starts 3 workers and the calling thread is the fourth; with 0 or 1 it
  // starts none.
  for (unsigned t = 1; t < std::max(1u, threads); ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  return decoded;
}

void DecodeSharedOnce(std::vector<SoundBlock>& blocks, unsigned threads, std::size_t budgetBytes) {
  std::vector<const std::vector<std::uint8_t>*> distinct;
  std::vector<std::string_view> encoded;
  std::set<const std::vector<std::uint8_t>*> seen;
  for (const SoundBlock& block : blocks) {
    // Buffers are told apart by address, so blocks sharing one buffer produce a single entry, and
    // distinct[i] matches encoded[i] and decoded[i].
    if (block.bytes && seen.insert(block.bytes.get()).second) {
      distinct.push_back(block.bytes.get());
      encoded.emplace_back(reinterpret_cast<const char*>(block.bytes->data()), block.bytes->size());
    }
  }
  const std::vector<sound::SharedBytes> decoded = DecodeAll(encoded, threads, budgetBytes);
  std::map<const std::vector<std::uint8_t>*, sound::SharedBytes> replacement;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    if (decoded[i]) replacement[distinct[i]] = decoded[i];
  }
  for (SoundBlock& block : blocks) {
    auto it = replacement.find(block.bytes.get());
    // Blocks whose buffer did not decode keep their encoded bytes.
    if (it != replacement.end()) block.bytes = it->second;
  }
}

}  // namespace exporting
