// The song side of the browser tests: a real core on the no-sound output
// over the content test fixture, its pushes going to the main view, and the
// reference service on loopback serving two starting songs (the popup's
// genre song "pop_90.rbw" and the sample song "fresh.rbw"). The new-song
// popup opens as the control opens it: a modeless song popup with its own
// command object on the same core.
#pragma once

#include <memory>
#include <string>

#include "bridge/CFlashUI_Etc.h"
#include "control/DialogHost.h"
#include "settings/MessagePresenter.h"

class CMsgDlg;
class CWebView;

class SongCoreHost {
 public:
  // `main` is the main view's command object and `mainView` its view.
  SongCoreHost(const control::DialogHost& host, settings::MessagePresenter& presenter, CFlashUI_Etc& main,
               CWebView& mainView);
  ~SongCoreHost();
  SongCoreHost(const SongCoreHost&) = delete;
  SongCoreHost& operator=(const SongCoreHost&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  bool OpenNewSongPopup();
  bool PopupOpen() const;
  // "parts=<n> tracks=<n> title=<t>": the core's own view of the song.
  std::string Describe() const;
  // "<track id>:<variation>:<tone>:<fx>:<mute><solo>;..." per track.
  std::string DescribeTracks() const;
  // The song text as a save writes it, its lines joined with "|".
  std::string SongText() const;
  // "volume=<song master> user=<user master> preset=<id> fade=<bars>
  // position=<ms> language=<n> preview=<0..1000> offset=<ms> genre=<id> ...
  // snap=<steps per bar> title=<t>".
  std::string DescribeMixer() const;
  // Stores an effect snap setting as a hand-edited settings file would.
  void SetEffectTrackSnap(int steps);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  bool ok_ = false;
  std::string error_;
};
