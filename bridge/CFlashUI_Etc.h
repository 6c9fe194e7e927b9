// The most derived command object: every view owns one.
// Adds the commands of the window, the message and popup movies, images, language texts, web links, the UI
// log, the upload site list and start-up notifications.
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

  // More arguments than this and App_WriteLog writes nothing.
  static constexpr size_t kMaxLogArguments = 100;
  static constexpr uint32_t kLogColour = 6579300;

  void App_GetUseBalloonTip(const CFlashRequest& request);
  void App_SetUseBalloonTip(const CFlashRequest& request);
  void App_WindowMinimize(const CFlashRequest& request);
  void App_WindowClose(const CFlashRequest& request);
  void App_WindowMoveOn(const CFlashRequest& request);
  void App_GetMessageBoxText(const CFlashRequest& request);
  void App_GetMessageBoxType(const CFlashRequest& request);
  void App_SetMessageBoxResult(const CFlashRequest& request);
  void App_GetCodeImagePath(const CFlashRequest& request);
  void App_GetInstImagePath(const CFlashRequest& request);
  void App_GetLanguageText(const CFlashRequest& request);
  void App_UploadStatusPopup(const CFlashRequest& request);
  void App_GoRiffParty(const CFlashRequest& request);
  void App_GoEventPage(const CFlashRequest& request);
  void App_DataLoadEnd(const CFlashRequest& request);
  void App_SendToPopup(const CFlashRequest& request);
  void App_GoToPage(const CFlashRequest& request);
  void App_GoMySong(const CFlashRequest& request);
  void App_GoInfoPage(const CFlashRequest& request);
  void App_TutorialLink(const CFlashRequest& request);
  void App_WriteLog(const CFlashRequest& request);
  // The main movie is ready: the core serves the song document it holds
  // from start-up (a file, a slot, a track list; none: the new-song popup).
  void App_FlashInitEnd(const CFlashRequest& request);
  void App_GoMyRiffPage(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

 private:
  // A song popup is ended by its second "ENDPOPUP"; the first only marks it.
  void EndPopup();
  // The contest pages of the web gateway with the user id; nothing without
  // a login or a web address.
  void OpenGatewayPage(std::string_view page);

  std::string messageText_;
  int messageType_ = 0;
  bool endPopupMarked_ = false;
};
