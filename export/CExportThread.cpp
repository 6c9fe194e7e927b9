/*
 * Runs one export on a worker thread. A start message posted to the thread calls RunExport, which
 * renders the song into a temporary wave beside the target and can normalise it. The wave then
 * either becomes the WAV result or is fed to one or two encoders, after which the request's end
 * event is set and the outcome message is posted to the dialog's window. The request's atomic run
 * state is shared with the dialog's cancel button, and each phase checks it and stores its final
 * value. For MP3 without normalising, a ConcurrentMp3Encoder reads the wave while it is rendered
 * and is fed through OnFramesWritten.
 */
#include "export/CExportThread.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "export/CExportUISkeleton.h"
#include "export/ConcurrentMp3Encoder.h"
#include "export/EngineRenderSource.h"
#include "export/ExportMessages.h"
#include "export/LoudnessNormaliser.h"
#include "export/OfflineRender.h"
#include "export/TemporaryTarget.h"
#include "export/WaveToSndfile.h"
#include "export/WaveToWma.h"
#include "export/WaveTomp3.h"
#include "platform/Folders.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"

namespace exporting {
namespace {

constexpr unsigned kMp3SampleRate = 44100;
constexpr double kOggQuality = 0.5;

}  // namespace

CExportThread::CExportThread(CExportUISkeleton& request) : request_(request) {}

CExportThread::~CExportThread() { Stop(); }

bool CExportThread::Start() {
  platform::WorkerThread::Hooks hooks;
  hooks.onMessage = [this](uint32_t message, uintptr_t, intptr_t) { OnMessage(message); };
  if (!thread_.Start(std::move(hooks))) return false;
  // The export starts from this message, so RunExport runs on the worker thread's loop and not on
  // the UI thread that calls Start.
  return thread_.PostThreadMessage(platform::kThreadStartMessage);
}

void CExportThread::Stop() {
  // On the export thread itself Stop does nothing, since waiting for the thread from inside it
  // could never return.
  if (!thread_.IsCurrentThread()) thread_.Stop();
}

void CExportThread::OnMessage(uint32_t message) {
  if (message == platform::kThreadStartMessage) RunExport();
}

void CExportThread::RunExport() {
  std::this_thread::sleep_for(std::chrono::milliseconds(request_.startDelayMs));
  // The temporary wave is gone before the dialog hears the end.
  Finish(RenderAndEncode());
}

uint32_t CExportThread::RenderAndEncode() {
  std::atomic<int>& runState = request_.RunStateValue();
  const ExportContext& context = request_.context;

  // The wave goes beside the target: the program folder may not be writable,
  // and a WAV export then only needs a rename.
  TemporaryTarget wave(request_.targetPath);
  std::unique_ptr<EngineRenderSource> engineSource;
  RenderSource* source = context.source;
  // With no source of its own, the context's engine is wrapped in a render source made for this
  // export only, and engineSource keeps it alive until the function returns.
  if (source == nullptr && context.engine != nullptr) {
    engineSource = std::make_unique<EngineRenderSource>(*context.engine);
    source = engineSource.get();
  }
  if (source == nullptr || !wave.Create()) return WM_EXPORT_FAILED;
  // Normalising renders the raw mix in float first (nothing clipped yet) and
  // writes the wave the encoders read from it.
  std::optional<TemporaryTarget> mix;
  if (request_.normalise) {
    mix.emplace(request_.targetPath);
    if (!mix->Create()) return WM_EXPORT_FAILED;
  }
  // When normalising, the render fills the float mix file, and the wave is written only later by
  // NormaliseWave.
  RenderRequest render{mix ? mix->Path() : wave.Path(), ""};
  render.floatWave = mix.has_value();
  if (request_.signal) render.signalPath = platform::JoinPath(context.programFolder, kSignalFileName);
  // The MP3 is encoded on its own thread while the render runs; when its
  // encoder cannot start, or the wave is only made after the render (when
  // normalising), it is made after that instead.
  std::unique_ptr<ConcurrentMp3Encoder> mp3;
  if (!mix && (request_.format == kFormatMp3 || request_.format == kFormatMp3AndWma)) {
    mp3 = std::make_unique<ConcurrentMp3Encoder>(request_.targetPath, wave.Path(), Texts(), request_.bitrate,
                                                 kMp3SampleRate);
    // An encoder that cannot start leaves mp3 null, and Encode then converts the finished wave
    // instead.
    if (!mp3->Start()) mp3.reset();
  }
  // concurrentMp3_ is set only while RenderToWave runs, so OnFramesWritten can forward each
  // block's frame total to it; framesWritten_ keeps the last total for Finish.
  framesWritten_ = 0;
  concurrentMp3_ = mp3.get();
  RenderOutcome outcome = RenderToWave(*source, render, runState, *this);
  concurrentMp3_ = nullptr;
  // Destroying the concurrent encoder on any outcome other than Rendered abandons it, which
  // removes its partial MP3.
  if (outcome != RenderOutcome::Rendered) mp3.reset();
  if (outcome == RenderOutcome::SignalMissing && context.messages) {
    context.messages->ShowErrorMessage(settings::msg::kErrorNoSignalSound, settings::Delivery::Post);
  }
  if (outcome == RenderOutcome::SignalMissing || outcome == RenderOutcome::Failed) {
    runState.store(kRunCancelledOrFailed);
    return WM_EXPORT_FAILED;
  }
  if (outcome == RenderOutcome::Cancelled) {
    // A cancelled render ends the run, so a later CancelExport leaves the state at kRunEnded.
    runState.store(kRunEnded);
    return WM_EXPORT_CANCELLED;
  }
  if (mix) {
    const NormaliseOutcome normalised = NormaliseWave(mix->Path(), wave.Path(), runState, *this);
    mix.reset();
    if (normalised == NormaliseOutcome::Cancelled) {
      runState.store(kRunEnded);
      return WM_EXPORT_CANCELLED;
    }
    if (normalised == NormaliseOutcome::Failed) {
      runState.store(kRunCancelledOrFailed);
      return WM_EXPORT_FAILED;
    }
  }

  EncodeResult result = Encode(wave.Path(), mp3.get());
  // For WAV no encoder runs; Commit moves the temporary wave to the target, and a failed move
  // turns the done result into a failure.
  if (result == EncodeResult::Done && request_.format == kFormatWav && !wave.Commit()) {
    result = EncodeResult::Failed;
  }
  runState.store(kRunEnded);
  switch (result) {
    case EncodeResult::Done: return WM_EXPORT_DONE;
    // A skipped step means cancel was asked, so the dialog hears a cancellation; an unknown format
    // ends as a failure.
    case EncodeResult::Skipped: return WM_EXPORT_CANCELLED;
    case EncodeResult::Failed:
    case EncodeResult::UnknownFormat: break;
  }
  return WM_EXPORT_FAILED;
}  // the temporary wave is removed here unless it became the WAV result

EncodeTexts CExportThread::Texts() const {
  const ExportContext& context = request_.context;
  return {context.songTitle, context.serviceAddress, context.userId, kProductName};
}

CExportThread::EncodeResult CExportThread::Encode(const std::string& wave, ConcurrentMp3Encoder* concurrentMp3) {
  const ExportContext& context = request_.context;
  const EncodeTexts texts = Texts();
  std::atomic<int>& runState = request_.RunStateValue();
  // A step is skipped once cancel was asked; a failed or skipped step marks
  // the run cancelled-or-failed and the rest are skipped too.
  EncodeResult result = EncodeResult::Done;
  // Each step runs only while every earlier one succeeded, so for MP3 and WMA a failed MP3 also
  // skips the WMA.
  auto step = [&](auto&& encode) {
    if (result != EncodeResult::Done) return;
    if (!EncoderStepAllowed()) {
      result = EncodeResult::Skipped;
    } else if (!encode()) {
      // An encoder that gave up because cancel was asked meanwhile was skipped.
      result = EncoderStepAllowed() ? EncodeResult::Failed : EncodeResult::Skipped;
    }
    if (result != EncodeResult::Done) runState.store(kRunCancelledOrFailed);
  };
  auto mp3 = [&](const std::string& target) {
    step([&] {
      SetText("(2/3)...");
      // For MP3, encoder progress reaches the dialog only when the request asks for it; the WMA
      // step always shows it.
      encoderProgressShown_ = request_.showProgress;
      // The concurrent encoder gets the final frame total and this object as its progress sink,
      // and waits there for its own thread.
      if (concurrentMp3 != nullptr) return concurrentMp3->Finish(framesWritten_, runState, this);
      return WaveTomp3(target, wave, texts, request_.bitrate, kMp3SampleRate, this);
    });
  };
  auto wma = [&](const std::string& target) {
    step([&] {
      // The "QLN" site counts WMA as the second of two steps instead of three.
      SetText(context.siteCode == "QLN" ? "(2/2)..." : "(2/3)...");
      encoderProgressShown_ = true;
      return WaveToWma(target, wave, texts, this);
    });
  };
  switch (request_.format) {
    case kFormatWav: break;
    case kFormatOgg:
      step([&] {
        SetText("(2/3)...");
        return WaveToOgg(request_.targetPath, wave, texts, kOggQuality, this);
      });
      break;
    case kFormatMp3: mp3(request_.targetPath); break;
    case kFormatWma: wma(request_.targetPath); break;
    case kFormatMp3AndWma:
      mp3(request_.targetPath);
      wma(request_.secondTargetPath);
      break;
    case kFormatFlac:
      step([&] {
        SetText("(2/3)...");
        return WaveToFlac(request_.targetPath, wave, texts, this);
      });
      break;
    // Any other format value runs no step and ends the export as failed.
    default: return EncodeResult::UnknownFormat;
  }
  return result;
}

bool CExportThread::EncoderStepAllowed() const {
  int state = request_.RunState();
  // Both a cancel request and an earlier cancelled-or-failed state stop further encoder steps.
  return state != kRunCancelAsked && state != kRunCancelledOrFailed;
}

void CExportThread::Finish(uint32_t message) {
  // The end event is set before the message is posted, so when the window handles the message
  // StartExport already sees the old export as ended.
  request_.EndEvent().Set();
  request_.Loop().Post(request_.Window(), message);
}

void CExportThread::SetText(const std::string& text) { request_.SetText(text); }

void CExportThread::SetProgress(long long position, long long range) { request_.SetProgress(position, range); }

void CExportThread::OnFramesWritten(std::uint64_t totalFrames) {
  framesWritten_ = totalFrames;
  // The render calls this after each block; while a concurrent encoder exists, it wakes that
  // encoder to encode up to this total.
  if (concurrentMp3_ != nullptr) concurrentMp3_->FramesWritten(totalFrames);
}

void CExportThread::OnEncodeProgress(uint64_t done, uint64_t total) {
  // Progress is dropped while encoderProgressShown_ is false, as it is for an MP3 without
  // showProgress.
  if (encoderProgressShown_) request_.SetProgress(static_cast<long long>(done), static_cast<long long>(total));
}

}  // namespace exporting
