// The export dialogs: the export of the song to a file the user named
// (CExportDlg), and the render of a publication (CExportNewDlg, and
// CExportNewEngDlg in the English edition). Each runs one export modally on
// the UI thread: the view shows the step and "%s %d%%" progress with a Cancel
// button, and the dialog ends with "10004" (done), "10005" / "10005-1"
// (cancelled) or "1022" (failed).
//
// The view is the control's progress dialog; the export thread's texts and
// progress reach it through the UI thread's loop.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "export/CExportUISkeleton.h"
#include "settings/MessageKeys.h"

namespace exporting {

// The control's progress dialog as an export dialog sees it. UI thread only.
class ExportDialogView {
 public:
  virtual ~ExportDialogView() = default;
  // Shows the dialog; `onCancel` runs when the user presses Cancel.
  virtual void Open(std::function<void()> onCancel) = 0;
  virtual void SetStep(std::string step) = 0;
  // Shown as "%s %d%%".
  virtual void SetProgress(std::string_view label, int percent) = 0;
  // Closes the dialog and shows the message that tells how it ended.
  virtual int End(const settings::MessageKey& message) = 0;
};

enum class ExportEnd { Done, Cancelled, Failed };

class CExportDlg : public CExportUISkeleton {
 public:
  CExportDlg(platform::EventLoop& loop, ExportDialogView& view);
  ~CExportDlg() override;

  // Starts the export of the request and runs the dialog until it ends.
  ExportEnd DoModal();

  // CExportUISkeleton; called on the export thread.
  void SetText(const std::string& text) override;
  void SetProgress(long long position, long long range) override;

 protected:
  // The catalogue message of a cancelled export in this dialog's edition.
  virtual const settings::MessageKey& CancelledMessage() const;

 private:
  intptr_t OnWindowMessage(uint32_t message);
  void ShowState();

  ExportDialogView& view_;
  std::mutex mutex_;  // the three below, written by the export thread
  std::string step_;
  int percent_ = 0;
  bool updatePosted_ = false;
  std::string shownStep_;  // UI thread
};

// The render of a publication (MP3 into the export file).
class CExportNewDlg : public CExportDlg {
 public:
  using CExportDlg::CExportDlg;
};

// The English edition's publication render: its cancel message is "10005-1".
class CExportNewEngDlg : public CExportNewDlg {
 public:
  using CExportNewDlg::CExportNewDlg;

 protected:
  const settings::MessageKey& CancelledMessage() const override;
};

}  // namespace exporting
