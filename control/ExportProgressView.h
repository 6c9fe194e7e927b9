// The export dialogs' view in the control: the progress dialog with the
// export's step, "%s %d%%" progress and Cancel, plus a line with the file's
// estimated size and the time left of the running step. UI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "control/CProgressDlg.h"
#include "export/CExportDlg.h"

namespace control {

// Bytes per second of song a format's file takes, roughly (the size shown
// while an export runs).
double EstimatedBytesPerSecond(int format, unsigned mp3Bitrate);

// "About 4.2 MB, 0:12 left" once the step is under way; "About 4.2 MB"
// before (percent 0 says nothing about the time left).
std::string ExportEstimateText(double bytes, int percent, double stepSeconds);

class ExportProgressView : public exporting::ExportDialogView {
 public:
  // `estimatedBytes`: the expected size of the file (0: no size line).
  ExportProgressView(const DialogHost& host, std::string title, double estimatedBytes);

  void Open(std::function<void()> onCancel) override;
  void SetStep(std::string step) override;
  void SetProgress(std::string_view label, int percent) override;
  int End(const settings::MessageKey& message) override;

  CProgressDlg& dialog() { return dialog_; }

 private:
  CProgressDlg dialog_;
  double estimatedBytes_;
  std::chrono::steady_clock::time_point stepStart_;
};

}  // namespace control
