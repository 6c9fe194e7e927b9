// One playback of a sound on a channel: a reader decoded ahead into a pool of
// fixed-size chunks that travel decoder -> mixer through one SPSC queue and
// back through another.
//
// The decoder makes chunks as it needs them. Until the mixer first asks for
// the voice's frames, it decodes only kPrimeChunks ahead and then parks the
// reader (frees the decoder's state): a song arms a paused voice for every
// block long before most of them play, and a full pool and an open decoder
// for each would hold hundreds of megabytes for sound nobody hears yet.
//
// Threads: the control side (under the System lock) asks for seeks and reads
// the published state; the stream decoder alone uses the reader (FillOne);
// the mixer alone reads chunks (ReadRealTime). A seek bumps the epoch; chunks
// of an older epoch are dropped by the mixer, so no queue is ever flushed
// from the wrong end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/SampleReader.h"
#include "sound/SpscRing.h"

namespace sound {

class Sound;

class Voice {
 public:
  static constexpr unsigned kChunkFrames = 2048;
  // Decoded ahead while the voice waits to start: 93 ms at 44.1 kHz, many
  // times the decoder's poll plus reopening a parked reader, so a start
  // never finds it empty.
  static constexpr unsigned kPrimeChunks = 2;

  Voice(std::unique_ptr<SampleReader> reader, const Sound* sound, bool loop, unsigned chunkCount);
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  const Sound* SoundOf() const { return sound_; }
  int Channels() const { return channels_; }
  // Chunks made so far (each kChunkFrames frames of every channel).
  unsigned ChunksMade() const { return chunksMade_.load(std::memory_order_relaxed); }

  // Control side.
  void RequestSeek(std::int64_t frame);
  // Asked to play: decode a full pool ahead (any thread; the mixer marks it
  // too when it first reads).
  void MarkStarted() noexcept {
    if (!started_.load(std::memory_order_relaxed)) started_.store(true, std::memory_order_release);
  }
  bool Ended() const { return ended_.load(std::memory_order_acquire); }
  // Any thread: the decoder has data from the latest seek's position on
  // (or the voice never moved), so a start now is not cut short.
  bool SeekDecoded() const {
    return decodedEpoch_.load(std::memory_order_acquire) == seekEpoch_.load(std::memory_order_acquire);
  }
  std::int64_t PositionFrames() const { return position_.load(std::memory_order_relaxed); }

  // Decoder side: decodes one chunk when there is room or a seek is pending.
  // Returns true when it did work.
  bool FillOne();
  // Decoder side, while no worker fills it: asked to play and short of
  // decoded data (a seek pending, or less than the prime ahead), so the
  // mixer may already be waiting for it.
  bool Urgent() const noexcept;
  // Decoder side: the sound's bytes are going away; never read again.
  void DropReader() { reader_.reset(); }

  // Mixer side: writes `frames` stereo frames (mono is copied to both
  // sides), silence past the data. Returns the frames taken from the sound.
  // Frames missed because the decoder was behind are skipped once it
  // catches up, so a late stream stays in time with the song.
  unsigned ReadRealTime(float* stereo, unsigned frames) noexcept;
  // Mixer side: hands chunks made before the latest seek back to the decoder,
  // so a paused voice can decode its new position ahead.
  void DropStaleRealTime() noexcept;
  // Mixer side: whether `frames` frames (or the end) are decoded and waiting.
  bool HasFramesReadyRealTime(unsigned frames) noexcept;

 private:
  struct Chunk {
    std::uint32_t epoch;
    std::int64_t startFrame;
    unsigned frames;
    bool endOfStream;
    float* data;
  };

  void SyncEpochRealTime() noexcept;
  // Decoder side: a new chunk while the pool may still grow, else null.
  Chunk* MakeChunk();

  std::unique_ptr<SampleReader> reader_;
  const Sound* sound_;
  const bool loop_;
  const int channels_;
  const std::int64_t totalFrames_;
  std::vector<Chunk> chunks_;
  std::vector<std::unique_ptr<float[]>> storage_;  // decoder side; one per chunk made
  SpscRing<Chunk*> filled_;
  SpscRing<Chunk*> free_;

  std::atomic<std::uint32_t> seekEpoch_{0};
  std::atomic<std::int64_t> seekFrame_{0};
  std::atomic<bool> ended_{false};
  std::atomic<std::int64_t> position_{0};
  std::atomic<bool> started_{false};  // the mixer has asked for frames
  std::atomic<unsigned> chunksMade_{0};
  std::atomic<std::uint32_t> decodedEpoch_{UINT32_MAX};  // the epoch of the latest chunk made

  // Decoder-only state.
  std::uint32_t producedEpoch_ = UINT32_MAX;
  std::int64_t nextFrame_ = 0;
  bool producerAtEnd_ = false;
  bool seekFailed_ = false;

  // Mixer-only state.
  std::uint32_t consumerEpoch_ = 0;
  Chunk* current_ = nullptr;
  unsigned offset_ = 0;
  std::uint64_t lagFrames_ = 0;
};

}  // namespace sound
