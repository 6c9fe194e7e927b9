#include "engine/EngineSongBuilder.h"

#include <algorithm>

#include "content/CppSQLite3Exception.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

TrackRequest LoadedTrack(std::string trackId, const std::string& volume, const std::string& mute,
                      const std::string& solo, int fxId, const std::string& name) {
  TrackRequest plan;
  plan.trackId = std::move(trackId);
  plan.volume = volume;
  plan.mute = mute;
  plan.solo = solo;
  plan.fxId = fxId;
  plan.name = name;
  plan.joinSolo = false;
  return plan;
}

}  // namespace

void EngineSongBuilder::BeginLoad(song::SongDocument& song) {
  // The views drop the old song; the load then pushes the new one.
  engine_.Pusher().Push("Flash_Clear", {});
  // Playback stops before the song it plays goes.
  engine_.Sync().SetClockRunning(false);
  engine_.Sync().SetRunning(false);
  engine_.playing = false;
  if (engine_.MasterGroup() != nullptr) engine_.MasterGroup()->overridePaused(true);
  std::vector<std::unique_ptr<CData_Track>> tracks;
  std::vector<std::unique_ptr<CData_Code>> parts;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    tracks = std::move(song.tracks);
    song.tracks.clear();
    parts = std::move(song.parts);
    song.parts.clear();
  }
  tracks.clear();  // blocks withdraw their downloads outside the lock
  engine_.Sync().SetSongPosition(0);
  engine_.SetRecordTrackIndex(-1);
  if (engine_.MasterGroup() != nullptr) engine_.MasterGroup()->overridePaused(false);
}

void EngineSongBuilder::ApplyStyle(song::SongDocument& song) {
  // The style list names the genre; the metre stays the style record's.
  if (engine_.Catalogs() == nullptr) return;
  for (const content::StyleListEntry& entry : engine_.Catalogs()->StyleList()) {
    if (entry.style.styleId != song.header.style.styleId) continue;
    song.header.style.name = entry.style.name;
    break;
  }
  engine_.Pusher().Push("Flash_SetGenreText", {song.header.style.name});
}

void EngineSongBuilder::ApplyTempo(song::SongDocument& song) {
  if (engine_.Catalogs() == nullptr) return;
  try {
    engine_.Catalogs()->RebuildTempoCatalogs(song.header.style.tempoId);
  } catch (const CppSQLite3Exception&) {
  }
  // The BPM of the tempo id; the reader stores it in the header after this.
  const std::string bpm = engine_.Catalogs()->BpmOfTempo(song.header.style.tempoId);
  engine_.Pusher().Push("Flash_SetTempoText", {bpm.empty() ? std::to_string(song.header.style.bpm) : bpm});
}

void EngineSongBuilder::ApplyMasterDsp(song::SongDocument&) {
  // The id stays in the header; the master chain is built from it by the
  // mixer rules when the preset tables apply it.
}

void EngineSongBuilder::ApplyEventNo(song::SongDocument& song) {
  if (engine_.Queries() == nullptr || engine_.Catalogs() == nullptr) return;
  engine_.Queries()->SetEventNo(song.header.eventNo);
  try {
    engine_.Catalogs()->RebuildEffectTracks();
  } catch (const CppSQLite3Exception&) {
  }
}

void EngineSongBuilder::PartsLoaded(song::SongDocument& song) {
  // The part row first, so that the cells the tracks push have their columns.
  for (size_t i = 0; i < song.parts.size(); ++i) {
    CData_Code& part = *song.parts[i];
    // The song file names a part's chord by id; its names come from the catalog.
    if (const CData_Code* chord = engine_.Catalogs() != nullptr ? engine_.Catalogs()->FindChord(part.codeId) : nullptr) {
      part.chord1 = chord->chord1;
      part.chord2 = chord->chord2;
      part.group = chord->group;
    }
    engine_.Pusher().Push("Flash_InsertPart",
                          {static_cast<int>(i), part.codeText, part.chord1, part.codeId, part.codeType});
  }
  engine_.Timeline().UpdateTimeline();
}

bool EngineSongBuilder::AddNormalTrack(song::SongDocument&, const song::NormalTrackLoad& load) {
  // The catalog names the track; the text's name only stands in without one.
  const bool catalogNamed = engine_.Catalogs() != nullptr && engine_.Catalogs()->FindTrack(load.trackId).has_value();
  TrackRequest plan =
      LoadedTrack(load.trackId, load.volume, load.mute, load.solo, load.fxId, catalogNamed ? "" : load.trackName);
  plan.variationId = load.variationId;
  plan.variation2Id = load.variation2Id;
  plan.toneId = load.toneId;
  plan.pan = load.pan;
  plan.masterVolume = load.masterVolume;
  plan.blockIds = load.blockIds;
  plan.itemVolumes = load.itemVolumes;
  plan.itemMasterVolumes = load.itemMasterVolumes;
  return engine_.Timeline().AddTrack(plan) >= 0;
}

