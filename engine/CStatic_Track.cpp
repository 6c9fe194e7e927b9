/*
 * Edits the song's track list and keeps the engine, the sync thread and the UI in step. Tracks are
 * kept in rank order (instrument, effect, record, lyrics), which AddTrack, MoveTrack and CopyTrack
 * enforce through TrackOrderRank, GroupEnd and OrderRefusal. Each insertion or removal in the
 * track or item lists runs inside a TimelineEdit, and block positions are written under the sync
 * lock, so the block scan never sees a half-changed list. Objects taken out are destroyed only
 * after the edit ends. After a change the methods set modified_, attach or resolve blocks through
 * the engine's players and resolver, and push the new state to the UI by named calls.
 */
#include "engine/CStatic_Track.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "content/CData_TrackTable.h"
#include "content/ContentItemResolver.h"
#include "content/ListText.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

// Only recorded takes have a length; any other item counts as 0 ms.
int TakeLengthMs(const CData_Song& item) {
  const auto* take = dynamic_cast<const CData_RecordSong*>(&item);
  return take != nullptr ? static_cast<int>(take->length) : 0;
}

}  // namespace

// Ranks give the top-to-bottom group order; anything that is not an effect, record or lyrics track
// is an instrument at rank 1.
int TrackOrderRank(const CData_Track& track) {
  if (track.IsEffect()) return 2;
  if (track.IsRecord()) return 3;
  if (track.IsGasa()) return 4;
  return 1;
}

int SnapEffectPosition(int positionMs, int snap, int beatsPerBar, int tempo) {
  // A snap, position or tempo of zero or less leaves the position unchanged.
  if (snap <= 0 || positionMs <= 0 || tempo <= 0) return positionMs;
  const int bar = static_cast<int>(beatsPerBar / (tempo / 60.0) * 1000);
  const int step = bar / snap;
  if (bar <= 0 || step <= 0) return positionMs;  // a grid finer than 1 ms: no grid
  const int withinBar = positionMs % bar;
  const int left = withinBar % step;
  // Rounds to the nearest grid step, with halves going up. At 4 beats and 120 bpm a bar is 2000
  // ms; with snap 4 the step is 500. So 2740 gives 2500 (the remainder 240 is under half a step)
  // and 2760 gives 3000.
  return positionMs / bar * bar + withinBar / step * step + static_cast<int>(left / static_cast<double>(step) + 0.5) * step;
}

CStatic_Track::CStatic_Track(CEngineMain& engine) : engine_(engine) {}

std::vector<std::unique_ptr<CData_Track>>& CStatic_Track::Tracks() { return engine_.Song().tracks; }

bool CStatic_Track::ValidTrack(int index) { return index >= 0 && index < static_cast<int>(Tracks().size()); }

bool CStatic_Track::ValidPart(int index) {
  return index >= 0 && index < static_cast<int>(engine_.Song().parts.size());
}

bool CStatic_Track::AnySolo() {
  return std::any_of(Tracks().begin(), Tracks().end(), [](const auto& track) { return track->solo; });
}

std::string CStatic_Track::SpecialKind(const CData_Track& track) {
  const auto* normal = dynamic_cast<const CData_NormalTrack*>(&track);
  // Only normal tracks that are FX instruments can be special; the kind then depends on the
  // variation id alone.
  if (normal == nullptr || !track.IsFxInst()) return {};
  const std::string& variation = normal->variationId;
  if (variation == "1080" || variation == "1082") return "SP";
  for (const char* sub : {"1", "356", "358", "359", "360"})
    if (variation == sub) return "SPSUB";
  return {};
}

std::string CStatic_Track::DefaultName(const std::string& trackId) const {
  const settings::MessageKey* key = nullptr;
  if (trackId == song::kEffectTrackId) key = &settings::msg::kEffectTrackName;
  if (trackId == song::kRecordTrackId) key = &settings::msg::kRecordTrackName;
  if (trackId == song::kGasaTrackId) key = &settings::msg::kLyricsTrackName;
  // Ids other than the effect, record and lyrics ids get no default name.
  if (key == nullptr) return {};
  const settings::MessageCatalog* catalog = engine_.MessageTexts();
  // Without a loaded catalog, the key's built-in text is used.
  return catalog != nullptr ? catalog->LookupMessage(*key) : std::string(key->defaultText);
}

