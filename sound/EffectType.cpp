/*
 * Holds the parameter list of each built-in effect type and builds the effect for a type.
 * FindEffectInfo finds a type's entry by its stored number. CreateEffect maps a type to the class
 * that implements it, and several types share one class through a Kind. The order of each
 * parameter array is the order in which that class's SetParametersRealTime reads its values.
 */
#include "sound/EffectType.h"

#include "sound/DistortionEffect.h"
#include "sound/DynamicsEffect.h"
#include "sound/EchoEffect.h"
#include "sound/FilterEffect.h"
#include "sound/ModulatedDelayEffect.h"
#include "sound/ReverbEffect.h"
#include "sound/TremoloEffect.h"

namespace sound {
namespace {

// Each entry is name, min, max and default. Lowpass and Highpass share this list: FilterEffect
// reads values[0] as the cutoff and values[1] as Q.
constexpr EffectParameter kFilterParameters[] = {
    {"cutoff", 10, 22000, 5000}, {"resonance", 0.1f, 10, 0.707f}};
// Matches EchoEffect's Echo order: delay, feedback, dry, wet.
constexpr EffectParameter kEchoParameters[] = {
    {"delay", 10, 5000, 500}, {"feedback", 0, 1, 0.5f}, {"dry", 0, 1, 1}, {"wet", 0, 1, 1}};
// Delay has no feedback, so dry and wet sit at indices 1 and 2. A 0 ms delay is allowed here, and
// EchoEffect handles it by passing the input straight through.
constexpr EffectParameter kDelayParameters[] = {{"delay", 0, 5000, 250}, {"dry", 0, 1, 1}, {"wet", 0, 1, 1}};
// Feeds FilterEffect's Peaking kind. The gain is linear, and its square root shapes the peak.
constexpr EffectParameter kParamEqParameters[] = {
    {"center", 20, 22000, 8000}, {"bandwidth", 0.2f, 5, 1}, {"gain", 0.05f, 3, 1}};
constexpr EffectParameter kChorusParameters[] = {{"dry", 0, 1, 0.5f},   {"wet", 0, 1, 0.5f},
                                                 {"delay", 1, 100, 40}, {"rate", 0, 20, 0.8f},
                                                 {"depth", 0, 1, 0.03f}, {"feedback", 0, 0.95f, 0}};
constexpr EffectParameter kFlangerParameters[] = {
    {"dry", 0, 1, 0.45f}, {"wet", 0, 1, 0.55f}, {"depth", 0.01f, 1, 1}, {"rate", 0, 20, 0.1f}};
constexpr EffectParameter kDistortionParameters[] = {{"level", 0, 1, 0.5f}};
// The threshold and makeup are in dB, and DynamicsEffect converts them to linear. An attack of at
// least 0.1 ms keeps the coefficient's time above zero.
constexpr EffectParameter kCompressorParameters[] = {{"threshold", -60, 0, 0},  {"ratio", 1, 50, 2.5f},
                                                     {"attack", 0.1f, 500, 20}, {"release", 10, 5000, 250},
                                                     {"makeup", 0, 30, 0}};
constexpr EffectParameter kReverbParameters[] = {{"roomsize", 0, 1, 0.5f}, {"damping", 0, 1, 0.5f},
                                                 {"wet", 0, 1, 0.33f},     {"dry", 0, 1, 0.66f},
                                                 {"width", 0, 1, 1}};
constexpr EffectParameter kTremoloParameters[] = {{"rate", 0.1f, 20, 5}, {"depth", 0, 1, 1}};
// The limiter's order (release, ceiling, gain) differs from the compressor's, and DynamicsEffect
// reads each in its own order.
constexpr EffectParameter kLimiterParameters[] = {
    {"release", 1, 1000, 10}, {"ceiling", -12, 0, 0}, {"gain", 0, 12, 0}};

// Each span takes its length from its array, so a type's parameter count is the length of its
// list. The longest list here, Chorus, has six parameters, within kMaxEffectParameters (8).
const EffectInfo kEffects[] = {
    {EffectType::Lowpass, "lowpass", kFilterParameters},
    {EffectType::Highpass, "highpass", kFilterParameters},
    {EffectType::Echo, "echo", kEchoParameters},
    {EffectType::Delay, "delay", kDelayParameters},
    {EffectType::ParamEq, "parameq", kParamEqParameters},
    {EffectType::Chorus, "chorus", kChorusParameters},
    {EffectType::Flanger, "flanger", kFlangerParameters},
    {EffectType::Distortion, "distortion", kDistortionParameters},
    {EffectType::Compressor, "compressor", kCompressorParameters},
    {EffectType::Reverb, "reverb", kReverbParameters},
    {EffectType::Tremolo, "tremolo", kTremoloParameters},
    {EffectType::Limiter, "limiter", kLimiterParameters},
};

}  // namespace

// Scans the twelve entries in turn. A number with no entry, such as 0 or 13, gives null.
const EffectInfo* FindEffectInfo(int type) {
  for (const EffectInfo& info : kEffects) {
    if (static_cast<int>(info.type) == type) return &info;
  }
  return nullptr;
}

// The switch names every enumerator. An EffectType cast from any other int falls through and
// returns null.
std::unique_ptr<Effect> CreateEffect(EffectType type) {
  switch (type) {
    case EffectType::Lowpass: return std::make_unique<FilterEffect>(FilterEffect::Kind::Lowpass);
    case EffectType::Highpass: return std::make_unique<FilterEffect>(FilterEffect::Kind::Highpass);
    case EffectType::ParamEq: return std::make_unique<FilterEffect>(FilterEffect::Kind::Peaking);
    case EffectType::Echo: return std::make_unique<EchoEffect>(EchoEffect::Kind::Echo);
    case EffectType::Delay: return std::make_unique<EchoEffect>(EchoEffect::Kind::Delay);
    case EffectType::Chorus: return std::make_unique<ModulatedDelayEffect>(ModulatedDelayEffect::Kind::Chorus);
    case EffectType::Flanger: return std::make_unique<ModulatedDelayEffect>(ModulatedDelayEffect::Kind::Flanger);
    case EffectType::Distortion: return std::make_unique<DistortionEffect>();
    case EffectType::Compressor: return std::make_unique<DynamicsEffect>(DynamicsEffect::Kind::Compressor);
    case EffectType::Reverb: return std::make_unique<ReverbEffect>();
    case EffectType::Tremolo: return std::make_unique<TremoloEffect>();
    case EffectType::Limiter: return std::make_unique<DynamicsEffect>(DynamicsEffect::Kind::Limiter);
  }
  return nullptr;
}

}  // namespace sound
