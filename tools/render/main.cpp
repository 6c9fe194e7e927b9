// riffbox-render: renders a song file to WAV, MP3, WMA, Ogg Vorbis or FLAC
// without the program's window (see RenderArguments.h for the command line).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/render/RenderArguments.h"
#include "tools/render/SongRender.h"

namespace {

std::atomic<bool> g_cancel{false};

void AskCancel(int) { g_cancel.store(true); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto arguments = render_tool::ParseRenderArguments(args, error);
  if (!arguments) {
    std::fprintf(stderr, "riffbox-render: %s\n%s", error.c_str(), render_tool::kUsage);
    return render_tool::kExitUsage;
  }
  if (arguments->help) {
    std::fputs(render_tool::kUsage, stdout);
    return render_tool::kExitOk;
  }
  // The first Ctrl-C cancels the export (no partial file is left); a second
  // one ends the program at once.
  struct sigaction action {};
  action.sa_handler = AskCancel;
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  render_tool::RenderRun run;
  run.arguments = *arguments;
  run.progress = isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
  run.cancel = &g_cancel;
  return render_tool::RunSongRender(run);
}
