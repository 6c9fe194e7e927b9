// Sound resolution of song items: turns an item's block id into the path of
// its sound package and hands the item to the download worker, and rebuilds
// an item for its cell when the cell's context (tone, chord) or block
// changes. Runs on the UI thread.
#pragma once

#include <string>
#include <string_view>

#include "content/BlockQueries.h"
#include "content/ItemSoundSink.h"
#include "song/ItemSoundResolver.h"

class CData_Song;
class CData_EffectSong;
class CData_RecordSong;
class CData_Track;

namespace content {

enum class DownloadMode { Queue, Skip };
// MusicalEquivalent: the cell's context changed, so the item moves to the
// block of the new context that matches its old one (and its cached cell
// list is dropped).
enum class BlockChoice { Keep, MusicalEquivalent };

// The context of a cell: the track, the tone chosen for it and the part's
// chord id.
struct CellContext {
  std::string trackId;
  std::string toneId;
  std::string chordId;
};

struct ItemRebuild {
  std::string soundPath;  // "" when the item is off or its block is unknown
  BlockTiming timing;     // of the item's block in the cell list
};

class ContentItemResolver : public song::ItemSoundResolver {
 public:
  // `sink` may be null (nothing is queued or released).
  ContentItemResolver(const CatalogQueries& queries, ItemSoundSink* sink);

  // Resolves the block id through the item's candidate lists (its cached
  // cell list) to "<key><letter>_ef" and stores the path in the item.
  std::string ResolveItemSound(CData_Song& item, std::string_view trackId, DownloadMode download);
  // Effect items: "<id>E_ef", with display name and length from EFFECTBLOCK.
  std::string ResolveEffectSound(CData_EffectSong& item, DownloadMode download);
  ItemRebuild RebuildItem(CData_Song& item, const CellContext& cell, BlockChoice choice, DownloadMode download);

  // song::ItemSoundResolver
  void ResolveBlockItem(CData_Song& item, const CData_Track& track) override;
  void ResolveEffectItem(CData_EffectSong& item, const CData_Track& track) override;
  // A take's sound path is its own wave file; nothing to resolve.
  void ResolveRecordItem(CData_RecordSong& item, const CData_Track& track) override;

 private:
  void SetSoundPath(CData_Song& item, std::string path);
  void SwitchOff(CData_Song& item);

  BlockQueries mBlocks;
  ItemSoundSink* mSink;
};

// Fills the candidate lists of an item from its cached cell list.
void ParseCandidates(CData_Song& item);

}  // namespace content
