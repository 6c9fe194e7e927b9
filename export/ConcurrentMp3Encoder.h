// MP3 encoding beside the render: a thread of its own reads the wave file as
// the render writes it (the render reports each block it has written) and
// feeds LAME, so the encoder works on the second core while the render mixes
// on the first, and an MP3 export takes about as long as the slower of the
// two instead of their sum. The wave file itself stays as the render left it.
//
// Threads: Start, FramesWritten, Finish and Abandon from the export thread.
// The render's wave is 16-bit PCM (sound::WavFileWriter); its header is on
// disk before the first block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "export/EncodeProgress.h"
#include "export/EncodeTexts.h"

namespace exporting {

class Mp3Writer;

class ConcurrentMp3Encoder {
 public:
  ConcurrentMp3Encoder(std::string target, std::string wavePath, EncodeTexts texts, unsigned bitrateKbps,
                       unsigned sampleRate);
  // Abandons an encode that did not finish: no file at the target.
  ~ConcurrentMp3Encoder();
  ConcurrentMp3Encoder(const ConcurrentMp3Encoder&) = delete;
  ConcurrentMp3Encoder& operator=(const ConcurrentMp3Encoder&) = delete;

  // Opens the encoder and starts its thread; false when LAME refuses the
  // settings or the target's folder is not writable.
  [[nodiscard]] bool Start();
  // The render has written `frames` frames in all (cheap; every block).
  void FramesWritten(std::uint64_t frames);
  // The render is complete with `frames` frames: waits for the encoder to
  // finish, reporting its progress, and gives up (leaving no file) when the
  // run state turns to cancel. True when the MP3 is in place.
  [[nodiscard]] bool Finish(std::uint64_t frames, const std::atomic<int>& runState, EncodeProgress* progress);
  // Stops the encoder and removes what it wrote.
  void Abandon();

 private:
  enum class Outcome { Running, Done, Failed };
  void Run();
  bool OpenWave();
  bool EncodeUpTo(std::uint64_t frames);

  const std::string target_;
  const std::string wavePath_;
  const EncodeTexts texts_;
  const unsigned bitrate_;
  const unsigned sampleRate_;
  std::unique_ptr<Mp3Writer> writer_;
  int wave_ = -1;
  std::uint64_t dataOffset_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;  // under mutex_
  bool complete_ = false;      // under mutex_
  bool waiting_ = false;       // under mutex_: the encoder sleeps for frames
  Outcome outcome_ = Outcome::Running;  // under mutex_
  std::atomic<bool> abandon_{false};
  std::atomic<std::uint64_t> encoded_{0};
  std::thread thread_;
};

}  // namespace exporting
