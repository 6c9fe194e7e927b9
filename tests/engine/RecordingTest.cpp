// Vocal takes on the no-sound output, recorded from a loopback input that
// hears the mix a known time late: the take's WAV file as stored, its place
// on the grid, the questions before a recording, a take that cannot be
// written, and the latency calibration that finds the loopback's delay.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "PlaybackRig.h"
#include "engine/LatencyCalibration.h"
#include "engine/SongRecorder.h"
#include "engine/TakeWavFile.h"
#include "platform/IniFile.h"
#include "settings/PopupDate.h"
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"
#include "sound/LoopbackInput.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;
// Frames per millisecond at 44100 Hz: a 200 ms delay becomes 8820 frames, and frames divided by it
// give milliseconds.
constexpr double kFramesPerMs = 44.1;

// Reads a 4-byte field in host byte order, which matches the little-endian WAV header only on a
// little-endian machine; at + 4 must lie within bytes.
std::uint32_t U32(const std::vector<char>& bytes, size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
std::uint16_t U16(const std::vector<char>& bytes, size_t at) {
  std::uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, 2);
  return value;
}
// A file that cannot be opened yields an empty vector, which the callers' size checks catch.
std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// At 16 bits, 0.2 s is 8820 frames: 35280 bytes are skipped in stereo and 17640 in mono. 0.0123 s
// is 542.4 frames, cut to 542. A positive start skips nothing, and a trim longer than the
// 4410-frame take leaves it whole.
TEST(TakeWav, LayoutTrimsANegativeStartInWholeFramesOfTheTakesOwnRate) {
  struct Case {
    unsigned frames;
    int channels;
    double start;
    unsigned skip;
    unsigned data;
  } cases[] = {
      {44100, 2, 1.5, 0, 176400},
      {44100, 2, -0.2, 35280, 176400 - 35280},
      {44100, 1, -0.2, 17640, 88200 - 17640},  // a mono take loses 0.2 s too
      {44100, 2, -0.0123, 542 * 4, 176400 - 542 * 4},  // never half a frame
      {4410, 2, -0.5, 0, 17640},                // a trim past the end keeps everything
  };
  for (const Case& c : cases) {
    const TakeWavLayout layout = LayoutTakeWav(c.frames, c.channels, 16, 44100, c.start);
    EXPECT_EQ(layout.skipBytes, c.skip) << c.channels << " ch, start " << c.start;
    EXPECT_EQ(layout.dataBytes, c.data) << c.channels << " ch, start " << c.start;
  }
}

// The declared data size is 4410 bytes less than the data passed in, for mono here and for stereo
// in the recorded take below, and 0 when the data is smaller.
TEST(TakeWav, HeaderDeclaresATenthOfASecondLessDataThanFollows) {
  const std::vector<std::uint8_t> mono = TakeWavHeader(1, 44100, 16, 88200);
  ASSERT_EQ(mono.size(), 44u);
  const std::vector<char> bytes(mono.begin(), mono.end());
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  // The RIFF size is the file length minus 8: the 36 remaining header bytes plus the data.
  EXPECT_EQ(U32(bytes, 4), 88200u + 36);
  EXPECT_EQ(U16(bytes, 22), 1) << "channels";
  EXPECT_EQ(U32(bytes, 28), 88200u) << "byte rate";
  EXPECT_EQ(U16(bytes, 32), 2) << "block align of a mono take";
  EXPECT_EQ(U32(bytes, 40), 88200u - 4410);
  const std::vector<std::uint8_t> tiny = TakeWavHeader(2, 44100, 16, 400);
  EXPECT_EQ(U32(std::vector<char>(tiny.begin(), tiny.end()), 40), 0u) << "no wrap-around below 4410 bytes";
}

// A start at or after zero keeps the full 3000 ms. A negative start pins the take at 0 and
// shortens it, so -0.2 s gives 2800 and -12 s gives a negative length of -7000, which is not
// clamped.
TEST(TakePlacement, StartAndLengthFollowTheRecordStart) {
  struct Case {
    double start;
    int takeStart;
    double length;
  } cases[] = {{1.5, 1500, 3000}, {0.0, 0, 3000}, {-0.2, 0, 2800}, {-12.0, 0, -7000}};
  for (const Case& c : cases) {
    const TakePlacement placement = PlaceTake(c.start, 3000);
    EXPECT_EQ(placement.startMs, c.takeStart) << c.start;
    EXPECT_DOUBLE_EQ(placement.lengthMs, c.length) << c.start;
  }
  // Arguments are channels, song end and position in ms. 30 s left gives 31 s, which is 31 x
  // 176400 = 5468400 stereo bytes and half that in mono. 500 ms past the end still gets one
  // second, and 2 s past it gets nothing.
  EXPECT_EQ(RecordBufferBytes(2, 90000, 60000), 5468400) << "30 s before the end: 31 s of stereo";
  EXPECT_EQ(RecordBufferBytes(1, 90000, 60000), 2734200);
  EXPECT_EQ(RecordBufferBytes(2, 90000, 90500), 176400) << "at the very end: one second";
  EXPECT_EQ(RecordBufferBytes(2, 90000, 92000), 0) << "past the end: no recording";
}

