// What ffprobe reads from a file: format and first-stream fields and the
// format's tags, as plain key/value pairs.
#pragma once

#include <map>
#include <string>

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

// Writes a 44.1 kHz stereo 16-bit WAV of a 440/660 Hz tone pair; false on failure.
bool WriteToneWave(const std::string& path, double seconds, int sampleRate = 44100);

}  // namespace export_test
