/*
 * Holds the commands at the top of the family chain. Dispatch tries this table first and falls
 * back to CFlashUI_Export. Window, upload and page commands are passed to the core's host or to
 * web pages built from the core's web addresses. Message movies read messageText_ and
 * messageType_, which the owning dialog sets with SetMessage. Their answers are stored on the
 * engine and posted to the active window. EndPopup keeps endPopupMarked_ between calls, so popup
 * endings pair up across requests. Image and text commands always reply, with an empty or bare
 * value when data is missing.
 */
#include "bridge/CFlashUI_Etc.h"

#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Part.h"
#include "bridge/FlashTrace.h"
#include "bridge/WebLinks.h"
#include "bridge/WindowMessages.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "services/UrlEscape.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "settings/TraceLog.h"

// Registers 23 command names, each tied to one handler of this class.
CFlashUI_Etc::CFlashUI_Etc() {
  commands_.Add("App_GetUseBalloonTip", this, &CFlashUI_Etc::App_GetUseBalloonTip);
  commands_.Add("App_SetUseBalloonTip", this, &CFlashUI_Etc::App_SetUseBalloonTip);
  commands_.Add("App_WindowMinimize", this, &CFlashUI_Etc::App_WindowMinimize);
  commands_.Add("App_WindowClose", this, &CFlashUI_Etc::App_WindowClose);
  commands_.Add("App_WindowMoveOn", this, &CFlashUI_Etc::App_WindowMoveOn);
  commands_.Add("App_GetMessageBoxText", this, &CFlashUI_Etc::App_GetMessageBoxText);
  commands_.Add("App_GetMessageBoxType", this, &CFlashUI_Etc::App_GetMessageBoxType);
  commands_.Add("App_SetMessageBoxResult", this, &CFlashUI_Etc::App_SetMessageBoxResult);
  commands_.Add("App_GetCodeImagePath", this, &CFlashUI_Etc::App_GetCodeImagePath);
  commands_.Add("App_GetInstImagePath", this, &CFlashUI_Etc::App_GetInstImagePath);
  commands_.Add("App_GetLanguageText", this, &CFlashUI_Etc::App_GetLanguageText);
  commands_.Add("App_UploadStatusPopup", this, &CFlashUI_Etc::App_UploadStatusPopup);
  commands_.Add("App_GoRiffParty", this, &CFlashUI_Etc::App_GoRiffParty);
  commands_.Add("App_GoEventPage", this, &CFlashUI_Etc::App_GoEventPage);
  commands_.Add("App_DataLoadEnd", this, &CFlashUI_Etc::App_DataLoadEnd);
  commands_.Add("App_SendToPopup", this, &CFlashUI_Etc::App_SendToPopup);
  commands_.Add("App_GoToPage", this, &CFlashUI_Etc::App_GoToPage);
  commands_.Add("App_GoMySong", this, &CFlashUI_Etc::App_GoMySong);
  commands_.Add("App_GoInfoPage", this, &CFlashUI_Etc::App_GoInfoPage);
  commands_.Add("App_TutorialLink", this, &CFlashUI_Etc::App_TutorialLink);
  commands_.Add("App_WriteLog", this, &CFlashUI_Etc::App_WriteLog);
  commands_.Add("App_FlashInitEnd", this, &CFlashUI_Etc::App_FlashInitEnd);
  commands_.Add("App_GoMyRiffPage", this, &CFlashUI_Etc::App_GoMyRiffPage);
}

// App_UploadStatusPopup is also registered by CFlashUI_Export. Because this table runs first, a
// request with that name is handled by this class's version.
bool CFlashUI_Etc::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Export::Dispatch(request);
}

// Matching is exact and case-sensitive, so "ok" or "Yes" falls through to the cancel result.
int CFlashUI_Etc::MessageBoxResultFromText(std::string_view text) {
  if (text == "OK") return bridge::kResultOk;
  if (text == "YES") return bridge::kResultYes;
  if (text == "NO") return bridge::kResultNo;
  if (text == "CANCEL") return bridge::kResultCancel;
  if (text == "CLOSE") return bridge::kResultClose;
  return bridge::kResultCancel;
}

// ---- window ---------------------------------------------------------------

