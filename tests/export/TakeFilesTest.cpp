// Saving a song with takes: WAV takes become MP3s of the same name (the WAV
// goes, the take plays from the MP3), and a slot save copies each take into
// the sound cache under its slot file name.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>

#include "PlaybackRig.h"
#include "export/TakeFiles.h"
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"

namespace engine::testing {
namespace {

// Fixture for saving recorded takes: the rig gets a record track, and each test writes take files
// into the engine's record folder and attaches them to that track as recorded items before it
// calls the export-side take functions. AddTake writes the bytes to disk first, adds the item
// inside a timeline edit, then attaches and loads its player block, so the block loads from the
// file just written. The tests then check the result counts, each item's path fields and the files
// on disk.
class TakeFilesTest : public ::testing::Test {
 protected:
  TakeFilesTest() : song(2) {
    record = song.AddTrack(std::string(song::kRecordTrackId));
    folder = song.Engine().Settings().RecordFolder();
  }
  CData_RecordSong& AddTake(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The file must exist before LoadBlock below reads it, and soundPath stores only the bare
    // name, resolved against the record folder.
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
    // record is the index AddTrack returned, so it selects the record track among the song's
    // tracks.
    CData_Track& track = *song.Engine().Song().tracks[static_cast<size_t>(record)];
    auto take = std::make_unique<CData_RecordSong>();
    take->soundPath = name;
    take->length = 1000;
    CData_Song* added = nullptr;
    {
      // The item is added only while the edit is held, and the braces release it before the player
      // block is attached and loaded.
      CMainSyncThread::TimelineEdit edit(song.Engine().Sync());
      added = &track.AddItem(std::move(take));
    }
    song.Engine().Players().LoadBlock(song.Engine().Players().Attach(*added, track), nullptr);
    // The cast holds because the item just added was made as a CData_RecordSong.
    return static_cast<CData_RecordSong&>(*added);
  }

  PlaybackRig song;
  int record = -1;
  std::string folder;
};

TEST_F(TakeFilesTest, WavTakesBecomeMp3sOfTheSameName) {
  // The extension is upper case here, yet the expected new name is "~take.mp3", so the WAV match
  // ignores case and the new extension is lower case.
  CData_RecordSong& wave = AddTake("~take.WAV", soundtest::Encode(soundtest::Sine(440, 1.0, 0.3f),
                                                                  soundtest::Container::Wav));
  CData_RecordSong& saved = AddTake("~saved.mp3", soundtest::Encode(soundtest::Sine(440, 0.5, 0.3f),
                                                                    soundtest::Container::Mp3));
  const exporting::TakeSaveResult result =
      exporting::ConvertTakesToMp3(song.Engine(), {"", "http://127.0.0.1/", "someone", ""});
  // Only the WAV take counts as done; the MP3 take counts neither as done nor as failed.
  EXPECT_EQ(result.done, 1);
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(wave.soundPath, "~take.mp3");
  EXPECT_EQ(saved.soundPath, "~saved.mp3") << "an MP3 take is left alone";
  EXPECT_FALSE(std::filesystem::exists(folder + "/~take.WAV"));
  SF_INFO info{};
  SNDFILE* file = sf_open((folder + "/~take.mp3").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  // Duration in seconds is frames divided by sample rate, and the encoded sine was 1.0 s long, so
  // the MP3 must keep the take's length.
  EXPECT_NEAR(static_cast<double>(info.frames) / info.samplerate, 1.0, 0.1);
  sf_close(file);
  EXPECT_TRUE(song.Engine().Players().Attach(wave, *song.Engine().Song().tracks[static_cast<size_t>(record)]).IsReady())
      << "the take plays from its MP3";
}

TEST_F(TakeFilesTest, ASlotSaveCopiesEachTakeIntoTheCacheUnderItsSlotName) {
  const std::vector<std::uint8_t> bytes = soundtest::Encode(soundtest::Sine(440, 0.3, 0.3f), soundtest::Container::Wav);
  CData_RecordSong& take = AddTake("~take.wav", bytes);
  const exporting::TakeSaveResult result = exporting::CopyTakesForSlot(song.Engine(), "someone", 3);
  EXPECT_EQ(result.done, 1);
  // rfind with position 0 is a starts-with test: the slot file name begins with the user name, the
  // slot number 3 and an underscore.
  ASSERT_EQ(take.slotFileName.rfind("someone_3_", 0), 0u) << take.slotFileName;
  // Exactly 36 characters follow that prefix.
  EXPECT_EQ(take.slotFileName.size(), std::string("someone_3_").size() + 36);
  const std::string copy = song.Engine().Settings().CacheFolder() + "/" + take.slotFileName;
  ASSERT_TRUE(std::filesystem::exists(copy));
  // Equal size shows the cache copy is the WAV's bytes unconverted.
  EXPECT_EQ(std::filesystem::file_size(copy), bytes.size());
  // Unlike ConvertTakesToMp3, a slot copy leaves the take's own file in place.
  EXPECT_TRUE(std::filesystem::exists(folder + "/~take.wav")) << "the take keeps its own file";
}

}  // namespace
}  // namespace engine::testing