// Returns the index just past the last track whose rank is at most `rank`, stopping at the first
// higher one. With ranks 1,1,2,3 and rank 2 it returns 3. It relies on the list already being in
// rank order.
int CStatic_Track::GroupEnd(int rank) {
  int end = 0;
  for (const auto& track : Tracks()) {
    if (TrackOrderRank(*track) > rank) break;
    ++end;
  }
  return end;
}

// Returns 0 when a track of `rank` may sit between `above` and `below`. Otherwise it returns 2000
// plus the rank of a higher-ranked track above, or 2010 plus the rank of a lower-ranked track
// below. For example, an instrument placed under a record track gives 2003.
int CStatic_Track::OrderRefusal(int rank, const CData_Track* above, const CData_Track* below) {
  if (above != nullptr && TrackOrderRank(*above) > rank) return 2000 + TrackOrderRank(*above);
  if (below != nullptr && TrackOrderRank(*below) < rank) return 2010 + TrackOrderRank(*below);
  return 0;
}

void CStatic_Track::ShowOrderRefusal(int code) {
  static const settings::MessageKey* const kKeys[] = {
      &settings::msg::kErrorNotBelowInstrument, &settings::msg::kErrorNotBelowEffect,
      &settings::msg::kErrorNotBelowRecord,     &settings::msg::kErrorNotBelowLyrics,
      &settings::msg::kErrorNotAboveInstrument, &settings::msg::kErrorNotAboveEffect,
      &settings::msg::kErrorNotAboveRecord,     &settings::msg::kErrorNotAboveLyrics};
  // Codes 2001..2004 map to slots 0..3 and 2011..2014 to slots 4..7; 2003 gives slot 2, the "not
  // below record" message. Any other code falls outside the table and shows nothing.
  const int slot = code >= 2011 ? 4 + code - 2011 : code - 2001;
  if (engine_.Messages() != nullptr && slot >= 0 && slot < 8)
    engine_.Messages()->ShowErrorMessage(*kKeys[slot], settings::Delivery::Send);
}

void CStatic_Track::UpdateTimeline() {
  const song::SongDocument& song = engine_.Song();
  const CData_TempStyle& style = song.header.style;
  const int beats = style.BeatsPerBarValue();
  const int bars = style.BarsPerPartValue();
  const int tempo = style.bpm;
  // 4 beats at 120 bpm give 4 * 60000 / 120 = 2000 ms. A tempo of zero or less gives zero lengths
  // rather than dividing by zero.
  barLengthMs_ = tempo > 0 ? beats * 60000 / tempo : 0;
  // 8 bars of 4 beats at 120 bpm give 8 * 4 * 60 / 120 * 1000 = 16000 ms per part.
  partLengthMs_ = tempo > 0 ? static_cast<int>(bars * beats * 60.0 / tempo * 1000) : 0;
  const int parts = static_cast<int>(song.parts.size());
  songEndMs_ = partLengthMs_ * parts;
  {
    // The timeline and the block start positions change together under the sync lock, so the
    // scheduler never reads one without the other.
    std::lock_guard lock(engine_.Sync().Lock());
    engine_.Sync().SetTimeline({parts, partLengthMs_, barLengthMs_, songEndMs_});
    StampInstrumentStarts();
  }
  const int position = engine_.Sync().SongPosition();
  engine_.Pusher().Push("Flash_SetPartperTime", {partLengthMs_});
  engine_.Pusher().Push("Flash_SetTotalTime",
                        {partLengthMs_ > 0 ? position / partLengthMs_ : 0, parts, position, songEndMs_});
}

void CStatic_Track::StampInstrumentStarts() {
  for (const auto& track : Tracks()) {
    if (!song::IsNormalTrackId(track->TrackId())) continue;
    const auto& items = track->Items();
    for (size_t part = 0; part < items.size(); ++part) {
      const BlockPlayback* block = BlockPlayback::Of(*items[part]);
      const int pickup = block != nullptr ? block->pickup : 0;
      // Runs with the sync lock held. A block starts at its part's start minus its pickup in
      // quarter bars: part 2 with 16000 ms parts, a 2000 ms bar and pickup 2 starts at 32000 -
      // 1000 = 31000 ms.
      items[part]->position = static_cast<int>(part) * partLengthMs_ - pickup * barLengthMs_ / 4;
    }
  }
}

