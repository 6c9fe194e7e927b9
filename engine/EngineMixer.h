// The mixer rules the UI commands drive: song and user master volume (with
// their config.ini values), track volume, mute and solo, the song's fade-out
// and the master effect preset with its active-effect indicator. Owns the
// master effect units of the main system.
//
// UI thread only. Volume and mute changes act on live channels at once.
#pragma once

#include <string>
#include <vector>

#include "engine/SoloSwitch.h"

namespace sound {
class Dsp;
}

namespace engine {

class CEngineMain;

class EngineMixer {
 public:
  explicit EngineMixer(CEngineMain& engine) : engine_(engine) {}
  ~EngineMixer();
  EngineMixer(const EngineMixer&) = delete;
  EngineMixer& operator=(const EngineMixer&) = delete;

  // Clamped to 0..1000; the song master volume is also the song's value and
  // config.ini's OPTIONS/MasterVolume.
  void SetMasterVolume(int volume);
  // Clamped to 0..1000; config.ini's OPTIONS/UserMasterVolume.
  void SetUserMasterVolume(int volume);
  void SetTrackVolumeAt(int index, int volume);
  void SetTrackMuteAt(int index, bool mute);
  void SetTrackSoloAt(int index, bool solo);
  // Clamped to 0..8 bars; returns the stored bar count.
  int SetFadeOut(int bars);

  // Stores the song's master preset id, rebuilds the master chain and tells
  // the UI whether any effect is active.
  void SetMasterPreset(const std::string& presetId);
  // Rebuilds the master chain from the song's current preset id (song load).
  bool ApplyMasterPreset();
  // Tracks with an effect preset, plus one for an active master preset.
  int ActiveEffectCount();
  const std::string& MasterEffectText() const { return effectText_; }
  const std::vector<sound::Dsp*>& MasterUnits() const { return units_; }
  // Before the main system goes away.
  void ReleaseMasterUnits();

 private:
  std::vector<SoloTrackState> SoloStates();
  void Carry(const std::vector<SoloTrackState>& states, const std::vector<MixerNotice>& notices);

  CEngineMain& engine_;
  std::vector<sound::Dsp*> units_;
  std::string effectText_;
};

}  // namespace engine
