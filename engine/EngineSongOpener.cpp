/*
 * Passes open requests to the song document opener against the core's current song, and tells that
 * opener once that the main movie is ready. A null host or fetcher falls back to the built-in
 * quiet ones.
 */
#include "engine/EngineSongOpener.h"

#include <utility>

#include "engine/CEngineMain.h"

namespace engine {

EngineSongOpener::EngineSongOpener(CEngineMain& engine, song::SongTextLoader& loader, song::SongFileHost* host,
                                   song::UrlFetcher* fetcher)
    : engine_(engine),
      files_(loader, host != nullptr ? *host : quietHost_, fetcher != nullptr ? *fetcher : noFetcher_),
      opener_(files_) {}

void EngineSongOpener::Open(std::string name) { opener_.OpenSongDocument(engine_.Song(), std::move(name)); }

void EngineSongOpener::MainMovieReady() {
  // A repeated ready report is ignored, so EngineStarted reaches the opener at most once;
  // MarkReady also sets the flag, and after it this call does nothing.
  if (ready_) return;
  ready_ = true;
  opener_.EngineStarted(engine_.Song());
}

}  // namespace engine
