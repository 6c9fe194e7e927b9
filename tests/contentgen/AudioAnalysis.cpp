/*
 * Decodes audio held in memory through libsndfile's virtual I/O and measures it. It measures a
 * pitch-class energy profile from windowed FFTs, the largest step between neighbouring samples,
 * and the RMS level over a frame range. The callbacks treat a MemoryFile as a read-only stream
 * over the caller's string, which must outlive the decoder handle. Fft is an in-place radix-2
 * transform that only Chroma uses.
 */
#include "AudioAnalysis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace contentgen::test {

namespace {

// bytes points at the caller's string; position is the read cursor, always kept within [0, size].
struct MemoryFile {
  const std::string* bytes;
  sf_count_t position = 0;
};

sf_count_t Length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size());
}
// Any whence other than SEEK_SET or SEEK_CUR is treated as SEEK_END. The target is clamped, so
// with size 100, SEEK_CUR +50 from 80 lands at 100.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(f->bytes->size());
  sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->position + offset : size + offset;
  f->position = std::clamp<sf_count_t>(target, 0, size);
  return f->position;
}
// Copies at most what is left, so a read at the end returns 0, which signals end of stream.
sf_count_t Read(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t left = static_cast<sf_count_t>(f->bytes->size()) - f->position;
  const sf_count_t n = std::min(count, left);
  std::memcpy(ptr, f->bytes->data() + f->position, static_cast<size_t>(n));
  f->position += n;
  return n;
}
// Writing is unsupported and reports 0 bytes written.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// The size must be a power of two, since the bit reversal and halving assume it; the 16384-point
// window used by Chroma is one.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // j holds the bit-reversed i, incremented with a carry that runs from the top bit down; for n =
  // 8, i = 1, 2, 3 give j = 4, 2, 6.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Butterflies over doubling spans; the negative angle makes this the forward transform, with
  // twiddle w stepping from 1 by e^(-2πi/len).
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> wl(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

}  // namespace

Decoded DecodeAudio(const std::string& bytes) {
  Decoded out;
  MemoryFile file{&bytes};
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  // On failure the result stays empty, with rate and channel count 0.
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sf) return out;
  out.sampleRate = info.samplerate;
  out.channels = info.channels;
  // Read in pieces: a stream may not know its length up front.
  std::vector<float> piece(4096 * static_cast<size_t>(info.channels));
  sf_count_t got = 0;
  while ((got = sf_readf_float(sf, piece.data(), 4096)) > 0) {
    // got counts frames, so got * channels samples are copied.
    out.samples.insert(out.samples.end(), piece.begin(), piece.begin() + got * info.channels);
  }
  sf_close(sf);
  return out;
}

std::array<double, 12> Chroma(const Decoded& audio) {
  std::array<double, 12> chroma{};
  constexpr size_t kWindow = 16384;
  const size_t frames = audio.Frames();
  std::vector<std::complex<double>> buffer(kWindow);
  // Only whole windows count: audio shorter than 16384 frames leaves every entry 0, and
  // normalisation is skipped.
  for (size_t start = 0; start + kWindow <= frames; start += kWindow) {
    for (size_t i = 0; i < kWindow; ++i) {
      double mono = 0;
      for (int c = 0; c < audio.channels; ++c) mono += audio.samples[(start + i) * audio.channels + c];
      // The Hann window tapers each window's edges to zero.
      const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (kWindow - 1));
      buffer[i] = mono * hann;
    }
    Fft(buffer);
    for (size_t bin = 1; bin < kWindow / 2; ++bin) {
      // At 44100 Hz, bin 1 is about 2.69 Hz, and only bins between 50 Hz and 2 kHz are used.
      const double freq = static_cast<double>(bin) * audio.sampleRate / kWindow;
      if (freq < 50 || freq > 2000) continue;
      const double midi = 69 + 12 * std::log2(freq / 440.0);
      // MIDI note 69 is A440, and 60 is C, which lands on 0. The double modulo keeps the class in
      // 0..11 for notes below 0. For example, 261.6 Hz gives 60 and then 0.
      const int pc = ((static_cast<int>(std::lround(midi)) % 12) + 12) % 12;
      // std::norm is the squared magnitude, so energy is summed.
      chroma[pc] += std::norm(buffer[bin]);
    }
  }
  double sum = 0;
  for (double v : chroma) sum += v;
  if (sum > 0) {
    for (double& v : chroma) v /= sum;
  }
  return chroma;
}

double MaxStep(const Decoded& audio, size_t from, size_t to) {
  double step = 0;
  // Starting at max(from, 1) keeps i - 1 valid, and the end is clipped to the frame count.
  for (size_t i = std::max<size_t>(from, 1); i < std::min(to, audio.Frames()); ++i) {
    for (int c = 0; c < audio.channels; ++c) {
      step = std::max<double>(step, std::fabs(audio.samples[i * audio.channels + c] -
                                              audio.samples[(i - 1) * audio.channels + c]));
    }
  }
  return step;
}

double RmsOf(const Decoded& audio, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < std::min(to, audio.Frames()); ++i) {
    for (int c = 0; c < audio.channels; ++c) {
      const double s = audio.samples[i * audio.channels + c];
      sum += s * s;
      ++n;
    }
  }
  // Averages over frames times channels samples; an empty range gives 0.
  return n ? std::sqrt(sum / n) : 0;
}

}  // namespace contentgen::test