CData_Song& CStatic_Track::AddBlockItem(CData_Track& track, size_t index, const std::string& blockId) {
  // An empty block id is stored as "0", the same id AddTrack passes for parts that have none.
  auto item = std::make_unique<CData_Song>(blockId.empty() ? "0" : blockId);
  item->pan = track.pan;  // the track's pan places its blocks
  item->UpdateGain(track.Gain());
  auto& items = track.Items();
  // An index past the end appends the item.
  index = std::min(index, items.size());
  CData_Song& added = **items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  // The item gets its BlockPlayback right away; finding its sound is left to ResolveCell.
  engine_.Players().Attach(added, track);
  return added;
}

void CStatic_Track::ResolveItem(CData_Track& track, CData_Song& item) {
  // Record takes load their sound directly, and effect items only queue their sound's download;
  // other kinds only get a BlockPlayback attached.
  BlockPlayback& block = engine_.Players().Attach(item, track);
  if (track.IsRecord()) {
    engine_.Players().LoadBlock(block, nullptr);  // from the record folder, else downloaded
  } else if (track.IsEffect()) {
    if (auto* effect = dynamic_cast<CData_EffectSong*>(&item); effect && engine_.Resolver())
      engine_.Resolver()->ResolveEffectSound(*effect, content::DownloadMode::Queue);
  }
}

void CStatic_Track::ResolveCell(CData_Track& track, int part, CellChoice choice) {
  auto* normal = dynamic_cast<CData_NormalTrack*>(&track);
  // Only normal tracks that have a cell at `part` are resolved.
  if (normal == nullptr || part < 0 || part >= static_cast<int>(track.Items().size())) return;
  CData_Song& item = *track.Items()[static_cast<size_t>(part)];
  BlockPlayback& block = engine_.Players().Attach(item, track);
  const auto& parts = engine_.Song().parts;
  // A part index with no matching song part uses chord id "0".
  const std::string chord = part < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(part)]->codeId : "0";
  content::ContentItemResolver* resolver = engine_.Resolver();
  if (resolver == nullptr) return;
  // An empty slot frees its sound and clears what it played, so the block scan has nothing to
  // start there.
  if (item.IsEmptySlot()) {
    engine_.Players().FreeBlock(block, KeepState::No);
    if (choice == CellChoice::Rechord) item.cellList.clear();  // it lists the old chord's blocks
    item.soundPath.clear();
    block.pickup = 0;
    return;
  }
  // Rechord asks for a musically equivalent block under the new chord; any other choice keeps the
  // current block.
  const content::ItemRebuild rebuilt = resolver->RebuildItem(
      item, {track.TrackId(), normal->toneId, chord},
      choice == CellChoice::Rechord ? content::BlockChoice::MusicalEquivalent : content::BlockChoice::Keep,
      content::DownloadMode::Queue);
  block.pickup = static_cast<int>(platform::ParseLeadingInt(rebuilt.timing.preplay));
  // The block scan reads the position, so it is written under the sync lock, using the same
  // formula as StampInstrumentStarts.
  std::lock_guard lock(engine_.Sync().Lock());
  item.position = part * partLengthMs_ - block.pickup * barLengthMs_ / 4;
}

void CStatic_Track::PushTrack(int index) {
  const CData_Track& track = *Tracks()[static_cast<size_t>(index)];
  PushTrackRow(index, track, track.mute);
}

// The mute to show is passed apart from the track, so a caller can show a state other than
// track.mute; PushTrack passes the track's own.
void CStatic_Track::PushTrackRow(int index, const CData_Track& track, bool mute) {
  // A track without a catalog entry shows colour 0.
  const int colour = track.catalogEntry != nullptr ? track.catalogEntry->color : 0;
  engine_.Pusher().Push("Flash_InsertTrackVariation",
                        {index, track.trackName, std::string(track.KindName()), colour, std::string()});
  engine_.Pusher().Push("Flash_SetTrackVariationVolume", {index, track.Volume()});
  engine_.Pusher().Push("Flash_SetTrackVariationMute", {index, mute ? 1 : 0});
  engine_.Pusher().Push("Flash_SetTrackVariationSolo", {index, track.solo ? 1 : 0});
  // The header shows the tone from the start, not only after a tone change.
  if (song::IsNormalTrackId(track.TrackId())) PushTone(index);
}

