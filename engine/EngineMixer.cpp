/*
 * Turns the UI's mixer commands into song data, live channel state, config.ini values and pushes
 * to the UI. Mute and solo go through a snapshot: SoloStates copies each track's flags, SwitchMute
 * or SwitchSolo edits the copy and returns notices, and Carry writes the copy back and acts on the
 * notices. The master preset path rebuilds the master effect units, which this class holds and
 * releases when it is destroyed.
 */
#include "engine/EngineMixer.h"

#include <algorithm>

#include "engine/CEngineMain.h"
#include "engine/MasterPreset.h"
#include "settings/ConfigKeys.h"
#include "settings/SettingsStore.h"

namespace engine {

// Frees the master effect units this mixer built.
EngineMixer::~EngineMixer() { ReleaseMasterUnits(); }

void EngineMixer::SetMasterVolume(int volume) {
  // Out-of-range values are clamped, not refused: 1200 becomes 1000 and -5 becomes 0.
  volume = std::clamp(volume, 0, 1000);
  engine_.Song().header.SetMasterVolume(volume);
  engine_.SetSongMasterVolumeValue(volume);
  (void)engine_.Settings().WriteInt(settings::config::kOptions, settings::config::kMasterVolume, volume);
}

void EngineMixer::SetUserMasterVolume(int volume) {
  volume = std::clamp(volume, 0, 1000);
  engine_.SetUserMasterVolumeValue(volume);
  (void)engine_.Settings().WriteInt(settings::config::kOptions, settings::config::kUserMasterVolume, volume);
}

void EngineMixer::SetTrackVolumeAt(int index, int volume) {
  volume = std::clamp(volume, 0, 1000);
  auto& tracks = engine_.Song().tracks;
  // An out-of-range index skips the players and the modified flag, but the UI push below still
  // happens with the clamped volume.
  if (index >= 0 && index < static_cast<int>(tracks.size())) {
    engine_.Players().SetTrackVolume(*tracks[static_cast<size_t>(index)], volume);
    engine_.Timeline().SetModified(true);
  }
  engine_.Pusher().Push("Flash_SetTrackVariationVolume", {index, volume});
}

std::vector<SoloTrackState> EngineMixer::SoloStates() {
  std::vector<SoloTrackState> states;
  for (const auto& track : engine_.Song().tracks) states.push_back({track->mute, track->solo, track->muteCopy});
  return states;
}

// Only solo and the saved mute are copied back. A track's playback mute changes only through Mute
// notices, and Solo notices only tell the UI.
void EngineMixer::Carry(const std::vector<SoloTrackState>& states, const std::vector<MixerNotice>& notices) {
  auto& tracks = engine_.Song().tracks;
  for (size_t i = 0; i < states.size() && i < tracks.size(); ++i) {
    tracks[i]->solo = states[i].solo;
    tracks[i]->muteCopy = states[i].savedMute;
  }
  for (const MixerNotice& notice : notices) {
    CData_Track& track = *tracks[static_cast<size_t>(notice.index)];
    if (notice.kind == MixerNotice::Kind::Mute) {
      engine_.Players().SetTrackMute(track, notice.value);
      engine_.Pusher().Push("Flash_SetTrackVariationMute", {notice.index, notice.value ? 1 : 0});
    } else {
      engine_.Pusher().Push("Flash_SetTrackVariationSolo", {notice.index, notice.value ? 1 : 0});
    }
  }
}

void EngineMixer::SetTrackMuteAt(int index, bool mute) {
  // The snapshot follows track order, so notice indices and state positions match song.tracks.
  std::vector<SoloTrackState> states = SoloStates();
  const std::vector<MixerNotice> notices = SwitchMute(states, index, mute);
  Carry(states, notices);
}

void EngineMixer::SetTrackSoloAt(int index, bool solo) {
  std::vector<SoloTrackState> states = SoloStates();
  const std::vector<MixerNotice> notices = SwitchSolo(states, index, solo);
  Carry(states, notices);
}

int EngineMixer::SetFadeOut(int bars) {
  // The header clamps the bar count, and the UI is sent the stored value as text, not the
  // requested one.
  const int stored = engine_.Song().header.SetFadeOutBars(bars);
  engine_.Pusher().Push("Flash_SetFadeOut", {std::to_string(stored)});
  return stored;
}

bool EngineMixer::ApplyMasterPreset() {
  sound::System* system = engine_.SoundSystem();
  sound::ChannelGroup* group = engine_.MasterGroup();
  // Without a sound system or a master group, nothing is rebuilt and the existing units stay as
  // they are.
  if (system == nullptr || group == nullptr) return false;
  return engine::ApplyMasterPreset(units_, *system, *group, engine_.Song().header.masterDspId,
                                   engine_.MasterPresets(), effectText_);
}

void EngineMixer::SetMasterPreset(const std::string& presetId) {
  engine_.Song().header.masterDspId = presetId;
  (void)ApplyMasterPreset();
  // The indicator is 1 when any track has an effect or a master preset is active, whether or not
  // the rebuild above succeeded.
  engine_.Pusher().Push("Flash_SetDSPRamp", {ActiveEffectCount() > 0 ? 1 : 0});
}

int EngineMixer::ActiveEffectCount() {
  int count = 0;
  for (const auto& track : engine_.Song().tracks)
    if (track->fxId > 0) ++count;
  const std::string& master = engine_.Song().header.masterDspId;
  // An empty id and "0" both mean no master preset. For example, two tracks with fxId 3 and a
  // master id of "5" give a count of 3.
  if (!master.empty() && master != "0") ++count;
  return count;
}

void EngineMixer::ReleaseMasterUnits() {
  engine::ReleaseMasterUnits(units_);
  effectText_.clear();
}

}  // namespace engine
