/*
 * Renders a song offline into a wave file by running a private sound system on its non-real-time
 * wave writer and stepping it by hand. RenderToWave asks the source for a plan, builds the
 * ExportSystem, sets the master gain and preset, and plays the optional signal sound to its end.
 * It then advances in kRenderStepMs steps, starting each block when its start falls inside the
 * step and lowering the master gain through the fade. FramesWritten wraps every system update so
 * the observer learns how many frames the file holds. The source's objects are released before the
 * system goes, and the wave file is removed on a cancel or on a failure once the system exists.
 */
#include "export/OfflineRender.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "sound/System.h"

namespace exporting {
namespace {

// During the fade, steps at level 0 are counted, and the 11th one breaks before its update, so 10
// steps (100 ms) of silence are written before the loop stops early.
constexpr int kZeroLevelStepsBeforeStop = 10;
// A signal sound is a few seconds at most; this bounds a broken one.
constexpr int kMaxSignalSteps = 60 * 100;

// True only for an existing regular file, so a directory of that name or a failing stat counts as
// missing.
bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One export system; released (with every object it made) when this goes.
class ExportSystem {
 public:
  // Releasing the system here is what ends and closes the wave file, which is why RenderToWave
  // removes the file only after this object's scope has ended.
  ~ExportSystem() {
    if (system_) (void)system_->release();
  }
  // Configures the system before init in the order the calls need: the plugin path, non-real-time
  // wave output with float or 16-bit samples, and the software format forced to 44100 Hz while
  // keeping the queried format, input channels and resampler. It also sets 441-frame DSP buffers,
  // which is 10 ms at 44100 Hz and matches one render step. The chain stops at the first call that
  // is not Ok, and master_ stays null then.
  bool Create(const std::string& wavePath, bool floatWave) {
    using sound::Result;
    if (sound::System_Create(system_) != Result::Ok) return false;
    sound::System& s = *system_;
    int rate = 0, channels = 0, inputChannels = 0, bits = 0;
    sound::SoundFormat format{};
    sound::Resampler resampler{};
    return s.setPluginPath("plugins") == Result::Ok &&
           s.setOutput(sound::OutputType::WavWriterNrt) == Result::Ok &&
           s.setOutputFileFormat(floatWave ? sound::SoundFormat::Float : sound::SoundFormat::Pcm16) == Result::Ok &&
           s.getSoftwareFormat(&rate, &format, &channels, &inputChannels, &resampler, &bits) == Result::Ok &&
           s.setSoftwareFormat(44100, format, 0, inputChannels, resampler) == Result::Ok &&
           s.getSoftwareFormat(&rate, &format, &channels, &inputChannels, &resampler, &bits) == Result::Ok &&
           s.setDSPBufferSize(441, 10) == Result::Ok &&
           s.setStreamBufferSize(1000, sound::TimeUnit::Ms) == Result::Ok &&
           s.setSoftwareChannels(2000) == Result::Ok && s.setHardwareChannels(1, 1, 1, 1) == Result::Ok &&
           s.init(2000, sound::kInitStreamFromUpdate, wavePath.c_str()) == Result::Ok &&
           s.getMasterChannelGroup(&master_) == Result::Ok;
  }
  // Valid only after Create returned true.
  sound::System& System() { return *system_; }
  sound::ChannelGroup& Master() { return *master_; }

 private:
  std::unique_ptr<sound::System> system_;
  sound::ChannelGroup* master_ = nullptr;
};

// Counts the frames each update adds to the wave file and tells the observer.
class FramesWritten {
 public:
  // Only a reference is kept, so the observer must outlive this counter.
  explicit FramesWritten(RenderObserver& observer) : observer_(observer) {}
  // Each successful update counts as one block of sound::kDefaultBlockFrames frames, so the
  // running total is what the wave file holds; a failed update adds nothing and its result goes
  // back for the caller to stop on.
  sound::Result Update(sound::System& system) {
    const sound::Result result = system.update();
    if (result == sound::Result::Ok) {
      total_ += sound::kDefaultBlockFrames;
      observer_.OnFramesWritten(total_);
    }
    return result;
  }