void CStatic_Track::ShowAllTakes() {
  // Every take on every record track is redrawn from its position and length.
  for (int index = 0; index < static_cast<int>(Tracks().size()); ++index) {
    const CData_Track& owner = *Tracks()[static_cast<size_t>(index)];
    if (!owner.IsRecord()) continue;
    for (const auto& take : owner.Items())
      engine_.Pusher().Push("Flash_SetRecordPos", {index, take->position, TakeLengthMs(*take)});
  }
}

void CStatic_Track::PushCell(int track, int part, bool endMark) {
  const CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  if (part < 0 || part >= static_cast<int>(owner.Items().size())) return;
  const CData_Song& item = *owner.Items()[static_cast<size_t>(part)];
  std::string name;
  if (!item.IsEmptySlot()) {
    for (const content::ListRow& row : content::ParseListText(item.cellList)) {
      // A row matches when either its id or its reference id equals the block id; rows too short
      // to hold the reference id are skipped.
      if (row.size() > content::kCellRefId &&
          (row[content::kCellId] == item.blockId || row[content::kCellRefId] == item.blockId)) {
        name = row[content::kCellName];
        break;
      }
    }
  }
  // The UI is sent "0" in place of the name "OFF", and an empty name when no row matched.
  if (name == "OFF") name = "0";
  engine_.Pusher().Push("Flash_SetBlockVariation", {track, part, name, std::string(endMark ? "End" : "")});
}

int CStatic_Track::AddTrack(const TrackRequest& plan) {
  const std::string& id = plan.trackId;
  // An empty track id is refused before anything is built.
  if (id.empty()) return kTrackRefused;
  std::unique_ptr<CData_Track> track;
  if (id == song::kGasaTrackId) {
    // At most one lyrics track may exist: a second one is refused with a message and
    // kSecondLyricsTrack.
    if (std::any_of(Tracks().begin(), Tracks().end(), [](const auto& existing) { return existing->IsGasa(); })) {
      if (engine_.Messages() != nullptr)
        engine_.Messages()->ShowErrorMessage(settings::msg::kOneLyricsTrackOnly, settings::Delivery::Send);
      return kSecondLyricsTrack;
    }
    auto lyrics = std::make_unique<CData_GasaTrack>(id, CData_Track::kGasaKind, plan.volume, plan.mute, plan.solo, "1");
    lyrics->lyrics = plan.lyrics;
    track = std::move(lyrics);
  } else {
    // Effect and record tracks are built as normal tracks with the shared special kind and no
    // catalogs; every other id gets the engine's catalogs.
    const bool special = id == song::kEffectTrackId || id == song::kRecordTrackId;
    auto normal = std::make_unique<CData_NormalTrack>(id, special ? CData_Track::kEffectOrRecordKind : 0, plan.volume,
                                                      plan.mute, plan.solo, "1",
                                                      special ? nullptr : engine_.Catalogs());
    normal->variationId = plan.variationId;
    normal->variation2Id = plan.variation2Id;
    normal->toneId = plan.toneId;
    track = std::move(normal);
  }
  if (!plan.name.empty()) track->trackName = plan.name;
  // When neither the request nor the constructor gives a name, the default for the id is used,
  // which is empty except for the effect, record and lyrics ids.
  if (track->trackName.empty()) track->trackName = DefaultName(id);
  track->pan = plan.pan;
  track->SetMasterVolume(plan.masterVolume);
  track->fxId = plan.fxId;
  if (plan.joinSolo && AnySolo()) {
    // Solo mode mutes every track that is not soloed, the new one too.
    track->mute = true;
    // muteCopy is what LeaveSolo restores when solo mode ends, so the new track comes back
    // unmuted.
    track->muteCopy = false;
  }
  const bool instrument = song::IsNormalTrackId(id);
  if (instrument) {
    // One block per part; ids beyond the last part are ignored.
    const size_t count = engine_.Song().parts.size();
    for (size_t i = 0; i < count; ++i) {
      // One item per song part: with 4 parts and 2 block ids, parts 2 and 3 get "0".
      CData_Song& item = AddBlockItem(*track, i, i < plan.blockIds.size() ? plan.blockIds[i] : "0");
      if (i < plan.itemVolumes.size()) item.volume = plan.itemVolumes[i];
      if (i < plan.itemMasterVolumes.size()) item.masterVolume = plan.itemMasterVolumes[i];
      // The gain is recomputed after the item's own volumes are set.
      item.UpdateGain(track->Gain());
    }
  }
  const int size = static_cast<int>(Tracks().size());
  // A negative position puts the track at the end of its rank group. Any other position is clamped
  // into 0..size without an order check.
  const int index = plan.position < 0 ? GroupEnd(TrackOrderRank(*track)) : std::clamp(plan.position, 0, size);
  CData_Track& added = *track;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    // Only the insertion needs the edit; the cells are resolved after it ends.
    Tracks().insert(Tracks().begin() + index, std::move(track));
  }
  modified_ = true;
  if (instrument)
    for (int part = 0; part < static_cast<int>(added.Items().size()); ++part) ResolveCell(added, part);
  PushTrack(index);
  return index;
}

