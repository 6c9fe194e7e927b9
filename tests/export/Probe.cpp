/*
 * Helpers for export tests that inspect produced files. MeasureLoudness and ProbeFile run ffmpeg
 * and ffprobe as child processes and parse their key=value output lines. ReadWave and
 * WriteToneWave use libsndfile to read stereo samples back and to write test tones. Each result
 * carries an ok flag that is false when the tool or file could not be used, and its other fields
 * then keep their defaults.
 */
#include "Probe.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"

namespace export_test {

Loudness MeasureLoudness(const std::string& path) {
  Loudness loudness;
  // The filter's per-frame metadata carries the running integrated loudness
  // and the true peak so far (linear); the last frame holds the whole file's.
  auto result = platform::RunProcess({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-af",
                                      "ebur128=peak=true:metadata=1,ametadata=mode=print:file=/dev/stdout",
                                      "-f", "null", "-"},
                                     platform::ProcessOutput::Capture);
  // A tool that cannot start, or that exits nonzero, leaves ok false.
  if (!result || result->exitCode != 0) return loudness;
  std::istringstream lines(result->output);
  std::string line;
  bool haveLoudness = false;
  double peak = 0.0;
  while (std::getline(lines, line)) {
    if (platform::StartsWith(line, "lavfi.r128.I=")) {
      // 13 is the length of "lavfi.r128.I=". Each later line overwrites the value, so the last
      // one, covering the whole file, wins.
      loudness.lufs = std::atof(line.c_str() + 13);
      haveLoudness = true;
    } else if (platform::StartsWith(line, "lavfi.r128.true_peak=")) {
      // 21 is the length of "lavfi.r128.true_peak=". The largest peak across all frames is kept.
      peak = std::max(peak, std::atof(line.c_str() + 21));
    }
  }
  // Converts the linear peak to dBTP: 0.5 gives 20·log10(0.5) ≈ -6.02. When no positive peak was
  // seen, -200 avoids taking log10 of zero.
  loudness.truePeakDbtp = peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
  loudness.ok = haveLoudness;
  return loudness;
}

double Probe::Duration() const { return std::atof(Field("duration").c_str()); }
long long Probe::BitRate() const { return std::atoll(Field("bit_rate").c_str()); }
std::string Probe::Field(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

Probe ProbeFile(const std::string& path) {
  Probe probe;
  auto result = platform::RunProcess(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
       "format=duration,bit_rate:format_tags:stream=codec_name,sample_rate,channels:stream_tags",
       "-of", "default=noprint_wrappers=1", path},
      platform::ProcessOutput::Capture);
  if (!result || result->exitCode != 0) return probe;
  std::istringstream lines(result->output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    // "TAG:" is stripped and the key lower-cased, so tag lookups do not depend on how ffprobe
    // spells them.
    if (platform::StartsWith(key, "TAG:")) {
      probe.tags[platform::ToLowerAscii(key.substr(4))] = value;
    } else if (!probe.fields.count(key)) {
      probe.fields[key] = value;
    }
  }
  probe.ok = true;
  return probe;
}

double WaveSamples::Rms(int fromMs, int toMs) const {
  // The start is clamped to zero and the end to the file, so Rms(-100, 10) covers frames 0 to 441.
  const long long from = std::max(0LL, fromMs * 441LL / 10), to = std::min(Frames(), toMs * 441LL / 10);
  double sum = 0;
  for (long long i = from * 2; i < to * 2; ++i) sum += samples[static_cast<size_t>(i)] * samples[static_cast<size_t>(i)];
  // Both channels were summed, so the divisor is twice the frame count.
  return to > from ? std::sqrt(sum / static_cast<double>(2 * (to - from))) : 0.0;
}

WaveSamples ReadWave(const std::string& path) {
  WaveSamples wave;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return wave;
  // A file that opens but is not stereo is closed and returned with ok false.
  if (info.channels == 2) {
    wave.samples.resize(static_cast<size_t>(info.frames) * 2);
    wave.ok = sf_readf_float(file, wave.samples.data(), info.frames) == info.frames;
  }
  sf_close(file);
  return wave;
}

bool WriteToneWave(const std::string& path, double seconds, int sampleRate) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  // The frame count is truncated: 0.5 s at 44100 Hz gives 22050 frames.
  const sf_count_t frames = static_cast<sf_count_t>(seconds * sampleRate);
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (sf_count_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sampleRate;
    // The left side is 440 Hz and the right 660 Hz, both at amplitude 0.4. One side's RMS is
    // therefore about 0.4 / √2 ≈ 0.28, which is why the tests' 0.1 and 0.2 floors hold.
    samples[i * 2] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * t));
    samples[i * 2 + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 660 * t));
  }
  bool ok = sf_writef_float(file, samples.data(), frames) == frames;
  // A failed close counts as failure as well as a short write.
  return sf_close(file) == 0 && ok;
}

}  // namespace export_test
