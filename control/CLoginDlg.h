// The login dialog: an overlay frame titled "RiffBox" with the login movie
// and its own command object. It is not a popup: its command object has the
// main view's access (the login commands). App_DoLogin (on success) and
// App_LoginCancel end it by posting the dialog result (message 11023) to the
// active window, this dialog while it is on top. Modal; UI thread only.
#pragma once

#include "bridge/CFlashUI_Etc.h"
#include "control/CWebView.h"
#include "control/DialogHost.h"

class CLoginDlg {
 public:
  explicit CLoginDlg(const control::DialogHost& host);
  ~CLoginDlg();
  CLoginDlg(const CLoginDlg&) = delete;
  CLoginDlg& operator=(const CLoginDlg&) = delete;

  // Shows the dialog and waits for its result (bridge::kResultOk after a
  // login, kResultCancel when cancelled, when the movie cannot be shown or
  // when the program quits meanwhile).
  int DoModal();

  CFlashUI_Etc& commands() { return commands_; }
  CWebView& view() { return view_; }

 private:
  void Close();

  control::DialogHost host_;
  CWebView view_;
  CFlashUI_Etc commands_;
  platform::EventLoop::TargetId target_ = 0;
  bool open_ = false;
  bool ended_ = false;
};
