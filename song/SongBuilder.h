// The engine side of loading a song: what the song text reader asks of the
// application core while it replaces the song. DocumentSongBuilder does the
// document part of every step; the core derives from it to add players,
// catalogs and UI pushes.
#pragma once

#include <string>
#include <vector>

#include "song/SongDocument.h"

namespace song {

// One [TRACK%d] section, validated. Volume, mute and solo are the texts the
// track constructor reads.
struct NormalTrackLoad {
  std::string trackId;
  std::string variationId;
  std::string variation2Id;  // non-empty: the drum track's two-variation form
  std::string toneId;
  std::string volume;
  std::string mute;
  std::string solo;
  int pan = 64;
  int masterVolume = 1000;
  int fxId = 0;
  std::string trackName;
  // One entry per part; the two volume lists may be shorter (missing = 1000).
  std::vector<std::string> blockIds;
  std::vector<int> itemMasterVolumes;
  std::vector<int> itemVolumes;
};

struct EffectItemLoad {
  std::string effectBlockId;
  int positionMs = 0;
  int volume = 1000;
};

struct EffectTrackLoad {
  std::string volume;
  std::string mute;
  std::string solo;
  int fxId = 0;
  std::string trackName;
  std::vector<EffectItemLoad> items;
};

struct GasaTrackLoad {
  std::string trackName;
  std::string lyrics;  // CR LF line breaks
};

struct RecordTrackLoad {
  std::string volume;
  std::string mute;
  std::string solo;
  int mono = 1;
  int fxId = 0;
  std::string trackName;
  std::string fileName;
  double length = 0.0;
  int positionMs = 0;
};

class SongBuilder {
 public:
  virtual ~SongBuilder() = default;

  // Before the document is cleared: stop playback, drop the players.
  virtual void BeginLoad(SongDocument& song) = 0;
  // header.style.styleId is set: load the style's catalogs.
  virtual void ApplyStyle(SongDocument& song) = 0;
  // header.style.tempoId changed: rebuild the tempo-dependent catalogs.
  virtual void ApplyTempo(SongDocument& song) = 0;
  // header.masterDspId is set: build the master effect chain.
  virtual void ApplyMasterDsp(SongDocument& song) = 0;
  // header.eventNo is set: rebuild the effect track list, switch event.
  virtual void ApplyEventNo(SongDocument& song) = 0;
  // The parts are in song.parts: hand their count to the timeline.
  virtual void PartsLoaded(SongDocument& song) = 0;

  // Each returns false when the track was refused.
  virtual bool AddNormalTrack(SongDocument& song, const NormalTrackLoad& track) = 0;
  virtual bool AddEffectTrack(SongDocument& song, const EffectTrackLoad& track) = 0;
  virtual bool AddGasaTrack(SongDocument& song, const GasaTrackLoad& track) = 0;
  virtual bool AddRecordTrack(SongDocument& song, const RecordTrackLoad& track) = 0;

  // After the last track: apply mute and solo, refresh the UI, queue the
  // downloads, refresh the event list.
  virtual void FinishLoad(SongDocument& song) = 0;
};

}  // namespace song
