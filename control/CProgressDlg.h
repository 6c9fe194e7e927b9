// The view of the control's plain progress dialogs: the save-progress dialog
// (a song saved to a server slot) and the export dialogs. The work behind
// them drives this view: Open, SetStep ("1/3", "(2/3)", "(2/3)..."),
// SetProgress (shown as "%s %d%%"), then End with the catalog message that
// tells how it ended ("10011" saved, "10004" exported, "10005" cancelled,
// "1022" failed...). The Cancel button reports through the cancel callback;
// the work decides what a cancel means and ends the dialog itself.
//
// The dialog is an overlay frame of the shell with the control's progress
// page (not a skin movie: these dialogs belong to the program). UI thread
// only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bridge/CFlashUIBase.h"
#include "bridge/FlashCommandTable.h"
#include "control/CWebView.h"
#include "control/DialogHost.h"
#include "settings/MessageKeys.h"

class CProgressDlg {
 public:
  enum class Kind { kSaveUpload, kExport };

  CProgressDlg(const control::DialogHost& host, Kind kind, std::string title);
  ~CProgressDlg();
  CProgressDlg(const CProgressDlg&) = delete;
  CProgressDlg& operator=(const CProgressDlg&) = delete;

  // Shows the dialog (modeless: the work goes on). `onCancel` runs on the UI
  // thread when the user presses Cancel.
  void Open(std::function<void()> onCancel = {});
  void SetStep(std::string step);
  // `label` is the text before the percentage ("Saving", "Encoding"...);
  // the percentage is clamped to 0..100.
  void SetProgress(std::string_view label, int percent);
  // A line under the progress (an export's estimated size and time left);
  // empty hides it.
  void SetDetail(std::string detail);
  // Closes the dialog, then shows `message` (an OK message) and waits for
  // the user; returns that message's result.
  int End(const settings::MessageKey& message);
  void Close();

  bool IsOpen() const { return open_; }
  Kind kind() const { return kind_; }
  const std::string& step() const { return step_; }
  const std::string& progressText() const { return progressText_; }
  const std::string& detail() const { return detail_; }
  int percent() const { return percent_; }
  CWebView& view() { return view_; }

  // "%s %d%%" of the label and the percentage.
  static std::string FormatProgress(std::string_view label, int percent);

 private:
  // The page's only request: its Cancel button.
  class Commands : public CFlashUIBase {
   public:
    explicit Commands(CProgressDlg& dialog);
    bool Dispatch(const CFlashRequest& request) override { return commands_.Run(request); }

   private:
    bridge::FlashCommandTable commands_;
  };

  void Publish();

  control::DialogHost host_;
  Kind kind_;
  std::string title_;
  CWebView view_;
  Commands commands_{*this};
  std::function<void()> onCancel_;
  std::string step_;
  std::string progressText_;
  std::string detail_;
  int percent_ = 0;
  bool open_ = false;
};
