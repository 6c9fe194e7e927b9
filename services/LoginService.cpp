/*
 * Logs the user in against either the own site's gateway or a partner portal, depending on the
 * session record, and writes the identity it gets back into the shared SessionRecord. Each login
 * sends one ServiceRequest, splits the trimmed, comma-separated reply and passes the fields to
 * TakeIdentity. It then tells LoginEvents and, when a presence link was given, hands credentials
 * to it. StartAppSession must store an app session id before the own-site Login or LauncherLogin,
 * because their requests carry it. ASPLogin and Logout only change the record and send no request.
 */
#include "services/LoginService.h"

#include "platform/Text.h"
#include "services/ReplyFields.h"
#include "services/ServiceRequest.h"
#include "services/ServiceSettings.h"
#include "services/UrlEscape.h"

namespace services {
namespace {

constexpr int kLoginTag = 777;
constexpr int kStartTag = 10;
constexpr char kRefusalMark[] = "|ERROR|";
// Launcher sessions of the English partner carry this mark.
constexpr char kPartnerSessionMark[] = "CDE_";

}  // namespace

std::vector<std::string> DefaultFullAccessAccounts() { return {"staff", "tester", "partner", "press"}; }

bool LoginService::StartAppSession() {
  // Only the own site with site area "0" or "1" has a start request; "0" maps to KOR, and the only
  // other value left, "1", maps to ENG.
  if (!session_.IsOwnSite() || (context_.siteArea != "0" && context_.siteArea != "1")) return false;
  const char* site = context_.siteArea == "0" ? "KOR" : "ENG";
  const std::string reply =
      platform::Trim(ServiceRequest(context_, platform::Format("%s?MODE=START&SITE=%s", GatewayPath(context_).c_str(), site),
                                    kStartTag));
  if (reply.empty()) return false;
  session_.appSessionId = reply;
  return true;
}

void LoginService::TakeIdentity(const std::string& userId, const std::string& userName, const std::string& level,
                                const std::string& grade, const std::string& userSeq) {
  // Permissions are overwritten, not combined: grade "2" leaves only kPermitLocalSongFiles, and
  // any other grade clears them all.
  session_.permissions = grade == "2" ? kPermitLocalSongFiles : 0;
  session_.userId = userId;
  session_.userName = userName;
  session_.level = level;
  session_.userSeq = userSeq;
}

LoginResult LoginService::Login(const std::string& userId, const std::string& password) {
  // Both branches and the presence handover receive only this hash, never the password itself.
  const std::string hash = Cmd5Capi(password);
  if (!session_.IsOwnSite()) return PartnerLogin(userId, hash);
  const std::string url = platform::Format("%s?MODE=USER_LOGIN&USER_ID=%s&USER_PASSWD=%s&APP_SESSION_ID=%s",
                                           GatewayPath(context_).c_str(), UrlEscape(userId).c_str(), hash.c_str(),
                                           UrlEscape(session_.appSessionId).c_str());
  const std::string reply = platform::Trim(ServiceRequest(context_, url, kLoginTag));
  // An empty reply counts as NoConnection when g_serviceRequestInFlight is zero, and as Refused
  // otherwise.
  if (reply.empty()) return g_serviceRequestInFlight == 0 ? LoginResult::NoConnection : LoginResult::Refused;
  const std::vector<std::string> fields = SplitReply(reply, ',');
  // An own-site reply carries name, level, grade and user sequence as fields 0 to 3; any further
  // fields are ignored.
  if (fields.size() < 4) return LoginResult::Refused;
  TakeIdentity(userId, fields[0], fields[1], fields[2], fields[3]);
  events_.SetLoginInfo(session_.userId, session_.userName);
  if (presence_) presence_->HandOverLoginNoWait(userId, hash);
  return LoginResult::LoggedIn;
}

// The partner portals answer "1,name,level,grade,user_seq[,identity]".
LoginResult LoginService::PartnerLogin(const std::string& userId, const std::string& passwordHash) {
  const std::string url = platform::Format("/msgs/partner_login.qln?site=%s&user_id=%s&user_passwd=%s&language=%s",
                                           UrlEscape(session_.siteCode).c_str(), UrlEscape(userId).c_str(),
                                           passwordHash.c_str(), UrlEscape(context_.siteArea).c_str());
  const std::string reply = platform::Trim(ServiceRequest(context_, url, kLoginTag));
  if (reply.empty()) return g_serviceRequestInFlight == 0 ? LoginResult::NoConnection : LoginResult::Refused;
  const std::vector<std::string> fields = SplitReply(reply, ',');
  // front() is defined because an empty reply has already returned; a leading character other than
  // '1', or fewer than five fields, counts as a refusal.
  if (reply.front() != '1' || fields.size() < 5) return LoginResult::Refused;
  TakeIdentity(userId, fields[1], fields[2], fields[3], fields[4]);
  // The optional sixth field replaces the web session id; without it the old id stays.
  if (fields.size() > 5) session_.webSessionId = fields[5];
  events_.SetLoginInfo(session_.userId, session_.userName);
  if (presence_) presence_->HandOverLoginNoWait(userId, passwordHash);
  return LoginResult::LoggedIn;
}

bool LoginService::LauncherLogin(const std::string& userNumber, const std::string& userKey) {
  std::string url;
  if (session_.IsOwnSite()) {
    url = platform::Format("%s?MODE=LAUNCHER_LOGIN&&WEB_SESSION_ID=%s&APP_SESSION_ID=%s&USER_NUM=%s&USER_KEY=%s",
                           GatewayPath(context_).c_str(), UrlEscape(session_.webSessionId).c_str(),
                           UrlEscape(session_.appSessionId).c_str(), UrlEscape(userNumber).c_str(),
                           UrlEscape(userKey).c_str());
  } else {
    url = platform::Format("/msgs/partner_launcher_login.qln?site=%s&user_num=%s&user_key=%s&language=%s",
                           UrlEscape(session_.siteCode).c_str(), UrlEscape(userNumber).c_str(),
                           UrlEscape(userKey).c_str(), UrlEscape(context_.siteArea).c_str());
  }
  const std::string reply = platform::Trim(ServiceRequest(context_, url, kLoginTag));
  if (reply.empty()) return false;
  // The refusal mark may follow other text, and the reason shown is everything after the
  // seven-character mark: "x|ERROR|bad key" shows "bad key".
  const size_t refusal = reply.find(kRefusalMark);
  if (refusal != std::string::npos) {
    events_.ShowLoginRefused(reply.substr(refusal + sizeof(kRefusalMark) - 1));
    return false;
  }
  const std::vector<std::string> fields = SplitReply(reply, ',');
  if (!session_.IsOwnSite()) {
    if (reply.front() != '1' || fields.size() < 5) return false;
    TakeIdentity(userNumber, fields[1], fields[2], fields[3], fields[4]);
    if (fields.size() > 5) session_.webSessionId = fields[5];
    events_.SetLoginInfo(session_.userId, session_.userName);
    return true;
  }
  // An own-site launcher reply needs seven fields: name, level, grade, user sequence, the two
  // values passed to the presence link, and the menu setting.
  if (fields.size() < 7) return false;
  // The partner mark is looked for in the web session id set earlier through SetWebSession, not in
  // this reply.
  const bool partnerSession = session_.webSessionId.find(kPartnerSessionMark) != std::string::npos;
  TakeIdentity(userNumber, fields[0], fields[1], fields[2], fields[3]);
  session_.menuSetting = partnerSession ? "1" : fields[6];
  if (partnerSession) events_.InstallPartnerMenu();
  // A partner session shows "Riffbox ID:" plus the user sequence instead of the name, and its menu
  // setting is fixed to "1".
  events_.SetLoginInfo(userNumber, partnerSession ? "Riffbox ID:" + fields[3] : fields[0]);
  // The presence link gets reply fields 4 and 5, not the launcher's user number and key.
  if (presence_) presence_->HandOverLoginNoWait(fields[4], fields[5]);
  return true;
}

// No request is sent: the caller's values become the identity, permissions are cleared, and the
// presence link is started without credentials.
bool LoginService::ASPLogin(const std::string& userSeq, const std::string& userId, const std::string& userName,
                            const std::string& extraId) {
  session_.userName = userName;
  session_.userId = userId;
  session_.userSeq = userSeq;
  session_.extraId = extraId;
  session_.permissions = 0;
  if (presence_) presence_->EnsureStarted();
  events_.SetLoginInfo(userId, userName);
  return true;
}

// Restores the logged-out defaults of extra id "0" and only kPermitLocalSongFiles; the app and web
// session ids are kept.
void LoginService::Logout() {
  session_.userId.clear();
  session_.userName.clear();
  session_.level.clear();
  session_.userSeq.clear();
  session_.extraId = "0";
  session_.permissions = kPermitLocalSongFiles;
  events_.SetLoginInfo("", "");
}

// Example: option "" with extraId "tester" and DefaultFullAccessAccounts gives taken "1" and
// permissions 7; option "0x" returns "0x" and leaves permissions as they were.
std::string LoginService::ApplyOption(const std::string& option, const std::vector<std::string>& fullAccessAccounts) {
  std::string taken = option;
  if (taken.empty()) {
    taken = "0";
    for (const std::string& account : fullAccessAccounts) {
      if (session_.extraId == account) taken = "1";
    }
  }
  // taken is never empty here, so front() is defined; only its first character is looked at.
  if (taken.front() == '1') session_.permissions = 7;
  return taken;
}

}  // namespace services
