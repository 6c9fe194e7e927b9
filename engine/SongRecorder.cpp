/*
 * Records a take onto the song's record track while it plays. StartRecording finds or offers a
 * record track, runs the checks, allocates a 16-bit PCM buffer for the rest of the song, arms the
 * recorder and starts playback. OnPositioned, on the first positioning after arming, starts the
 * device input and stores the start time. StopRecording stops the input and corrects the start
 * with the clock's start block and the input's lead. It then writes the WAV and adds the take.
 * startLock_ guards buffer_ and started_ across these calls.
 */
#include "engine/SongRecorder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/EngineMessages.h"
#include "engine/TakeWavFile.h"
#include "platform/RegistryStore.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "settings/PopupDate.h"
#include "settings/SettingsStore.h"
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"
#include "sound/Sound.h"
#include "sound/System.h"
#include "utilz/PebbleUtilz.h"

namespace engine {

namespace {

constexpr int kBytesPerChannelSecond = 88200;  // 44100 frames of 16 bits
constexpr std::string_view kPartnerSite = "SORA";
constexpr int kAudibleVolume = 50;

// An item counts as on when its block id is neither empty nor "0".
bool BlockOn(const CData_Song& item) { return !item.blockId.empty() && item.blockId != "0"; }

// Only a file name: StopRecording joins it to the record folder.
std::string NewTakeName() {
  char guid[kPebbleGuidBufferLength] = {};
  CreateGUID(guid);
  return std::string("~") + guid + ".wav";
}

}  // namespace

namespace {
constexpr int kMixBlockMs = 10;
// A recording starts within this many blocks of the clock, or the clock's
// start is not this playback's.
constexpr std::uint64_t kMaxStartBlocks = 100;
}  // namespace

// A negative start moves the take to 0 and shortens it by the part before 0, but by at most 10000
// ms. A start of -3 s with 8000 ms gives {0, 5000}, -12 s with 15000 ms gives {0, 5000}, and 2.5 s
// gives {2500, length}.
TakePlacement PlaceTake(double recordStartSeconds, double lengthMs) {
  const double startMs = recordStartSeconds * 1000;
  if (startMs < -10000) return {0, lengthMs - 10000};
  if (startMs < 0) return {0, lengthMs + startMs};
  return {static_cast<int>(startMs), lengthMs};
}

// Whole seconds left (truncated) plus one. For stereo, an end of 65000 and a position of 4300 give
// 61 s × 2 × 88200 = 10760400 bytes. A position at least a second past the end gives 0.
long long RecordBufferBytes(int channels, int songEndMs, int positionMs) {
  const int seconds = (songEndMs - positionMs) / 1000;
  if (seconds + 1 < 1) return 0;
  return static_cast<long long>(channels) * (seconds + 1) * kBytesPerChannelSecond;
}

SongRecorder::SongRecorder(CEngineMain& engine) : engine_(engine) {}

SongRecorder::~SongRecorder() { ReleaseBuffer(); }

// The chosen index wins when it names a record track. Otherwise the last record track is used, and
// -1 means there is none.
int SongRecorder::FindRecordTrack() const {
  const auto& tracks = engine_.Song().tracks;
  const int chosen = engine_.RecordTrackIndex();
  if (chosen >= 0 && chosen < static_cast<int>(tracks.size()) && tracks[static_cast<size_t>(chosen)]->IsRecord())
    return chosen;
  for (int i = static_cast<int>(tracks.size()) - 1; i >= 0; --i)
    if (tracks[static_cast<size_t>(i)]->IsRecord()) return i;
  return -1;
}

bool SongRecorder::TrackHasTake(int track) const {
  const auto& tracks = engine_.Song().tracks;
  return track >= 0 && track < static_cast<int>(tracks.size()) && tracks[static_cast<size_t>(track)]->IsRecord() &&
         !tracks[static_cast<size_t>(track)]->Items().empty();
}

// Compares with the track found at start, not with a fresh lookup.
bool SongRecorder::IsRecordingTrack(int track) const { return engine_.recording && track == trackAtStart_; }

bool SongRecorder::DeleteTake(int track) {
  if (!TrackHasTake(track)) return false;
  // Removes every take of the track, then marks the song modified and tells the UI.
  engine_.Timeline().DeleteTakes(*engine_.Song().tracks[static_cast<size_t>(track)]);
  engine_.Timeline().SetModified(true);
  engine_.Pusher().Push("Flash_DeleteRecordItem", {track, 0});
  return true;
}

bool SongRecorder::PartnerEdition() const { return engine_.SiteCode() == kPartnerSite; }

void SongRecorder::ShowError(int code, const std::string& detail) {
  if (engine_.Messages() != nullptr)
    engine_.Messages()->ShowServiceError(detail, code, settings::kNoServiceState, settings::Delivery::Send);
}

void SongRecorder::AskToAddRecordTrack() {
  settings::MessageReporter* messages = engine_.Messages();
  if (messages == nullptr ||
      messages->ShowMessageDialog(settings::msg::kAskAddRecordTrack, settings::MessageType::YesNo) !=
          settings::kResultYes)
    return;
  if (engine_.playing) engine_.Transport().Pause();
  const int index = AddRecordTrackAfterNotice();
  // The new track becomes the chosen record track only when none is chosen and the fallback search
  // would pick another one.
  if (index >= 0 && FindRecordTrack() != index && engine_.RecordTrackIndex() < 0) engine_.SetRecordTrackIndex(index);
}

int SongRecorder::AddRecordTrackAfterNotice() {
  settings::MessageReporter* messages = engine_.Messages();
  namespace key = settings::config;
  settings::PopupDate popupDate(
      engine_.Registry(),
      settings::ProgramRegistryKey(engine_.SiteCode(), engine_.Settings().ReadText(key::kGeneral, key::kSiteArea, "0")));
  const std::string today = settings::TodayPopupDateText();
  // The notice appears when the stored date is before today. Declining it adds no track, and the
  // date is written only after confirmation; a failed write is ignored.
  if (popupDate.IsBefore(today)) {
    // The daily notice: the track comes only when the user confirms it.
    if (messages == nullptr ||
        messages->ShowPlainMessage("", settings::MessageType::DailyNotice, settings::Delivery::Send) !=
            settings::kResultOk)
      return -1;
    (void)popupDate.Write(today);
  }
  TrackRequest plan;
  plan.trackId = std::string(song::kRecordTrackId);
  return engine_.Timeline().AddTrack(plan);
}

// Record, Gasa, muted and quiet (below 50) tracks are skipped. An effect track with any item
// counts as audible; other tracks need a switched-on block.
bool SongRecorder::OtherTracksAudible() const {
  for (const auto& track : engine_.Song().tracks) {
    if (track->IsRecord() || track->IsGasa() || track->mute) continue;
    if (track->Volume() < kAudibleVolume) continue;
    for (const auto& item : track->Items())
      if (track->IsEffect() || BlockOn(*item)) return true;
  }
  return false;
}

bool SongRecorder::PartnerChecksRefuse() {
  settings::MessageReporter* messages = engine_.Messages();
  const auto& tracks = engine_.Song().tracks;
  // An empty track list also counts as record tracks only and is refused.
  const bool onlyRecord =
      std::all_of(tracks.begin(), tracks.end(), [](const auto& track) { return track->IsRecord(); });
  if (onlyRecord) {
    if (messages) messages->ShowMessageDialog(settings::msg::kRecordTrackOnly, settings::MessageType::Ok);
    return true;
  }
  bool anyBlockOn = false;
  for (const auto& track : tracks) {
    if (!song::IsNormalTrackId(track->TrackId())) continue;
    for (const auto& item : track->Items()) anyBlockOn = anyBlockOn || BlockOn(*item);
  }
  if (!anyBlockOn) {
    if (messages) messages->ShowMessageDialog(settings::msg::kRecordNeedsBlockOn, settings::MessageType::Ok);
    return true;
  }
  return false;
}

void SongRecorder::StartRecording() {
  if (engine_.recording) return;
  // 1. The record track, or the offer to add one.
  const int track = FindRecordTrack();
  if (track < 0) {
    AskToAddRecordTrack();
    return;
  }
  // 2. The partner edition's checks.
  if (PartnerEdition() && PartnerChecksRefuse()) return;
  // 3.
  engine_.Pusher().Push("Flash_SetDefaultRecordTrackVariation", {track});
  // Playback is paused before the take dialog and the checks below.
  if (engine_.playing) engine_.Transport().Pause();
  // 4. One take per track: the old one goes first, on its own press.
  if (TrackHasTake(track)) {
    settings::MessageReporter* messages = engine_.Messages();
    if (messages != nullptr &&
        messages->ShowMessageDialog(settings::msg::kAskDeleteRecordedTake, settings::MessageType::YesNo) ==
            settings::kResultYes)
      DeleteTake(track);
    // After a deletion the user must press again to record.
    return;
  }
  // 5.
  if (PartnerEdition() && !OtherTracksAudible()) {
    if (engine_.Messages())
      engine_.Messages()->ShowMessageDialog(settings::msg::kRecordVolumeTooLow, settings::MessageType::Ok);
    return;
  }
  // 6. A fresh buffer from here to the song end, plus a second.
  ReleaseBuffer();
  recordOffset_.store(engine_.RecordingOffset());
  const int position = engine_.Sync().SongPosition();
  const long long bytes = RecordBufferBytes(engine_.RecordChannels(), engine_.Sync().Timeline().songEndMs, position);
  // No time left before the song end: playback stays paused and nothing is armed.
  if (bytes < 1) return;
  // 7. Without a buffer the song still plays; the take is simply not made.
  channels_ = engine_.RecordChannels();
  sound::System* system = engine_.SoundSystem();
  sound::CreateSoundExInfo info;
  info.length = static_cast<unsigned>(bytes);
  info.numChannels = channels_;
  info.defaultFrequency = sound::kSampleRate;
  info.format = sound::SoundFormat::Pcm16;
  sound::Sound* buffer = nullptr;
  const sound::Result created =
      system == nullptr ? sound::Result::NotInitialized
                        : system->createSound(nullptr,
                                              sound::kMode2D | sound::kModeSoftware | sound::kModeOpenUser |
                                                  sound::kModeAccurateTime,
                                              &info, &buffer);
  // A failed buffer is reported but recording continues with buffer_ null, and StopRecording then
  // writes no take.
  if (created != sound::Result::Ok) ShowError(kErrorRecordInput, sound::ErrorString(created));
  // 8. Armed: the positioning tick starts the input with the blocks.
  {
    std::lock_guard lock(startLock_);
    buffer_ = created == sound::Result::Ok ? buffer : nullptr;
    started_ = false;
    // armed_ is set last, inside startLock_, which OnPositioned and StopRecording also take.
    armed_ = true;
  }
  trackAtStart_ = track;
  engine_.recording = true;
  engine_.playing = false;
  engine_.Transport().Play();
  engine_.Pusher().Push("Flash_MusicRecord", {});
}

void SongRecorder::OnPositioned(int positionMs) {
  // Only the first positioning after arming goes on; later calls return at once.
  if (!armed_.exchange(false)) return;
  std::lock_guard lock(startLock_);
  // The start is stored even without a buffer. An offset of -40 ms at position 2000 gives 1.96 s.
  const double start = (recordOffset_.load() + positionMs) / 1000.0;
  recordStart_.store(start);
  sound::System* system = engine_.SoundSystem();
  if (buffer_ == nullptr || system == nullptr) return;
  const sound::Result result = system->recordStart(buffer_, false);
  if (result == sound::Result::Ok) {
    started_ = true;
    // The cast through intptr_t keeps a negative lead-in position intact in the unsigned message
    // parameter.
    engine_.Loop().Post(engine_.Window(), WM_ENGINE_RECORDSTARTED,
                        static_cast<uintptr_t>(static_cast<intptr_t>(positionMs)));
  } else {
    engine_.Loop().Post(engine_.Window(), WM_ENGINE_RECORDFAILED, static_cast<uintptr_t>(result));
  }
}

void SongRecorder::HandleStartFailure(sound::Result result) {
  if (!engine_.recording) return;
  ShowError(kErrorRecordInput, sound::ErrorString(result));
  engine_.Transport().Stop();  // ends the recording; nothing was recorded
}

void SongRecorder::HandleInputLost() {
  if (!engine_.recording) return;
  ShowError(kErrorRecordInput, sound::ErrorString(sound::Result::NoDevice));
  engine_.Transport().Stop();  // keeps what was recorded as the take
}

void SongRecorder::StopRecording() {
  sound::System* system = engine_.SoundSystem();
  std::unique_lock lock(startLock_);
  // Cleared first, so a positioning that arrives now no longer starts the input.
  armed_ = false;
  if (system != nullptr) (void)system->recordStop();
  const int track = FindRecordTrack();
  unsigned frames = 0;
  double start = recordStart_.load();
  if (started_ && system != nullptr) {
    (void)system->getRecordPosition(&frames);
    double leadMs = 0;
    std::uint64_t block = 0;
    if (system->getRecordLead(&leadMs, &block) == sound::Result::Ok) {
      // The song's grid is the clock's: the block the recording began with
      // lies where the clock put it, however long after the clock started
      // the recording got going.
      int clockPosition = 0;
      std::uint64_t clockBlock = 0;
      // The block is accepted only from the clock's start block up to 99 blocks after it. With
      // clock position 0 at block 500 and recording block 503, the start is the offset plus 30 ms.
      // Otherwise the start stored by OnPositioned is kept.
      if (engine_.Sync().ClockStart(&clockPosition, &clockBlock) && block >= clockBlock &&
          block - clockBlock < kMaxStartBlocks)
        start = (recordOffset_.load() + clockPosition + static_cast<int>(block - clockBlock) * kMixBlockMs) / 1000.0;
      // A device input starts a varying time after it is asked to: its
      // stamps say where the recording's first frame lies against the mix.
      start -= leadMs / 1000;
    }
  }
  lock.unlock();

  if (track >= 0 && buffer_ != nullptr && frames > 0) {
    const std::string name = NewTakeName();
    const std::string path = (std::filesystem::path(engine_.Settings().RecordFolder()) / name).string();
    // Truncated to whole 10 ms steps at 44100 frames per second: 100000 frames give 226 × 10 =
    // 2260 ms.
    const double lengthMs = static_cast<double>(frames / 441 * 10);
    // On a failed write the take is reported, and no item or file is added.
    if (!WriteTakeWav(path, *buffer_, frames, start)) {
      ShowError(kErrorTakeNotWritten, engine_.Settings().RecordFolder());
    } else {
      const TakePlacement placement = PlaceTake(start, lengthMs);
      const int startMs = static_cast<int>(start * 1000);
      // Nothing of the recording lies on the song (a negative offset at
      // the very start): no take.
      const bool before = (recordOffset_.load() < 0 && engine_.Sync().SongPosition() + startMs < 0) ||
                          placement.lengthMs <= 0;
      if (before) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        // The written file is removed and the UI is told that the track has no take.
        engine_.Pusher().Push("Flash_DeleteRecordItem", {track, 0});
      } else {
        AddTake(track, name, placement, channels_);
      }
    }
  }
  // The buffer is released and the recording flags cleared on every path, with or without a take.
  ReleaseBuffer();
  engine_.recording = false;
  trackAtStart_ = -1;
}

