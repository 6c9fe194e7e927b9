/*
 * Estimates an export's file size and the time left, and shows both as a detail line on the
 * progress dialog; the clock restarts at each step, so the time left covers only the running step.
 */
#include "control/ExportProgressView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/ExportMessages.h"

namespace control {
namespace {

// 44100 samples per second, 2 bytes per sample, 2 channels: 176400 bytes per second.
constexpr double kWaveBytesPerSecond = 44100.0 * 2 * 2;

}  // namespace

double EstimatedBytesPerSecond(int format, unsigned mp3Bitrate) {
  // The bitrate is in kbit/s, so 128 gives 16000 bytes per second.
  const double mp3 = mp3Bitrate * 1000.0 / 8;
  switch (format) {
    case exporting::kFormatWav: return kWaveBytesPerSecond;
    case exporting::kFormatOgg: return 160000.0 / 8;  // quality 0.5 averages about 160 kbit/s
    case exporting::kFormatMp3: return mp3;
    case exporting::kFormatWma: return 128000.0 / 8;
    case exporting::kFormatMp3AndWma: return mp3 + 128000.0 / 8;
    case exporting::kFormatFlac: return kWaveBytesPerSecond * 0.6;  // lossless: mixes pack to about 60 %
    // An unknown format estimates 0, which the size line treats as no size.
    default: return 0;
  }
}

std::string ExportEstimateText(double bytes, int percent, double stepSeconds) {
  std::string text;
  char buffer[64];
  if (bytes > 0) {
    if (bytes >= 1e6) {
      std::snprintf(buffer, sizeof buffer, "About %.1f MB", bytes / 1e6);
    } else {
      // Sizes under 1 MB are shown in kB, never below 1, so 300 bytes reads "About 1 kB".
      std::snprintf(buffer, sizeof buffer, "About %.0f kB", std::max(1.0, bytes / 1e3));
    }
    text = buffer;
  }
  if (percent > 0 && percent < 100 && stepSeconds > 0) {
    // The elapsed time is scaled to the remaining percent: 30 s at 25 % leaves 30 × 75 / 25 = 90
    // s, shown as "1:30 left".
    const long left = std::lround(stepSeconds * (100 - percent) / percent);
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld left", left / 60, left % 60);
    text += text.empty() ? buffer : std::string(", ") + buffer;
  }
  return text;
}

ExportProgressView::ExportProgressView(const DialogHost& host, std::string title, double estimatedBytes)
    : dialog_(host, CProgressDlg::Kind::kExport, std::move(title)),
      estimatedBytes_(estimatedBytes),
      stepStart_(std::chrono::steady_clock::now()) {}

void ExportProgressView::Open(std::function<void()> onCancel) {
  stepStart_ = std::chrono::steady_clock::now();
  dialog_.Open(std::move(onCancel));
  // Percent 0 at open shows the size alone.
  dialog_.SetDetail(ExportEstimateText(estimatedBytes_, 0, 0));
}

void ExportProgressView::SetStep(std::string step) {
  // Each step (render, encode) runs its progress from 0 again.
  stepStart_ = std::chrono::steady_clock::now();
  dialog_.SetStep(std::move(step));
}

void ExportProgressView::SetProgress(std::string_view label, int percent) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - stepStart_;
  dialog_.SetDetail(ExportEstimateText(estimatedBytes_, percent, elapsed.count()));
  dialog_.SetProgress(label, percent);
}

int ExportProgressView::End(const settings::MessageKey& message) { return dialog_.End(message); }

}  // namespace control
