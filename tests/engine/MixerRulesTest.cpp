// The mixer rules: the solo/mute state machine as a model, the master preset
// chain heard on a non-real-time system, and the engine-side commands with
// their config.ini values and UI pushes.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/CStatic_Track.h"
#include "engine/EngineMixer.h"
#include "engine/MasterPreset.h"
#include "engine/SoloSwitch.h"
#include "platform/IniFile.h"
#include "settings/ConfigKeys.h"
#include "sound/SoundTestKit.h"

namespace engine {
namespace {

using Kind = MixerNotice::Kind;

// Reduces the states to their mute flags so that a whole mixer state compares in one EXPECT.
std::vector<bool> Mutes(const std::vector<SoloTrackState>& tracks) {
  std::vector<bool> mutes;
  for (const auto& track : tracks) mutes.push_back(track.mute);
  return mutes;
}

TEST(SoloSwitchTest, SoloModeSavesMutesAndGivesThemBackAfterTheLastUnsolo) {
  // Track 0 was muted before any solo.
  std::vector<SoloTrackState> tracks(3);
  tracks[0].mute = true;

  // Entering solo mode announces every track's mute, then track 1's unmute again before its Solo
  // notice: five notices for three tracks.
  auto notices = SwitchSolo(tracks, 1, true);
  EXPECT_EQ(Mutes(tracks), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(notices, (std::vector<MixerNotice>{{Kind::Mute, 0, true},
                                               {Kind::Mute, 1, false},
                                               {Kind::Mute, 2, true},
                                               {Kind::Mute, 1, false},
                                               {Kind::Solo, 1, true}}));

  // A second solo only unmutes its own track.
  notices = SwitchSolo(tracks, 2, true);
  EXPECT_EQ(Mutes(tracks), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(notices, (std::vector<MixerNotice>{{Kind::Mute, 2, false}, {Kind::Solo, 2, true}}));

  // Mute requests change nothing while a solo is active.
  EXPECT_TRUE(SwitchMute(tracks, 0, false).empty());
  EXPECT_TRUE(tracks[0].mute);

  // Unsolo track 1 while 2 is still soloed: track 1 becomes muted.
  notices = SwitchSolo(tracks, 1, false);
  EXPECT_EQ(Mutes(tracks), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(notices, (std::vector<MixerNotice>{{Kind::Solo, 1, false}, {Kind::Mute, 1, true}}));

  // The last unsolo gives every track its mute from before the first solo.
  notices = SwitchSolo(tracks, 2, false);
  EXPECT_EQ(Mutes(tracks), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(AnySoloed(tracks));
  // Only the count is checked here. The restored mutes come from the state saved at the first
  // solo, so track 0 stays muted.
  EXPECT_EQ(notices.size(), 4u);

  // Out of solo mode mutes work again; repeats and bad indexes do nothing.
  EXPECT_EQ(SwitchMute(tracks, 2, true), (std::vector<MixerNotice>{{Kind::Mute, 2, true}}));
  // Unsoloing a track that is not soloed, index 7 past the three tracks, and index −1 each return
  // no notices and change nothing.
  EXPECT_TRUE(SwitchSolo(tracks, 0, false).empty());
  EXPECT_TRUE(SwitchSolo(tracks, 7, true).empty());
  EXPECT_TRUE(SwitchMute(tracks, -1, true).empty());
}

// A 6 kHz tone through the master group, with and without a preset.
class MasterPresetTest : public ::testing::Test {
 protected:
  // Builds a fresh non-real-time rig on each call, so every preset starts from a bare master
  // group. It records the unit count, the text and the first unit's type for the test, then
  // renders 30 blocks of a 0.3 s tone.
  double HeardRms(const std::string& presetId, bool* attached) {
    soundtest::NrtRig rig("master_preset");
    sound::ChannelGroup* group = nullptr;
    EXPECT_EQ(rig.System().getMasterChannelGroup(&group), sound::Result::Ok);
    std::vector<sound::Dsp*> units;
    std::string text;
    *attached = ApplyMasterPreset(units, rig.System(), *group, presetId, presets_, text);
    lastUnits_ = units.size();
    lastText_ = text;
    // lastFirstType_ keeps its previous value when no unit was made.
    if (!units.empty()) {
      int type = units[0]->getType();
      lastFirstType_ = type;
    }
    sound::Sound* tone = rig.Stream(soundtest::Encode(soundtest::Sine(6000, 0.3, 0.5f), soundtest::Container::Wav));
    sound::Channel* channel = rig.Play(tone, false);
    EXPECT_NE(channel, nullptr);
    rig.Blocks(30);
    const soundtest::Heard heard = rig.Finish();
    // Measures from frame 4410 (0.1 s) over 8820 frames (0.2 s), which covers the tone's steady
    // part up to its end.
    return heard.Rms(0, 4410, 8820);
  }

  // The fifth entry reuses id "1", so the tests can show that the first match wins.
  std::vector<tagMASTER_DSP> presets_ = {
      {"1", "dark", "1\x07" "300;0.7\x07"},                              // low-pass at 300 Hz
      {"2", "bad type", "1\x07" "300\x07\x0E" "99\x07" "1\x07"},          // second unit unknown
      {"3", "too many", "1\x07" "300\x07\x0E" "8\x07" "0.5;0.1\x07"},     // distortion has 1 parameter
      {"4", "empty", ""},
      {"1", "shadowed", "2\x07" "100\x07"},                               // a later entry with the same id
  };
  size_t lastUnits_ = 0;
  std::string lastText_;
  int lastFirstType_ = 0;
};

TEST_F(MasterPresetTest, AChainIsAttachedOnlyWhenEveryUnitCouldBeMade) {
  bool attached = false;
  const double dry = HeardRms("", &attached);
  EXPECT_FALSE(attached);
  // A 0.5-amplitude sine has an RMS of about 0.35, so the dry level must clearly pass 0.2.
  ASSERT_GT(dry, 0.2);

  const double dark = HeardRms("1", &attached);
  EXPECT_TRUE(attached);
  EXPECT_EQ(lastUnits_, 1u);
  EXPECT_EQ(lastFirstType_, 1) << "the first preset with the id is used";
  EXPECT_EQ(lastText_, presets_[0].effectText);
  EXPECT_LT(dark, dry * 0.1) << "the low-pass acts on the whole mix";

  struct Case {
    const char* id;
    size_t unitsKept;
  } refused[] = {{"2", 1}, {"3", 1}, {"4", 0}, {"9", 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    const double heard = HeardRms(c.id, &attached);
    EXPECT_FALSE(attached);
    EXPECT_EQ(lastUnits_, c.unitsKept);
    EXPECT_NEAR(heard, dry, dry * 0.05) << "no unit of a refused preset reaches the mix";
  }
}

TEST_F(MasterPresetTest, ParametersAreSetInOrder) {
  soundtest::NrtRig rig("master_params");
  sound::ChannelGroup* group = nullptr;
  ASSERT_EQ(rig.System().getMasterChannelGroup(&group), sound::Result::Ok);
  std::vector<tagMASTER_DSP> presets = {{"7", "echo", "3\x07" "200;0.3\x07\x0E" "5\x07" "1000;0.5\x07"}};
  std::vector<sound::Dsp*> units;
  std::string text;
  ASSERT_TRUE(ApplyMasterPreset(units, rig.System(), *group, "7", presets, text));
  ASSERT_EQ(units.size(), 2u);
  float value = 0;
  EXPECT_EQ(units[0]->getType(), 3);
  units[0]->getParameter(0, &value);
  EXPECT_FLOAT_EQ(value, 200.0f);
  units[0]->getParameter(1, &value);
  EXPECT_FLOAT_EQ(value, 0.3f);
  EXPECT_EQ(units[1]->getType(), 5);
  units[1]->getParameter(1, &value);
  EXPECT_FLOAT_EQ(value, 0.5f);
  // A second apply releases the old units first.
  ASSERT_TRUE(ApplyMasterPreset(units, rig.System(), *group, "7", presets, text));
  // Two rather than four units shows the first chain did not accumulate.
  EXPECT_EQ(units.size(), 2u);
  // Releasing also empties the caller's vector.
  ReleaseMasterUnits(units);
  EXPECT_TRUE(units.empty());
  (void)rig.Finish();
}

class EngineMixerTest : public ::testing::Test {
 protected:
  // One part at 100 BPM with four bars of 4/4, and three tracks of which only track 0 starts
  // muted; the solo test depends on that mute. The pusher is cleared so each test counts only its
  // own pushes.
  void SetUp() override {
    engine_ = rig_.MakeEngine();
    ASSERT_TRUE(engine_->SoundReady());
    auto& style = engine_->Song().header.style;
    style.bpm = 100;
    style.beatsPerBar = "4";
    style.barsPerPart = "4";
    engine_->Song().AppendPart("1", "C", "");
    engine_->Timeline().UpdateTimeline();
    for (int i = 0; i < 3; ++i) {
      TrackRequest plan;
      plan.trackId = std::to_string(i + 1);
      plan.mute = i == 0 ? "1" : "0";
      plan.blockIds = {"0"};
      engine_->Timeline().AddTrack(plan);
    }
    mixer_ = std::make_unique<EngineMixer>(*engine_);
    rig_.pusher.Clear();
  }
  std::string ConfigValue(std::string_view key) {
    // A missing key reads as an empty string.
    return engine_->Settings().ReadText(settings::config::kOptions, key, "");
  }
  float MasterGain() {
    // −1 remains if getVolume fails, so a failed read cannot pass for a real gain.
    float volume = -1;
    engine_->MasterGroup()->getVolume(&volume);
    return volume;
  }

  testing::EngineRig rig_;
  std::unique_ptr<CEngineMain> engine_;
  std::unique_ptr<EngineMixer> mixer_;
};

// The song master 1200 clamps to 1000 and the user volume −3 clamps to 0, giving gain 0. With
// master 500 and user 800 the single gain is 500/1000 × 800/1000 = 0.4.
TEST_F(EngineMixerTest, MasterVolumesAreClampedAppliedAsOneGainAndWrittenToConfig) {
  mixer_->SetMasterVolume(1200);
  EXPECT_EQ(engine_->SongMasterVolume(), 1000);
  EXPECT_EQ(engine_->Song().header.MasterVolume(), 1000);
  EXPECT_EQ(ConfigValue(settings::config::kMasterVolume), "1000");
  mixer_->SetMasterVolume(500);
  mixer_->SetUserMasterVolume(-3);
  EXPECT_EQ(ConfigValue(settings::config::kUserMasterVolume), "0");
  EXPECT_FLOAT_EQ(MasterGain(), 0.0f);
  mixer_->SetUserMasterVolume(800);
  EXPECT_EQ(ConfigValue(settings::config::kMasterVolume), "500");
  EXPECT_EQ(ConfigValue(settings::config::kUserMasterVolume), "800");
  EXPECT_FLOAT_EQ(MasterGain(), 0.4f);
}

TEST_F(EngineMixerTest, SoloAndMuteReachTheTracksAndTheUi) {
  auto& tracks = engine_->Song().tracks;
  mixer_->SetTrackSoloAt(1, true);
  EXPECT_TRUE(tracks[0]->mute);
  EXPECT_FALSE(tracks[1]->mute);
  EXPECT_TRUE(tracks[2]->mute);
  mixer_->SetTrackMuteAt(1, true);  // ignored during solo
  EXPECT_FALSE(tracks[1]->mute);
  mixer_->SetTrackSoloAt(1, false);
  EXPECT_TRUE(tracks[0]->mute) << "the mute from before the solo comes back";
  EXPECT_FALSE(tracks[2]->mute);
  // One solo push on entering and one on leaving; the mute request during solo adds none.
  const auto solos = rig_.pusher.Named("Flash_SetTrackVariationSolo");
  ASSERT_EQ(solos.size(), 2u);
  // Track index 1, solo off.
  EXPECT_EQ(solos[1].arguments, (std::vector<FlashArg>{1, 0}));
  // Seven mute pushes match the model's notices: four from entering solo and the rest from leaving
  // it.
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTrackVariationMute").size(), 7u);
}

TEST_F(EngineMixerTest, FadeOutAndTrackVolumeAreClampedAndTold) {
  EXPECT_EQ(mixer_->SetFadeOut(3), 3);
  // At 100 BPM a beat is 600 ms, a bar of 4 beats is 2400 ms, and 3 bars make 7200 ms.
  EXPECT_EQ(engine_->Song().header.FadeOutMs(), 7200);  // 3 bars of 4 beats at 100 BPM
  // A request of 9 bars clamps to 8, and the pushed argument is the text "8".
  EXPECT_EQ(mixer_->SetFadeOut(9), 8);
  EXPECT_EQ(rig_.pusher.Named("Flash_SetFadeOut").back().arguments, (std::vector<FlashArg>{std::string("8")}));
  mixer_->SetTrackVolumeAt(2, 1500);
  // 1500 clamps to 1000; the UI push carries the track index and the clamped volume.
  EXPECT_EQ(engine_->Song().tracks[2]->Volume(), 1000);
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTrackVariationVolume").back().arguments, (std::vector<FlashArg>{2, 1000}));
}

// Each SetMasterPreset call pushes the indicator. "0" and "" both count zero while no track has a
// preset, and track 1's fxId of 3 raises the count to 1.
TEST_F(EngineMixerTest, TheEffectIndicatorCountsTrackPresetsAndTheMasterPreset) {
  mixer_->SetMasterPreset("0");
  mixer_->SetMasterPreset("");
  engine_->Song().tracks[1]->fxId = 3;
  mixer_->SetMasterPreset("");
  const auto ramps = rig_.pusher.Named("Flash_SetDSPRamp");
  ASSERT_EQ(ramps.size(), 3u);
  EXPECT_EQ(ramps[0].arguments, (std::vector<FlashArg>{0}));
  EXPECT_EQ(ramps[1].arguments, (std::vector<FlashArg>{0}));
  EXPECT_EQ(ramps[2].arguments, (std::vector<FlashArg>{1}));
  engine_->Song().tracks[1]->fxId = -1;
  engine_->Song().header.masterDspId = "12";
  // With the track preset cleared to −1, the master preset id "12" alone makes the count 1.
  EXPECT_EQ(mixer_->ActiveEffectCount(), 1);
}

}  // namespace
}  // namespace engine
