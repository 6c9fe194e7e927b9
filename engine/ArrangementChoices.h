// What the part and block commands offer the user for one part or cell: the
// chord codes suggested for a part, the blocks that fit a cell, and the sound
// a chord or a cell's block is auditioned with. Read-only over the core's
// song, catalogs and content database. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class CEngineMain;

struct CodeChoice {
  std::string codeId;
  std::string chordText;  // the chord's first name, as part headers show it
  int group = 0;          // match group: 1 recommended, 2 usual, 3 possible, 0 none
  uint32_t colour = 0;    // COLORREF (0x00BBGGRR) of the group
};

// The chord codes offered for part `partNumber`: the suggestions that follow
// the chord of the part before it (position partNumber - 1), filtered by the
// rating (1 recommended, 2 usual, 3 possible, other: all groups); a part
// number below 1, or beyond the song, offers the whole chord catalog. Event
// songs offer their event's chords.
std::vector<CodeChoice> CodeChoices(CEngineMain& engine, int partNumber, int ratingId);

struct CellBlockChoice {
  std::string name;
  std::string blockId;
  std::string mark;  // three characters: new, hit, spare ("100" ...)
};

// The blocks that fit cell (track, part) in its tone and the part's chord;
// nothing for a cell outside the song or a track without blocks.
std::optional<std::vector<CellBlockChoice>> CellBlockChoices(CEngineMain& engine, int track, int part);

// Whether the block is one of the cell's choices (or an off id).
bool IsCellChoice(CEngineMain& engine, int track, int part, const std::string& blockId);

struct PreviewSound {
  std::string soundPath;
  std::string startAndEnd;  // "<start ms>\x07<end ms>" or empty
};

// The block's sound in the cell's context; nothing when the block does not
// fit the cell.
std::optional<PreviewSound> CellBlockPreview(CEngineMain& engine, int track, int part, const std::string& blockId);
// The chord's preview sound; nothing for a code the catalog lacks.
std::optional<PreviewSound> ChordPreview(CEngineMain& engine, const std::string& codeId);

}  // namespace engine