// A 100 ms burst, then silence: a clear onset.
soundtest::Signal Burst() {
  // 0.1 s of 660 Hz at half scale, then 0.3 s of silence: one clear onset at the start of each
  // 1000 ms part.
  soundtest::Signal signal = soundtest::Sine(660, 0.1, 0.5f);
  const soundtest::Signal rest = soundtest::Silence(0.3);
  signal.samples.insert(signal.samples.end(), rest.samples.begin(), rest.samples.end());
  return signal;
}

class RecordingTest : public ::testing::Test {
 protected:
  // Three parts of 1000 ms; a burst at the start of each; a record track.
  explicit RecordingTest() : song(3) {
    const int instrument = song.AddTrack("1");
    for (int part = 0; part < 3; ++part) song.Load(instrument, part, Burst());
    recordTrack = song.AddTrack(std::string(song::kRecordTrackId));
    song.Engine().Transport().SetStopSettleMs(10);
  }
  CEngineMain& Engine() { return song.Engine(); }
  // Records for the given duration of song time. It selects the input, starts recording and waits
  // for the record-start push. It then runs the loop until the song position has moved on by that
  // duration, giving up after four times it in wall time, and stops. A failed ASSERT here returns
  // from this helper only.
  void Record(sound::RecordInput& input, std::chrono::milliseconds duration) {
    ASSERT_EQ(Engine().SoundSystem()->setRecordInput(&input), sound::Result::Ok);
    Engine().Recorder().StartRecording();
    ASSERT_TRUE(Engine().recording);
    ASSERT_TRUE(song.WaitForPush("Flash_SetRecordStartPos", 1, 2s));
    // By the song's clock: a busy machine may mix slower than the wall clock.
    const int until = Engine().Sync().SongPosition() + static_cast<int>(duration.count());
    ASSERT_TRUE(song.rig.loop.RunUntil([&] { return Engine().Sync().SongPosition() >= until; }, duration * 4));
    Engine().Transport().Stop();
    ASSERT_FALSE(Engine().recording);
    // The push log keeps earlier stops, so the n-th Record in a test waits for the n-th
    // Flash_MusicStop.
    ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", ++stops, 2s)) << "the end of play is handled";
  }
  // Null when the record track is empty or its first item is not a CData_RecordSong.
  const CData_RecordSong* Take() {
    const auto& items = Engine().Song().tracks[static_cast<size_t>(recordTrack)]->Items();
    return items.empty() ? nullptr : dynamic_cast<const CData_RecordSong*>(items.front().get());
  }
  // Joins soundPath to the record folder; Take() must not be null.
  std::string TakePath() { return Engine().Settings().RecordFolder() + "/" + Take()->soundPath; }

  PlaybackRig song;
  int recordTrack = -1;
  size_t stops = 0;
};