void CFlashUI_Etc::App_GetUseBalloonTip(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetUseBalloonTip");
  // Replies 0 without a core; otherwise replies the stored option, with 0 as the default passed to
  // ReadInt.
  const int on = core() != nullptr ? core()->Settings().ReadInt(settings::config::kOptions, settings::config::kBalloonTip, 0) : 0;
  CFlashReply(view()).ReturnNumber(on, ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_SetUseBalloonTip(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_SetUseBalloonTip");
  const int on = request.Number(0);
  bridge::TraceArgument(1, "풍선도움말", on);
  // The write's result is discarded and no reply is sent.
  if (core() != nullptr) (void)core()->Settings().WriteInt(settings::config::kOptions, settings::config::kBalloonTip, on);
}

void CFlashUI_Etc::App_WindowMinimize(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_WindowMinimize");
  if (core() != nullptr) core()->Host().MinimizeWindow();
}

void CFlashUI_Etc::App_WindowClose(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_WindowClose");
  if (core() != nullptr) core()->Host().CloseProgram();
}

void CFlashUI_Etc::App_WindowMoveOn(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_WindowMoveOn");
  if (core() != nullptr) core()->Host().BeginWindowDrag();
}

// ---- messages and popups -------------------------------------------------------

void CFlashUI_Etc::App_GetMessageBoxText(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetMessageBoxText");
  // Replies whatever SetMessage last stored: an empty string and type 0 until the owning dialog
  // calls it.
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
  // "ENDPOPUP" is not a dialog answer, so nothing is stored or posted for it.
  if (text == "ENDPOPUP") {
    EndPopup();
    return;
  }
  // The numeric result is stored on the engine when there is one. It is also posted to the active
  // window as the message's first parameter.
  const int result = MessageBoxResultFromText(text);
  if (engine() != nullptr) engine()->StoreMessageBoxAnswer(result);
  if (bridge::WindowMessages* windows = bridge::GetWindowMessages())
    windows->PostToActiveWindow(bridge::kMessageBoxResultMessage, static_cast<uintptr_t>(result), 0);
}

// Works as a two-step toggle: an odd-numbered call only sets the flag, and the following call
// clears it and closes the popup. A third call starts a new pair.
void CFlashUI_Etc::EndPopup() {
  // A popup's movie ends twice when it closes after its own work: the first
  // end only marks it.
  if (!endPopupMarked_) {
    endPopupMarked_ = true;
    return;
  }
  // The flag is cleared before the core check, so even without a core the second call completes
  // the pair.
  endPopupMarked_ = false;
  if (core() == nullptr) return;
  core()->Host().CloseSongPopup();
  // A popup closed after a save: the saved slot may go on to publishing.
  if (!core()->Timeline().Modified() && core()->Account().Slots().CurrentSlot() > 0) core()->Host().StartExportFlow();
}

// ---- images and texts ---------------------------------------------------------

void CFlashUI_Etc::App_GetCodeImagePath(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetCodeImagePath");
  const int part = request.Number(0);
  const std::string& imageSize = request.Text(1);
  const std::string& colourId = request.Text(2);
  bridge::TraceArgument(1, "파트인덱스", part);
  bridge::TraceArgument(1, "이미지사이즈", imageSize);
  bridge::TraceArgument(1, "컬러아이디", colourId);
  std::string address = "file://";
  if (core() != nullptr) {
    const auto& parts = core()->Song().parts;
    // The sign check comes first so a negative index is never cast to a huge size_t.
    if (part >= 0 && static_cast<size_t>(part) < parts.size())
      address = CodeImageAddress(core()->Settings().ModuleFolder(), imageSize, colourId, parts[static_cast<size_t>(part)]->codeId);
  }
  CFlashReply(view()).ReturnString(address, ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_GetInstImagePath(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetInstImagePath");
  const int instrument = request.Number(0);
  bridge::TraceArgument(1, "악기아이디", instrument);
  std::string path = platform::Format("file://%s/img/code/inst-img_%03d.png",
                                      core() != nullptr ? core()->Settings().ModuleFolder().c_str() : "", instrument);
  // Any backslash in the module folder is turned into a forward slash so the file address uses one
  // separator kind.
  for (char& c : path)
    if (c == '\\') c = '/';
  CFlashReply(view()).ReturnString(path, ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_GetLanguageText(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GetLanguageText");
  const std::string& id = request.Text(0);
  bridge::TraceArgument(1, "텍스트아이디", id);
  std::string text;
  // Replies an empty string when there is no core or no text table.
  if (core() != nullptr && core()->MessageTexts() != nullptr) text = core()->MessageTexts()->FlashText(id);
  CFlashReply(view()).ReturnString(text, ReplyLogging::kLogged);
}

// ---- publishing -----------------------------------------------------------------

void CFlashUI_Etc::App_UploadStatusPopup(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_UploadStatusPopup");
  bridge::TraceArgument(1, "상태", request.Text(0));
  // The state text is only traced; the step itself is decided by the host.
  if (core() != nullptr) core()->Host().RunUploadStep();
}

// Only traced: no reply and no core call.
void CFlashUI_Etc::App_DataLoadEnd(const CFlashRequest&) { bridge::TraceHandlerName("CFlashUI_Etc::App_DataLoadEnd"); }

void CFlashUI_Etc::App_SendToPopup(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_SendToPopup");
  // Replies "0" in three cases: no core, a song without parts or tracks, and a modified song or no
  // saved slot. Otherwise it replies the host's upload site list.
  CFlashReply reply(view());
  if (core() == nullptr) return reply.ReturnString("0", ReplyLogging::kLogged);
  const song::SongDocument& song = core()->Song();
  if (song.parts.empty() || song.tracks.empty()) return reply.ReturnString("0", ReplyLogging::kLogged);
  // Publishing needs the song saved, unchanged, in a slot numbered above 0. Otherwise the user is
  // also shown the save-first error and song popup 3 is opened.
  if (core()->Timeline().Modified() || core()->Account().Slots().CurrentSlot() <= 0) {
    reply.ReturnString("0", ReplyLogging::kLogged);
    if (core()->Messages() != nullptr)
      core()->Messages()->ShowErrorMessage(settings::msg::kErrorSaveToSlotFirst, settings::Delivery::Send);
    (void)core()->Host().OpenSongPopup(3);
    return;
  }
  reply.ReturnString(core()->Host().UploadSiteList(), ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_GoToPage(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GoToPage");
  const std::string& site = request.Text(0);
  bridge::TraceArgument(1, "사이트번호", site);
  // The site number arrives as text and is handed to ArmUpload unchanged.
  if (core() != nullptr) core()->Host().ArmUpload(site);
}

// ---- web pages -------------------------------------------------------------------

void CFlashUI_Etc::OpenGatewayPage(std::string_view page) {
  // Builds gateway + "?id=" + escaped user id + "&req=" + page. Only the user id is escaped; the
  // page is appended as given, so callers pass an already URL-safe path.
  if (core() == nullptr) return;
  const services::SessionRecord& session = core()->Account().Session();
  const std::string gateway = bridge::AppGatewayPath(*core());
  if (!session.LoggedIn() || gateway.empty()) return;
  (void)bridge::OpenWebPage(gateway + "?id=" + services::UrlEscape(session.userId) + "&req=" + std::string(page));
}

void CFlashUI_Etc::App_GoRiffParty(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GoRiffParty");
  // Both this command and App_GoEventPage open the same contest-list page.
  OpenGatewayPage("/zb/contest_list.php");
}

void CFlashUI_Etc::App_GoEventPage(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GoEventPage");
  // The current event is the open contest, listed first on the contest page.
  OpenGatewayPage("/zb/contest_list.php");
}

void CFlashUI_Etc::App_GoMySong(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GoMySong");
  // EnsureLoggedIn may show the login dialog; the page opens only if a login exists once it
  // returns.
  if (core() == nullptr || !EnsureLoggedIn()) return;
  const std::string gateway = bridge::AppGatewayPath(*core());
  if (gateway.empty()) return;
  (void)bridge::OpenWebPage(gateway + "?MODE=MYRIFFBOX&APP_SESSION_ID=" +
                            services::UrlEscape(core()->Account().Session().appSessionId));
}

void CFlashUI_Etc::App_GoInfoPage(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GoInfoPage");
  if (core() == nullptr) return;
  const std::string web = bridge::WebAddress(*core());
  // Nothing opens when the core has no web address.
  if (!web.empty()) (void)bridge::OpenWebPage(web + "/Guide/Intro/");
}

void CFlashUI_Etc::App_TutorialLink(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_TutorialLink");
  const std::string web = core() != nullptr ? bridge::WebAddress(*core()) : std::string();
  // Replies an empty string, rather than sending no reply, when no web address is known.
  CFlashReply(view()).ReturnString(web.empty() ? std::string() : web + "/_Component/FlvPlayer/_Swf/tutorial/",
                                   ReplyLogging::kLogged);
}

void CFlashUI_Etc::App_GoMyRiffPage(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_GoMyRiffPage");
  if (core() == nullptr) return;
  const services::SessionRecord& session = core()->Account().Session();
  // userSeq is checked to be all decimal digits before it is pasted into the page path.
  const std::string web = bridge::WebAddress(*core());
  // The page is addressed by the account's number: digits only.
  if (!session.LoggedIn() || web.empty() || !platform::IsDecimalDigits(session.userSeq)) return;
  (void)bridge::OpenWebPage(web + "/user/" + session.userSeq);
}

// ---- log and start-up -------------------------------------------------------------

void CFlashUI_Etc::App_WriteLog(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Etc::App_WriteLog");
  CPLog* log = settings::ActiveTrace();
  // Writes nothing without an active trace or with more than kMaxLogArguments arguments. Arguments
  // are joined with " , ", so ["a","b"] becomes "a , b", followed by CRLF after a date-time stamp.
  if (log == nullptr || request.args.size() > kMaxLogArguments) return;
  std::string line;
  for (size_t i = 0; i < request.args.size(); ++i) {
    if (i > 0) line += " , ";
    line += request.args[i];
  }
  log->WriteDateTime();
  log->WriteNormalTextNoLF(line + "\r\n", kLogColour);
}

void CFlashUI_Etc::App_FlashInitEnd(const CFlashRequest&) {
  // Views other than the main one only trace this command.
  bridge::TraceHandlerName("CFlashUI_Etc::App_FlashInitEnd");
  // Only the main view's readiness releases the song the core holds.
  if (core() != nullptr && viewKind() == bridge::ViewKind::kMain) core()->MainMovieReady();
}
