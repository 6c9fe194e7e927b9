// Each built-in effect on a signal that shows its signature, the type table's
// contract (numbers, parameter counts, clamping), custom units and chains.
#include <gtest/gtest.h>

#include <cmath>

#include "SoundTestKit.h"
#include "sound/EffectType.h"

using namespace soundtest;
using sound::Result;

namespace {

// Frames per mixer block: 441 frames at the 44100 Hz rate used throughout is 10 ms, and the custom
// unit below receives exactly this many frames per call.
constexpr unsigned kBlock = 441;

// Converts an amplitude ratio to decibels: a ratio of 2 gives about +6.02 dB, and 0.5 gives about
// -6.02 dB.
double Db(double ratio) { return 20 * std::log10(ratio); }

// Plays `signal` through one unit of `type` with `parameters` and returns
// what was heard over `blocks` blocks.
Heard Through(const Signal& signal, sound::EffectType type, std::vector<float> parameters, int blocks) {
  // Each call uses a fresh rig, so units and output from earlier cases never carry over.
  NrtRig rig("effect");
  auto* channel = rig.Play(rig.Stream(Encode(signal, Container::Wav)));
  sound::Dsp* dsp = nullptr;
  EXPECT_EQ(rig.System().createDSPByType(static_cast<int>(type), &dsp), Result::Ok);
  // Parameters are set by index in the order given, and an index the type lacks fails the EXPECT.
  for (std::size_t i = 0; i < parameters.size(); ++i)
    EXPECT_EQ(dsp->setParameter(static_cast<int>(i), parameters[i]), Result::Ok);
  EXPECT_EQ(channel->addDSP(dsp), Result::Ok);
  // The channel is unpaused only after the unit is attached, so every heard block has passed
  // through it.
  EXPECT_EQ(channel->setPaused(false), Result::Ok);
  rig.Blocks(blocks);
  return rig.Finish();
}

// Skips the first 4410 frames (100 ms) so that settling is not measured, then averages over the
// rest.
double SteadyRms(const Heard& heard) { return heard.Rms(0, 4410, heard.Frames() - 4410); }

TEST(Effects, FiltersCutAndPassTheRightBands) {
  struct Case {
    sound::EffectType type;
    std::vector<float> parameters;
    double frequency;
    double minGainDb;
    double maxGainDb;
  };
  const Case cases[] = {
      {sound::EffectType::Lowpass, {1000, 0.707f}, 5000, -200, -20},
      {sound::EffectType::Lowpass, {1000, 0.707f}, 200, -1, 0.5},
      {sound::EffectType::Highpass, {1000, 0.707f}, 200, -200, -20},
      {sound::EffectType::Highpass, {1000, 0.707f}, 5000, -1, 0.5},
      {sound::EffectType::ParamEq, {1000, 1, 2}, 1000, 5.5, 6.5},
      {sound::EffectType::ParamEq, {1000, 1, 2}, 10000, -0.5, 0.5},
      {sound::EffectType::ParamEq, {1000, 1, 0.5f}, 1000, -6.5, -5.5},
  };
  for (const Case& c : cases) {
    const Signal tone = Sine(c.frequency, 0.3, 0.25f);
    // 0.25/sqrt(2) ≈ 0.177 is the RMS of the unprocessed sine, so gain is output against input.
    // For example, the EQ gain of 2 at its centre should give about +6.02 dB, which falls inside
    // 5.5 to 6.5.
    const double gain = Db(SteadyRms(Through(tone, c.type, c.parameters, 30)) / (0.25 / std::sqrt(2.0)));
    EXPECT_GE(gain, c.minGainDb) << static_cast<int>(c.type) << " at " << c.frequency << " Hz";
    EXPECT_LE(gain, c.maxGainDb) << static_cast<int>(c.type) << " at " << c.frequency << " Hz";
  }
}

TEST(Effects, EchoRepeatsAnImpulseWithDecayAndDelayRepeatsOnce) {
  // A 100 ms delay is 4410 frames. The dry impulse and the first repeat are both 0.8, and each
  // later repeat is half the one before: 0.4 at 8820 and 0.2 at 13230.
  Heard echo = Through(Impulse(0.5, 0.8f), sound::EffectType::Echo, {100, 0.5f, 1, 1}, 40);
  EXPECT_NEAR(echo.At(0, 0), 0.8, 0.01);
  EXPECT_NEAR(echo.At(4410, 0), 0.8, 0.01);
  EXPECT_NEAR(echo.At(8820, 0), 0.4, 0.01);
  EXPECT_NEAR(echo.At(13230, 0), 0.2, 0.01);
  EXPECT_LT(echo.Peak(0, 1, 4409), 1e-3) << "nothing between the repeats";

  // With dry at 0 and wet at 1 only the delayed copy is heard, and nothing follows it for the next
  // 12000 frames or so.
  Heard delay = Through(Impulse(0.5, 0.8f), sound::EffectType::Delay, {100, 0, 1}, 40);
  EXPECT_LT(std::abs(delay.At(0, 0)), 1e-3) << "dry 0";
  EXPECT_NEAR(delay.At(4410, 0), 0.8, 0.01);
  EXPECT_LT(delay.Peak(0, 4411, 12000), 1e-3) << "one copy only";
}

TEST(Effects, ChorusAndFlangerRepeatAnImpulseNearTheirModulatedDelay) {
  // Wet only: the impulse comes back where the swept delay line puts it.
  Heard chorus = Through(Impulse(0.3, 0.8f), sound::EffectType::Chorus, {0, 1, 40, 0.8f, 0.03f, 0}, 20);
  // The window is 0.0388 s to 0.0412 s, which is frames 1711 to 1816, widened by 2 frames on each
  // side to 1709 to 1818.
  const long chorusAt = chorus.FirstAbove(0.05f);
  EXPECT_GE(chorusAt, static_cast<long>(0.0388 * 44100) - 2);
  EXPECT_LE(chorusAt, static_cast<long>(0.0412 * 44100) + 2);

  Heard flanger = Through(Impulse(0.3, 0.8f), sound::EffectType::Flanger, {0, 1, 1, 0.1f}, 20);
  const long flangerAt = flanger.FirstAbove(0.05f);
  // A first frame of at least 1 means the copy does not sit on the impulse's own frame.
  EXPECT_GE(flangerAt, 1);
  EXPECT_LE(flangerAt, 441 + 2) << "within 10 ms";
}

TEST(Effects, DistortionSquaresOffASine) {
  Heard heard = Through(Sine(200, 0.3, 0.3f), sound::EffectType::Distortion, {1}, 30);
  // Measured from 100 ms to 300 ms, after the start of the sound.
  const double peak = heard.Peak(0, 4410, 8820);
  const double rms = heard.Rms(0, 4410, 8820);
  EXPECT_LE(peak, 1.0);
  EXPECT_GT(peak, 0.9) << "driven up to the clip level";
  EXPECT_LT(peak / rms, 1.2) << "a sine's crest factor is 1.41; a squared-off wave's nears 1";
}

TEST(Effects, CompressorAndLimiterTameLoudSignalsAndLeaveQuietOnes) {
  const std::vector<float> compressor = {-20, 10, 1, 250, 0};
  const double loudIn = 0.9 / std::sqrt(2.0);
  // The loud input's RMS is 0.9/sqrt(2) ≈ 0.636, and compression must pull it down by more than 10
  // dB. The 0.05 sine below must stay within 0.5 dB of its input.
  EXPECT_LT(Db(SteadyRms(Through(Sine(500, 0.5, 0.9f), sound::EffectType::Compressor, compressor, 50)) / loudIn),
            -10);
  const double quietIn = 0.05 / std::sqrt(2.0);
  EXPECT_NEAR(Db(SteadyRms(Through(Sine(500, 0.5, 0.05f), sound::EffectType::Compressor, compressor, 50)) / quietIn),
              0, 0.5);

  // A -6 dB ceiling is about 0.501 of full scale, hence the bound of 0.502. The 0.9 sine must be
  // brought near that ceiling, while the 0.1 sine is left at 0.1.
  const std::vector<float> limiter = {10, -6, 0};
  Heard limited = Through(Sine(500, 0.3, 0.9f), sound::EffectType::Limiter, limiter, 30);
  EXPECT_LE(limited.Peak(0, 0, limited.Frames()), 0.502);
  EXPECT_GT(limited.Peak(0, 0, limited.Frames()), 0.45);
  Heard untouched = Through(Sine(500, 0.3, 0.1f), sound::EffectType::Limiter, limiter, 30);
  EXPECT_NEAR(untouched.Peak(0, 0, untouched.Frames()), 0.1, 0.002);
}

TEST(Effects, ReverbLeavesATailAfterAnImpulse) {
  // Compares 100-300 ms with 600-800 ms (from frame 26460) on channel 0, and both channels must
  // carry a tail.
  Heard heard = Through(Impulse(1.0, 0.8f), sound::EffectType::Reverb, {0.8f, 0.3f, 0.5f, 1, 1}, 80);
  EXPECT_NEAR(heard.At(0, 0), 0.8, 0.05) << "dry 1";
  EXPECT_GT(heard.Rms(0, 4410, 8820), 1e-3) << "tail at 100-300 ms";
  EXPECT_GT(heard.Rms(1, 4410, 8820), 1e-3);
  EXPECT_GT(heard.Rms(0, 4410, 8820), heard.Rms(0, 26460, 8820)) << "the tail decays";
}

TEST(Effects, TremoloSwingsTheLevelAtItsRate) {
  Heard heard = Through(Constant(1.0, 0.5f), sound::EffectType::Tremolo, {5, 1}, 60);
  // 5 Hz: loudest near 50 ms, silent near 150 ms, loudest again near 250 ms.
  EXPECT_NEAR(heard.At(2205, 0), 0.5, 0.01);
  EXPECT_NEAR(heard.At(6615, 0), 0.0, 0.01);
  EXPECT_NEAR(heard.At(11025, 0), 0.5, 0.01);
}

TEST(Effects, TypeTableRefusesUnknownNumbersAndExtraValues) {
  NrtRig rig("types");
  // Numbers outside 1 to 12 are refused with DspUnknownType before any unit exists.
  for (int type : {0, -1, 13, 999}) {
    sound::Dsp* dsp = nullptr;
    EXPECT_EQ(rig.System().createDSPByType(type, &dsp), Result::DspUnknownType) << type;
  }
  // For each type, the unit must report its own number and match its table row's parameter count.
  // It must also refuse index count, one past the last, start at the row's default and clamp 1e9
  // to the row's maximum.
  for (int type = 1; type <= 12; ++type) {
    const sound::EffectInfo* info = sound::FindEffectInfo(type);
    ASSERT_NE(info, nullptr) << type;
    sound::Dsp* dsp = nullptr;
    ASSERT_EQ(rig.System().createDSPByType(type, &dsp), Result::Ok) << type;
    EXPECT_EQ(dsp->getType(), type);
    int count = 0;
    ASSERT_EQ(dsp->getNumParameters(&count), Result::Ok);
    EXPECT_EQ(count, static_cast<int>(info->parameters.size()));
    EXPECT_EQ(dsp->setParameter(count, 1), Result::InvalidParam) << "one value too many for type " << type;
    float value = 0;
    ASSERT_EQ(dsp->getParameter(0, &value), Result::Ok);
    EXPECT_EQ(value, info->parameters[0].defaultValue);
    ASSERT_EQ(dsp->setParameter(0, 1e9f), Result::Ok);
    ASSERT_EQ(dsp->getParameter(0, &value), Result::Ok);
    EXPECT_EQ(value, info->parameters[0].max) << "clamped";
    ASSERT_EQ(dsp->release(), Result::Ok);
  }
  // A preset row "5: 0.5;100" gives a parametric EQ its first two values.
  sound::Dsp* eq = nullptr;
  ASSERT_EQ(rig.System().createDSPByType(5, &eq), Result::Ok);
  int count = 0;
  ASSERT_EQ(eq->getNumParameters(&count), Result::Ok);
  EXPECT_GE(count, 2);
}

// Shared between the test and ClockRead through the unit's user data. The mixer writes it during
// blocks, and the test reads or sets it between blocks.
struct ClockState {
  int calls = 0;
  unsigned lastLength = 0;
  int lastChannels = 0;
  bool silence = false;
};

Result ClockRead(sound::Dsp& dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels) {
  void* data = nullptr;
  (void)dsp.getUserData(&data);
  auto* state = static_cast<ClockState*>(data);
  ++state->calls;
  state->lastLength = length;
  state->lastChannels = inChannels;
  if (inChannels == outChannels) {
    // length is in frames, so the sample count is length times channels: 441 × 2 = 882 per block.
    for (unsigned i = 0; i < length * static_cast<unsigned>(inChannels); ++i) out[i] = state->silence ? 0 : in[i];
  }
  return Result::Ok;
}

TEST(Effects, CustomUnitRunsOncePerBlockOnTheMasterMix) {
  NrtRig rig("custom");
  ClockState state;
  sound::DspDescription description;
  description.channels = 2;
  description.read = &ClockRead;
  sound::Dsp* clock = nullptr;
  ASSERT_EQ(rig.System().createDSP(description, &clock), Result::Ok);
  ASSERT_EQ(clock->setUserData(&state), Result::Ok);
  sound::ChannelGroup* master = nullptr;
  ASSERT_EQ(rig.System().getMasterChannelGroup(&master), Result::Ok);
  // On the master group the unit runs once per block on the mix, not once per channel.
  ASSERT_EQ(master->addDSP(clock), Result::Ok);
  rig.Play(rig.Stream(Encode(Constant(0.5, 0.3f), Container::Wav)), false);
  rig.Blocks(7);
  EXPECT_EQ(state.calls, 7);
  EXPECT_EQ(state.lastLength, kBlock);
  EXPECT_EQ(state.lastChannels, 2);
  state.silence = true;  // written between blocks, read by the mixer in the next
  rig.Blocks(2);
  // After removal the unit is no longer called, so the count stays at 9 through two more blocks.
  ASSERT_EQ(clock->remove(), Result::Ok);
  rig.Blocks(2);
  EXPECT_EQ(state.calls, 9);
  Heard heard = rig.Finish();
  // Frames 0 to 3087 pass through at 0.3, frames 3087 to 3969 are zeroed, and from 3969 the mix is
  // heard again without the unit.
  EXPECT_NEAR(heard.Rms(0, 0, 7 * kBlock), 0.3, 0.01) << "copied through";
  EXPECT_LT(heard.Peak(0, 7 * kBlock, 2 * kBlock), 1e-4);
  EXPECT_NEAR(heard.Rms(0, 9 * kBlock, 2 * kBlock), 0.3, 0.01) << "removed";
}

TEST(Effects, UnitsRunInTheOrderAddedAndMoveBetweenChains) {
  // An EQ boost and a limiter: limiting last caps the peak, limiting first
  // lets the boost through.
  auto peak = [](bool limitLast) {
    NrtRig rig("order");
    auto* channel = rig.Play(rig.Stream(Encode(Sine(1000, 0.3, 0.3f), Container::Wav)));
    sound::Dsp* boost = nullptr;
    sound::Dsp* limiter = nullptr;
    // The boost raises the 0.3 sine threefold to 0.9 at 1000 Hz. The limiter's -6 dB ceiling caps
    // that near 0.5 only when the limiter comes after the boost. When it comes first it sees only
    // 0.3 and leaves it alone.
    EXPECT_EQ(rig.System().createDSPByType(5, &boost), Result::Ok);
    EXPECT_EQ(boost->setParameter(0, 1000), Result::Ok);
    EXPECT_EQ(boost->setParameter(2, 3), Result::Ok);
    EXPECT_EQ(rig.System().createDSPByType(12, &limiter), Result::Ok);
    EXPECT_EQ(limiter->setParameter(1, -6), Result::Ok);
    EXPECT_EQ(channel->addDSP(limitLast ? boost : limiter), Result::Ok);
    EXPECT_EQ(channel->addDSP(limitLast ? limiter : boost), Result::Ok);
    EXPECT_EQ(channel->setPaused(false), Result::Ok);
    rig.Blocks(20);
    Heard heard = rig.Finish();
    // The peak is taken over 100 to 200 ms, after the units have settled.
    return heard.Peak(0, 4410, 4410);
  };
  EXPECT_LE(peak(true), 0.502);
  EXPECT_NEAR(peak(false), 0.9, 0.03);

  NrtRig rig("move");
  auto* a = rig.Play(rig.Stream(Encode(Constant(0.5, 0.3f), Container::Wav)));
  auto* b = rig.Play(rig.Stream(Encode(Constant(0.5, 0.2f), Container::Wav)));
  sound::Dsp* mute = nullptr;
  ASSERT_EQ(rig.System().createDSPByType(4, &mute), Result::Ok);  // delay with dry 0, wet 0
  ASSERT_EQ(mute->setParameter(1, 0), Result::Ok);
  ASSERT_EQ(mute->setParameter(2, 0), Result::Ok);
  ASSERT_EQ(a->addDSP(mute), Result::Ok);
  ASSERT_EQ(a->setPaused(false), Result::Ok);
  ASSERT_EQ(b->setPaused(false), Result::Ok);
  // For the first two blocks only b's 0.2 is heard. After the move, a's 0.3 is heard and b is
  // muted.
  rig.Blocks(2);
  ASSERT_EQ(b->addDSP(mute), Result::Ok);  // leaves a's chain
  rig.Blocks(2);
  Heard heard = rig.Finish();
  EXPECT_NEAR(heard.Rms(0, 0, 2 * kBlock), 0.2, 0.01);
  EXPECT_NEAR(heard.Rms(0, 2 * kBlock, 2 * kBlock), 0.3, 0.01);
}

}  // namespace
