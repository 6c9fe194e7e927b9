/*
 * Resolves the sound of song items from block lists. ResolveItemSound picks a key from the item's
 * cached candidates and sets its sound path; ResolveEffectSound does the same from an effect block
 * id and also fills in its name and length. RebuildItem first maps the block into the new cell
 * context, then refreshes the cached cell list and candidates, and then resolves the sound. Sound
 * paths are written under the item's lock, and the optional sink is asked to release a sound or
 * queue a download.
 */
#include "content/ContentItemResolver.h"

#include <cstdlib>
#include <mutex>

#include "content/SoundNames.h"
#include "platform/Text.h"
#include "song/CData_EffectSong.h"
#include "song/CData_RecordSong.h"
#include "song/CData_Song.h"
#include "song/CData_Track.h"

namespace content {
namespace {

// Both an empty id and "0" mean that no block is set.
bool IsOff(std::string_view block) { return block.empty() || block == "0"; }

}  // namespace

namespace {

void FillCandidates(CData_Song& item, const std::vector<ListRow>& rows) {
  item.candidateIds.clear();
  item.candidateRefIds.clear();
  for (const ListRow& row : rows) {
    // Rows too short to reach the ref id column are skipped, so both candidate vectors always grow
    // together and stay the same length.
    if (row.size() <= kCellRefId) continue;
    item.candidateIds.push_back(row[kCellId]);
    item.candidateRefIds.push_back(row[kCellRefId]);
  }
}

}  // namespace

void ParseCandidates(CData_Song& item) { FillCandidates(item, ParseListText(item.cellList)); }

ContentItemResolver::ContentItemResolver(const CatalogQueries& queries, ItemSoundSink* sink)
    : mBlocks(queries), mSink(sink) {}

void ContentItemResolver::SetSoundPath(CData_Song& item, std::string path) {
  // The download worker reads the path under the item's lock.
  std::lock_guard guard(item.lock);
  item.soundPath = std::move(path);
}

void ContentItemResolver::SwitchOff(CData_Song& item) {
  SetSoundPath(item, "");
  if (mSink) mSink->ReleaseSound(item);
}

std::string ContentItemResolver::ResolveItemSound(CData_Song& item, std::string_view trackId, DownloadMode download) {
  if (IsOff(item.blockId)) {
    SwitchOff(item);
    return {};
  }
  std::string key;
  for (size_t i = 0; i < item.candidateIds.size() && i < item.candidateRefIds.size(); ++i) {
    // A candidate matches on its id or on its ref id, and the first match wins. A ref id other
    // than "0" is preferred as the key.
    if (item.candidateIds[i] != item.blockId && item.candidateRefIds[i] != item.blockId) continue;
    key = item.candidateRefIds[i] != "0" ? item.candidateRefIds[i] : item.candidateIds[i];
    break;
  }
  // With no match, the old path is left unchanged and nothing is queued, unlike the off case,
  // which clears the path.
  if (key.empty()) return {};
  std::string path = BlockSoundPath(key, BlockTableOf(trackId).letter);
  SetSoundPath(item, path);
  if (download == DownloadMode::Queue && mSink) mSink->QueueDownload(item);
  return path;
}

std::string ContentItemResolver::ResolveEffectSound(CData_EffectSong& item, DownloadMode download) {
  // A non-empty effectBlockId takes precedence over blockId.
  const std::string& id = item.effectBlockId.empty() ? item.blockId : item.effectBlockId;
  if (IsOff(id)) {
    SwitchOff(item);
    return {};
  }
  const BlockQueries::EffectInfo info = mBlocks.EffectBlockInfo(id);
  // When the block is not found, the previous name and length are kept.
  if (info.found) {
    item.displayName = info.name;
    item.length = platform::ParseLeadingDouble(info.length);
  }
  std::string path = EffectSoundPath(id);
  SetSoundPath(item, path);
  if (download == DownloadMode::Queue && mSink) mSink->QueueDownload(item);
  return path;
}

ItemRebuild ContentItemResolver::RebuildItem(CData_Song& item, const CellContext& cell, BlockChoice choice,
                                             DownloadMode download) {
  if (choice == BlockChoice::MusicalEquivalent) {
    // The cached list belongs to the old context.
    item.cellList.clear();
    if (!IsOff(item.blockId)) {
      const std::string equivalent = mBlocks.EquivalentBlock(cell.trackId, cell.toneId, cell.chordId, item.blockId);
      // When there is no equivalent, the item is switched off.
      item.blockId = equivalent.empty() ? "0" : equivalent;
    }
  }
  if (!IsOff(item.blockId)) {
    const std::string key = mBlocks.BlockKey(cell.trackId, cell.toneId, cell.chordId, item.blockId);
    // BlockKey may replace the stored id with its key, so the candidate lookup later matches on
    // that key.
    if (!key.empty() && key != item.blockId) item.blockId = key;
  }
  ItemRebuild result;
  if (item.cellList.empty()) {
    item.cellList = mBlocks.CellBlockList(cell.trackId, cell.toneId, cell.chordId);
    // An empty cell list switches the item off, and ResolveItemSound then clears its sound.
    if (item.cellList.empty()) item.blockId = "0";
  }
  const std::vector<ListRow> rows = ParseListText(item.cellList);
  FillCandidates(item, rows);
  // The timing is looked up with the final block id, before the sound is resolved.
  result.timing = FindBlockTiming(rows, item.blockId);
  result.soundPath = ResolveItemSound(item, cell.trackId, download);
  return result;
}

void ContentItemResolver::ResolveBlockItem(CData_Song& item, const CData_Track& track) {
  ResolveItemSound(item, track.TrackId(), DownloadMode::Queue);
}

void ContentItemResolver::ResolveEffectItem(CData_EffectSong& item, const CData_Track&) {
  ResolveEffectSound(item, DownloadMode::Queue);
}

// Record items have no block sound, so there is nothing to resolve.
void ContentItemResolver::ResolveRecordItem(CData_RecordSong&, const CData_Track&) {}

}  // namespace content