void CStatic_Track::LeaveSolo(CData_Track& track) {
  track.solo = false;
  // The track's place in the list; a track not in the list gives the list size.
  const int index = static_cast<int>(std::find_if(Tracks().begin(), Tracks().end(),
                                                  [&](const auto& t) { return t.get() == &track; }) -
                                     Tracks().begin());
  engine_.Pusher().Push("Flash_SetTrackVariationSolo", {index, 0});
  // Another track is still soloed, so this one is now muted like every track that is not soloed.
  if (AnySolo()) {
    engine_.Players().SetTrackMute(track, true);
    engine_.Pusher().Push("Flash_SetTrackVariationMute", {index, 1});
    return;
  }
  // Solo mode has ended, so every track goes back to its muteCopy state.
  for (size_t i = 0; i < Tracks().size(); ++i) {
    CData_Track& each = *Tracks()[i];
    engine_.Players().SetTrackMute(each, each.muteCopy);
    engine_.Pusher().Push("Flash_SetTrackVariationMute", {static_cast<int>(i), each.mute ? 1 : 0});
  }
}

void CStatic_Track::DeleteTakes(CData_Track& track) {
  std::vector<std::unique_ptr<CData_Song>> removed;
  {
    // SecondLock is taken before the edit's lock; the takes leave the record track while both are
    // held.
    std::lock_guard second(engine_.Sync().SecondLock());
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    // The moved-from vector is cleared so the track is certainly left empty.
    removed = std::move(track.Items());
    track.Items().clear();
  }
  const std::filesystem::path recordFolder = engine_.Settings().RecordFolder();
  for (auto& take : removed) {
    // Only a file inside the record folder is ours to delete; a song file
    // must not be able to name any other path.
    // The file stays while an undo may bring the take back.
    const std::filesystem::path name = std::filesystem::path(take->soundPath).filename();
    take.reset();  // frees the sound first
    // The removal is handed to the edit history instead of done now.
    if (!name.empty()) engine_.Edits().DeferRemoval((recordFolder / name).string());
  }
}

bool CStatic_Track::DeleteTrack(int index) {
  if (!ValidTrack(index)) return false;
  CData_Track& track = *Tracks()[static_cast<size_t>(index)];
  const bool record = track.IsRecord();
  // Takes are deleted and solo is left while the track is still in the list, since LeaveSolo finds
  // its index there.
  if (record) DeleteTakes(track);
  if (track.solo) LeaveSolo(track);
  const bool specialPartOwner = SpecialKind(track) == "SP";
  std::unique_ptr<CData_Track> removed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    removed = std::move(Tracks()[static_cast<size_t>(index)]);
    Tracks().erase(Tracks().begin() + index);
  }
  // Destroyed after the edit has released the lock.
  removed.reset();  // its blocks withdraw their downloads and free their sounds
  modified_ = true;
  if (record) {
    // The engine's record track index is kept only if it still points at a record track after the
    // removal. Otherwise it becomes the last record track's index, or -1 when none is left.
    int lastRecord = -1;
    bool defaultKept = false;
    for (int i = 0; i < static_cast<int>(Tracks().size()); ++i) {
      if (!Tracks()[static_cast<size_t>(i)]->IsRecord()) continue;
      lastRecord = i;
      if (i == engine_.RecordTrackIndex()) defaultKept = true;
    }
    if (!defaultKept) engine_.SetRecordTrackIndex(lastRecord);
  }
  if (specialPartOwner) RemoveEmptySpecialParts(static_cast<int>(engine_.Song().parts.size()) - 1);
  return true;
}

