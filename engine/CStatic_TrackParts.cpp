// The part row and cell edits of song assembly (see CStatic_Track.h).
#include <algorithm>

#include "content/BlockQueries.h"
#include "content/ContentCatalogs.h"
#include "content/CppSQLite3Exception.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/CStatic_Track.h"
#include "platform/Text.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "song/CData_Code.h"
#include "song/CData_NormalTrack.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

// Cap on the part count; only checked when an "SP" cell in an ordinary part would insert a new
// special part.
constexpr size_t kMaxParts = 30;

// An empty id, "0" and "OFF" all mean a cell with no block.
bool IsOffId(const std::string& blockId) { return blockId.empty() || blockId == "0" || blockId == "OFF"; }

}  // namespace

// True as soon as one instrument track has a block at `part`. Tracks whose item list is too short
// for `part` count as empty there.
bool CStatic_Track::PartHasBlocks(int part) {
  for (const auto& track : Tracks()) {
    if (!song::IsNormalTrackId(track->TrackId())) continue;
    const auto& items = track->Items();
    if (part < static_cast<int>(items.size()) && !IsOffId(items[static_cast<size_t>(part)]->blockId)) return true;
  }
  return false;
}

bool CStatic_Track::InsertPart(int position, const std::string& codeId, const std::string& name,
                               const std::string& codeType, bool at) {
  // Both a missing catalog and an unknown code id refuse the insert before anything changes.
  const CData_Code* chord = engine_.Catalogs() != nullptr ? engine_.Catalogs()->FindChord(codeId) : nullptr;
  if (chord == nullptr) return false;
  auto& parts = engine_.Song().parts;
  // A negative position clamps to 0; one past the last part is still allowed, and anything beyond
  // is refused.
  position = std::max(position, 0);
  if (position > static_cast<int>(parts.size())) return false;
  // With 3 parts and position 2, `at` gives index 2 (before the old third part) and no `at` gives
  // 3 (appended). The min keeps the index within the list.
  const int index = std::min(at ? position : position + 1, static_cast<int>(parts.size()));
  auto part = std::make_unique<CData_Code>(*chord);
  part->codeText = name;
  part->codeType = codeType;
  // The reference is taken before the move; the object stays where it is, so it is still valid
  // after the list owns it.
  const CData_Code& added = *part;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    parts.insert(parts.begin() + index, std::move(part));
    for (const auto& track : Tracks())
      if (song::IsNormalTrackId(track->TrackId())) AddBlockItem(*track, static_cast<size_t>(index), "0");
    // Only the sync thread's copy changes: bar and part length stay, and the end becomes part
    // length × part count, e.g. 4000 ms × 5 = 20000 ms. This object's own fields are left for
    // UpdateTimeline.
    SyncTimeline timeline = engine_.Sync().Timeline();
    timeline.partCount = static_cast<int>(parts.size());
    timeline.songEndMs = timeline.partLengthMs * timeline.partCount;
    engine_.Sync().SetTimeline(timeline);
  }
  modified_ = true;
  engine_.Pusher().Push("Flash_InsertPart",
                        {at ? position - 1 : index, added.codeText, added.chord1, added.codeId, added.codeType});
  // Pushes go out after the edit has ended, so the UI never blocks the scheduler.
  for (int track = 0; track < static_cast<int>(Tracks().size()); ++track)
    if (song::IsNormalTrackId(Tracks()[static_cast<size_t>(track)]->TrackId())) PushCell(track, index);
  return true;
}

// Drops the part and each instrument track's cell at that index; effect and record items are not
// per part, so they stay.
bool CStatic_Track::DeletePart(int index, bool force) {
  auto& parts = engine_.Song().parts;
  if (!ValidPart(index)) return false;
  // Without `force` the last remaining part is refused with an error message; special-part cleanup
  // passes force to get past this.
  if (parts.size() == 1 && !force) {
    if (engine_.Messages() != nullptr)
      engine_.Messages()->ShowErrorMessage(settings::msg::kErrorLastPart, settings::Delivery::Send);
    return false;
  }
  // Holds the detached cells so they are destroyed only after the timeline edit has released the
  // lock.
  std::vector<std::unique_ptr<CData_Song>> removed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    parts.erase(parts.begin() + index);
    for (const auto& track : Tracks()) {
      auto& items = track->Items();
      if (!song::IsNormalTrackId(track->TrackId()) || index >= static_cast<int>(items.size())) continue;
      removed.push_back(std::move(items[static_cast<size_t>(index)]));
      items.erase(items.begin() + index);
    }
  }
  removed.clear();  // freed outside the lock
  modified_ = true;
  // Recomputes the song end and restamps the instrument block starts of the parts that shifted
  // left.
  UpdateTimeline();
  return true;
}

