// The message dialog, and the song popups built on it: an overlay frame with
// its own view and command object. The movie reads the text and type
// (App_GetMessageBoxText / App_GetMessageBoxType) and answers with
// App_SetMessageBoxResult, which posts the result (message 11023) to the
// active window: this dialog while it is the topmost one.
//
// Modal (DoModal): a nested loop on the UI thread until the result arrives;
// the main view is dimmed and deaf meanwhile. Modeless (Create, song
// popups): returns at once; the dialog closes itself when a result arrives.
// UI thread only.
#pragma once

#include <functional>
#include <string>

#include "bridge/CFlashUI_Etc.h"
#include "control/CWebView.h"
#include "control/DialogHost.h"
#include "control/SkinMovies.h"

class CMsgDlg {
 public:
  struct Options {
    int movie = control::kMovieMessage;  // 6 messages, 7 the recording notice, 3..5 song popups
    int popupType = 0;                   // 0 plain message; 1..3 song popups (full access)
    bool desktopCentred = false;         // always centred in the window, 20 px above centre
  };

  CMsgDlg(const control::DialogHost& host, std::string text, int type);
  CMsgDlg(const control::DialogHost& host, std::string text, int type, Options options);
  ~CMsgDlg();
  CMsgDlg(const CMsgDlg&) = delete;
  CMsgDlg& operator=(const CMsgDlg&) = delete;

  // Shows the dialog and waits for its result (bridge::kResultOk ...).
  // Cancel when the movie cannot be shown or the program quits meanwhile.
  int DoModal();
  // Shows the dialog modeless; `onClosed` gets the result when it closes by
  // itself. False when the movie cannot be shown.
  bool Create(std::function<void(int result)> onClosed = {});
  // Takes the frame down (a modeless popup replaced or closed by the program).
  void Close();
  bool IsOpen() const { return open_; }

  CFlashUI_Etc& commands() { return commands_; }
  CWebView& view() { return view_; }

 private:
  bool Open();
  void OnResult(int result);

  control::DialogHost host_;
  Options options_;
  std::string text_;
  int type_;
  CWebView view_;
  CFlashUI_Etc commands_;
  platform::EventLoop::TargetId target_ = 0;
  bool open_ = false;
  bool modal_ = false;
  bool ended_ = false;
  std::function<void(int)> onClosed_;
};
