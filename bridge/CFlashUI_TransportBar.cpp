/*
 * Routes the transport bar's commands to the core. The constructor registers each command name in
 * commands_, and Dispatch tries that table before handing the request to CFlashUI_Login. Play,
 * pause, stop, rewind, record and repeat pass straight to the core's transport or recorder and
 * never reply. The three popup commands share SongPopup, which runs its checks in a fixed order:
 * login, the save question, the steps for each type, closing an already open popup, the app
 * session, and only then the open. Any refusal stops the sequence, so no popup is opened.
 */
#include "bridge/CFlashUI_TransportBar.h"

#include "bridge/CommandMessages.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "song/SongFileHost.h"

CFlashUI_TransportBar::CFlashUI_TransportBar() {
  commands_.Add("App_MusicPlay", this, &CFlashUI_TransportBar::App_MusicPlay);
  commands_.Add("App_MusicPause", this, &CFlashUI_TransportBar::App_MusicPause);
  commands_.Add("App_MusicStop", this, &CFlashUI_TransportBar::App_MusicStop);
  commands_.Add("App_MusicPrev", this, &CFlashUI_TransportBar::App_MusicPrev);
  commands_.Add("App_MusicRecord", this, &CFlashUI_TransportBar::App_MusicRecord);
  commands_.Add("App_MusicRepeat", this, &CFlashUI_TransportBar::App_MusicRepeat);
  commands_.Add("App_PopupNew", this, &CFlashUI_TransportBar::App_PopupNew);
  commands_.Add("App_PopupLoad", this, &CFlashUI_TransportBar::App_PopupLoad);
  commands_.Add("App_PopupSave", this, &CFlashUI_TransportBar::App_PopupSave);
}

bool CFlashUI_TransportBar::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Login::Dispatch(request);
}

void CFlashUI_TransportBar::App_MusicPlay(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicPlay");
  // A second play while playing would re-arm every block mid-song.
  if (core() == nullptr || core()->playing) return;
  core()->Transport().Play();
}

void CFlashUI_TransportBar::App_MusicPause(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicPause");
  if (core() == nullptr) return;
  core()->Transport().Pause();
}

void CFlashUI_TransportBar::App_MusicStop(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicStop");
  if (core() == nullptr) return;
  core()->Transport().Stop();
}

void CFlashUI_TransportBar::App_MusicPrev(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicPrev");
  if (core() == nullptr) return;
  core()->Transport().Seek(0.0);
}

void CFlashUI_TransportBar::App_MusicRecord(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicRecord");
  if (core() == nullptr) return;
  // The stop ends the take (the transport hands it to the recorder).
  if (core()->recording) {
    core()->Transport().Stop();
    return;
  }
  // Outside a recording, the recorder starts the take and asks its own questions first.
  core()->Recorder().StartRecording();
}

void CFlashUI_TransportBar::App_MusicRepeat(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_MusicRepeat");
  const int repeat = request.Number(0);
  bridge::TraceArgument(1, "반복", repeat);
  if (core() == nullptr) return;
  core()->Transport().SetRepeat(repeat == 1);
}

void CFlashUI_TransportBar::App_PopupNew(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_PopupNew");
  SongPopup(1);
}

void CFlashUI_TransportBar::App_PopupLoad(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_PopupLoad");
  SongPopup(2);
}

void CFlashUI_TransportBar::App_PopupSave(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_TransportBar::App_PopupSave");
  SongPopup(3);
}

void CFlashUI_TransportBar::SongPopup(int type) {
  // Type 4 still needs a login, and any type outside 1 to 4 does nothing.
  if (core() == nullptr || type < 1 || type > 4) return;
  engine::CEngineMain& app = *core();
  const settings::MessageReporter* messages = bridge::MessagesOf(*this);
  services::SessionRecord& session = app.Account().Session();
  if (!session.LoggedIn()) {
    if (messages != nullptr) messages->ShowErrorMessage(settings::msg::kErrorRequestFailed, settings::Delivery::Send);
    return;
  }
  // Only new and load ask about unsaved changes, and a cancel ends the request here with any open
  // popup left as it was.
  if (type == 1 || type == 2) {
    song::SongFileHost* files = app.FileHost();
    if (files != nullptr && !files->AskSaveChanges()) return;
  }
  switch (type) {
    case 1: {
      const std::string& event = app.Song().header.eventNo;
      // An empty event number and "0" both push "0"; any other event number pushes nothing.
      if (event.empty() || event == "0") app.Pusher().Push("Flash_SetMainEventMode", {event.empty() ? "0" : event});
      break;
    }
    case 2:
      // Load only raises the core's loadRequest flag here; the popup itself still opens below.
      app.loadRequest = true;
      break;
    case 3:
      // "QLNENG" is not "QLN", so the blank-title refusal applies there. A title made only of
      // spaces counts as blank.
      if (app.SiteCode() != "QLN" && platform::Trim(app.Song().header.title).empty()) {
        if (messages != nullptr) messages->ShowErrorMessage(settings::msg::kErrorNoTitle, settings::Delivery::Send);
        return;
      }
      break;
    default:
      // Closing pushes Flash_ListenerOn and returns before the open steps.
      app.Host().CloseSongPopup();
      app.Pusher().Push("Flash_ListenerOn", {});
      return;
  }
  // An already open popup is closed only once the checks for the type have passed, just before the
  // new one opens.
  if (app.Host().IsSongPopupOpen()) app.Host().CloseSongPopup();
  // Load and save talk to the slot server: the program's session must be
  // one the service still knows (a new one is asked for when it has none).
  if ((type == 2 || type == 3) && session.IsOwnSite() && session.appSessionId.empty() &&
      !app.Account().Logins().StartAppSession()) {
    // A session that cannot be started refuses the popup with the same error as a missing login.
    if (messages != nullptr) messages->ShowErrorMessage(settings::msg::kErrorRequestFailed, settings::Delivery::Send);
    return;
  }
  (void)app.Host().OpenSongPopup(type);
}