// The loopback's delay and the offset that undoes it: the take's audio
// lands where the backing was, in stereo and in mono, and the file is laid
// out as stored takes are.
TEST_F(RecordingTest, ATakeOverTheBackingLandsOnTheGrid) {
  // A zero delay in stereo, and a 200 ms delay cancelled by a -200 ms offset in mono; both takes
  // must start at 0.
  struct Case {
    int delayMs;
    int offsetMs;
    int channels;
  } cases[] = {{0, 0, 2}, {200, -200, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "delay " << c.delayMs << " ms, " << c.channels << " channels");
    Engine().SetRecordingOffset(c.offsetMs);
    Engine().SetRecordChannels(c.channels);
    // An existing take would turn StartRecording into the delete question, so the previous case's
    // take goes first.
    if (Take() != nullptr) Engine().Recorder().DeleteTake(recordTrack);
    sound::LoopbackInput loopback(static_cast<unsigned>(c.delayMs * kFramesPerMs));
    // Reaches the end of the last burst at 2100 ms plus the 200 ms delay.
    Record(loopback, 2300ms);
    const CData_RecordSong* take = Take();
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->position, 0);
    EXPECT_EQ(take->mono, c.channels == 1 ? 1 : 0);
    const auto pos = song.rig.pusher.Named("Flash_SetRecordPos");
    ASSERT_FALSE(pos.empty());
    // Arguments 1 and 2 are the start and length pushed for the take.
    EXPECT_EQ(std::get<int>(pos.back().arguments[1]), 0);
    EXPECT_EQ(std::get<int>(pos.back().arguments[2]), static_cast<int>(take->length));

    const std::vector<char> bytes = ReadBytes(TakePath());
    ASSERT_GT(bytes.size(), 44u);
    const unsigned dataBytes = static_cast<unsigned>(bytes.size() - 44);
    EXPECT_EQ(U16(bytes, 22), c.channels);
    EXPECT_EQ(U16(bytes, 32), 2 * c.channels) << "block align";
    EXPECT_EQ(U32(bytes, 4), dataBytes + 36);
    // The same 4410-byte shortfall, on a real take.
    EXPECT_EQ(U32(bytes, 40), dataBytes - 4410);
    // The take is shorter by the trimmed start, to the 10 ms step.
    const double recordedMs = dataBytes / (2.0 * c.channels) / kFramesPerMs + c.delayMs;
    EXPECT_NEAR(take->length, recordedMs - c.delayMs, 10.0);

    // Onsets of the take on the song's grid (0, 1000, 2000 ms).
    const soundtest::Heard heard = soundtest::ReadWav(TakePath());
    ASSERT_EQ(heard.channels, c.channels);
    long from = 0;
    // Each search starts 300 ms (13230 frames) after the previous onset, past its burst and before
    // the next part. The onset plus the take position must hit 0, 1000 or 2000 ms within 10 ms.
    for (int onset = 0; onset < 3; ++onset) {
      const long frame = heard.FirstAbove(0.1f, static_cast<size_t>(from));
      ASSERT_GE(frame, 0) << "onset " << onset;
      EXPECT_NEAR(take->position + frame / kFramesPerMs, onset * 1000.0, 10.0) << "onset " << onset;
      from = frame + static_cast<long>(300 * kFramesPerMs);
    }
  }
}

TEST_F(RecordingTest, WithoutARecordTrackTheUserIsAskedAndTheDailyNoticeGatesTheNewTrack) {
  ASSERT_TRUE(Engine().Timeline().DeleteTrack(recordTrack));
  auto& presenter = song.rig.presenter;
  settings::PopupDate popupDate(Engine().Registry(), settings::ProgramRegistryKey("QLN", "0"));
  const size_t tracks = Engine().Song().tracks.size();

  // Answering Yes to adding a record track leads to the daily notice. Closing the notice adds
  // nothing and stores no date; OK adds the track at the end and stores today's date.
  presenter.answers[settings::MessageType::YesNo] = settings::kResultYes;
  presenter.answers[settings::MessageType::DailyNotice] = settings::kResultClose;
  Engine().Recorder().StartRecording();
  EXPECT_EQ(Engine().Song().tracks.size(), tracks) << "the notice was closed";
  EXPECT_EQ(popupDate.Read(), "");

  presenter.answers[settings::MessageType::DailyNotice] = settings::kResultOk;
  Engine().Recorder().StartRecording();
  ASSERT_EQ(Engine().Song().tracks.size(), tracks + 1);
  EXPECT_TRUE(Engine().Song().tracks.back()->IsRecord());
  EXPECT_EQ(popupDate.Read(), settings::TodayPopupDateText());
  EXPECT_FALSE(Engine().recording) << "adding the track does not record";

  // The added track sits at index tracks. With today's date stored, the next press adds it again
  // without the notice.
  ASSERT_TRUE(Engine().Timeline().DeleteTrack(static_cast<int>(tracks)));
  presenter.shown.clear();
  Engine().Recorder().StartRecording();
  EXPECT_EQ(Engine().Song().tracks.size(), tracks + 1) << "shown today already: added at once";
  for (const auto& [type, text] : presenter.shown) EXPECT_NE(type, settings::MessageType::DailyNotice);
}

