// The encoders, checked by what real decoders read back from their files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Probe.h"
#include "TempDir.h"
#include "export/WaveToSndfile.h"
#include "export/WaveToWma.h"
#include "export/WaveTomp3.h"

namespace exporting {
namespace {

using export_test::Probe;
using export_test::ProbeFile;

// The title mixes non-ASCII and ASCII characters, so each tag writer is checked on multibyte text.
const EncodeTexts kTexts{"봄날의 노래 Spring", "user01", "http://127.0.0.1:8080/", "RiffBox"};

// Keeps every reported done count and the last total, so a test can check that progress never goes
// back and ends at the total.
class RecordingProgress : public EncodeProgress {
 public:
  void OnEncodeProgress(uint64_t done, uint64_t total) override {
    calls.push_back(done);
    lastTotal = total;
  }
  std::vector<uint64_t> calls;
  uint64_t lastTotal = 0;
};

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

enum class Format { Mp3, Wma, Ogg, Flac };

// The bitrate matters only for MP3; Ogg is given a fixed quality of 0.4, and an unknown format
// returns false.
bool EncodeAs(Format format, const std::string& target, const std::string& wave,
              EncodeProgress* progress, unsigned bitrate = 128) {
  switch (format) {
    case Format::Mp3: return WaveTomp3(target, wave, kTexts, bitrate, 44100, progress);
    case Format::Wma: return WaveToWma(target, wave, kTexts, progress);
    case Format::Ogg: return WaveToOgg(target, wave, kTexts, 0.4, progress);
    case Format::Flac: return WaveToFlac(target, wave, kTexts, progress);
  }
  return false;
}

struct FormatCase {
  Format format;
  const char* file;
  const char* codec;
  const char* encoderTag;  // the tag carrying the product name
  // The expected duration is centred at 3 + slack / 2 with a tolerance of slack / 2 + 0.01, so
  // MP3's 0.06 accepts 2.99 to 3.07 seconds.
  double durationSlack;    // seconds the container may add (encoder frames, padding)
};

class EncoderFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EncoderFormatTest, WritesDecodableFileWithTheFourTextsAndReportsProgress) {
  const FormatCase& c = GetParam();
  testing_support::TempDir dir;
  const std::string wave = dir.File("render.wav");
  // The progress checks below expect 3 × 44100 = 132300 frames from this wave.
  ASSERT_TRUE(export_test::WriteToneWave(wave, 3.0));
  const std::string target = dir.File(c.file);
  RecordingProgress progress;

  ASSERT_TRUE(EncodeAs(c.format, target, wave, &progress));

  Probe probe = ProbeFile(target);
  ASSERT_TRUE(probe.ok);
  EXPECT_EQ(probe.Field("codec_name"), c.codec);
  EXPECT_EQ(probe.Field("sample_rate"), "44100");
  EXPECT_EQ(probe.Field("channels"), "2");
  EXPECT_NEAR(probe.Duration(), 3.0 + c.durationSlack / 2, c.durationSlack / 2 + 0.01);
  EXPECT_EQ(probe.tags["title"], kTexts.title);
  EXPECT_EQ(probe.tags["artist"], kTexts.userId);
  EXPECT_EQ(probe.tags["comment"], kTexts.address);
  // libsndfile appends its own name to the software comment.
  EXPECT_EQ(probe.tags[c.encoderTag].substr(0, kTexts.product.size()), kTexts.product);

  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.lastTotal, 3u * 44100u);
  EXPECT_EQ(progress.calls.back(), 3u * 44100u);
  // Equal neighbouring values pass the is_sorted check; only a backward step fails it.
  EXPECT_TRUE(std::is_sorted(progress.calls.begin(), progress.calls.end()));
  // Nothing but the wave and the result is left in the folder, and the result
  // is readable by others like any document.
  EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // The 0777 mask drops the file-type bits before the permissions are compared.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EncoderFormatTest,
    ::testing::Values(FormatCase{Format::Mp3, "song.mp3", "mp3", "encoder", 0.06},
                      FormatCase{Format::Wma, "song.wma", "wmav2", "encoded_by", 0.1},
                      FormatCase{Format::Ogg, "song.ogg", "vorbis", "software", 0.0},
                      FormatCase{Format::Flac, "song.flac", "flac", "software", 0.0}),
    [](const auto& info) { return std::string(info.param.codec); });

