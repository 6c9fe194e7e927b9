// What ffprobe reads from a file: format and first-stream fields and the
// format's tags, as plain key/value pairs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace export_test {

struct Probe {
  bool ok = false;
  std::map<std::string, std::string> fields;  // duration, bit_rate, codec_name, sample_rate, channels
  std::map<std::string, std::string> tags;    // keys lower-cased
  double Duration() const;
  long long BitRate() const;
  std::string Field(const std::string& key) const;
};

Probe ProbeFile(const std::string& path);

// Integrated loudness and true peak as ffmpeg's ebur128 filter measures them:
// a meter of its own, not the one the export uses.
struct Loudness {
  bool ok = false;
  double lufs = 0.0;
  double truePeakDbtp = 0.0;
};
Loudness MeasureLoudness(const std::string& path);

// A stereo wave file read back as floats.
struct WaveSamples {
  bool ok = false;
  std::vector<float> samples;  // interleaved
  long long Frames() const { return static_cast<long long>(samples.size() / 2); }
  // Root mean square of both sides over [fromMs, toMs) of the file.
  double Rms(int fromMs, int toMs) const;
};
WaveSamples ReadWave(const std::string& path);

// Writes a 44.1 kHz stereo 16-bit WAV of a 440/660 Hz tone pair; false on failure.
bool WriteToneWave(const std::string& path, double seconds, int sampleRate = 44100);

}  // namespace export_test
