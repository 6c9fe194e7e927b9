// The solo and mute rules of the mixer as a plain model over the tracks'
// flags, so the state machine is checked without channels or a UI.
//
// Solo mode starts with the first solo: every track saves its mute flag and
// every track but the soloed one is muted. Each further solo unmutes its
// track; an unsolo mutes its track while another one is still soloed; the
// last unsolo leaves solo mode and gives every track its saved mute back.
// Mute requests change nothing while any track is soloed.
#pragma once

#include <vector>

namespace engine {

struct SoloTrackState {
  bool mute = false;
  bool solo = false;
  bool savedMute = false;  // meaningful only in solo mode
};

// One change to carry out, in order: a mute change is applied to the track's
// channels and told to the UI; a solo change is told to the UI.
struct MixerNotice {
  enum class Kind { Mute, Solo };
  Kind kind;
  int index;
  bool value;
  bool operator==(const MixerNotice&) const = default;
};

bool AnySoloed(const std::vector<SoloTrackState>& tracks);

// SetTrackSoloAt: nothing when the index is out of range or the flag is
// already `solo`.
std::vector<MixerNotice> SwitchSolo(std::vector<SoloTrackState>& tracks, int index, bool solo);

// SetTrackMuteAt: ignored (no notices) while any track is soloed.
std::vector<MixerNotice> SwitchMute(std::vector<SoloTrackState>& tracks, int index, bool mute);

}  // namespace engine
