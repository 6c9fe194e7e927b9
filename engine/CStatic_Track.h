// Song assembly: the song's grid of parts (left to right) and tracks (top to
// bottom) turned into playable blocks. Keeps the timeline arithmetic, creates
// tracks of every kind with their blocks, sends each block that has a sound to
// resolution and download so that it ends on a paused channel, and enforces
// the rules on track order, part deletion and special parts.
//
// The parts and tracks live in the core's song document; this object edits
// them. UI thread only. Every edit of the lists runs as a timeline edit of
// the sync thread (its lock held, its edit flag set) so a scheduler tick never
// sees a half-built list. Downloads are queued and dropped blocks destroyed
// only after the edit, outside the lock (the download thread's hand-over
// takes the download locks first and then this lock).
//
// Track order, top to bottom: instrument, effect, record, lyrics tracks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CMainSyncThread.h"

class CData_Code;
class CData_NormalTrack;
class CData_Song;
class CData_Track;

namespace engine {

class CEngineMain;

// What AddTrack builds. Texts where the song file hands texts on.
struct TrackRequest {
  std::string trackId;
  std::string variationId;
  std::string variation2Id;  // drum track: the second variation
  std::string toneId;
  std::string name;          // empty: the kind's default name
  std::string volume = "1000";
  std::string mute = "0";
  std::string solo = "0";
  int pan = 63;
  int masterVolume = 1000;
  int fxId = -1;
  // Instrument tracks: one block id per part (missing ids are "0").
  std::vector<std::string> blockIds;
  std::vector<int> itemVolumes;
  std::vector<int> itemMasterVolumes;
  std::string lyrics;  // lyrics track
  int position = -1;   // list index; -1: the end of its kind's group
  // A song being read applies solo once all its tracks are in.
  bool joinSolo = true;
};

// Return values of AddTrack besides the new index.
inline constexpr int kTrackRefused = -1;
inline constexpr int kSecondLyricsTrack = -2;

// Track ranks of the order rule: 1 instrument, 2 effect, 3 record, 4 lyrics.
int TrackOrderRank(const CData_Track& track);

// The effect item grid: bar = truncate(beats / (tempo / 60) × 1000),
// step = truncate(bar / snap); whole bars, whole steps and one more step from
// half a step on. Snap 0, a position of 0 or less, or a step of 0 ms leaves
// the position as it is.
int SnapEffectPosition(int positionMs, int snap, int beatsPerBar, int tempo);

class CStatic_Track {
 public:
  explicit CStatic_Track(CEngineMain& engine);

  // Recomputes bar length, part length and song end from the style and tempo,
  // hands them to the sync thread, restamps instrument block starts and tells
  // the UI.
  void UpdateTimeline();
  int PartLengthMs() const { return partLengthMs_; }
  int BarLengthMs() const { return barLengthMs_; }
  int SongEndMs() const { return songEndMs_; }

  // The new track's index, or kTrackRefused / kSecondLyricsTrack.
  int AddTrack(const TrackRequest& plan);
  bool DeleteTrack(int index);
  bool MoveTrack(int from, int to);
  bool CopyTrack(int target, int source);
  // Removes every track (App_TrackInit), then the special parts left empty.
  void DeleteAllTracks();

  // Inserts after `position`, or at it when `at` is set.
  bool InsertPart(int position, const std::string& codeId, const std::string& name, const std::string& codeType,
                  bool at);
  bool DeletePart(int index, bool force);
  // Part copy (a copy of `source` with its blocks inserted after `target`)
  // and move (before or after `target`).
  bool CopyPart(int target, int source);
  bool MovePart(int from, int target, bool before);
  // The part takes the catalog chord of `codeId` (its name and code type
  // stay); every instrument cell of the part moves to the block of the new
  // chord that matches its old one. Pushes Flash_SetPart and the cells.
  // False for a part outside the song or a code the catalog lacks.
  bool SetPartCode(int part, const std::string& codeId);
  // Every instrument cell of the part on or off as SetBlockOn does, in one
  // timeline edit; effect-instrument tracks of kind "SP" are left alone.
  // False for a part outside the song.
  bool SetPartBlocksOn(int part, bool on);
  // Every instrument block off, every effect item and take deleted, then the
  // special parts left without blocks removed.
  void ClearAllBlocks();
  // The song's tempo by tempo id: BPM from the tempo table, the catalogs of
  // the tempo, Flash_SetTempoText and new song times. False for a tempo id
  // the tempo table lacks (nothing changes).
  bool ChangeTempo(const std::string& tempoId);