TEST_F(RecordingTest, AnExistingTakeIsOnlyOfferedForDeletionAndTheNextPressRecords) {
  sound::LoopbackInput loopback(0);
  Record(loopback, 300ms);
  ASSERT_NE(Take(), nullptr);
  const std::string path = TakePath();
  ASSERT_TRUE(std::filesystem::exists(path));

  // While a take exists, each press only asks about deleting it. No keeps everything; Yes removes
  // the item and its WAV and pushes Flash_DeleteRecordItem.
  song.rig.presenter.answers[settings::MessageType::YesNo] = settings::kResultNo;
  Engine().Recorder().StartRecording();
  EXPECT_FALSE(Engine().recording);
  EXPECT_NE(Take(), nullptr) << "kept on No";

  song.rig.presenter.answers[settings::MessageType::YesNo] = settings::kResultYes;
  Engine().Recorder().StartRecording();
  EXPECT_FALSE(Engine().recording) << "the press that deletes does not record";
  EXPECT_EQ(Take(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path)) << "its WAV goes with it";
  EXPECT_FALSE(song.rig.pusher.Named("Flash_DeleteRecordItem").empty());

  Record(loopback, 300ms);
  EXPECT_NE(Take(), nullptr);
}

TEST_F(RecordingTest, ATakeThatCannotBeWrittenIsReportedAndTheSongStaysIntact) {
  const std::string folder = Engine().Settings().RecordFolder();
  // With a plain file where the record folder should be, the take's WAV cannot be saved. No item
  // is added, the track count stays the same, and the last message shown contains 1027.
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "not a folder";  // nothing can be written inside
  const size_t tracks = Engine().Song().tracks.size();
  sound::LoopbackInput loopback(0);
  Record(loopback, 300ms);
  EXPECT_EQ(Take(), nullptr);
  EXPECT_EQ(Engine().Song().tracks.size(), tracks);
  ASSERT_FALSE(song.rig.presenter.shown.empty());
  EXPECT_NE(song.rig.presenter.shown.back().second.find("1027"), std::string::npos);
  std::filesystem::remove(folder);
}

// The calibration finds the loopback's delay within 2 ms and offers the
// offset that undoes it; the user keeps or discards it.
TEST_F(RecordingTest, CalibrationRecoversAKnownDelay) {
  for (int delayMs : {30, 120, 250}) {
    sound::LoopbackInput loopback(static_cast<unsigned>(delayMs * kFramesPerMs));
    ASSERT_EQ(Engine().SoundSystem()->setRecordInput(&loopback), sound::Result::Ok);
    // Cleared each round so WaitForPush counts only this round's Flash_SetRecordLatency push.
    song.rig.pusher.Clear();
    ASSERT_TRUE(Engine().Calibrator().Start());
    EXPECT_FALSE(Engine().Calibrator().Start()) << "one at a time";
    ASSERT_TRUE(song.WaitForPush("Flash_SetRecordLatency", 1, 6s));
    const auto pushed = song.rig.pusher.Named("Flash_SetRecordLatency").front().arguments;
    // Argument 0 is 1 when a delay was found and 0 for the silent input below; argument 1 is the
    // offered offset, about minus the delay.
    ASSERT_EQ(std::get<int>(pushed[0]), 1) << delayMs;
    EXPECT_NEAR(Engine().Calibrator().MeasuredDelayMs(), delayMs, 2.0);
    EXPECT_NEAR(std::get<int>(pushed[1]), -delayMs, 2) << "the offset shown";
    ASSERT_TRUE(Engine().Calibrator().MeasuredOffset().has_value());
    // After Discard, Keep fails and the offset kept in the 30 ms round stays, so it is not -120.
    if (delayMs == 120) {
      Engine().Calibrator().Discard();
      EXPECT_FALSE(Engine().Calibrator().Keep());
      EXPECT_NE(Engine().RecordingOffset(), -120);
    } else {
      // Keep applies the offset and saves it as OPTIONS/RecordingOffset.
      ASSERT_TRUE(Engine().Calibrator().Keep());
      EXPECT_NEAR(Engine().RecordingOffset(), -delayMs, 2);
      EXPECT_EQ(Engine().Settings().ReadInt("OPTIONS", "RecordingOffset", 0), Engine().RecordingOffset());
    }
  }
  // An input that hears nothing: no offset is offered.
  sound::LoopbackInput deaf(0, 0.0f);
  ASSERT_EQ(Engine().SoundSystem()->setRecordInput(&deaf), sound::Result::Ok);
  song.rig.pusher.Clear();
  ASSERT_TRUE(Engine().Calibrator().Start());
  ASSERT_TRUE(song.WaitForPush("Flash_SetRecordLatency", 1, 6s));
  EXPECT_EQ(std::get<int>(song.rig.pusher.Named("Flash_SetRecordLatency").front().arguments[0]), 0);
  EXPECT_FALSE(Engine().Calibrator().MeasuredOffset().has_value());
}

}  // namespace
}  // namespace engine::testing
