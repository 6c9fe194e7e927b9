// The loading dialog the core shows during start-up: an overlay frame with
// the loading movie, which draws the progress the core sets (0..100).
// Modeless: the core keeps working on the UI thread while it is shown.
// Progress reaches the movie as Flash_SetLoadingProgress(position, style):
// style "picture" (the main edition's stepped bar, steps of 10) or
// "standard" (a plain bar on black). UI thread only.
#pragma once

#include <string_view>

#include "bridge/CFlashUI_Etc.h"
#include "control/CWebView.h"
#include "control/DialogHost.h"

class CLoadingDlg {
 public:
  enum class ProgressStyle { kPicture, kStandard };

  // The "QLN" edition draws the picture bar; every other one the standard bar.
  CLoadingDlg(const control::DialogHost& host, std::string_view siteName);
  ~CLoadingDlg();
  CLoadingDlg(const CLoadingDlg&) = delete;
  CLoadingDlg& operator=(const CLoadingDlg&) = delete;

  // False when the movie cannot be shown (the start-up goes on without it).
  bool Show();
  void SetPos(int position);
  void Close();

  bool IsOpen() const { return open_; }
  int position() const { return position_; }
  ProgressStyle style() const { return style_; }
  CWebView& view() { return view_; }

 private:
  control::DialogHost host_;
  ProgressStyle style_;
  CWebView view_;
  CFlashUI_Etc commands_;
  int position_ = 0;
  bool open_ = false;
};