void CStatic_Track::DeleteAllTracks() {
  std::vector<std::unique_ptr<CData_Track>> removed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    // Moving the vector out and clearing it empties the song's list inside the edit; the tracks
    // are destroyed after it ends.
    removed = std::move(Tracks());
    Tracks().clear();
  }
  removed.clear();
  modified_ = true;
  engine_.SetRecordTrackIndex(-1);
  engine_.Pusher().Push("Flash_TrackDeleteAll", {});
  RemoveEmptySpecialParts(static_cast<int>(engine_.Song().parts.size()) - 1);
}

bool CStatic_Track::MoveTrack(int from, int to) {
  if (!ValidTrack(from) || !ValidTrack(to)) return false;
  if (from == to) return true;
  auto& tracks = Tracks();
  // `rest` is the list without the moved track, so `to` indexes its final place, with rest[to-1]
  // above and rest[to] below. Moving the first of ranks 1,1,2,3 to index 3 puts it under rank 3
  // and is refused with 2003.
  std::vector<const CData_Track*> rest;
  for (int i = 0; i < static_cast<int>(tracks.size()); ++i)
    if (i != from) rest.push_back(tracks[static_cast<size_t>(i)].get());
  const CData_Track* above = to > 0 ? rest[static_cast<size_t>(to - 1)] : nullptr;
  const CData_Track* below = to < static_cast<int>(rest.size()) ? rest[static_cast<size_t>(to)] : nullptr;
  if (const int refusal = OrderRefusal(TrackOrderRank(*tracks[static_cast<size_t>(from)]), above, below)) {
    ShowOrderRefusal(refusal);
    return false;
  }
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    auto moved = std::move(tracks[static_cast<size_t>(from)]);
    tracks.erase(tracks.begin() + from);
    // Erasing and then inserting at `to` yields the same final index that was checked against
    // `rest`.
    tracks.insert(tracks.begin() + to, std::move(moved));
  }
  modified_ = true;
  return true;
}

bool CStatic_Track::CopyTrack(int target, int source) {
  if (!ValidTrack(target) || !ValidTrack(source)) return false;
  auto& tracks = Tracks();
  const auto* from = dynamic_cast<const CData_NormalTrack*>(tracks[static_cast<size_t>(source)].get());
  if (from == nullptr || !song::IsNormalTrackId(from->TrackId())) {
    if (engine_.Messages() != nullptr)
      engine_.Messages()->ShowErrorMessage(settings::msg::kErrorTrackNotCopyable, settings::Delivery::Send);
    return false;
  }
  // The copy goes directly below `target`, so `target` is its upper neighbour.
  const CData_Track* above = tracks[static_cast<size_t>(target)].get();
  const CData_Track* below =
      target + 1 < static_cast<int>(tracks.size()) ? tracks[static_cast<size_t>(target + 1)].get() : nullptr;
  if (const int refusal = OrderRefusal(TrackOrderRank(*from), above, below)) {
    ShowOrderRefusal(refusal);
    return false;
  }
  // Volume, mute and solo are passed as text, in the form the track constructor takes.
  auto copy = std::make_unique<CData_NormalTrack>(from->TrackId(), from->kind, std::to_string(from->Volume()),
                                                  from->mute ? "1" : "0", from->solo ? "1" : "0", "1",
                                                  engine_.Catalogs());
  copy->trackName = from->trackName;
  copy->variationId = from->variationId;
  copy->variation2Id = from->variation2Id;
  copy->toneId = from->toneId;
  copy->tones = from->tones;
  copy->pan = from->pan;
  copy->SetMasterVolume(from->MasterVolume());
  copy->muteCopy = from->muteCopy;
  copy->fxId = from->fxId;
  for (const auto& item : from->Items()) {
    // Each item is cloned and given its own BlockPlayback on the copy.
    CData_Song& cloned = copy->AddItem(item->Clone());
    engine_.Players().Attach(cloned, *copy);
  }
  CData_Track& added = *copy;
  const int index = target + 1;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    tracks.insert(tracks.begin() + index, std::move(copy));
  }
  modified_ = true;
  // Copies load afresh: the packages are cached and their bytes shared.
  for (int part = 0; part < static_cast<int>(added.Items().size()); ++part) ResolveCell(added, part);
  PushTrack(index);
  for (int part = 0; part < static_cast<int>(added.Items().size()); ++part) PushCell(index, part);
  return true;
}

