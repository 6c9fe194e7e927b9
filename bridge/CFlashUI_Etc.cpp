#include "bridge/CFlashUI_Etc.h"

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "bridge/WindowMessages.h"
#include "engine/CEngineMain.h"

CFlashUI_Etc::CFlashUI_Etc() {
  commands_.Add("App_GetMessageBoxText", this, &CFlashUI_Etc::App_GetMessageBoxText);
  commands_.Add("App_GetMessageBoxType", this, &CFlashUI_Etc::App_GetMessageBoxType);
  commands_.Add("App_SetMessageBoxResult", this, &CFlashUI_Etc::App_SetMessageBoxResult);
  commands_.Add("App_FlashInitEnd", this, &CFlashUI_Etc::App_FlashInitEnd);
}

bool CFlashUI_Etc::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Export::Dispatch(request);
}

int CFlashUI_Etc::MessageBoxResultFromText(std::string_view text) {
  if (text == "OK") return bridge::kResultOk;
  if (text == "YES") return bridge::kResultYes;
  if (text == "NO") return bridge::kResultNo;
  if (text == "CANCEL") return bridge::kResultCancel;
  if (text == "CLOSE") return bridge::kResultClose;
  return bridge::kResultCancel;
}

void CFlashUI_Etc::App_GetMessageBoxText(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetMessageBoxText");
  CFlashReply(view()).ReturnString(messageText_, ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_GetMessageBoxType(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetMessageBoxType");
  CFlashReply(view()).ReturnNumber(messageType_, ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_SetMessageBoxResult(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_SetMessageBoxResult");
  const std::string& text = request.Text(0);
  bridge::TraceArgument(1, "결과", text);
  // Ending a song popup ("ENDPOPUP") belongs to the popup commands; it never
  // ends a message dialog.
  if (text == "ENDPOPUP") return;
  const int result = MessageBoxResultFromText(text);
  if (engine() != nullptr) engine()->StoreMessageBoxAnswer(result);
  if (bridge::WindowMessages* windows = bridge::GetWindowMessages())
    windows->PostToActiveWindow(bridge::kMessageBoxResultMessage, static_cast<uintptr_t>(result), 0);
}

void CFlashUI_Etc::App_FlashInitEnd(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_FlashInitEnd");
  // Only the main view's readiness releases the song the core holds.
  if (core() != nullptr && viewKind() == bridge::ViewKind::kMain) core()->MainMovieReady();
}
