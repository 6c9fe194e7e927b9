/*
 * Buffers one sound's decoded frames between a producer (FillOne) and the mixer (ReadRealTime,
 * HasFramesReadyRealTime). Fixed-size chunks circulate from free_ through filled_ and back.
 * MakeChunk allocates them lazily, only a few until the voice has started. A seek is published as
 * an epoch, and every chunk carries the epoch it was decoded for; both sides recycle chunks from
 * older epochs. When the decoder falls behind, the mixer plays silence and counts the missed
 * frames, then skips them later to stay in time.
 */
#include "sound/Voice.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sound {
namespace {
// Epochs wrap; compare them as a signed distance.
bool IsOlder(std::uint32_t epoch, std::uint32_t than) { return static_cast<std::int32_t>(epoch - than) < 0; }
}  // namespace

Voice::Voice(std::unique_ptr<SampleReader> reader, const Sound* sound, bool loop, unsigned chunkCount)
    : reader_(std::move(reader)),
      sound_(sound),
      loop_(loop),
      channels_(reader_->Channels()),
      totalFrames_(reader_->Frames()),
      chunks_(chunkCount),
      filled_(chunkCount),
      free_(chunkCount) {
  // MakeChunk never makes more than chunks_.size() buffers, so this reserve keeps its push_back
  // from reallocating.
  storage_.reserve(chunkCount);
}

Voice::Chunk* Voice::MakeChunk() {
  const std::size_t made = storage_.size();
  // Before the voice has started, at most kPrimeChunks buffers are allocated; after that, up to
  // the full pool.
  const std::size_t limit = started_.load(std::memory_order_acquire)
                                ? chunks_.size()
                                : std::min<std::size_t>(kPrimeChunks, chunks_.size());
  if (made >= limit) return nullptr;
  try {
    storage_.push_back(std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(kChunkFrames) * channels_));
  } catch (const std::bad_alloc&) {
    return nullptr;  // decode with the chunks there are
  }
  chunks_[made].data = storage_.back().get();
  chunksMade_.store(static_cast<unsigned>(made + 1), std::memory_order_relaxed);
  return &chunks_[made];
}


void Voice::RequestSeek(std::int64_t frame) {
  seekFrame_.store(frame, std::memory_order_relaxed);
  // The frame is stored before the release increment, so a producer that acquires the new epoch
  // also sees its frame.
  seekEpoch_.fetch_add(1, std::memory_order_release);
}

bool Voice::FillOne() {
  if (!reader_) return false;
  bool didWork = false;
  const std::uint32_t epoch = seekEpoch_.load(std::memory_order_acquire);
  // A new epoch means a seek arrived: the target is clamped to [0, totalFrames_] and production
  // restarts there.
  if (epoch != producedEpoch_) {
    std::int64_t frame = seekFrame_.load(std::memory_order_relaxed);
    frame = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(totalFrames_, 0));
    seekFailed_ = !reader_->Seek(frame);
    producerAtEnd_ = false;
    nextFrame_ = frame;
    producedEpoch_ = epoch;
    didWork = true;
  }
  // At the end nothing more is produced until the next seek.
  if (producerAtEnd_) return didWork;
  Chunk* chunk = nullptr;
  // A returned chunk is reused before a new one is allocated. If neither is available, the return
  // value only tells whether a seek was handled.
  if (!free_.Pop(chunk) && (chunk = MakeChunk()) == nullptr) return didWork;
  chunk->epoch = epoch;
  chunk->startFrame = nextFrame_;
  unsigned got = 0;
  // Stops endless wrapping. For a looped sound that yields nothing, Read gives 0, Seek(0) wraps,
  // Read gives 0 again, and the stream ends.
  bool readSinceWrap = true;  // a loop wraps again only after it produced data
  if (seekFailed_) producerAtEnd_ = true;  // an empty last chunk tells the mixer
  while (!producerAtEnd_ && got < kChunkFrames) {
    const std::int64_t n = reader_->Read(chunk->data + static_cast<std::size_t>(got) * channels_,
                                         kChunkFrames - got);
    if (n > 0) {
      got += static_cast<unsigned>(n);
      nextFrame_ += n;
      readSinceWrap = true;
      continue;
    }
    // End of the data (or a decoding error, which ends the stream early).
    if (n == 0 && loop_ && readSinceWrap && reader_->Seek(0)) {
      nextFrame_ = 0;
      readSinceWrap = false;
      continue;
    }
    producerAtEnd_ = true;
  }
  chunk->frames = got;
  chunk->endOfStream = producerAtEnd_;
  filled_.Push(chunk);  // cannot fail: the pool and the queue have the same size
  decodedEpoch_.store(epoch, std::memory_order_release);
  // Primed and waiting to start, or at its end: the decoder's state goes
  // until the voice reads again (a voice for every block of a song would
  // hold it all).
  const bool primed =
      !started_.load(std::memory_order_acquire) && storage_.size() >= kPrimeChunks && free_.Peek() == nullptr;
  if (primed || producerAtEnd_) reader_->Park();
  return true;
}