TEST(WaveTomp3Test, KeepsTheAskedBitrateAndResamplesTo44100) {
  testing_support::TempDir dir;
  const std::string wave = dir.File("render.wav");
  // A 48000 Hz source with 44100 Hz asked for, so the encoder has to resample.
  ASSERT_TRUE(export_test::WriteToneWave(wave, 2.0, 48000));
  for (unsigned bitrate : {64u, 128u, 192u, 320u}) {
    const std::string target = dir.File("song" + std::to_string(bitrate) + ".mp3");
    ASSERT_TRUE(WaveTomp3(target, wave, kTexts, bitrate, 44100, nullptr)) << bitrate;
    Probe probe = ProbeFile(target);
    EXPECT_EQ(probe.Field("sample_rate"), "44100") << bitrate;
    // The stream's own rate; the format rate also counts the tag bytes.
    EXPECT_NEAR(static_cast<double>(probe.BitRate()), bitrate * 1000.0, bitrate * 1000.0 * 0.05)
        << bitrate;
    // The tolerance accepts 2.00 to 2.06 seconds.
    EXPECT_NEAR(probe.Duration(), 2.03, 0.03) << bitrate;
  }
}

TEST(WaveTomp3Test, RefusesABitrateMp3CannotCarry) {
  testing_support::TempDir dir;
  const std::string wave = dir.File("render.wav");
  ASSERT_TRUE(export_test::WriteToneWave(wave, 0.5));
  EXPECT_FALSE(WaveTomp3(dir.File("song.mp3"), wave, kTexts, 100, 44100, nullptr));
  // Only the source wave remains, so a refused bitrate leaves no partial MP3.
  EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);
}

// Every failure returns false and leaves neither a result nor a temporary file,
// and an older file at the target survives a failed encode.
TEST(EncoderFailureTest, LeavesNoFileBehind) {
  // Each format gets a fresh folder, so the entry count at the end concerns that format alone.
  for (Format format : {Format::Mp3, Format::Wma, Format::Ogg, Format::Flac}) {
    testing_support::TempDir dir;
    const std::string garbage = dir.File("garbage.wav");
    // The file starts with RIFF but is not a valid wave, which reaches the reader's later checks.
    std::ofstream(garbage) << "RIFF not really a wave file";
    const std::string target = dir.File("song.out");
    std::ofstream(target) << "older export";

    // A missing source, then a malformed one, then a target in a folder that does not exist: all
    // three must fail.
    EXPECT_FALSE(EncodeAs(format, target, dir.File("missing.wav"), nullptr));
    EXPECT_FALSE(EncodeAs(format, target, garbage, nullptr));
    const std::string wave = dir.File("render.wav");
    ASSERT_TRUE(export_test::WriteToneWave(wave, 0.2));
    EXPECT_FALSE(EncodeAs(format, dir.File("no-such-folder/song.out"), wave, nullptr));

    std::ifstream older(target);
    std::string text((std::istreambuf_iterator<char>(older)), {});
    EXPECT_EQ(text, "older export");
    // The three entries are garbage.wav, song.out and render.wav.
    EXPECT_EQ(FolderEntries(dir.path()).size(), 3u) << static_cast<int>(format);
  }
}

TEST(EncoderFailureTest, ReplacesAnOlderResultOnSuccess) {
  testing_support::TempDir dir;
  const std::string wave = dir.File("render.wav");
  ASSERT_TRUE(export_test::WriteToneWave(wave, 0.5));
  const std::string target = dir.File("song.mp3");
  std::ofstream(target) << "older export";
  // The same target path as the older file, so a successful encode has to replace it.
  ASSERT_TRUE(WaveTomp3(target, wave, kTexts, 128, 44100, nullptr));
  EXPECT_EQ(ProbeFile(target).Field("codec_name"), "mp3");
}

}  // namespace
}  // namespace exporting
