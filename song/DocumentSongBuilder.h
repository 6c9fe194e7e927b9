// Builds loaded tracks and items into the song document, with no engine
// behind it: the song tool and tests use it as it is, the application core
// derives from it and adds players and UI after each step.
#pragma once

#include "song/SongBuilder.h"
#include "song/TrackCatalog.h"

namespace song {

class DocumentSongBuilder : public SongBuilder {
 public:
  // catalog (may be null) names the instrument tracks.
  explicit DocumentSongBuilder(const TrackCatalog* catalog = nullptr) : catalog_(catalog) {}

  void BeginLoad(SongDocument&) override {}
  void ApplyStyle(SongDocument&) override {}
  void ApplyTempo(SongDocument&) override {}
  void ApplyMasterDsp(SongDocument&) override {}
  void ApplyEventNo(SongDocument&) override {}
  void PartsLoaded(SongDocument&) override {}

  // One item per part (and per listed id beyond the part count, so that
  // nothing listed is dropped); a missing id is "0".
  bool AddNormalTrack(SongDocument& song, const NormalTrackLoad& track) override;
  bool AddEffectTrack(SongDocument& song, const EffectTrackLoad& track) override;
  // Only one lyrics track may exist; a second is refused.
  bool AddGasaTrack(SongDocument& song, const GasaTrackLoad& track) override;
  bool AddRecordTrack(SongDocument& song, const RecordTrackLoad& track) override;

  void FinishLoad(SongDocument&) override {}

 private:
  const TrackCatalog* catalog_;
};

}  // namespace song
