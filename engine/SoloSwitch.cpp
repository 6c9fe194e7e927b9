/*
 * Applies solo and mute requests to a vector of track flags and returns the ordered notices the
 * caller carries out. The savedMute snapshot taken on the first solo is what the last unsolo
 * restores.
 */
#include "engine/SoloSwitch.h"

#include <algorithm>

namespace engine {

bool AnySoloed(const std::vector<SoloTrackState>& tracks) {
  return std::any_of(tracks.begin(), tracks.end(), [](const SoloTrackState& track) { return track.solo; });
}

std::vector<MixerNotice> SwitchSolo(std::vector<SoloTrackState>& tracks, int index, bool solo) {
  std::vector<MixerNotice> notices;
  if (index < 0 || index >= static_cast<int>(tracks.size())) return notices;
  SoloTrackState& track = tracks[static_cast<size_t>(index)];
  if (track.solo == solo) return notices;
  const int count = static_cast<int>(tracks.size());
  if (solo) {
    // This runs before this track's solo flag is set, so only the first solo saves flags. For
    // tracks 0 to 2 with solo on 1: mute 0 on, mute 1 off, mute 2 on, then mute 1 off and solo 1
    // on.
    if (!AnySoloed(tracks)) {
      for (int i = 0; i < count; ++i) {
        SoloTrackState& each = tracks[static_cast<size_t>(i)];
        each.savedMute = each.mute;
        if (i != index) each.mute = true;
        notices.push_back({MixerNotice::Kind::Mute, i, each.mute});
      }
    }
    track.mute = false;
    track.solo = true;
    notices.push_back({MixerNotice::Kind::Mute, index, false});
    notices.push_back({MixerNotice::Kind::Solo, index, true});
    return notices;
  }
  track.solo = false;
  notices.push_back({MixerNotice::Kind::Solo, index, false});
  // Another track is still soloed, so this one falls back to muted.
  if (AnySoloed(tracks)) {
    track.mute = true;
    notices.push_back({MixerNotice::Kind::Mute, index, true});
    return notices;
  }
  for (int i = 0; i < count; ++i) {
    SoloTrackState& each = tracks[static_cast<size_t>(i)];
    each.mute = each.savedMute;
    notices.push_back({MixerNotice::Kind::Mute, i, each.mute});
  }
  return notices;
}

std::vector<MixerNotice> SwitchMute(std::vector<SoloTrackState>& tracks, int index, bool mute) {
  // Returns no notices and leaves the flag unchanged.
  if (index < 0 || index >= static_cast<int>(tracks.size()) || AnySoloed(tracks)) return {};
  tracks[static_cast<size_t>(index)].mute = mute;
  return {{MixerNotice::Kind::Mute, index, mute}};
}

}  // namespace engine
