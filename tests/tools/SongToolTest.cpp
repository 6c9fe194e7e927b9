// Runs the built riffbox-songtool on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/IniFile.h"
#include "song/SongProtection.h"

namespace {

namespace fs = std::filesystem;

// status stays -1 when popen fails or the tool did not exit normally.
struct RunResult {
  int status = -1;
  std::string out;  // stdout and stderr together
};

RunResult RunTool(const std::string& arguments) {
  const std::string command =
      std::string(RIFFBOX_BINARY_DIR) + "/bin/riffbox-songtool " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class SongToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the pid, so parallel runs do not share files. TearDown removes it
    // with everything in it.
    folder_ = fs::temp_directory_path() / ("riffbox_songtool_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }

  fs::path folder_;
};

// Written with LF line endings. The tool's output and the decoded file are compared against its
// CRLF form.
const std::string kSongText =
    "[GENERAL]\nfile_version=970\nuserid=u1\ntitle=Night Drive\nstyleid=14\ntempoid=3\nkeyid=1\n"
    "servicename=QLN\n[CODE]\ncodeid1=1\ncodetext1=C\ncodetype1=\ncodeid2=5\ncodetext2=G\ncodetype2=\n"
    "[TRACK1]\ntrackid=9\ntrackvariationid=31\ntrack2id=32\ntoneid=310\nsongids=1,2\n"
    "[TRACK2]\ntrackid=3\ntrackvariationid=21\ntoneid=210\nsongids=4,0\n"
    "[EFFECTTRACK0]\nvolume=1000\nid1=7\npos1=1.5\n"
    "[GASATRACK1]\ntrackid=15\ntrackname=Words\ngasa=la\\nla\n";

// Puts \r before each \n, so "a\nb\n" becomes "a\r\nb\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST_F(SongToolTest, EncodeDecodeAndCheckASong) {
  WriteFile("song.txt", kSongText);
  const RunResult encoded = RunTool(PathOf("song.txt") + " " + PathOf("song.rbw"));
  // Two paths with no command word must give status 2.
  EXPECT_EQ(encoded.status, 2) << encoded.out;  // no command

  const RunResult encode = RunTool("encode " + PathOf("song.txt") + " " + PathOf("song.rbw"));
  ASSERT_EQ(encode.status, 0) << encode.out;
  // value_or("") makes an unreadable file compare as empty text, so that case fails the check
  // instead of throwing.
  EXPECT_EQ(song::UnprotectSongText(platform::ReadFileBytes(PathOf("song.rbw")).value_or("")),
            WithCrLf(kSongText));

  const RunResult decode = RunTool("decode " + PathOf("song.rbw"));
  EXPECT_EQ(decode.status, 0);
  EXPECT_EQ(decode.out, WithCrLf(kSongText));

  const RunResult check = RunTool("check " + PathOf("song.rbw"));
  EXPECT_EQ(check.status, 0) << check.out;
  // The whole check report is compared exactly, line by line.
  EXPECT_EQ(check.out,
            "intact: yes\ntitle: Night Drive\nstyle: 14\ntempo: 3 (110 BPM)\nkey: 1 (D)\nparts: 2\n"
            "tracks: 4 (drum 1, effect 1, gasa 1, general 1)\n");
}

TEST_F(SongToolTest, BadInputGetsAClearMessageAndAFailureStatus) {
  std::string blob = song::ProtectSongText(WithCrLf(kSongText));
  // Flips one bit in the middle byte of a valid protected blob.
  blob[blob.size() / 2] ^= 0x04;
  WriteFile("damaged.rbw", blob);
  WriteFile("nosong.txt", "hello\nworld\n");
  // Plain CRLF text saved as .rbw: readable as an encode input, but not a protected song file.
  WriteFile("plain.rbw", WithCrLf(kSongText));

  struct Case {
    std::string arguments;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"decode " + PathOf("damaged.rbw"), 1, "damaged or not a song file"},
      {"check " + PathOf("damaged.rbw"), 1, "intact: no"},
      {"check " + PathOf("plain.rbw"), 1, "damaged or not a song file"},
      {"decode " + PathOf("missing.rbw"), 1, "cannot read"},
      {"decode " + folder_.string(), 1, "is a folder"},
      {"encode " + PathOf("nosong.txt") + " " + PathOf("x.rbw"), 1, "not a song text"},
      {"encode " + PathOf("missing.txt") + " " + PathOf("x.rbw"), 1, "cannot read"},
      {"encode " + PathOf("plain.rbw") + " " + PathOf("no/such/folder/x.rbw"), 1, "cannot write"},
      {"frobnicate", 2, "usage:"},
  };
  // SCOPED_TRACE tags any failure with the case's arguments. Each case needs its status and a
  // substring of its message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult result = RunTool(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
  }
  // None of the failing encode cases may leave an x.rbw behind.
  EXPECT_FALSE(fs::exists(PathOf("x.rbw")));
}

}  // namespace