// The item is added while the sync thread's second lock and a TimelineEdit scope are held. Both
// end at the closing brace, before the player attaches and loads the block. The UI then gets the
// take's place and length.
void SongRecorder::AddTake(int track, const std::string& fileName, const TakePlacement& placement, int channels) {
  CData_Track& owner = *engine_.Song().tracks[static_cast<size_t>(track)];
  auto take = std::make_unique<CData_RecordSong>();
  take->soundPath = fileName;
  take->position = placement.startMs;
  take->length = placement.lengthMs;
  take->mono = channels == 1 ? 1 : 0;
  CData_Song* added = nullptr;
  {
    std::lock_guard second(engine_.Sync().SecondLock());
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    added = &owner.AddItem(std::move(take));
  }
  engine_.Players().LoadBlock(engine_.Players().Attach(*added, owner), nullptr);
  engine_.Timeline().SetModified(true);
  engine_.Pusher().Push("Flash_SetRecordPos", {track, placement.startMs, static_cast<int>(placement.lengthMs)});
}

void SongRecorder::ReleaseBuffer() {
  std::lock_guard lock(startLock_);
  // The buffer is released only while a sound system exists, but the pointer and started_ are
  // cleared either way.
  if (buffer_ != nullptr && engine_.SoundSystem() != nullptr) (void)buffer_->release();
  buffer_ = nullptr;
  started_ = false;
}

std::vector<std::string> SongRecorder::MicrophoneNames() const {
  std::vector<std::string> names;
  // An empty list when there is no sound system.
  if (sound::System* system = engine_.SoundSystem()) (void)system->getRecordDriverNames(&names);
  return names;
}

bool SongRecorder::SelectMicrophone(int driver) {
  sound::System* system = engine_.SoundSystem();
  // False without a sound system or when the driver cannot be set.
  return system != nullptr && system->setRecordDriver(driver) == sound::Result::Ok;
}

}  // namespace engine
