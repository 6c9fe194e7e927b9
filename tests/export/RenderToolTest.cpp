// riffbox-render as a program: a starting song of the content test pack,
// its packages fetched from the reference service, rendered to WAV and MP3;
// and the clear failures (missing or damaged song, unreachable service,
// unwritable target).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "Probe.h"
#include "SongExportFixture.h"
#include "export/OfflineRender.h"
#include "platform/IniFile.h"
#include "song/SongProtection.h"

extern "C" char** environ;

namespace export_song_test {
namespace {

struct ToolRun {
  int exitCode = -1;
  std::string errors;  // what it wrote to stderr
};

class RenderToolTest : public SongExportTest {
 protected:
  // Runs the built program with its own cache folder; stdout and stderr are
  // files, so it draws no progress bar.
  ToolRun Run(std::vector<std::string> args, const std::string& cache) {
    args.insert(args.begin(), std::string(RIFFBOX_BINARY_DIR) + "/bin/riffbox-render");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (!std::string(*entry).starts_with("XDG_CACHE_HOME=")) environment.emplace_back(*entry);
    environment.push_back("XDG_CACHE_HOME=" + cache);
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string errorsFile = dir.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.errors = platform::ReadFileBytes(errorsFile).value_or("");
    return run;
  }
  std::string Service() const { return "127.0.0.1:" + std::to_string(ServicePort()); }

  // A starting song cut to its first three parts (the intro's drum pickup
  // included), so a run fetches and renders a few packages, not the whole pack.
  std::string WriteSong() {
    const std::string path = dir.File("dance.rbw");
    std::ofstream(path, std::ios::binary) << song::ProtectSongText(CutSong(StartingSongText("dance_140_1.rbw"), 3, 3, 9));
    return path;
  }
};

TEST_F(RenderToolTest, RendersAStartingSongFetchedFromTheServiceToWavAndMp3) {
  const std::string song = WriteSong(), cache = dir.File("cache");
  const std::string wav = dir.File("dance.wav"), mp3 = dir.File("dance.mp3");

  ToolRun run = Run({song, "-o", wav, "--no-signal", "--content", PackFolder(), "--service", Service()}, cache);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "") << "quiet when not on a terminal";
  const export_test::WaveSamples wave = export_test::ReadWave(wav);
  ASSERT_TRUE(wave.ok);
  // From the drum intro's pickup (-428 ms) through three parts of 13714 ms and the 10 s tail.
  EXPECT_EQ(wave.Frames(), RenderFrames(-428, 3 * 13714 + exporting::kTailMs));
  EXPECT_GT(wave.Rms(1000, 40000), 0.02);

  // Again from the cache, now with the signal sound and encoded.
  run = Run({song, "-o", mp3, "--bitrate", "192", "--content", PackFolder(), "--service", Service()}, cache);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const export_test::Probe probe = export_test::ProbeFile(mp3);
  ASSERT_TRUE(probe.ok);
  EXPECT_EQ(probe.Field("codec_name"), "mp3");
  EXPECT_NEAR(probe.BitRate(), 192000, 3000);
  EXPECT_GT(probe.Duration(), wave.Frames() / 44100.0 + 0.3) << "the signal sound comes first";
  EXPECT_EQ(probe.tags.at("title"), "Dance 140 #1");
  EXPECT_EQ(probe.tags.at("artist"), "riffbox");
  EXPECT_EQ(probe.tags.at("encoder"), "RiffBox");
  EXPECT_EQ(probe.tags.at("comment"), "http://" + Service() + "/");
}

TEST_F(RenderToolTest, FailsClearlyWithoutWritingAnything) {
  const std::string song = WriteSong();
  const std::string damaged = dir.File("damaged.rbw");
  std::ofstream(damaged, std::ios::binary) << std::string(4096, '\x5a');
  const std::string out = dir.File("out.wav");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"missing song", {dir.File("none.rbw"), "-o", out}, 3, "no such file"},
      {"damaged song", {damaged, "-o", out, "--content", PackFolder()}, 3, "is damaged or not a song file"},
      {"unwritable target", {song, "-o", dir.File("no/such/folder/out.wav")}, 6, "cannot write"},
      {"no content", {song, "-o", out, "--content", dir.path()}, 4, "no content database"},
      {"unreachable service", {song, "-o", out, "--content", PackFolder(), "--service", "127.0.0.1:1"}, 5,
       "cannot fetch the song's sounds from the service at 127.0.0.1:1"},
      {"bad bitrate", {song, "-o", dir.File("out.mp3"), "--bitrate", "100"}, 2, "--bitrate must be one of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = Run(c.args, dir.File("empty-cache"));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace export_song_test
