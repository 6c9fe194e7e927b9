/*
 * Runs a publication. A page request arms it, the timer starts it, and PublishSong checks the song
 * and asks the service whether the slot was already published. When it was not, it renders a new
 * MP3. It then hands the file and the song's values to the site's upload gate and opens the
 * resulting page. pending_ is the state shared between SetExportSlot and OnTimer, and openedPage_
 * holds the last success's page. PublishSong owns the export file and the gate, removing the one
 * and freeing the other after Publish returns, whatever it returned.
 */
#include "export/PublishFlow.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "settings/MessageReporter.h"
#include "utilz/PebbleUtilz.h"

namespace exporting {
namespace {

// Milliseconds waited after stopping playback, before the song is checked.
constexpr int kPauseAfterStopMs = 100;

// Query values from the login and the site go into URLs percent-encoded, so
// none can add a parameter of its own.
std::string Query(const std::string& value) {
  // Each byte outside the unreserved set becomes %XX from its high and low nibble; for example, a
  // space (0x20) becomes %20 and '&' becomes %26. Bytes are read unsigned, so bytes above 0x7F are
  // encoded too.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// An empty result, meaning no GUID could be made, makes Publish stop with FileInTheWay.
std::string NewExportPath(const std::string& cacheFolder) {
  char guid[kPebbleGuidBufferLength] = {};
  if (!CreateGUID(guid)) return {};
  return platform::JoinPath(cacheFolder, guid);
}

// The song id the export check answers: below 1 when never published.
long long SongIdOf(const std::string& reply) {
  // At most 18 digits always fit a long long, so stoll cannot throw here; any text that is not
  // plain digits, a sign included, yields 0.
  const std::string text = platform::Trim(reply);
  if (text.empty() || text.size() > 18 || !platform::IsDecimalDigits(text)) return 0;
  return std::stoll(text);
}

}  // namespace

// Only the trimmed text after the first "EXPORT" is read, and it must be at most 9 digits so that
// stoi cannot overflow; for example, "EXPORT 12" loads slot 12.
void CPublishFlow::SetExportSlot(const std::string& text) {
  const std::size_t at = text.find(kPendingExport);
  if (at == std::string::npos) return;
  const std::string number = platform::Trim(text.substr(at + std::char_traits<char>::length(kPendingExport)));
  if (number.empty() || number.size() > 9 || !platform::IsDecimalDigits(number)) return;
  if (host_.Session().appSessionId.empty()) {
    host_.ShowError(settings::msg::kErrorRequestFailed, settings::kNoServiceState);
    return;
  }
  // A slot that did not load must not publish whatever song is open instead.
  if (!host_.LoadSlot(std::stoi(number))) return;
  host_.CloseLoginOrMessageDialog();
  // Armed last, so the timer publishes only after the slot has loaded and the dialog has closed.
  pending_ = kPendingExport;
}

void CPublishFlow::OnTimer() {
  if (pending_.empty()) return;
  // Cleared first, so each arming yields at most one attempt; a site code other than "QLN", or an
  // area other than "0" or "1", drops it.
  pending_.clear();
  if (host_.SiteCode() != "QLN") return;
  const std::string area = host_.SiteArea();
  if (area == "0") {
    (void)PublishSong(PublishForm::Korean);
  } else if (area == "1") {
    (void)PublishSong(PublishForm::English);
  }
}

PublishResult CPublishFlow::PublishSong(PublishForm form) {
  openedPage_.clear();
  if (host_.PartCount() < 1 || host_.TrackCount() < 1) return PublishResult::NothingToPublish;
  host_.StopPlayback();
  host_.Pause(kPauseAfterStopMs);
  // A change since the save, or no current slot, would publish something other than the slot's
  // saved song.
  if (host_.SongChangedSinceSave() || host_.CurrentSlot() < 1) {
    host_.ShowError(settings::msg::kErrorSaveToSlotFirst, settings::kNoServiceState);
    return PublishResult::NotSaved;
  }
  const std::string exportFile = NewExportPath(host_.CacheFolder());
  const PublishResult result = Publish(form, exportFile);
  // The file goes whatever happened: a publication never leaves its render.
  if (!exportFile.empty()) std::remove(exportFile.c_str());
  // Freed on every path, including the returns before any gate was loaded.
  gates_.FreeGate();
  return result;
}

PublishResult CPublishFlow::Publish(PublishForm form, const std::string& exportFile) {
  const PublishSession session = host_.Session();
  const int slot = host_.CurrentSlot();
  char check[1024];
  std::snprintf(check, sizeof check, "%s?MODE=EXPORT_CHECK&APP_SESSION_ID=%s&SLOT_NUM=%d", session.gatewayPath.c_str(),
                Query(session.appSessionId).c_str(), slot);
  const std::string reply = host_.Request(check, kExportCheckTag);
  // A blank reply means the request failed; any other reply that is not plain digits counts as
  // never published, with id 0.
  if (platform::Trim(reply).empty()) return PublishResult::CheckFailed;
  const long long publishedId = SongIdOf(reply);
  const std::string songId = std::to_string(publishedId);

  if (exportFile.empty()) return PublishResult::FileInTheWay;
  // A song already published is not rendered again. Only an unpublished one clears a stale file at
  // the path and renders.
  if (publishedId < 1) {
    std::error_code error;
    if (std::filesystem::exists(exportFile, error) && !std::filesystem::remove(exportFile, error)) {
      host_.ShowMessageBox("Error", "File delete fail \n " + exportFile);
      return PublishResult::FileInTheWay;
    }
    if (!host_.RenderWithExportDialog(exportFile)) return PublishResult::RenderStopped;
  }

  const std::string site = form == PublishForm::Korean ? "QLN" : "QLNENG";
  gate::UploadCustomBase* gate = gates_.LoadGate(host_.ModuleFolder(), site);
  if (gate == nullptr) return PublishResult::NoGate;
  if (!gate->Init()) return PublishResult::NoGate;

  // songid carries the checked id, which is 0 for a song never published; the English form also
  // sends eventid.
  gate->SetText(gate::kTextValue, "tmp_contest_id", "");
  gate->SetText(gate::kFileValue, "exportfile", exportFile);
  gate->SetText(gate::kTextValue, "user_seq", session.userSeq);
  gate->SetNumber(gate::kTextValue, "slot", slot);
  gate->SetText(gate::kTextValue, "title", host_.SongTitle());
  gate->SetText(gate::kTextValue, "websession", session.webSessionId);
  gate->SetText(gate::kTextValue, "songid", songId);
  gate->SetText(gate::kTextValue, "jangre", host_.SongGenre());
  gate->SetText(gate::kTextValue, "worktitle", "");
  gate->SetText(gate::kTextValue, "workbodytext", "");
  if (form == PublishForm::English) gate->SetText(gate::kTextValue, "eventid", session.eventNumber);
  gate->SetText(gate::kTextValue, "uploadurl", session.exportHost + "/procfile/UploadUserSong.php");
  if (!session.cookies.empty()) gate->SetText(gate::kTextValue, "cookies", session.cookies);

  if (!gate->Prepare() || !gate->RunUpload(&host_.GateWindow())) return PublishResult::UploadStopped;
  // The gate reports the new song's id as text; anything that is not a positive number counts as a
  // stopped upload, so no page opens.
  const long long newId = SongIdOf(gate->GetValue("songid"));
  if (newId < 1) return PublishResult::UploadStopped;

  // Session values are percent-encoded, and newId is already plain digits.
  std::string page = session.appGatewayPath + "?MODE=EXPORT";
  if (form == PublishForm::English) page += "&SERVICE=" + Query(session.serviceName);
  page += "&APP_SESSION_ID=" + Query(session.appSessionId) + "&SONG_NUM=" + std::to_string(newId) +
          "&EVENT_NUM=" + Query(session.eventNumber);
  host_.OpenInBrowser(page);
  openedPage_ = page;
  return PublishResult::Published;
}

bool OpenInDefaultBrowser(const std::string& url) { return platform::StartProcess({"xdg-open", url}); }

}  // namespace exporting