bool EngineSongBuilder::AddEffectTrack(song::SongDocument&, const song::EffectTrackLoad& load) {
  const int index =
      engine_.Timeline().AddTrack(LoadedTrack(std::string(song::kEffectTrackId), load.volume, load.mute, load.solo,
                                              load.fxId, load.trackName));
  if (index < 0) return false;
  for (const song::EffectItemLoad& item : load.items)
    engine_.Timeline().AddEffectItem(index, item.effectBlockId, item.positionMs, item.volume);
  return true;
}

bool EngineSongBuilder::AddGasaTrack(song::SongDocument&, const song::GasaTrackLoad& load) {
  TrackRequest plan = LoadedTrack(std::string(song::kGasaTrackId), "1000", "0", "0", -1, load.trackName);
  plan.lyrics = load.lyrics;
  return engine_.Timeline().AddTrack(plan) >= 0;
}

bool EngineSongBuilder::AddRecordTrack(song::SongDocument& song, const song::RecordTrackLoad& load) {
  const int index =
      engine_.Timeline().AddTrack(LoadedTrack(std::string(song::kRecordTrackId), load.volume, load.mute, load.solo,
                                              load.fxId, load.trackName));
  if (index < 0) return false;
  if (engine_.RecordTrackIndex() < 0) engine_.SetRecordTrackIndex(index);
  // A section without a file name is a record track with no take yet.
  if (load.fileName.empty()) return true;
  CData_Track& track = *song.tracks[static_cast<size_t>(index)];
  auto take = std::make_unique<CData_RecordSong>();
  take->soundPath = load.fileName;
  take->length = load.length;
  take->position = load.positionMs;
  take->mono = load.mono;
  CData_Song* added = nullptr;
  {
    std::lock_guard second(engine_.Sync().SecondLock());
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    added = &track.AddItem(std::move(take));
  }
  engine_.Players().LoadBlock(engine_.Players().Attach(*added, track), nullptr);
  return true;
}

void EngineSongBuilder::FinishLoad(song::SongDocument& song) {
  // The style list of the loaded song's tempo, which names its style (the
  // list in hand when the style was read may have been another tempo's).
  if (engine_.Catalogs() != nullptr) {
    try {
      const std::string& tempo = song.header.style.tempoId;
      engine_.Catalogs()->RebuildStyleList(0, tempo.empty() ? "2" : tempo);
    } catch (const CppSQLite3Exception&) {
    }
    for (const content::StyleListEntry& entry : engine_.Catalogs()->StyleList()) {
      if (entry.style.styleId != song.header.style.styleId) continue;
      if (entry.style.name != song.header.style.name) {
        song.header.style.name = entry.style.name;
        engine_.Pusher().Push("Flash_SetGenreText", {song.header.style.name});
      }
      break;
    }
  }
  const bool soloMode =
      std::any_of(song.tracks.begin(), song.tracks.end(), [](const auto& track) { return track->solo; });
  for (size_t i = 0; i < song.tracks.size(); ++i) {
    CData_Track& track = *song.tracks[i];
    track.muteCopy = track.mute;
    engine_.Players().SetTrackMute(track, soloMode ? !track.solo : track.mute);
    engine_.Pusher().Push("Flash_SetTrackVariationMute", {static_cast<int>(i), track.mute ? 1 : 0});
    engine_.Pusher().Push("Flash_SetTrackVariationSolo", {static_cast<int>(i), track.solo ? 1 : 0});
  }
  engine_.SetSongMasterVolumeValue(song.header.MasterVolume());
  (void)engine_.Mixer().ApplyMasterPreset();  // the song's master effects
  engine_.Pusher().Push("Flash_SetMasterVolume", {song.header.MasterVolume()});
  engine_.Timeline().UpdateTimeline();
  engine_.Timeline().SetModified(false);
  engine_.Timeline().ShowAllCells();
  engine_.Timeline().ShowAllTakes();
  engine_.Pusher().Push("Flash_DataLoadEnd", {});
  engine_.RefreshEmergencySnapshot();
  engine_.Edits().SongLoaded();
}

}  // namespace engine
