// The song's header values. The application core embeds one of these as the
// header of the song being edited.
#pragma once

#include <string>

#include "song/CData_TempStyle.h"

namespace song {

class SongHeader {
 public:
  static constexpr int kMaxFadeOutBars = 8;

  // Clamps to 0..1000.
  void SetMasterVolume(int volume);
  int MasterVolume() const { return masterVolume_; }

  // Clamps to 0..8 and derives the fade-out length in ms from the style's
  // beats per bar and BPM (0 ms while the BPM is not positive). Returns the
  // stored bar count, which the caller forwards to the UI as text.
  int SetFadeOutBars(int bars);
  int FadeOutBars() const { return fadeOutBars_; }
  int FadeOutMs() const { return fadeOutMs_; }

  void SetEffectFadeOutSec(double seconds) { effectFadeOutSec_ = seconds; }
  double EffectFadeOutSec() const { return effectFadeOutSec_; }

  // An event song has an event number other than "" and "0"; only then do the
  // event number and the edit permissions have an effect.
  bool IsEventSong() const { return !eventNo.empty() && eventNo != "0"; }

  std::string title;
  std::string structId;
  CData_TempStyle style;
  std::string masterDspId;
  std::string userId;  // the logged-in user, written as the owner
  std::string eventNo = "0";
  // Edit permissions of an event song: "ON", "OFF" or "".
  std::string trackDelete;
  std::string partAdd;
  std::string partDelete;
  std::string partMove;
  std::string partCopy;

 private:
  int masterVolume_ = 1000;
  int fadeOutBars_ = 0;
  int fadeOutMs_ = 0;
  double effectFadeOutSec_ = 0.0;
};

}  // namespace song
