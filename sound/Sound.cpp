/*
 * Implements the sound handle's queries and the factory that opens a decoder for it. OpenReader
 * opens a SndfileReader on whichever encoded source the sound holds: caller-owned bytes, shared
 * bytes, a byte source or a file path. The getters report what the owning System stored after
 * probing. User PCM16 buffers get no reader; lock and unlock only expose their raw bytes. release
 * hands the work back to the System.
 */
#include "sound/Sound.h"

#include <algorithm>
#include <cstdint>

#include "sound/SndfileReader.h"
#include "sound/System.h"

namespace sound {

Result Sound::OpenReader(std::unique_ptr<SampleReader>& out) {
  std::unique_ptr<SndfileReader> reader;
  Result result;
  // User buffers are filled by recording, not decoded, so there is nothing to open a reader on.
  if (user_) return Result::Unsupported;
  // The first source that is set wins, in this order; the path is used only when none of the
  // others is set.
  if (pointBytes_ != nullptr) {
    result = SndfileReader::OpenMemory(pointBytes_, pointSize_, reader);
  } else if (sharedBytes_) {
    result = SndfileReader::OpenMemory(sharedBytes_->data(), sharedBytes_->size(), reader);
  } else if (source_) {
    result = SndfileReader::OpenSource(source_, reader);
  } else {
    result = SndfileReader::OpenFile(path_, reader);
  }
  // On failure `out` is left as it was, so a caller's existing reader is not replaced by an empty
  // one.
  if (result == Result::Ok) out = std::move(reader);
  return result;
}

Result Sound::release() { return system_->ReleaseSound(this); }

// With Ms the length is frames × 1000 / kSampleRate, so kSampleRate frames gives 1000. The
// INT64_MAX / 1000 guard keeps the multiply from overflowing. Any result above UINT32_MAX is
// clamped to UINT32_MAX.
Result Sound::getLength(unsigned* length, TimeUnit unit) const {
  if (length == nullptr) return Result::InvalidParam;
  // A stream whose end could not be found reports the largest length.
  const std::int64_t value = unit == TimeUnit::Ms ? (frames_ > INT64_MAX / 1000 ? INT64_MAX : frames_ * 1000 / kSampleRate)
                                                  : frames_;
  *length = value > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<unsigned>(value);
  return Result::Ok;
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits) const {
  if (type) *type = type_;
  // User buffers hold 16-bit integers; every other sound reports Float, whatever bits_ says.
  if (format) *format = user_ ? SoundFormat::Pcm16 : SoundFormat::Float;
  if (channels) *channels = channels_;
  if (bits) *bits = bits_;
  return Result::Ok;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority) const {
  if (frequency) *frequency = static_cast<float>(kSampleRate);
  if (volume) *volume = 1;
  if (pan) *pan = 0;
  if (priority) *priority = 128;
  return Result::Ok;
}

Result Sound::getMode(unsigned* mode) const {
  if (mode == nullptr) return Result::InvalidParam;
  *mode = mode_;
  return Result::Ok;
}

Result Sound::lock(unsigned offset, unsigned length, void** part1, void** part2, unsigned* length1,
                   unsigned* length2) {
  if (part1 == nullptr || length1 == nullptr) return Result::InvalidParam;
  if (!user_) return Result::NotUserSound;
  const std::size_t bytes = user_->size() * sizeof(std::int16_t);
  // The offset is in bytes of the interleaved 16-bit buffer. An offset equal to the size is
  // accepted and gives length1 = 0.
  if (offset > bytes) return Result::InvalidParam;
  *part1 = reinterpret_cast<std::uint8_t*>(user_->data()) + offset;
  *length1 = static_cast<unsigned>(std::min<std::size_t>(length, bytes - offset));
  if (part2) *part2 = nullptr;
  if (length2) *length2 = 0;
  return Result::Ok;
}

// Callers write straight into the buffer through lock, so there is nothing to copy back; only
// non-user sounds fail.
Result Sound::unlock(void*, void*, unsigned, unsigned) { return user_ ? Result::Ok : Result::NotUserSound; }

}  // namespace sound