bool CStatic_Track::CopyPart(int target, int source) {
  auto& parts = engine_.Song().parts;
  if (!ValidPart(target) || !ValidPart(source)) return false;
  // The copy always goes directly after `target`, whichever side `source` is on.
  const int index = target + 1;
  auto part = std::make_unique<CData_Code>(*parts[static_cast<size_t>(source)]);
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    parts.insert(parts.begin() + index, std::move(part));
    for (const auto& track : Tracks()) {
      if (!song::IsNormalTrackId(track->TrackId())) continue;
      const auto& items = track->Items();
      // Items are held by pointer, so the source stays put while the copy goes in.
      const CData_Song* original = source < static_cast<int>(items.size()) ? items[static_cast<size_t>(source)].get() : nullptr;
      // A track too short to have a cell at `source` gets an off cell, so the lists stay aligned.
      CData_Song& copy = AddBlockItem(*track, static_cast<size_t>(index), original ? original->blockId : "0");
      if (original != nullptr) {
        copy.volume = original->volume;
        copy.masterVolume = original->masterVolume;
        // The block list is copied as well, so the copy starts from the same block data as the
        // original.
        copy.cellList = original->cellList;
        // Volumes are copied first, then the gain is recomputed from the track's own gain.
        copy.UpdateGain(track->Gain());
      }
    }
  }
  modified_ = true;
  const CData_Code& added = *parts[static_cast<size_t>(index)];
  engine_.Pusher().Push("Flash_InsertPart", {index, added.codeText, added.chord1, added.codeId, added.codeType});
  for (int track = 0; track < static_cast<int>(Tracks().size()); ++track) {
    if (!song::IsNormalTrackId(Tracks()[static_cast<size_t>(track)]->TrackId())) continue;
    // Resolution queues the copy's download, which is why it runs after the edit.
    ResolveCell(*Tracks()[static_cast<size_t>(track)], index);
    PushCell(track, index);
  }
  UpdateTimeline();
  return true;
}

bool CStatic_Track::MovePart(int from, int target, bool before) {
  auto& parts = engine_.Song().parts;
  if (!ValidPart(from) || !ValidPart(target)) return false;
  // Example: from 1, target 3, after → 4, then 3 once part 1 has been taken out; from 3, target 1,
  // before → 1, unchanged.
  int to = before ? target : target + 1;
  if (to > from) --to;  // the index once the part has left its place
  // Dropping a part onto its own place succeeds without any edit.
  if (to == from) return true;
  // Takes the owning pointer out, closes the gap, and reinserts it; the same code serves the part
  // list and each item list.
  auto move = [&](auto& list) {
    auto element = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(element));
  };
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    move(parts);
    // A track whose item list doesn't reach both indices keeps its cells in their old order.
    for (const auto& track : Tracks())
      if (song::IsNormalTrackId(track->TrackId()) && static_cast<int>(track->Items().size()) > std::max(from, to))
        move(track->Items());
  }
  modified_ = true;
  UpdateTimeline();
  return true;
}

