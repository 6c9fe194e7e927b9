// The core's open-request handling: a song document named by the host's
// song-file property, the command line or the open dialog (a song file, a
// "LOADSLOT:" slot, an "EXPORT" request, a "[/TRACKINFOLOAD/]" track list or
// a URL). A name that arrives before the main movie has reported that it is
// ready (App_FlashInitEnd) is held and served then, so the movie sees every
// push of the load. UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "song/SongDocumentOpener.h"
#include "song/SongFileHost.h"
#include "song/SongFiles.h"
#include "song/SongTextLoader.h"
#include "song/UrlFetcher.h"

namespace engine {

class CEngineMain;

class EngineSongOpener {
 public:
  // `host` and `fetcher` are not owned; null ones use the built-in answers
  // below (no question asked, no slot or URL loaded).
  EngineSongOpener(CEngineMain& engine, song::SongTextLoader& loader, song::SongFileHost* host,
                   song::UrlFetcher* fetcher);

  void Open(std::string name);
  // The main movie is ready: the held name (none: a new song) is served.
  void MainMovieReady();
  // Ready with a song already in place (a restored autosave): nothing held
  // is served.
  void MarkReady() { ready_ = true; }
  bool IsMainMovieReady() const { return ready_; }
  song::SongFiles& Files() { return files_; }

 private:
  // Without a control: every question allows, nothing is chosen or loaded.
  class QuietHost : public song::SongFileHost {
   public:
    bool AskSaveChanges() override { return true; }
    std::optional<std::string> ChooseSavePath(const std::string&) override { return std::nullopt; }
    std::string LastSongFolder() override { return folder_; }
    void SetLastSongFolder(const std::string& folder) override { folder_ = folder; }
    void LoadServerSlot(const std::string&) override {}
    void SetExportMode(const std::string&) override {}
    void StartNewSong() override {}

   private:
    std::string folder_;
  };
  class NoFetcher : public song::UrlFetcher {
   public:
    std::optional<std::string> Fetch(const std::string&) override { return std::nullopt; }
  };

  CEngineMain& engine_;
  QuietHost quietHost_;
  NoFetcher noFetcher_;
  song::SongFiles files_;
  song::SongDocumentOpener opener_;
  bool ready_ = false;
};

}  // namespace engine
