/*
 * Runs the main movie's song export and answers the publication side's questions about the core.
 * An export request is checked and posted to the UI loop. It then asks for a target path through a
 * chooser on a worker thread while the loop keeps running, renders through a modal CExportDlg with
 * a progress view, and reports its end to the movie as Flash_ExportEnded. The publish-host methods
 * read the song, account and settings from the core, and RenderWithExportDialog renders the MP3 a
 * publication uploads. exportRunning_ allows one export at a time.
 */
#include "control/ControlExports.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "control/ExportProgressView.h"
#include "engine/CEngineMain.h"
#include "engine/FlashPusher.h"
#include "export/CExportDlg.h"
#include "export/ExportMessages.h"
#include "platform/Folders.h"
#include "services/ServiceRequest.h"
#include "services/ServiceSettings.h"
#include "settings/MessageReporter.h"
#include "settings/StartupSettings.h"
#include "utilz/PebbleUtilz.h"

namespace control {
namespace {

constexpr char kExportTitle[] = "Export";
constexpr char kPublishTitle[] = "Publishing";
constexpr char kChooserTitle[] = "Export the song";
constexpr char kUntitled[] = "Untitled";
// Publications are MP3s (what the site plays).
constexpr int kPublishFormat = exporting::kFormatMp3;

std::string WithScheme(const std::string& address) {
  if (address.empty() || address.find("://") != std::string::npos) return address;
  return "http://" + address;
}

}  // namespace

// An empty extension marks a format this control cannot export; StartSongExport refuses those.
const char* ExportExtension(int format) {
  switch (format) {
    case exporting::kFormatWav: return ".wav";
    case exporting::kFormatOgg: return ".ogg";
    case exporting::kFormatMp3:
    case exporting::kFormatMp3AndWma: return ".mp3";
    case exporting::kFormatWma: return ".wma";
    case exporting::kFormatFlac: return ".flac";
    default: return "";
  }
}

// Builds <folder>/<cleaned title><extension>. Example: the title "  ..My:Song? " becomes "
// ..My_Song_ ", then loses its leading spaces and dots and its trailing space, giving
// "My_Song_.mp3" for MP3. A title of only dots or spaces becomes Untitled.
std::string ProposedExportPath(const std::string& folder, const std::string& title, int format) {
  std::string name;
  for (const char c : title) {
    const bool unsafe = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                        c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20;
    name += unsafe ? '_' : c;
  }
  // Leading dots would hide the file (or name "." and "..").
  const size_t start = name.find_first_not_of(" .");
  name = start == std::string::npos ? std::string() : name.substr(start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) name = kUntitled;
  return platform::JoinPath(folder, name + ExportExtension(format));
}

ControlExports::ControlExports(const DialogHost& host, Wiring wiring)
    : host_(host), wiring_(std::move(wiring)), core_(*wiring_.core), upload_(host) {}

// Posted export tasks hold alive_ weakly and return once it expires with this object.
ControlExports::~ControlExports() { *alive_ = false; }

// ---- the main movie's export ---------------------------------------------

bool ControlExports::StartSongExport(int format, bool normalise) {
  // Refused while an export runs, for an unknown format, or for a song without parts or tracks.
  // True only means the export is queued; its outcome reaches the movie through Flash_ExportEnded.
  if (exportRunning_ || ExportExtension(format)[0] == '\0') return false;
  if (PartCount() < 1 || TrackCount() < 1) return false;
  // Set before posting, so a second request arriving before the task runs is refused too.
  exportRunning_ = true;
  // Posting lets the movie's request return before the chooser and the modal dialog take over the
  // loop.
  host_.loop.PostTask([this, alive = std::weak_ptr<bool>(alive_), format, normalise] {
    if (alive.expired()) return;
    RunSongExport(format, normalise);
    exportRunning_ = false;
  });
  return true;
}

void ControlExports::RunSongExport(int format, bool normalise) {
  StopPlayback();
  bool noChooser = false;
  const std::optional<std::string> path = ChooseExportPath(format, noChooser);
  if (!path) {
    // The state is nochooser when the chooser failed with ENOENT, and nofile when the user picked
    // nothing.
    ReportExportEnd(noChooser ? "nochooser" : "nofile", "");
    return;
  }
  // The size estimate for the progress view is bytes per second at the default bitrate times the
  // song length; for example, a song ending at 90000 ms counts as 90 s.
  const double seconds = core_.Timeline().SongEndMs() / 1000.0;
  ExportProgressView view(host_, kExportTitle,
                          EstimatedBytesPerSecond(format, exporting::CExportUISkeleton::kDefaultBitrate) * seconds);
  exporting::CExportDlg dialog(host_.loop, view);
  dialog.context = exporting::EngineExportContext(core_);
  const services::SessionRecord& session = core_.Account().Session();
  dialog.context.siteCode = session.siteCode;
  dialog.context.userId = session.userId;
  dialog.targetPath = *path;
  dialog.format = format;
  dialog.normalise = normalise;
  // The user's own file holds the song alone (the site's chime marks
  // publications only).
  dialog.signal = false;
  // The chooser asked before replacing a file; until the export is complete
  // that file stays as it was (the export writes under a temporary name).
  const bool existedBefore = platform::FileExists(*path);
  const exporting::ExportEnd end = dialog.DoModal();
  // A file that existed before is left alone even after a failed or cancelled export.
  if (end != exporting::ExportEnd::Done && !existedBefore) {
    // A stopped export leaves nothing behind, not even a partial file.
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
  const bool written = end == exporting::ExportEnd::Done && platform::FileExists(*path);
  // Done counts only when the file is really there; any end other than Cancelled is otherwise
  // reported as failed.
  ReportExportEnd(end == exporting::ExportEnd::Cancelled ? "cancelled" : written ? "done" : "failed", *path);
}

std::optional<std::string> ControlExports::ChooseExportPath(int format, bool& noChooser) {
  const std::string folder = core_.Settings().GetDefaultFolder();
  const std::string proposed = ProposedExportPath(folder, SongTitle(), format);
  // The chooser is a program of its own: the UI thread goes on serving the
  // views (the song's pushes, other requests) while the user chooses.
  struct Choice {
    std::mutex mutex;
    std::optional<std::string> path;
    bool noChooser = false;
    std::atomic<bool> done{false};
  };
  // Shared, so the result block lives as long as either the worker or this method holds it.
  auto choice = std::make_shared<Choice>();
  std::thread worker([choice, proposed] {
    char picked[kPebbleMaxPath] = {};
    const bool chosen = SelectSaveFile(proposed.c_str(), picked, nullptr, kChooserTitle);
    // errno is the worker thread's own, read straight after the call.
    const bool noChooser = !chosen && errno == ENOENT;
    {
      std::lock_guard lock(choice->mutex);
      if (chosen) choice->path = picked;
      choice->noChooser = noChooser;
    }
    choice->done = true;
  });
  // RunUntil keeps serving the loop; the empty body just starts another hour-long wait until the
  // worker marks done.
  while (!host_.loop.RunUntil([&] { return choice->done.load(); }, std::chrono::hours(1))) {
  }
  worker.join();
  std::lock_guard lock(choice->mutex);
  noChooser = choice->noChooser;
  if (!choice->path) return std::nullopt;
  std::string path = *choice->path;
  // A name typed without the format's extension gets it.
  const std::string extension = ExportExtension(format);
  // Example: "mysong" becomes "mysong.mp3" for MP3, while "mysong.wav" keeps its own extension.
  if (std::filesystem::path(path).extension().empty()) path += extension;
  return path;
}

void ControlExports::ReportExportEnd(const std::string& state, const std::string& path) {
  // Without a pusher, the end goes unreported.
  if (wiring_.pusher != nullptr) wiring_.pusher->Push("Flash_ExportEnded", {state, path});
}

// ---- exporting::PublishHost ---------------------------------------------

int ControlExports::PartCount() const { return static_cast<int>(core_.Song().parts.size()); }

int ControlExports::TrackCount() const { return static_cast<int>(core_.Song().tracks.size()); }

bool ControlExports::SongChangedSinceSave() const { return core_.Timeline().Modified(); }

int ControlExports::CurrentSlot() const { return core_.Account().Slots().CurrentSlot(); }

std::string ControlExports::SongTitle() const {
  // The header string is copied out while the core's sync lock is held.
  std::lock_guard lock(core_.Sync().Lock());
  return core_.Song().header.title;
}

std::string ControlExports::SongGenre() const {
  std::lock_guard lock(core_.Sync().Lock());
  return core_.Song().header.style.name;
}

void ControlExports::StopPlayback() { core_.Transport().Stop(); }

exporting::PublishSession ControlExports::Session() const {
  const services::SessionRecord& record = core_.Account().Session();
  const services::ServiceContext& context = core_.Account().Context();
  const settings::StartupSettings startup = settings::ReadStartupSettings(core_.Settings());
  exporting::PublishSession session;
  session.appSessionId = record.appSessionId;
  session.webSessionId = record.webSessionId;
  session.userSeq = record.userSeq;
  session.gatewayPath = services::GatewayPath(context);
  // The site's pages and the upload: the configured web site and export
  // server, else the message server (the reference service, wherever the
  // launcher started it, serves all three).
  const std::string service =
      "http://" + context.messageServer.host + ":" + std::to_string(context.messageServer.port);
  const std::string web = startup.webHost.value_or("");
  const std::string upload = startup.exportHost.value_or("");
  session.appGatewayPath = (web.empty() ? service : WithScheme(web)) + "/APP/Gateway.php";
  session.exportHost = upload.empty() ? service : WithScheme(upload);
  // An empty event number is sent as 0.
  session.eventNumber = eventNumber_.empty() ? "0" : eventNumber_;
  return session;
}

std::string ControlExports::SiteCode() const { return core_.Account().Session().siteCode; }

std::string ControlExports::SiteArea() const { return core_.Account().Context().siteArea; }

bool ControlExports::LoadSlot(int slot) { return core_.Account().Slots().LoadSlot(slot); }

std::string ControlExports::Request(const std::string& url, int tag) {
  return services::ServiceRequest(core_.Account().Context(), url, tag);
}

bool ControlExports::RenderWithExportDialog(const std::string& path) {
  const double seconds = core_.Timeline().SongEndMs() / 1000.0;
  ExportProgressView view(host_, kPublishTitle,
                          EstimatedBytesPerSecond(kPublishFormat, exporting::CExportUISkeleton::kDefaultBitrate) *
                              seconds);
  std::unique_ptr<exporting::CExportDlg> dialog;
  // Site area "1" renders through CExportNewEngDlg and every other value through CExportNewDlg;
  // both get the same context, path and format.
  if (SiteArea() == "1") {
    dialog = std::make_unique<exporting::CExportNewEngDlg>(host_.loop, view);
  } else {
    dialog = std::make_unique<exporting::CExportNewDlg>(host_.loop, view);
  }
  dialog->context = exporting::EngineExportContext(core_);
  const services::SessionRecord& session = core_.Account().Session();
  dialog->context.siteCode = session.siteCode;
  dialog->context.userId = session.userId;
  dialog->targetPath = path;
  dialog->format = kPublishFormat;
  return dialog->DoModal() == exporting::ExportEnd::Done && platform::FileExists(path);
}

void ControlExports::ShowError(const settings::MessageKey& key, int state) {
  if (host_.messages == nullptr) return;
  // Without a service state, the key names a catalogue message. With one, the key's text is read
  // as a numeric service error code, and atoi turns non-numeric text into 0.
  if (state == settings::kNoServiceState) {
    host_.messages->ShowErrorMessage(key, settings::Delivery::Send);
  } else {
    host_.messages->ShowServiceError("", std::atoi(std::string(key.key).c_str()), state, settings::Delivery::Send);
  }
}

// Title and text share one plain OK message, separated by a newline.
void ControlExports::ShowMessageBox(const std::string& title, const std::string& text) {
  if (host_.messages != nullptr)
    (void)host_.messages->ShowPlainMessage(title + "\n" + text, settings::MessageType::Ok, settings::Delivery::Send);
}

void ControlExports::CloseLoginOrMessageDialog() {
  // An unset closeDialogs callback makes this a no-op.
  if (wiring_.closeDialogs) wiring_.closeDialogs();
}

void ControlExports::OpenInBrowser(const std::string& url) { (void)exporting::OpenInDefaultBrowser(url); }

std::string ControlExports::CacheFolder() const { return core_.Settings().CacheFolder(); }

// Always waits the full time, since the predicate never holds, while the loop goes on serving
// messages.
void ControlExports::Pause(int milliseconds) {
  (void)host_.loop.RunUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
}

}  // namespace control
