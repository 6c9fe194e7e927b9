// One run of riffbox-render: the song is loaded headless into an engine on
// the no-sound output (content databases from the pack folder, packages from
// the cache or fetched from the service), every block's sound is waited for,
// and the song is exported through the export dialog's own path (render,
// then encode), with progress on the terminal.
#pragma once

#include <atomic>
#include <cstdio>

#include "tools/render/RenderArguments.h"

namespace render_tool {

enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,
  kExitSong = 3,      // missing, unreadable or damaged song file
  kExitContent = 4,   // no content database in the pack folder
  kExitService = 5,   // the service cannot be reached or lacks a package
  kExitTarget = 6,    // the output cannot be written
  kExitExport = 7,    // the render or the encoder failed
  kExitCancelled = 130,
};

struct RenderRun {
  RenderArguments arguments;
  FILE* errors = stderr;
  bool progress = false;                    // draw a bar on `errors`
  const std::atomic<bool>* cancel = nullptr;  // set by a signal handler
};

int RunSongRender(const RenderRun& run);

}  // namespace render_tool
