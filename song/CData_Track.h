// A track of the song: its catalog identity, mix settings and its items.
// The track owns its items; the catalog entry it points to is not owned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "song/CData_Song.h"
#include "song/PlaybackState.h"
#include "song/TrackCatalog.h"
#include "song/TrackKind.h"

class CData_Track {
 public:
  // Construction kinds.
  static constexpr int kEffectOrRecordKind = 1;
  static constexpr int kGasaKind = 3;

  // volume is parsed as an integer and clamped; a mute value above 0 mutes, a
  // solo value of 1 solos, an enabled value of "1" enables. The catalog (may
  // be null) gives the display name and entry of the track id.
  CData_Track(std::string trackId, int kind, const std::string& volume, const std::string& mute,
              const std::string& solo, const std::string& enabled,
              const song::TrackCatalog* catalog = nullptr);
  CData_Track(const CData_Track&) = delete;
  CData_Track& operator=(const CData_Track&) = delete;
  virtual ~CData_Track() = default;

  const std::string& TrackId() const { return trackId_; }
  song::TrackKind Kind() const { return song::TrackKindOf(trackId_); }
  std::string_view KindName() const { return song::TrackKindName(trackId_); }
  bool IsEffect() const { return trackId_ == song::kEffectTrackId; }
  bool IsGasa() const { return trackId_ == song::kGasaTrackId; }
  bool IsTheme() const { return trackId_ == song::kThemeTrackId; }
  bool IsRecord() const { return trackId_ == song::kRecordTrackId; }
  bool IsDrum() const { return trackId_ == song::kDrumTrackId; }
  bool IsVocal() const { return trackId_ == song::kVocalTrackId; }
  bool IsRap() const { return trackId_ == song::kRapTrackId; }
  bool IsFxInst() const { return trackId_ == song::kFxInstTrackId; }

  // Clamped to 0..1000; recomputes the track gain and every item's gain.
  void SetVolume(int volume);
  int Volume() const { return volume_; }
  // Second volume stage; recomputes the gains the same way.
  void SetMasterVolume(int masterVolume);
  int MasterVolume() const { return masterVolume_; }
  // master volume / 1000 × volume / 1000
  float Gain() const { return gain_; }

  // Appends an item (taking ownership) with its gain computed for this track.
  CData_Song& AddItem(std::unique_ptr<CData_Song> item);
  const std::vector<std::unique_ptr<CData_Song>>& Items() const { return items_; }
  std::vector<std::unique_ptr<CData_Song>>& Items() { return items_; }

  int kind;
  std::string trackName;
  const CData_TrackTable* catalogEntry = nullptr;
  int pan = 63;
  bool mute = false;
  bool solo = false;
  bool muteCopy = false;  // mute state as loaded
  bool enabled = false;
  int fxId = -1;  // track effect preset, -1 = none
  std::unique_ptr<song::PlaybackState> playback;

 private:
  void UpdateGains();

  std::string trackId_;
  int volume_ = 1000;
  int masterVolume_ = 1000;
  float gain_ = 1.0f;
  std::vector<std::unique_ptr<CData_Song>> items_;
};
