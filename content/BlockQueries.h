// The block queries of sound resolution: which blocks fit a cell (track,
// tone, chord), the key whose audio a block uses (REF_ID, else ID), the
// first block of a context, the block that matches an old block in a new
// context, existence and preview-range checks, the chord preview probe and
// effect block information. Chords are normalised (NormalizeChord) before
// every query; ids pass ParseCatalogId and are bound. Event blocks join by
// UNION only under the event rule of the CatalogQueries they run with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/CatalogQueries.h"
#include "content/ListText.h"

namespace content {

// Column positions of a cell block list row.
enum CellListColumn : size_t {
  kCellTime = 0,
  kCellPreplay = 1,
  kCellVolume = 3,
  kCellPan = 4,
  kCellName = 6,
  kCellId = 8,
  kCellRefId = 9,
  kCellFlag = 10,
  kCellSortNum = 11,
};

// TIME, PREPLAY, VOLUME and PAN of one block row (decimal texts).
struct BlockTiming {
  bool found = false;
  std::string time;
  std::string preplay;  // pickup in quarter bars
  std::string volume;
  std::string pan;

  // How much earlier than its part the block starts: pickup x bar length / 4
  // (the pickup counts quarter bars), truncated.
  int PickupMs(int barLengthMs) const;
};

// The row of `block` (by ID or REF_ID) in a cell block list.
BlockTiming FindBlockTiming(std::string_view cellList, std::string_view block);
BlockTiming FindBlockTiming(const std::vector<ListRow>& cellRows, std::string_view block);

class BlockQueries {
 public:
  // Runs on the connection, event number and clock of `context`.
  explicit BlockQueries(const CatalogQueries& context);

  // All blocks of the cell in list text form: TIME, PREPLAY, 1000, VOLUME,
  // PAN, 'OFF', name, 0, ID, REF_ID, flag, SORTNUM; ordered by SORTNUM.
  std::string CellBlockList(std::string_view track, std::string_view tone, std::string_view chord) const;
  // The key of the block in the context, or "".
  std::string BlockKey(std::string_view track, std::string_view tone, std::string_view chord,
                       std::string_view block) const;
  // The key of the context's block with the lowest SORTNUM, or "".
  std::string FirstBlock(std::string_view track, std::string_view tone, std::string_view chord) const;
  // The key of the first block of the variation's first tone, or "".
  std::string FirstBlockOfVariation(std::string_view track, std::string_view variation,
                                    std::string_view chord) const;
  // The key of the block in the new context that matches `oldBlock`: by
  // English name on the drum track, by position (SORTNUM) elsewhere; the
  // first block when none matches. "" for an old block "0" or "" (no query).
  std::string EquivalentBlock(std::string_view track, std::string_view tone, std::string_view chord,
                              std::string_view oldBlock) const;
  // Whether a block with this key exists for the track and tone.
  bool BlockExists(std::string_view track, std::string_view tone, std::string_view block) const;
  // PRESTARTTIME, PREENDTIME of the block: the preview range in ms.
  struct PreRoll {
    std::string start;
    std::string end;
  };
  PreRoll PreRollTimes(std::string_view track, std::string_view block) const;
  // A general-track block of the chord, for the chord's preview; or "".
  std::string ChordProbe(std::string_view chord) const;
  // Display name and length (SONGTIME) of an effect block.
  struct EffectInfo {
    bool found = false;
    std::string name;
    std::string length;
  };
  EffectInfo EffectBlockInfo(std::string_view block) const;

 private:
  const CatalogQueries& mContext;
};

}  // namespace content
