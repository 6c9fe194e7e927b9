// An MP3 file written with LAME as samples arrive: constant bitrate, an
// ID3v2 tag with the song title, the user id as artist, the service address
// as comment and the product name as encoder, and the LAME info frame so
// decoders know the exact length. The file is written under a temporary
// name beside the target and renamed onto it by Finish only, so a failed or
// abandoned encode leaves nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/EncodeTexts.h"
#include "export/TemporaryTarget.h"

struct lame_global_struct;

namespace exporting {

class Mp3Writer {
 public:
  Mp3Writer();
  ~Mp3Writer();
  Mp3Writer(const Mp3Writer&) = delete;
  Mp3Writer& operator=(const Mp3Writer&) = delete;

  // False when LAME refuses the settings (a bitrate MP3 cannot carry at the
  // output rate counts as refused) or the target's folder is not writable.
  // expectedFrames 0: the length is not known ahead.
  [[nodiscard]] bool Open(const std::string& target, const EncodeTexts& texts, unsigned bitrateKbps,
                          unsigned outputRate, int channels, int inputRate, std::uint64_t expectedFrames);
  // Interleaved samples of the opened channel count.
  [[nodiscard]] bool Write(const float* samples, std::size_t frames);
  // Flushes, writes the info frame and renames onto the target.
  [[nodiscard]] bool Finish();

 private:
  struct LameCloser {
    void operator()(lame_global_struct* flags) const;
  };
  struct FileCloser {
    void operator()(FILE* file) const;
  };

  std::unique_ptr<lame_global_struct, LameCloser> lame_;
  std::unique_ptr<TemporaryTarget> temporary_;
  std::unique_ptr<FILE, FileCloser> output_;
  int channels_ = 0;
  long infoFrameOffset_ = 0;
  std::vector<float> left_, right_;
  std::vector<unsigned char> bytes_;
};

}  // namespace exporting