// Sets one instrument cell's block. "SP" tracks follow the special-part rules; other tracks may
// leave a special part empty, which is then removed.
bool CStatic_Track::SetBlockVariation(int track, int part, const std::string& blockId) {
  if (!ValidTrack(track) || !ValidPart(part)) return false;
  CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  if (!song::IsNormalTrackId(owner.TrackId()) || part >= static_cast<int>(owner.Items().size())) return false;
  auto setCell = [&] {
    CData_Song& item = *owner.Items()[static_cast<size_t>(part)];
    // The old block's playback is freed before the id changes, so nothing keeps playing the
    // previous block.
    if (BlockPlayback* block = BlockPlayback::Of(item)) engine_.Players().FreeBlock(*block, KeepState::No);
    // "OFF" and an empty id are stored as "0".
    item.blockId = blockId == "OFF" || blockId.empty() ? "0" : blockId;
    ResolveCell(owner, part);
    modified_ = true;
  };
  auto& parts = engine_.Song().parts;
  if (SpecialKind(owner) == "SP") {
    // In a special part the cell changes in place; if the part is left with no block on any track,
    // it is deleted (forced) and the UI is told.
    if (parts[static_cast<size_t>(part)]->IsSpecialPart()) {
      setCell();
      PushCell(track, part);
      if (!PartHasBlocks(part)) {
        DeletePart(part, true);
        engine_.Pusher().Push("Flash_DeletePart", {part});
      }
      return true;
    }
    // Switching off an "SP" cell in an ordinary part changes nothing.
    if (IsOffId(blockId)) return false;
    if (parts.size() >= kMaxParts) {
      if (engine_.Messages() != nullptr)
        engine_.Messages()->ShowErrorMessage(settings::msg::kErrorPartLimit, settings::Delivery::Send);
      return false;
    }
    const CData_Code& current = *parts[static_cast<size_t>(part)];
    const std::string codeId = current.codeId;
    const std::string codeText = current.codeText;
    // A copy of the part's chord and name goes in at `part` as a special part, and the ordinary
    // part moves to part + 1. For example, a block on an "SP" track in part 2 lands in the new
    // special part 2.
    if (!InsertPart(part, codeId, codeText, "SP", true)) return false;
    // InsertPart only updated the sync thread's timeline; this brings this object's lengths and
    // block starts in line.
    UpdateTimeline();
    setCell();
    PushCell(track, part, true);
    return true;
  }
  setCell();
  PushCell(track, part);
  RemoveEmptySpecialParts(part);
  return true;
}

bool CStatic_Track::SetBlockOn(int track, int part, bool on) {
  if (!ValidTrack(track)) return false;
  CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  if (!song::IsNormalTrackId(owner.TrackId()) || part < 0 || part >= static_cast<int>(owner.Items().size()))
    return false;
  CData_Song& item = *owner.Items()[static_cast<size_t>(part)];
  // Attaching first makes the playback, and with it the remembered block id, exist even for a cell
  // that never had one.
  BlockPlayback& block = engine_.Players().Attach(item, owner);
  // A cell already in the requested state is reported as unchanged.
  if (on == !IsOffId(item.blockId)) return false;
  engine_.Players().FreeBlock(block, KeepState::No);
  if (on) {
    // Switching on needs the block remembered from an earlier switch-off; without one, nothing
    // happens.
    if (block.keptBlockId.empty()) return false;
    item.blockId = block.keptBlockId;
  } else {
    // Remembers the block so that a later switch-on can restore it.
    block.keptBlockId = item.blockId;
    item.blockId = "0";
  }
  ResolveCell(owner, part);
  modified_ = true;
  PushCell(track, part);
  return true;
}

// Switches every cell of one instrument track on or off in a single edit. "SP" tracks are only
// touched with `force`.
void CStatic_Track::SetTrackBlocks(int track, bool on, bool force) {
  if (!ValidTrack(track)) return;
  CData_Track& owner = *Tracks()[static_cast<size_t>(track)];
  auto& parts = engine_.Song().parts;
  // A track that has more cells than there are parts is left alone.
  if (!song::IsNormalTrackId(owner.TrackId()) || owner.Items().size() > parts.size()) return;
  const std::string kind = SpecialKind(owner);
  if (kind == "SP" && !force) return;
  // Drum and "SPSUB" tracks, or a forced call, also reach cells in special parts; other tracks
  // skip those parts.
  const bool everyPart = owner.IsDrum() || kind == "SPSUB" || force;
  std::vector<int> changed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    for (int part = 0; part < static_cast<int>(owner.Items().size()); ++part) {
      if (!everyPart && parts[static_cast<size_t>(part)]->IsSpecialPart()) continue;
      CData_Song& item = *owner.Items()[static_cast<size_t>(part)];
      BlockPlayback& block = engine_.Players().Attach(item, owner);
      if (on == !IsOffId(item.blockId)) continue;
      if (on && block.keptBlockId.empty()) continue;
      engine_.Players().FreeBlock(block, KeepState::No);
      if (on) {
        item.blockId = block.keptBlockId;
      } else {
        block.keptBlockId = item.blockId;
        item.blockId = "0";
      }
      changed.push_back(part);
    }
  }
  // Resolution follows the edit because it queues downloads.
  for (int part : changed) ResolveCell(owner, part);
  if (!changed.empty()) modified_ = true;
  // Every cell of the track is pushed again, not only the ones that changed.
  for (int part = 0; part < static_cast<int>(owner.Items().size()); ++part) PushCell(track, part);
}

