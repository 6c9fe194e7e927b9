// Undo and redo of song edits by snapshots of the song's own text form.
//
// Every UI command runs inside an EditScope: the song text is taken before
// and after it, and a change becomes one step of the history, named by the
// command and its first argument. Undo and redo put a text back in place
// (SongRestore: only the header values, parts, tracks and cells that differ
// are rebuilt, untouched blocks keep their sounds), then tell the views the
// whole song with the pushes a load makes; a text the in-place path cannot
// express goes through the song loader. Playback goes on from where it was. Loading or starting a song
// clears the history (the song builder reports every load that is not a
// restore). The state is pushed as
//   Flash_SetUndoState(undoCommand, undoSubject, redoCommand, redoSubject)
// with empty commands when there is nothing to undo or redo.
//
// UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/EditHistory.h"

namespace engine {

class CEngineMain;

class SongUndo {
 public:
  explicit SongUndo(CEngineMain& engine) : engine_(engine) {}
  SongUndo(const SongUndo&) = delete;
  SongUndo& operator=(const SongUndo&) = delete;

  // One command's edit. Scopes nest (a modal loop inside a command serves
  // other requests); only the outermost one records. A load or a restore
  // inside the scope records nothing.
  class EditScope {
   public:
    EditScope(SongUndo& undo, std::string_view command, const std::vector<std::string>& arguments);
    ~EditScope();
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

   private:
    SongUndo& undo_;
    bool outermost_;
    EditStepName name_;
    std::string mergeKey_;
    unsigned generation_ = 0;
    std::string before_;
  };

  // Whether a command's run is wrapped at all: queries, previews, logging
  // and window moves never edit the song.
  static bool MayEdit(std::string_view command);
  // Commands whose repeats within a moment are one step (sliders, drags).
  static bool IsContinuous(std::string_view command);

  // False when there is nothing to undo (redo), a recording runs, or the
  // text could not be read back (the history is then cleared).
  bool Undo();
  bool Redo();

  // From the song builder at the end of every load.
  void SongLoaded();
  bool Restoring() const { return restoring_; }
  // A file the song no longer names (a deleted take): kept while a step of
  // the history may bring it back.
  void DeferRemoval(const std::string& path);
  // Program end: the history goes, and with it the files only it kept.
  void Close();

  // The song as text, the form the history holds.
  std::string SongText() const;
  // Tells the views what undo and redo would do now.
  void PushState();
  EditHistory& History() { return history_; }

 private:
  bool Restore(std::shared_ptr<const std::string> text);
  void NoteCleanText(const std::string& text);

  CEngineMain& engine_;
  EditHistory history_;
  int depth_ = 0;
  unsigned generation_ = 0;  // counts loads and restores
  bool restoring_ = false;
  // The text of the song as last saved or loaded: a restore that comes back
  // to it leaves the song unmodified.
  std::string cleanText_;
};

}  // namespace engine
