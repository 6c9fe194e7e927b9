/*
 * Builds the playback tests' song. The rig's config gets the chosen output lines, the engine is
 * made and initialised, and `parts` parts are appended before the timeline is rebuilt. Load
 * attaches a block player to a track's item, feeds it the WAV-encoded signal directly and places
 * its start. WaitForPush runs the rig's event loop until the recording pusher has seen a call
 * often enough.
 */
#include "PlaybackRig.h"

#include "engine/CStatic_Track.h"
#include "sound/Channel.h"

namespace engine::testing {
namespace {
std::string OutputLines(const std::string& wavPath) {
  // An empty path selects the no-sound output; otherwise the WAV writer records to that file.
  if (wavPath.empty()) return "SoundOutput=nosound\r\n";
  return "SoundOutput=wavwriter\r\nSoundOutputFile=" + wavPath + "\r\n";
}
}  // namespace

PlaybackRig::PlaybackRig(int parts, const std::string& wavPath, const std::string& optionLines)
    : rig(optionLines.empty() ? OutputLines(wavPath) : optionLines) {
  engine = rig.MakeEngine();
  auto& style = engine->Song().header.style;
  // At 240 BPM a beat is 250 ms, so a 4-beat bar, and each one-bar part, lasts 1000 ms.
  style.bpm = 240;
  style.beatsPerBar = "4";
  style.barsPerPart = "1";
  for (int i = 0; i < parts; ++i) engine->Song().AppendPart("1", "C", "");
  engine->Timeline().UpdateTimeline();
}

PlaybackRig::~PlaybackRig() {
  // Skipped when a test already reset the engine to close its capture.
  if (engine) engine->Shutdown();
}

int PlaybackRig::AddTrack(const std::string& trackId) {
  TrackRequest plan;
  plan.trackId = trackId;
  return engine->Timeline().AddTrack(plan);
}

BlockPlayback& PlaybackRig::Block(int track, int part) {
  CData_Track& owner = *engine->Song().tracks[static_cast<size_t>(track)];
  return engine->Players().Attach(*owner.Items()[static_cast<size_t>(part)], owner);
}

BlockPlayback& PlaybackRig::Load(int track, int part, const soundtest::Signal& signal, int pickup) {
  BlockPlayback& block = Block(track, part);
  const std::vector<std::uint8_t> encoded = soundtest::Encode(signal, soundtest::Container::Wav);
  block.pickup = pickup;
  block.Item().soundPath = "test/" + std::to_string(track) + "_" + std::to_string(part) + ".rbf";
  engine->Players().LoadBlock(block, std::make_shared<const std::string>(encoded.begin(), encoded.end()));
  const SyncTimeline timeline = engine->Sync().Timeline();
  // A pickup is counted in quarter bars; part 2 with pickup 1 starts at 2 × 1000 − 1 × 1000 / 4 =
  // 1750 ms.
  block.Item().position = part * timeline.partLengthMs - pickup * timeline.barLengthMs / 4;
  return block;
}

bool PlaybackRig::Paused(BlockPlayback& block) {
  bool paused = false;
  // No channel, or a failed query, counts as paused.
  if (block.channel == nullptr || block.channel->getPaused(&paused) != sound::Result::Ok) return true;
  return paused;
}

bool PlaybackRig::WaitForPush(const std::string& function, size_t count, std::chrono::milliseconds timeout) {
  return rig.loop.RunUntil([&] { return rig.pusher.Named(function).size() >= count; }, timeout);
}

}  // namespace engine::testing
