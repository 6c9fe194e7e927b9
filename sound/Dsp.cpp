/*
 * Parameters set on control threads are clamped into atomics, and a version counter is bumped. The
 * mixer compares that version with the last one it applied, and only on a change copies every
 * value into the effect before processing. Custom units run their read callback instead and take
 * its output by swapping buffers.
 */
#include "sound/Dsp.h"

#include <algorithm>
#include <utility>

#include "sound/System.h"

namespace sound {

Dsp::Dsp(System* system, const EffectInfo* info, std::unique_ptr<Effect> effect, DspDescription custom)
    : system_(system), info_(info), effect_(std::move(effect)), custom_(std::move(custom)) {
  userData_.store(custom_.userData);
  if (info_ != nullptr) {
    // parameterVersion_ starts at 1 and appliedVersion_ at 0, so the first mixed block hands these
    // defaults to the effect.
    for (std::size_t i = 0; i < info_->parameters.size(); ++i) parameters_[i].store(info_->parameters[i].defaultValue);
  }
}

Result Dsp::getNumParameters(int* count) const {
  if (count == nullptr) return Result::InvalidParam;
  *count = info_ != nullptr ? static_cast<int>(info_->parameters.size()) : 0;
  return Result::Ok;
}

Result Dsp::setParameter(int index, float value) {
  // std::clamp would pass a NaN through, so it is rejected here.
  if (info_ == nullptr || index < 0 || index >= static_cast<int>(info_->parameters.size()) || value != value)
    return Result::InvalidParam;
  const EffectParameter& parameter = info_->parameters[static_cast<std::size_t>(index)];
  parameters_[static_cast<std::size_t>(index)].store(std::clamp(value, parameter.min, parameter.max),
                                                     std::memory_order_relaxed);
  // Release after the relaxed store: a mixer that acquires this version also sees the new value.
  parameterVersion_.fetch_add(1, std::memory_order_release);
  return Result::Ok;
}

Result Dsp::getParameter(int index, float* value) const {
  if (value == nullptr || info_ == nullptr || index < 0 || index >= static_cast<int>(info_->parameters.size()))
    return Result::InvalidParam;
  *value = parameters_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
  return Result::Ok;
}

Result Dsp::setUserData(void* data) {
  userData_.store(data);
  return Result::Ok;
}

Result Dsp::getUserData(void** data) const {
  if (data == nullptr) return Result::InvalidParam;
  *data = userData_.load();
  return Result::Ok;
}

Result Dsp::remove() { return system_->RemoveDsp(this); }

Result Dsp::release() { return system_->ReleaseDsp(this); }

void Dsp::ProcessRealTime(float*& buffer, float*& scratch, unsigned frames) noexcept {
  if (effect_) {
    const std::uint32_t version = parameterVersion_.load(std::memory_order_acquire);
    // A version equal to the applied one means no parameter changed since the last block, so the
    // effect keeps its settings.
    if (version != appliedVersion_) {
      float values[kMaxEffectParameters];
      for (int i = 0; i < kMaxEffectParameters; ++i) values[i] = parameters_[i].load(std::memory_order_relaxed);
      effect_->SetParametersRealTime(values);
      appliedVersion_ = version;
    }
    effect_->ProcessRealTime(buffer, frames);
    return;
  }
  if (custom_.read == nullptr) return;
  // A channel count of 0 or less counts as stereo; with any count other than 2 the callback's
  // output in scratch is never swapped in.
  const int channels = custom_.channels > 0 ? custom_.channels : 2;
  // A callback that leaves out untouched passes silence on; a result other
  // than Ok keeps the block as it came in.
  if (custom_.read(*this, buffer, scratch, frames, 2, channels) == Result::Ok && channels == 2)
    std::swap(buffer, scratch);
}

}  // namespace sound
