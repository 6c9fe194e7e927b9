// NoSound and WavWriter: a thread that mixes one block every 10 ms of wall
// clock, without a device. With a path it also writes every block to a WAV
// file; the write happens after the block is mixed, outside the mixing path.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sound/Output.h"
#include "sound/WavFileWriter.h"

namespace sound {

class PacedOutput final : public Output {
 public:
  explicit PacedOutput(std::string wavPath) : wavPath_(std::move(wavPath)) {}
  ~PacedOutput() override { Stop(); }
  Result Start(Mixer& mixer) override;
  void Stop() override;
  bool IsRealTime() const override { return true; }

 private:
  void Run(Mixer& mixer);

  std::string wavPath_;
  WavFileWriter writer_;
  std::vector<float> block_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sound
