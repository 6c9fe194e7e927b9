// The commands of riffbox-songtool. Each returns the process exit status
// (0 success, 1 bad input or failure) and writes its output and messages to
// the given streams.
#pragma once

#include <iosfwd>
#include <string>

namespace songtool {

// Prints the song text of a protected song file (UTF-8).
int Decode(const std::string& songPath, std::ostream& out, std::ostream& err);
// Protects a UTF-8 song text file (LF or CR LF line ends) as a song file.
// The text must be one the reader accepts.
int Encode(const std::string& textPath, const std::string& songPath, std::ostream& out, std::ostream& err);
// Says whether a song file is intact and summarises the song.
int Check(const std::string& songPath, std::ostream& out, std::ostream& err);

}  // namespace songtool
