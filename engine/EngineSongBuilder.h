// Builds a song being read into the core: tracks through song assembly (so
// every block is resolved, queued for download and armed when it arrives),
// catalogs for the song's tempo and event, the timeline and the pushes.
#pragma once

#include "song/SongBuilder.h"

namespace engine {

class CEngineMain;

class EngineSongBuilder : public song::SongBuilder {
 public:
  explicit EngineSongBuilder(CEngineMain& engine) : engine_(engine) {}
  CEngineMain& Engine() { return engine_; }

  void BeginLoad(song::SongDocument& song) override;
  void ApplyStyle(song::SongDocument& song) override;
  void ApplyTempo(song::SongDocument& song) override;
  void ApplyMasterDsp(song::SongDocument& song) override;
  void ApplyEventNo(song::SongDocument& song) override;
  void PartsLoaded(song::SongDocument& song) override;
  bool AddNormalTrack(song::SongDocument& song, const song::NormalTrackLoad& track) override;
  bool AddEffectTrack(song::SongDocument& song, const song::EffectTrackLoad& track) override;
  bool AddGasaTrack(song::SongDocument& song, const song::GasaTrackLoad& track) override;
  bool AddRecordTrack(song::SongDocument& song, const song::RecordTrackLoad& track) override;
  void FinishLoad(song::SongDocument& song) override;

 private:
  CEngineMain& engine_;
};

}  // namespace engine
