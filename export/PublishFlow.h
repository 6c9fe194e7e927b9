// Publishing a song saved in a server slot: render it to an MP3 in the cache
// folder, hand the file and the song's values to the site's upload gate, let
// the gate's dialog upload it, then open the song's page in the browser.
//
// The hosting page starts it with SetExportSlot("EXPORT<slot>"); the control's
// timer runs the pending publication on its next tick (OnTimer); the UI's
// upload command calls PublishSong itself. Everything runs on the UI thread;
// the render and the upload run modally on their own threads.
//
// A stop at any step leaves the song and the engine as they were; the export
// file never outlives the publication, and a cancelled render or upload
// publishes nothing.
#pragma once

#include <optional>
#include <string>

#include "export/GateLoader.h"
#include "settings/MessageKeys.h"

namespace exporting {

// The login values the publication sends (from the session record).
struct PublishSession {
  std::string appSessionId;   // APP_SESSION_ID
  std::string webSessionId;   // WEB_SESSION_ID
  std::string userSeq;        // user_seq
  std::string gatewayPath;    // the message server's gateway, for the export check
  std::string appGatewayPath; // the web gateway, for the song's page
  std::string exportHost;     // the upload address's base ("http://host:port")
  std::string serviceName;    // English form only; may be empty
  std::string eventNumber;    // the current event number
  std::string cookies;        // sent as the upload's Cookie header when not empty
};

// What the flow needs from the control and the core. UI thread only.
class PublishHost {
 public:
  virtual ~PublishHost() = default;
  virtual int PartCount() const = 0;
  virtual int TrackCount() const = 0;
  virtual bool SongChangedSinceSave() const = 0;
  virtual int CurrentSlot() const = 0;  // 0 or less: no slot is current
  virtual std::string SongTitle() const = 0;
  virtual std::string SongGenre() const = 0;
  virtual void StopPlayback() = 0;
  virtual PublishSession Session() const = 0;
  virtual std::string SiteCode() const = 0;   // "QLN", "QLNENG", ...
  virtual std::string SiteArea() const = 0;   // "0" Korean service, "1" English
  // Loads the slot into the editor (the server slot load); false when it failed.
  virtual bool LoadSlot(int slot) = 0;
  // A service request with its tag; the reply text, "" when it failed (the
  // request layer has reported it).
  virtual std::string Request(const std::string& url, int tag) = 0;
  // Renders the song into `path` as MP3 with the export dialog, modally; true
  // when the dialog ended with OK (a cancel or failure leaves no file).
  virtual bool RenderWithExportDialog(const std::string& path) = 0;
  virtual void ShowError(const settings::MessageKey& key, int state) = 0;
  // A plain message box with a title (a file that cannot be replaced).
  virtual void ShowMessageBox(const std::string& title, const std::string& text) = 0;
  // Ends an open login or message dialog as OK.
  virtual void CloseLoginOrMessageDialog() = 0;
  virtual gate::UploadWindow& GateWindow() = 0;
  virtual void OpenInBrowser(const std::string& url) = 0;
  virtual std::string ModuleFolder() const = 0;  // where the gate libraries are
  virtual std::string CacheFolder() const = 0;
  // Waits on the UI thread (the pause after stopping playback).
  virtual void Pause(int milliseconds) = 0;
};

// How a publication ended (for the caller's log and the tests).
enum class PublishResult {
  NothingToPublish,  // no part or no track
  NotSaved,          // changed since saved, or no slot: "3102"
  CheckFailed,       // the export check got no answer
  FileInTheWay,      // the export file could not be replaced
  RenderStopped,     // the export dialog did not end with OK
  NoGate,            // the gate did not load or Init refused
  UploadStopped,     // Prepare refused, or the upload failed or was cancelled
  Published,
};

enum class PublishForm { Korean, English };

inline constexpr int kExportCheckTag = 10101;
inline constexpr char kPendingExport[] = "EXPORT";

class CPublishFlow {
 public:
  explicit CPublishFlow(PublishHost& host) : host_(host) {}

  // The hosting page's request: "EXPORT<slot>" loads the slot and leaves the
  // publication pending for the timer; any other text does nothing.
  void SetExportSlot(const std::string& text);
  // The control's periodic timer.
  void OnTimer();
  const std::string& PendingAction() const { return pending_; }

  PublishResult PublishSong(PublishForm form);

  // The song's page the last publication opened (empty when none).
  const std::string& OpenedPage() const { return openedPage_; }

 private:
  PublishResult Publish(PublishForm form, const std::string& exportFile);

  PublishHost& host_;
  std::string pending_;
  std::string openedPage_;
  GateLoader gates_;
};

// Opens `url` in the user's default browser (xdg-open, no shell between).
bool OpenInDefaultBrowser(const std::string& url);

}  // namespace exporting