  // Cell edits with the special-part rules; true when the cell changed.
  bool SetBlockVariation(int track, int part, const std::string& blockId);
  bool SetBlockOn(int track, int part, bool on);
  void SetTrackBlocks(int track, bool on, bool force);
  // Removes every special part in which no instrument track has a block on,
  // walking from `lastPart` down to the first.
  void RemoveEmptySpecialParts(int lastPart, bool force = false);

  // Tells the UI the block of every instrument cell (after a song load).
  void ShowAllCells();
  // Tells the UI where each take of every record track lies (after a song load).
  void ShowAllTakes();
  // Reads every instrument cell's block list again in the content's current
  // language and shows every cell again (after a language switch: the
  // block names are the catalog's).
  void RenameCells();
  // Tells the UI a track's row (name, kind, colour, volume, mute, solo) as
  // the row `index` shows it; `mute` is the mute the row shows.
  void PushTrackRow(int index, const CData_Track& track, bool mute);

  // A new variation for the track (not for record and lyrics tracks): the
  // same timbre in it when there is one, else its first tone; the special
  // part rules ("SP" tracks lose every block, "SPSUB" and drum tracks their
  // blocks in special parts), every cell resolved again, and the pushes of
  // the new name (with the special kind, or "EVENT" for the first track of
  // the active event song), tone, colour and cells.
  bool SetTrackVariation(int track, const std::string& variationId);
  // Another tone of the track's variation: every cell moves to the block of
  // the new tone that matches its old one, is resolved again and shown.
  // False for a track without tones or a tone its variation lacks.
  bool SetTrackTone(int track, const std::string& toneId);

  // Effect items and takes.
  bool MoveItem(int track, int item, int startMs);
  // Removes a record track's takes with their files in the record folder.
  void DeleteTakes(CData_Track& track);
  // Removes an effect item (Flash_DeleteEffectItem); false for an index
  // outside the effect track.
  bool DeleteEffectItem(int track, int item);
  // Adds an effect item; without an effect track asks to add one.
  int AddEffectItem(int track, const std::string& effectBlockId, int startMs, int volume = 1000);
  // "SP", "SPSUB" or "".
  static std::string SpecialKind(const CData_Track& track);

  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

 private:
  std::vector<std::unique_ptr<CData_Track>>& Tracks();
  bool ValidTrack(int index);
  bool ValidPart(int index);
  bool AnySolo();
  std::string DefaultName(const std::string& trackId) const;
  int GroupEnd(int rank);
  // The order rule for a track of `rank` placed between `above` and `below`
  // (either may be null); the refusing message's code, or 0.
  static int OrderRefusal(int rank, const CData_Track* above, const CData_Track* below);
  void ShowOrderRefusal(int code);
  // A block item for an instrument track cell, with its playback attached.
  CData_Song& AddBlockItem(CData_Track& track, size_t index, const std::string& blockId);
  // Resolution and download of one cell (after the edit).
  // Rechord: the cell's chord changed, so its block moves to the matching
  // block of the new context.
  enum class CellChoice { Keep, Rechord };
  void ResolveCell(CData_Track& track, int part, CellChoice choice = CellChoice::Keep);
  void ResolveItem(CData_Track& track, CData_Song& item);
  void PushCell(int track, int part, bool endMark = false);
  void PushTrack(int index);
  // Flash_SetTimbreVariation with the track's tone name and number from the
  // catalog (empty and 0 for a tone it does not know).
  void PushTone(int index);
  bool PartHasBlocks(int part);
  void LeaveSolo(CData_Track& track);
  void StampInstrumentStarts();
  std::string ToneForVariation(const CData_NormalTrack& track, const std::string& variationId);

  // An undo puts parts, tracks and cells back with the same helpers.
  friend class SongRestore;

  CEngineMain& engine_;
  int barLengthMs_ = 0;
  int partLengthMs_ = 0;
  int songEndMs_ = 0;
  bool modified_ = false;
};

}  // namespace engine