bool CStatic_Track::MoveItem(int track, int item, int startMs) {
  if (!ValidTrack(track)) return false;
  CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  // Only effect items and record takes have free positions; instrument cells are placed by their
  // part.
  if ((!owner.IsEffect() && !owner.IsRecord()) || item < 0 || item >= static_cast<int>(owner.Items().size()))
    return false;
  CData_Song& moved = *owner.Items()[static_cast<size_t>(item)];
  {
    std::lock_guard lock(engine_.Sync().Lock());
    moved.position = startMs;
  }
  // The block is rearmed only after the new position is stored.
  if (BlockPlayback* block = BlockPlayback::Of(moved)) engine_.Players().RearmBlock(*block);
  modified_ = true;
  if (owner.IsEffect())
    engine_.Pusher().Push("Flash_SetEffectItem", {track, item, startMs});
  else  // the lane redraws the take from both values
    engine_.Pusher().Push("Flash_SetRecordPos", {track, startMs, TakeLengthMs(moved)});
  return true;
}

bool CStatic_Track::DeleteEffectItem(int track, int item) {
  if (!ValidTrack(track)) return false;
  CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  auto& items = owner.Items();
  // Only effect tracks allow item deletion here; a wrong track or index changes nothing.
  if (!owner.IsEffect() || item < 0 || item >= static_cast<int>(items.size())) return false;
  std::unique_ptr<CData_Song> removed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    removed = std::move(items[static_cast<size_t>(item)]);
    items.erase(items.begin() + item);
  }
  removed.reset();  // withdraws its download and frees its sound
  modified_ = true;
  engine_.Pusher().Push("Flash_DeleteEffectItem", {track, item});
  return true;
}

int CStatic_Track::AddEffectItem(int track, const std::string& effectBlockId, int startMs, int volume) {
  // A track that is not an effect track leads to a new effect track only when the song has none
  // and the user agrees; otherwise the result is -1.
  if (!ValidTrack(track) || !Tracks()[static_cast<size_t>(track)]->IsEffect()) {
    const bool anyEffectTrack =
        std::any_of(Tracks().begin(), Tracks().end(), [](const auto& t) { return t->IsEffect(); });
    // With an effect track already present, a wrong index is refused without asking.
    if (anyEffectTrack || engine_.Messages() == nullptr) return -1;
    if (engine_.Messages()->ShowMessageDialog(settings::msg::kAskAddEffectTrack, settings::MessageType::YesNo) !=
        settings::kResultYes)
      return -1;
    TrackRequest plan;
    plan.trackId = std::string(song::kEffectTrackId);
    track = AddTrack(plan);
    if (track < 0) return -1;
  }
  CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  auto effect = std::make_unique<CData_EffectSong>(effectBlockId);
  effect->position = startMs;
  effect->volume = volume;
  effect->pan = owner.pan;
  CData_EffectSong& added = *effect;
  int index = 0;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    owner.AddItem(std::move(effect));
    // The item is appended, so its index is the last one.
    index = static_cast<int>(owner.Items().size()) - 1;
  }
  // Resolved after the edit has ended, outside its lock.
  ResolveItem(owner, added);
  modified_ = true;
  engine_.Pusher().Push("Flash_InsertEffectItem",
                        {track, added.displayName, index, static_cast<int>(added.length * 1000), startMs});
  return index;
}

}  // namespace engine