 private:
  RenderObserver& observer_;
  std::uint64_t total_ = 0;
};

// The signal plays at full volume and centre pan, and its updates go through the same counter as
// the song's, so the song follows it in the file. The result is false when the sound cannot be
// made, played or set, or when an update fails. Once created, the sound is released either way.
bool PlaySignal(sound::System& system, const std::string& path, FramesWritten& written) {
  sound::Sound* signal = nullptr;
  if (system.createSound(path.c_str(), sound::kModeSoftware | sound::kModeAccurateTime | sound::kModeUnicode,
                         nullptr, &signal) != sound::Result::Ok) {
    return false;
  }
  sound::Channel* channel = nullptr;
  bool ok = system.playSound(sound::ChannelIndex::Free, signal, false, &channel) == sound::Result::Ok &&
            channel->setVolume(1.0f) == sound::Result::Ok && channel->setPan(0.0f) == sound::Result::Ok;
  // The loop stops when isPlaying fails or reports false; a signal that never ends is cut after
  // 6000 steps.
  for (int step = 0; ok && step < kMaxSignalSteps; ++step) {
    bool playing = false;
    if (channel->isPlaying(&playing) != sound::Result::Ok || !playing) break;
    ok = written.Update(system) == sound::Result::Ok;
  }
  (void)signal->release();
  return ok;
}

// Both levels run 0..1000, so the product maps to 0..1; for example, song 800 and user 500 give
// 0.8 * 0.5 = 0.4.
float MasterGain(int songMaster, int userMaster) {
  return static_cast<float>(songMaster) / 1000.0f * static_cast<float>(userMaster) / 1000.0f;
}

}  // namespace

RenderOutcome RenderToWave(RenderSource& source, const RenderRequest& request, std::atomic<int>& runState,
                           RenderObserver& observer) {
  observer.SetText("Data Checking...");
  RenderPlan plan;
  if (!source.Gather(plan, runState, observer) || plan.renderLengthMs <= 0) {
    // A cancel while blocks were still loading is a cancel, not a failure.
    const int state = runState.load();
    // A failed or empty gather in any other state, kRunStarted or kRunEnded, is a failure; only a
    // cancel state turns it into Cancelled and is marked as cancelled-or-failed.
    if (state != kRunCancelAsked && state != kRunCancelledOrFailed) return RenderOutcome::Failed;
    runState.store(kRunCancelledOrFailed);
    return RenderOutcome::Cancelled;
  }
  observer.SetText("(1/3)...");
  observer.SetProgress(0, plan.renderLengthMs);

  // Used on every failure after this point: it releases what the source started and removes the
  // wave file, which may already be partly written.
  auto fail = [&](RenderOutcome outcome) {
    source.ReleaseRendered();
    std::remove(request.wavePath.c_str());
    return outcome;
  };
  // Checked before the system exists, so a missing signal leaves no file.
  if (!request.signalPath.empty() && !FileExists(request.signalPath)) return RenderOutcome::SignalMissing;

  // Set only by the cancel check in the loop.
  bool cancelled = false;
  {
    ExportSystem exportSystem;
    if (!exportSystem.Create(request.wavePath, request.floatWave)) return fail(RenderOutcome::Failed);
    sound::System& system = exportSystem.System();
    sound::ChannelGroup& master = exportSystem.Master();
    // The master gain is set before any block starts, so the first step is already at the song's
    // level.
    if (master.setVolume(MasterGain(plan.songMasterVolume, plan.userMasterVolume)) != sound::Result::Ok ||
        !source.ApplyMasterPreset(system, master)) {
      return fail(RenderOutcome::Failed);
    }
    FramesWritten written(observer);
    if (!request.signalPath.empty() && !PlaySignal(system, request.signalPath, written)) {
      return fail(RenderOutcome::Failed);
    }

    int renderLength = plan.renderLengthMs;
    // Without a fade, the render runs kTailMs past the gathered length; with a fade, the fade ends
    // exactly at the gathered length.
    if (plan.fadeLengthMs <= 0) renderLength += kTailMs;

    // Blocks in start order; the scan runs only when the next start is due.
    std::vector<std::size_t> order(plan.blockStartsMs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps gather order among blocks that share a start, so they start in the order
    // the source listed them.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return plan.blockStartsMs[a] < plan.blockStartsMs[b]; });
    std::size_t next = 0;
    int zeroLevelSteps = 0;
    // t counts from the earliest start, which may be negative, up to and including renderLength;
    // for example, from -500 to 10000 that is 1051 steps.
    for (int t = plan.earliestStartMs; t <= renderLength; t += kRenderStepMs) {
      if (plan.fadeLengthMs > 0 && renderLength - t <= plan.fadeLengthMs) {
        // The level falls linearly over the last fadeLengthMs; for example, volume 1000, a 3000 ms
        // fade and 1500 ms left give 1500*1000/3000 = 500, which is half the song's gain.
        int level = std::max(0, (renderLength - t) * plan.songMasterVolume / plan.fadeLengthMs);
        (void)master.setVolume(MasterGain(level, plan.userMasterVolume));
        if (level == 0 && ++zeroLevelSteps > kZeroLevelStepsBeforeStop) break;
      }
      int state = runState.load();
      if (state == kRunCancelAsked || state == kRunCancelledOrFailed) {
        runState.store(kRunCancelledOrFailed);
        cancelled = true;
        break;
      }
      // Blocks that start before the render's first step start with it.
      while (next < order.size() && plan.blockStartsMs[order[next]] < t + kRenderStepMs) {
        // A block starts at the step whose window [t, t+10) holds its start; for example, starts
        // 0, 5 and 12 at t=0 start the first two, and 12 waits for t=10.
        source.StartBlock(order[next], system);
        ++next;
      }
      // fail releases the source's objects before leaving the scope releases the system, which is
      // the order ReleaseRendered requires.
      if (written.Update(system) != sound::Result::Ok) return fail(RenderOutcome::Failed);
      observer.SetProgress(t + kRenderStepMs, renderLength);
    }
    (void)master.stop();
    (void)written.Update(system);
    // After the stop and one last update, the source's objects go while the system still exists.
    source.ReleaseRendered();
  }  // the export system closes the wave file here
  if (cancelled) {
    std::remove(request.wavePath.c_str());
    return RenderOutcome::Cancelled;
  }
  return RenderOutcome::Rendered;
}

}  // namespace exporting