void CStatic_Track::RemoveEmptySpecialParts(int lastPart, bool force) {
  auto& parts = engine_.Song().parts;
  bool removedAny = false;
  // Walking downward means a deletion never shifts the index of a part still to be checked.
  for (int part = std::min(lastPart, static_cast<int>(parts.size()) - 1); part >= 0; --part) {
    if (!parts[static_cast<size_t>(part)]->IsSpecialPart() || PartHasBlocks(part)) continue;
    // Without `force`, DeletePart refuses the only remaining part; the walk just moves on.
    if (!DeletePart(part, force)) continue;
    engine_.Pusher().Push("Flash_DeletePart", {part});
    removedAny = true;
  }
  if (removedAny) UpdateTimeline();
}

void CStatic_Track::ShowAllCells() {
  for (int index = 0; index < static_cast<int>(Tracks().size()); ++index) {
    const CData_Track& owner = *Tracks()[static_cast<size_t>(index)];
    if (!song::IsNormalTrackId(owner.TrackId())) continue;
    for (int part = 0; part < static_cast<int>(owner.Items().size()); ++part) PushCell(index, part);
  }
}

void CStatic_Track::RenameCells() {
  if (engine_.Queries() != nullptr) {
    const content::BlockQueries blocks(*engine_.Queries());
    const auto& parts = engine_.Song().parts;
    for (const auto& track : Tracks()) {
      const auto* normal = dynamic_cast<const CData_NormalTrack*>(track.get());
      if (normal == nullptr || !song::IsNormalTrackId(track->TrackId())) continue;
      const auto& items = track->Items();
      for (size_t part = 0; part < items.size() && part < parts.size(); ++part) {
        CData_Song& item = *items[part];
        if (item.IsEmptySlot() || item.cellList.empty()) continue;
        // A failed query keeps the cell's old list; its block names are then shown in the previous
        // language.
        try {
          std::string list = blocks.CellBlockList(track->TrackId(), normal->toneId, parts[part]->codeId);
          // Only the names differ between languages; an empty answer would
          // lose the block's timing, so the old list stays then.
          if (!list.empty()) item.cellList = std::move(list);
        } catch (const CppSQLite3Exception&) {
        }
      }
    }
  }
  ShowAllCells();
}

// Code fields come from the catalog chord while the part keeps its name and type. Playback of each
// instrument cell at the part is freed inside the edit, and the new blocks are chosen and
// downloaded after it.
bool CStatic_Track::SetPartCode(int part, const std::string& codeId) {
  const CData_Code* chord = engine_.Catalogs() != nullptr ? engine_.Catalogs()->FindChord(codeId) : nullptr;
  if (chord == nullptr || !ValidPart(part)) return false;
  CData_Code& code = *engine_.Song().parts[static_cast<size_t>(part)];
  std::vector<CData_Track*> changed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    code.codeId = chord->codeId;
    code.chord1 = chord->chord1;
    code.chord2 = chord->chord2;
    code.group = chord->group;
    for (const auto& track : Tracks()) {
      if (!song::IsNormalTrackId(track->TrackId()) || part >= static_cast<int>(track->Items().size())) continue;
      if (BlockPlayback* block = BlockPlayback::Of(*track->Items()[static_cast<size_t>(part)]))
        engine_.Players().FreeBlock(*block, KeepState::No);
      changed.push_back(track.get());
    }
  }
  // Rechord moves each cell to the block of the new chord that matches its old block.
  for (CData_Track* track : changed) ResolveCell(*track, part, CellChoice::Rechord);
  modified_ = true;
  engine_.Pusher().Push("Flash_SetPart", {part, code.codeText, code.chord1, code.codeId});
  for (int track = 0; track < static_cast<int>(Tracks().size()); ++track)
    if (song::IsNormalTrackId(Tracks()[static_cast<size_t>(track)]->TrackId())) PushCell(track, part);
  return true;
}

bool CStatic_Track::SetPartBlocksOn(int part, bool on) {
  if (!ValidPart(part)) return false;
  std::vector<std::pair<int, CData_Track*>> changed;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    for (int index = 0; index < static_cast<int>(Tracks().size()); ++index) {
      CData_Track& owner = *Tracks()[static_cast<size_t>(index)];
      // "SP" tracks are skipped because switching their cells belongs to the special-part rules.
      if (!song::IsNormalTrackId(owner.TrackId()) || SpecialKind(owner) == "SP") continue;
      if (part >= static_cast<int>(owner.Items().size())) continue;
      CData_Song& item = *owner.Items()[static_cast<size_t>(part)];
      BlockPlayback& block = engine_.Players().Attach(item, owner);
      // Cells already in the requested state, and switch-ons with no remembered block, are skipped
      // without counting as a change.
      if (on == !IsOffId(item.blockId)) continue;
      if (on && block.keptBlockId.empty()) continue;
      engine_.Players().FreeBlock(block, KeepState::No);
      if (on) {
        item.blockId = block.keptBlockId;
      } else {
        block.keptBlockId = item.blockId;
        item.blockId = "0";
      }
      changed.emplace_back(index, &owner);
    }
  }
  // Resolution queues the downloads, so it runs once the edit is over.
  for (const auto& [index, owner] : changed) ResolveCell(*owner, part);
  if (!changed.empty()) modified_ = true;
  // Only the cells that changed are pushed.
  for (const auto& [index, owner] : changed) PushCell(index, part);
  return true;
}

