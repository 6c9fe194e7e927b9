/*
 * Handles login and account commands and forwards the rest to CFlashUIBase. Handlers use the
 * core's Account for session data and its Host for the login dialog. The login dialog learns the
 * outcome from kMessageBoxResultMessage posted to the active window, not from a reply.
 * EnsureLoggedIn is shared with derived families, such as the My Song page in CFlashUI_Etc.
 */
#include "bridge/CFlashUI_Login.h"

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "bridge/WebLinks.h"
#include "bridge/WindowMessages.h"
#include "engine/CEngineMain.h"

CFlashUI_Login::CFlashUI_Login() {
  commands_.Add("App_OpenMemberReg", this, &CFlashUI_Login::App_OpenMemberReg);
  commands_.Add("App_FindAccount", this, &CFlashUI_Login::App_FindAccount);
  commands_.Add("App_DoLogin", this, &CFlashUI_Login::App_DoLogin);
  commands_.Add("App_GetUserID", this, &CFlashUI_Login::App_GetUserID);
  commands_.Add("App_GetUserName", this, &CFlashUI_Login::App_GetUserName);
  commands_.Add("App_GetSavedUserAccount", this, &CFlashUI_Login::App_GetSavedUserAccount);
  commands_.Add("App_LoginCancel", this, &CFlashUI_Login::App_LoginCancel);
  commands_.Add("App_Logout", this, &CFlashUI_Login::App_Logout);
  commands_.Add("App_ShowLoginWindow", this, &CFlashUI_Login::App_ShowLoginWindow);
}

bool CFlashUI_Login::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUIBase::Dispatch(request);
}

// Returns false without a core and true at once when already logged in. Otherwise it shows the
// login dialog and returns whether a login exists once the dialog call returns.
bool CFlashUI_Login::EnsureLoggedIn() {
  if (core() == nullptr) return false;
  if (core()->Account().Session().LoggedIn()) return true;
  (void)core()->Host().ShowLoginDialog();
  return core()->Account().Session().LoggedIn();
}

void CFlashUI_Login::App_OpenMemberReg(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_OpenMemberReg");
  if (core() == nullptr) return;
  // One sign-up page serves every language of the site.
  const std::string web = bridge::WebAddress(*core());
  if (!web.empty()) (void)bridge::OpenWebPage(web + "/signup");
}

void CFlashUI_Login::App_FindAccount(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_FindAccount");
  if (core() == nullptr) return;
  const std::string web = bridge::WebAddress(*core());
  // The reset page is the web address plus "/reset_password"; nothing opens without a web address.
  if (!web.empty()) (void)bridge::OpenWebPage(web + "/reset_password");
}

void CFlashUI_Login::App_DoLogin(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Login::App_DoLogin");
  const std::string& userId = request.Text(0);
  const std::string& password = request.Text(1);
  // Any nonzero number counts as true for the two save flags.
  const bool saveId = request.Number(2) != 0;
  const bool savePassword = request.Number(3) != 0;
  bridge::TraceArgument(1, "아이디", userId);
  bridge::TraceArgument(1, "아이디저장", saveId ? 1 : 0);
  bridge::TraceArgument(1, "비밀번호저장", savePassword ? 1 : 0);
  // Without a core the movie still gets a reply, 0.
  if (core() == nullptr) return CFlashReply(view()).ReturnNumber(0, ReplyLogging::kLogged);
  const services::LoginResult result = core()->Account().DoLogin(userId, password, saveId, savePassword);
  // A failure replies 2 when there was no connection and 0 otherwise. A successful login sends no
  // reply at all and instead posts the OK result to the active window.
  if (result != services::LoginResult::LoggedIn) {
    CFlashReply(view()).ReturnNumber(result == services::LoginResult::NoConnection ? 2 : 0, ReplyLogging::kLogged);
    return;
  }
  if (bridge::WindowMessages* windows = bridge::GetWindowMessages())
    windows->PostToActiveWindow(bridge::kMessageBoxResultMessage, bridge::kResultOk, 0);
}

void CFlashUI_Login::App_GetUserID(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_GetUserID");
  const std::string id = core() != nullptr ? core()->Account().Session().userId : std::string();
  // A single space stands in for an empty id, so the reply string is never empty.
  CFlashReply(view()).ReturnString(id.empty() ? " " : id, ReplyLogging::kLogged);
}

void CFlashUI_Login::App_GetUserName(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_GetUserName");
  const std::string name = core() != nullptr ? core()->Account().Session().userName : std::string();
  CFlashReply(view()).ReturnString(name.empty() ? " " : name, ReplyLogging::kLogged);
}

void CFlashUI_Login::App_GetSavedUserAccount(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_GetSavedUserAccount");
  CFlashReply reply(view());
  if (core() != nullptr) {
    const services::SavedAccount saved = core()->Account().LoadSavedAccount();
    // One row of saved id and password; without a core the table is returned with no rows.
    reply.AddRow({saved.userId, saved.password});
  }
  // The remembered password never reaches the trace.
  reply.ReturnTable(ReplyLogging::kQuiet);
}

void CFlashUI_Login::App_LoginCancel(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_LoginCancel");
  // Posts the cancel result to the active window with the same message the successful login uses
  // for OK.
  if (bridge::WindowMessages* windows = bridge::GetWindowMessages())
    windows->PostToActiveWindow(bridge::kMessageBoxResultMessage, bridge::kResultCancel, 0);
}

void CFlashUI_Login::App_Logout(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_Logout");
  // The logout itself pushes Flash_SetLoginInfo with the emptied identity.
  if (core() != nullptr) core()->Account().Logins().Logout();
}

void CFlashUI_Login::App_ShowLoginWindow(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Login::App_ShowLoginWindow");
  (void)EnsureLoggedIn();
}
