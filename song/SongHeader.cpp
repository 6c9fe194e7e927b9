#include "song/SongHeader.h"

#include <algorithm>

namespace song {

void SongHeader::SetMasterVolume(int volume) { masterVolume_ = std::clamp(volume, 0, 1000); }

int SongHeader::SetFadeOutBars(int bars) {
  fadeOutBars_ = std::clamp(bars, 0, kMaxFadeOutBars);
  // A BPM of 0 would divide by zero; the fade then has no length.
  if (style.bpm <= 0) {
    fadeOutMs_ = 0;
  } else {
    double ms = static_cast<double>(fadeOutBars_) * style.BeatsPerBarValue() * 60000.0 / style.bpm;
    fadeOutMs_ = static_cast<int>(std::clamp(ms, 0.0, 2.0e9));
  }
  return fadeOutBars_;
}

}  // namespace song