void CStatic_Track::ClearAllBlocks() {
  std::vector<std::unique_ptr<CData_Song>> removedEffects;
  std::vector<int> effectTracks;
  std::vector<std::pair<int, size_t>> recordTracks;
  {
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    for (int index = 0; index < static_cast<int>(Tracks().size()); ++index) {
      CData_Track& owner = *Tracks()[static_cast<size_t>(index)];
      if (owner.IsEffect()) {
        // Only effect tracks that had items get a UI delete push later.
        if (owner.Items().empty()) continue;
        for (auto& item : owner.Items()) removedEffects.push_back(std::move(item));
        owner.Items().clear();
        effectTracks.push_back(index);
        continue;
      }
      if (owner.IsRecord()) {
        // The take count is taken before DeleteTakes empties the list, so one delete push can be
        // sent per take.
        if (!owner.Items().empty()) recordTracks.emplace_back(index, owner.Items().size());
        continue;
      }
      if (!song::IsNormalTrackId(owner.TrackId())) continue;
      for (auto& item : owner.Items()) {
        if (BlockPlayback* block = BlockPlayback::Of(*item)) {
          engine_.Players().FreeBlock(*block, KeepState::No);
          // The remembered block is cleared too, so a later switch-on has nothing to bring back.
          block->keptBlockId.clear();
        }
        item->blockId = "0";
        item->soundPath.clear();
      }
    }
  }
  removedEffects.clear();  // freed outside the lock
  modified_ = true;
  for (int index = 0; index < static_cast<int>(Tracks().size()); ++index) {
    CData_Track& owner = *Tracks()[static_cast<size_t>(index)];
    if (!song::IsNormalTrackId(owner.TrackId())) continue;
    for (int part = 0; part < static_cast<int>(owner.Items().size()); ++part) PushCell(index, part);
  }
  // One push per effect track that had items.
  for (int index : effectTracks) engine_.Pusher().Push("Flash_DeleteEffectItem", {index, 0});
  for (const auto& [index, takes] : recordTracks) {
    DeleteTakes(*Tracks()[static_cast<size_t>(index)]);
    for (size_t take = 0; take < takes; ++take) engine_.Pusher().Push("Flash_DeleteRecordItem", {index});
  }
  // With every block off, each special part is empty and gets removed; the only remaining part is
  // still kept, since force is not set.
  RemoveEmptySpecialParts(static_cast<int>(engine_.Song().parts.size()) - 1);
}

// Refused without catalogs, or when the tempo table has no BPM text for the id.
bool CStatic_Track::ChangeTempo(const std::string& tempoId) {
  content::ContentCatalogs* catalogs = engine_.Catalogs();
  if (catalogs == nullptr) return false;
  const std::string bpm = catalogs->BpmOfTempo(tempoId);
  if (bpm.empty()) return false;
  CData_TempStyle& style = engine_.Song().header.style;
  style.tempoId = tempoId;
  // The BPM is the leading integer of the tempo table's text; that text goes to the UI unchanged.
  style.bpm = static_cast<int>(platform::ParseLeadingInt(bpm));
  try {
    catalogs->RebuildTempoCatalogs(tempoId);
  } catch (const CppSQLite3Exception&) {
    // The song keeps playing on the catalogs it has; the lists may be stale.
  }
  // The rebuilt catalog replaced the entries the song's tracks pointed at.
  for (const auto& track : Tracks())
    if (track->catalogEntry != nullptr) track->catalogEntry = catalogs->FindTrackTable(track->TrackId());
  modified_ = true;
  engine_.Pusher().Push("Flash_SetTempoText", {bpm});
  // Bar length, part length and song end follow the new BPM, and instrument block starts are
  // restamped.
  UpdateTimeline();
  return true;
}

}  // namespace engine
