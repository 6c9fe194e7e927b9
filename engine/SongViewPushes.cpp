/*
 * Repaints the views after an in-place restore by sending the pushes a song load sends.
 * PushWholeSong reads the header, parts and tracks of the engine's song and pushes them in a fixed
 * order. The helpers give the song times and each effect track's items. Texts that need the
 * content catalogs are left out when there are none.
 */
#include "engine/SongViewPushes.h"

#include <string>

#include "content/ContentCatalogs.h"
#include "engine/CEngineMain.h"
#include "engine/CStatic_Track.h"
#include "song/CData_EffectSong.h"

namespace engine {
namespace {

// The current part is the position divided by the part length, 0 when the length is 0: at 9500 ms
// with 2000 ms parts it is part 4.
void PushTimes(CEngineMain& engine) {
  const CStatic_Track& timeline = engine.Timeline();
  const int partLength = timeline.PartLengthMs();
  const int position = engine.Sync().SongPosition();
  engine.Pusher().Push("Flash_SetPartperTime", {partLength});
  engine.Pusher().Push("Flash_SetTotalTime", {partLength > 0 ? position / partLength : 0,
                                              static_cast<int>(engine.Song().parts.size()), position,
                                              timeline.SongEndMs()});
}

// Each item of the track gets one insert, indexed by its place in the track. An item that is not
// an effect goes with an empty name and length 0, and a length in seconds becomes truncated
// milliseconds, so 1.25 gives 1250.
void PushEffectItems(CEngineMain& engine, int index, const CData_Track& track) {
  const auto& items = track.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto* effect = dynamic_cast<const CData_EffectSong*>(items[i].get());
    engine.Pusher().Push("Flash_InsertEffectItem",
                         {index, effect != nullptr ? effect->displayName : std::string(), static_cast<int>(i),
                          static_cast<int>((effect != nullptr ? effect->length : 0.0) * 1000), items[i]->position});
  }
}

}  // namespace

void PushWholeSong(CEngineMain& engine, bool tempoChanged) {
  FlashPusher& push = engine.Pusher();
  const song::SongDocument& song = engine.Song();
  const song::SongHeader& header = song.header;
  content::ContentCatalogs* catalogs = engine.Catalogs();

  // The views are cleared before anything is inserted.
  push.Push("Flash_Clear", {});
  push.Push("Flash_SetTitleText", {header.title});
  if (catalogs != nullptr) push.Push("Flash_SetGenreText", {header.style.name});
  push.Push("Flash_SetMasterVolume", {header.MasterVolume()});
  // The tempo text goes only when the tempo changed; with no BPM in the catalog, the header's own
  // bpm is shown.
  if (tempoChanged && catalogs != nullptr) {
    const std::string bpm = catalogs->BpmOfTempo(header.style.tempoId);
    push.Push("Flash_SetTempoText", {bpm.empty() ? std::to_string(header.style.bpm) : bpm});
  }
  // Without catalogs, or without a matching key, the key text is empty.
  const CData_KeyTable* key = catalogs != nullptr ? catalogs->FindKey(header.style.keyId) : nullptr;
  push.Push("Flash_SetKeyText", {key != nullptr ? key->keyName : std::string()});

  for (size_t i = 0; i < song.parts.size(); ++i) {
    const CData_Code& part = *song.parts[i];
    push.Push("Flash_InsertPart", {static_cast<int>(i), part.codeText, part.chord1, part.codeId, part.codeType});
  }
  PushTimes(engine);

  CStatic_Track& timeline = engine.Timeline();
  // A row shows the mute its track was read with; solo mode follows below.
  int rows = 0;
  for (const auto& track : song.tracks) {
    if (track->IsRecord() || track->IsGasa()) continue;
    timeline.PushTrackRow(rows, *track, track->muteCopy);
    if (track->IsEffect()) PushEffectItems(engine, rows, *track);
    ++rows;
  }
  // Record rows start at the index the lyrics row took, each one inserted above it: with 3
  // instrument tracks, 1 lyrics track and 2 records, the lyrics row goes to 3, then records go to
  // 3 and 4.
  const int recordRows = rows;
  for (const auto& track : song.tracks)
    if (track->IsGasa()) timeline.PushTrackRow(rows++, *track, track->muteCopy);
  int records = 0;
  for (const auto& track : song.tracks)
    if (track->IsRecord()) timeline.PushTrackRow(recordRows + records++, *track, track->muteCopy);

  // Mute and solo use the index in song.tracks, counting record and lyrics tracks, not the row
  // index.
  for (size_t i = 0; i < song.tracks.size(); ++i) {
    push.Push("Flash_SetTrackVariationMute", {static_cast<int>(i), song.tracks[i]->mute ? 1 : 0});
    push.Push("Flash_SetTrackVariationSolo", {static_cast<int>(i), song.tracks[i]->solo ? 1 : 0});
  }
  // The master volume and times are pushed again after the rows, keeping the load's order.
  push.Push("Flash_SetMasterVolume", {header.MasterVolume()});
  PushTimes(engine);
  timeline.ShowAllCells();
  timeline.ShowAllTakes();
  push.Push("Flash_DataLoadEnd", {});
}

}  // namespace engine
