// riffbox-songtool: decode, encode and check protected song files (.rbw).
#include <iostream>
#include <string>
#include <vector>

#include "tools/songtool/SongToolCommands.h"

namespace {

constexpr const char* kUsage =
    "usage: riffbox-songtool decode SONG.rbw        print the song text (UTF-8)\n"
    "       riffbox-songtool encode TEXT OUT.rbw    protect a song text as a song file\n"
    "       riffbox-songtool check SONG.rbw         say whether a song file is intact and summarise it\n";

}  // namespace

// Dispatches on the exact argument count as well as the command word: 'decode' with an extra
// argument, for example, falls through to the usage text.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "decode") return songtool::Decode(args[1], std::cout, std::cerr);
  if (args.size() == 3 && args[0] == "encode")
    return songtool::Encode(args[1], args[2], std::cout, std::cerr);
  if (args.size() == 2 && args[0] == "check") return songtool::Check(args[1], std::cout, std::cerr);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // Usage errors exit with 2, apart from the commands' 1 for bad input or failure.
  std::cerr << kUsage;
  return 2;
}
