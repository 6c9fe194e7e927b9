// Starting songs: the lists the new-song popup browses (genres, automatic
// compositions, older songs, sample songs, event songs), their previews and
// the loading of one of them as the current song. The songs are song files
// fetched from the message server as "/rbw/<file name>".
//
// The list is kept in the core's catalogs (ContentCatalogs::StyleList);
// loading and previewing address an entry by its position in the list last
// built. Beside it this object keeps, per entry, the tempo choices of the
// entry's genre (App_GetTempoList) and the genre whose tempo samples are
// auditioned.
//
// UI thread only. Fetches block the UI thread for at most the request
// time-outs of the service context.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentCatalogs.h"

namespace engine {

class CEngineMain;

// List kinds: the same number selects the list and the way to load an entry.
enum class StartingKind : int { Genre = 1, AutoCompose = 2, OldSong = 3, Sample = 4, Event = 5, Tempo = 6 };

enum class StartingLoad {
  Loaded,
  NoSuchEntry,   // a position outside the list (message 1026)
  NoSongFile,    // the database or the server named no usable file (message 1026)
  FetchFailed,   // the message server did not deliver the song (message 1002 unless already reported)
  NotLoaded,     // the song text was refused (the loader showed why)
};

class StartingSongs {
 public:
  // Fetches a message-server object ("/rbw/x.rbw", "Gateway.php?...") and
  // returns its bytes, or nothing on failure.
  using Fetcher = std::function<std::optional<std::string>(const std::string& url)>;

  explicit StartingSongs(CEngineMain& engine);

  // Replaces the default fetcher (the core's message server).
  void SetFetcher(Fetcher fetcher) { fetch_ = std::move(fetcher); }

  // Builds list `kind` (1 to 5) in the core and returns it.
  const std::vector<content::StyleListEntry>& BuildList(int kind);
  const std::vector<content::StyleListEntry>& List() const;

  // The tempo choices of the genre at `index` of the list: its genre id, "|",
  // then "<tempo id>:<BPM>" per tempo with songs, joined with ","
  // ("3|2:90,4:140"); "" outside the list. The genre becomes the one whose
  // tempo samples are auditioned.
  std::string TempoChoices(int index);

  // Loading (playback and preview stop first). Kinds 1 to 5 by position.
  StartingLoad LoadEntry(StartingKind kind, int position);
  // A random song of any genre (the free-style start).
  StartingLoad LoadRandom();
  StartingLoad LoadByTempo(const std::string& tempoId, const std::string& genreId);
  // The song of an event contest, named by the message server.
  StartingLoad LoadContest(const std::string& contestNumber);

  // Auditions: a position outside the list is ignored.
  void PreviewEntry(int position);
  void PreviewTempo(const std::string& tempoId);

  // The genre whose tempo samples PreviewTempo plays.
  const std::string& CurrentGenreName() const { return genreName_; }

 private:
  struct Pick {
    std::string genreId;
    std::string fileName;
  };
  // One random song file of a genre: at the entry's tempo, the song's tempo,
  // or else the genre's first tempo with songs.
  std::optional<Pick> PickSongOfGenre(const std::string& genreId, const std::string& tempoId);
  StartingLoad LoadFile(const Pick& pick, const std::string& titleOverride);
  std::vector<std::string> TemposOfGenre(const std::string& genreId) const;
  void StopPlaybackAndPreview();
  void Report(StartingLoad result) const;
  std::optional<std::string> Fetch(const std::string& url) const;

  CEngineMain& engine_;
  Fetcher fetch_;
  std::string genreName_;
};

// A song file name the message server may be asked for: a plain file name
// (no folder, query, fragment, escape or control character, not "." or "..").
bool IsPlainSongFileName(const std::string& name);

}  // namespace engine
