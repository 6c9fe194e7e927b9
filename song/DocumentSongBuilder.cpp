/*
 * Turns each validated track load into a track with its items and appends it to the document's
 * track list, below any earlier tracks. Instrument tracks take their names from the catalog, the
 * other kinds from the load. Items get their gain from the track as they are added.
 */
#include "song/DocumentSongBuilder.h"

#include <algorithm>

#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"

namespace song {

bool DocumentSongBuilder::AddNormalTrack(SongDocument& song, const NormalTrackLoad& load) {
  // Kind 0, always enabled; only instrument tracks are looked up in the catalog.
  auto track =
      std::make_unique<CData_NormalTrack>(load.trackId, 0, load.volume, load.mute, load.solo, "1", catalog_);
  track->variationId = load.variationId;
  track->variation2Id = load.variation2Id;
  track->toneId = load.toneId;
  track->pan = load.pan;
  // Runs before any item exists, so the items added below take the final track gain.
  track->SetMasterVolume(load.masterVolume);
  track->fxId = load.fxId;
  // The catalog names the track; the text's name only stands in without one.
  if (track->trackName.empty()) track->trackName = load.trackName;

  // One item per part, whatever the text's lists hold.
  for (size_t i = 0; i < song.parts.size(); ++i) {
    // Example: three parts and block ids "12","15" give items "12", "15" and "0"; a missing volume
    // keeps the item's default of 1000.
    auto item = std::make_unique<CData_Song>(i < load.blockIds.size() ? load.blockIds[i] : "0");
    if (i < load.itemMasterVolumes.size()) item->masterVolume = load.itemMasterVolumes[i];
    if (i < load.itemVolumes.size()) item->volume = load.itemVolumes[i];
    track->AddItem(std::move(item));
  }
  song.tracks.push_back(std::move(track));
  return true;
}

bool DocumentSongBuilder::AddEffectTrack(SongDocument& song, const EffectTrackLoad& load) {
  // Built without the catalog, so the name comes only from the load.
  auto track = std::make_unique<CData_NormalTrack>(
      std::string(kEffectTrackId), CData_Track::kEffectOrRecordKind, load.volume, load.mute, load.solo, "1");
  track->fxId = load.fxId;
  track->trackName = load.trackName;
  // Items follow the load's order and positions, not the part count.
  for (const EffectItemLoad& itemLoad : load.items) {
    auto item = std::make_unique<CData_EffectSong>(itemLoad.effectBlockId);
    item->position = itemLoad.positionMs;
    item->volume = itemLoad.volume;
    track->AddItem(std::move(item));
  }
  song.tracks.push_back(std::move(track));
  return true;
}

bool DocumentSongBuilder::AddGasaTrack(SongDocument& song, const GasaTrackLoad& load) {
  // Any existing lyrics track, wherever it is in the list, refuses the new one.
  for (const auto& existing : song.tracks)
    if (existing->IsGasa()) return false;
  // Fixed full volume, not muted, not soloed, enabled.
  auto track = std::make_unique<CData_GasaTrack>(std::string(kGasaTrackId), CData_Track::kGasaKind, "1000",
                                                 "0", "0", "1");
  track->trackName = load.trackName;
  track->lyrics = load.lyrics;
  song.tracks.push_back(std::move(track));
  return true;
}

bool DocumentSongBuilder::AddRecordTrack(SongDocument& song, const RecordTrackLoad& load) {
  auto track = std::make_unique<CData_NormalTrack>(
      std::string(kRecordTrackId), CData_Track::kEffectOrRecordKind, load.volume, load.mute, load.solo, "1");
  track->fxId = load.fxId;
  track->trackName = load.trackName;
  // A section without a file name describes a record track with no take.
  if (!load.fileName.empty()) {
    auto take = std::make_unique<CData_RecordSong>();
    take->soundPath = load.fileName;
    take->length = load.length;
    take->position = load.positionMs;
    take->mono = load.mono;
    track->AddItem(std::move(take));
  }
  song.tracks.push_back(std::move(track));
  return true;
}

}  // namespace song
