// The most derived command object: every view owns one.
// Adds the commands of the window, the message and popup movies, images, language texts, web links, the UI
// log and start-up notifications.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "bridge/CFlashUI_Export.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Etc : public CFlashUI_Export {
 public:
  CFlashUI_Etc();

  // This family's commands, then CFlashUI_Export's.
  bool Dispatch(const CFlashRequest& request) override;

  // The message a message view shows (App_GetMessageBoxText / App_GetMessageBoxType);
  // set by the dialog that owns this object.
  void SetMessage(std::string text, int type) {
    messageText_ = std::move(text);
    messageType_ = type;
  }
  const std::string& messageText() const { return messageText_; }
  int messageType() const { return messageType_; }

  // The dialog result a message movie's answer text stands for: "OK" 1,
  // "YES" 6, "NO" 7, "CANCEL" 2, "CLOSE" 8, anything else 2.
  static int MessageBoxResultFromText(std::string_view text);

  void App_GetMessageBoxText(const CFlashRequest& request);
  void App_GetMessageBoxType(const CFlashRequest& request);
  void App_SetMessageBoxResult(const CFlashRequest& request);
  // The main movie is ready: the core serves the song document it holds
  // from start-up (a file, a slot, a track list; none: the new-song popup).
  void App_FlashInitEnd(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

 private:
  std::string messageText_;
  int messageType_ = 0;
};
