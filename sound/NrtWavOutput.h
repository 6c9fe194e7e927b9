// WavWriterNrt: no pacing and no thread. Each RenderBlock (System::update)
// mixes exactly one block into the file, waiting first until the stream
// decoder has the block of every playing channel ready, so an export never
// has a gap however fast it runs.
#pragma once

#include <string>
#include <vector>

#include "sound/Output.h"
#include "sound/WavFileWriter.h"

namespace sound {

class StreamDecoder;

class NrtWavOutput final : public Output {
 public:
  NrtWavOutput(std::string wavPath, SoundFormat fileFormat, StreamDecoder& decoder)
      : wavPath_(std::move(wavPath)), fileFormat_(fileFormat), decoder_(decoder) {}
  Result Start(Mixer& mixer) override;
  void Stop() override;
  bool IsRealTime() const override { return false; }
  Result RenderBlock() override;

 private:
  std::string wavPath_;
  SoundFormat fileFormat_;
  StreamDecoder& decoder_;
  Mixer* mixer_ = nullptr;
  WavFileWriter writer_;
  std::vector<float> block_;
};

}  // namespace sound