// Only started voices can be urgent: those with an unhandled seek, or not at their end with fewer
// than kPrimeChunks chunks queued.
bool Voice::Urgent() const noexcept {
  if (!reader_ || !started_.load(std::memory_order_acquire)) return false;
  if (seekEpoch_.load(std::memory_order_acquire) != producedEpoch_) return true;
  return !producerAtEnd_ && filled_.SizeApprox() < kPrimeChunks;
}

void Voice::SyncEpochRealTime() noexcept {
  const std::uint32_t wanted = seekEpoch_.load(std::memory_order_acquire);
  // On a new epoch, the lag and the end flag are reset, and a current chunk from another epoch
  // goes back to the pool.
  if (wanted == consumerEpoch_) return;
  consumerEpoch_ = wanted;
  lagFrames_ = 0;
  ended_.store(false, std::memory_order_release);
  if (current_ != nullptr && current_->epoch != wanted) {
    free_.Push(current_);
    current_ = nullptr;
  }
}

unsigned Voice::ReadRealTime(float* stereo, unsigned frames) noexcept {
  MarkStarted();
  SyncEpochRealTime();
  unsigned written = 0;
  bool seekPending = false;
  while (written < frames && !ended_.load(std::memory_order_relaxed)) {
    if (current_ == nullptr) {
      if (!filled_.Pop(current_)) break;  // decoder behind: silence for the rest
      offset_ = 0;
    }
    // A chunk from an epoch older than the mixer's is stale and is recycled unread.
    if (IsOlder(current_->epoch, consumerEpoch_)) {
      free_.Push(current_);
      current_ = nullptr;
      continue;
    }
    // The chunk stays current and is read from the next block.
    if (current_->epoch != consumerEpoch_) {  // a seek newer than this block: next block
      seekPending = true;
      break;
    }
    const unsigned available = current_->frames - offset_;
    // With a lag of 441 frames and a 1024-frame chunk, 441 frames are skipped and the loop then
    // copies from offset 441.
    if (lagFrames_ > 0) {
      // Frames the mix already went past while the decoder was behind: skip
      // them so the sound stays in time with the others.
      const unsigned skip = static_cast<unsigned>(std::min<std::uint64_t>(lagFrames_, available));
      offset_ += skip;
      lagFrames_ -= skip;
    } else {
      const unsigned n = std::min(available, frames - written);
      const float* source = current_->data + static_cast<std::size_t>(offset_) * channels_;
      float* out = stereo + static_cast<std::size_t>(written) * 2;
      if (channels_ == 2) {
        std::memcpy(out, source, sizeof(float) * 2 * n);
      } else {
        for (unsigned i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = source[i];
      }
      offset_ += n;
      written += n;
    }
    std::int64_t position = current_->startFrame + offset_;
    // A chunk can span the loop's wrap. With 1000 total frames, startFrame 900 and offset 250, the
    // position is 1150 % 1000 = 150.
    if (loop_ && totalFrames_ > 0) position %= totalFrames_;
    position_.store(position, std::memory_order_relaxed);
    if (offset_ == current_->frames) {
      const bool last = current_->endOfStream;
      free_.Push(current_);
      current_ = nullptr;
      if (last) ended_.store(true, std::memory_order_release);
    }
  }
  if (written < frames) {
    std::memset(stereo + static_cast<std::size_t>(written) * 2, 0, sizeof(float) * 2 * (frames - written));
    // The shortfall counts as lag only while the stream goes on at this epoch, so data after a
    // seek or end starts afresh.
    if (!seekPending && !ended_.load(std::memory_order_relaxed)) lagFrames_ += frames - written;
  }
  return written;
}

void Voice::DropStaleRealTime() noexcept {
  SyncEpochRealTime();
  // Only the head can be popped, so draining stops at the first chunk that is not stale.
  while (Chunk* const* head = filled_.Peek()) {
    if (!IsOlder((*head)->epoch, consumerEpoch_)) break;
    Chunk* stale = nullptr;
    filled_.Pop(stale);
    free_.Push(stale);
  }
}

// True once the requested frames are queued at the current epoch, or once the end lies within
// them, since no more data will follow. False when the queue runs out or a chunk from a newer
// epoch comes first.
bool Voice::HasFramesReadyRealTime(unsigned frames) noexcept {
  MarkStarted();
  DropStaleRealTime();
  if (ended_.load(std::memory_order_relaxed)) return true;
  unsigned ready = 0;
  if (current_ != nullptr && current_->epoch == consumerEpoch_) {
    ready += current_->frames - offset_;
    if (current_->endOfStream) return true;
  }
  for (std::size_t i = 0; ready < frames; ++i) {
    Chunk* const* chunk = filled_.PeekAt(i);
    if (chunk == nullptr) return false;
    // Stale chunks behind the head cannot be removed here and are simply not counted.
    if (IsOlder((*chunk)->epoch, consumerEpoch_)) continue;
    if ((*chunk)->epoch != consumerEpoch_) return false;
    ready += (*chunk)->frames;
    if ((*chunk)->endOfStream) return true;
  }
  return true;
}

}  // namespace sound
