// The command line of riffbox-render:
//   riffbox-render SONG.rbw -o OUT.{wav,mp3,wma,ogg,flac} [--bitrate N]
//                  [--no-signal] [--no-normalise] [--content PACK_DIR] [--service HOST:PORT]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace render_tool {

struct RenderArguments {
  std::string songPath;
  std::string outputPath;
  int format = 0;          // exporting::ExportFormat, from the output's extension
  unsigned bitrate = 128;  // MP3 only, kbit/s
  bool signal = true;
  bool normalise = true;  // -14 LUFS, true peak <= -1 dBTP
  std::string contentFolder;  // empty: the program's folder
  std::string serviceHost;    // empty: the configured service
  int servicePort = 0;
  bool help = false;
};

inline constexpr const char* kUsage =
    "usage: riffbox-render SONG.rbw -o OUT.{wav,mp3,wma,ogg,flac} [--bitrate N] [--no-signal]\n"
    "                      [--no-normalise] [--content PACK_DIR] [--service HOST:PORT]\n"
    "  -o OUT            the file to write; its extension chooses the format\n"
    "  --bitrate N       MP3 bitrate in kbit/s (32..320, default 128)\n"
    "  --no-signal       leave out the signal sound at the start\n"
    "  --no-normalise    the raw mix; by default the song is brought to -14 LUFS with\n"
    "                    its true peak at most -1 dBTP\n"
    "  --content DIR     the content pack (pattern.dat); default: the program's folder\n"
    "  --service H:P     the sound service; default: config.ini beside the program, else 127.0.0.1:8080\n";

// The arguments, or nullopt with `error` set to what is wrong.
std::optional<RenderArguments> ParseRenderArguments(const std::vector<std::string>& args, std::string& error);

}  // namespace render_tool
