/*
 * Builds a whole song core for end-to-end tests. The setup has a temporary settings folder, the
 * content fixture, and a pack of generated starting songs. A RiffBoxService on its own thread
 * serves that pack, and a CEngineMain is wired to the caller's main command object, main view,
 * dialog host and message presenter. The constructor returns early at the first failure, and ok_
 * is set only on its last line. The Describe methods flatten the song, tracks and mixer state into
 * one-line strings that a test can compare. The destructor closes the popup and drops the core
 * before stopping the service.
 */
#include "SongCoreHost.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "TempDir.h"
#include "bridge/FlashViewPusher.h"
#include "content/ContentDb.h"
#include "content/ContentFixture.h"
#include "control/CMsgDlg.h"
#include "control/CWebView.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "server/RiffBoxService.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "song/CData_NormalTrack.h"
#include "song/SongTextWriter.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Any parent folders are created first, and an existing file is truncated and replaced.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// Closes the song popup when the core asks (after a starting song loaded).
class PopupClosingHost : public engine::EngineHost {
 public:
  // This points at the owning unique_ptr, not at the dialog, so the host always sees whichever
  // popup is current.
  std::unique_ptr<CMsgDlg>* popup = nullptr;
  void CloseSongPopup() override {
    // It does nothing when no popup slot is set or no popup is open.
    if (popup != nullptr && *popup) (*popup)->Close();
  }
};

// Members are destroyed in reverse order of declaration, after the destructor body has already
// closed the popup, reset the core and joined the service thread.
struct SongCoreHost::Parts {
  explicit Parts(const control::DialogHost& dialogHost) : host(dialogHost) {}
  control::DialogHost host;
  testing_support::TempDir root;
  content::testing::ContentFixture content;
  // Only errors are logged, and they go to stderr.
  server::ServiceLog log{server::LogLevel::Error, stderr};
  std::unique_ptr<server::RiffBoxService> service;
  std::thread serviceThread;
  std::unique_ptr<settings::SettingsStore> store;
  std::unique_ptr<settings::MessageCatalog> catalog;
  std::unique_ptr<settings::MessageReporter> reporter;
  bridge::FlashViewPusher pusher;
  PopupClosingHost engineHost;
  std::unique_ptr<engine::CEngineMain> core;
  std::unique_ptr<CMsgDlg> popup;
};

namespace {

// Lays out module, documents and cache folders under root, then writes a CRLF config.ini choosing
// language 1, no sound output and a snap of 4. It copies the message catalogue and shortcut list
// from the source tree; overwrite_existing lets the copy succeed when the files already exist.
std::unique_ptr<settings::SettingsStore> MakeStore(const std::string& root) {
  settings::SettingsFolders folders;
  folders.module = root + "/module";
  folders.documents = root + "/documents";
  folders.home = root;
  folders.userCache = root + "/cache";
  std::filesystem::create_directories(folders.module + "/eng_ini");
  std::filesystem::create_directories(folders.documents);
  std::ofstream(folders.module + "/config.ini")
      << "[GENERAL]\r\nlanguage=1\r\n[OPTIONS]\r\nSoundOutput=nosound\r\nEffectTrackSnap=4\r\n";
  std::filesystem::copy_file(RIFFBOX_SOURCE_DIR "/settings/data/eng_ini/msg.ini", folders.module + "/eng_ini/msg.ini",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(RIFFBOX_SOURCE_DIR "/settings/data/ShortCutList.xml", folders.module + "/ShortCutList.xml",
                             std::filesystem::copy_options::overwrite_existing);
  return std::make_unique<settings::SettingsStore>(folders);
}

// A four-part song of the fixture's content with piano and bass.
std::string StartingSong(engine::CEngineMain& core, const std::string& title) {
  auto& song = core.Song();
  song.header.title = title;
  song.header.userId = "tester";
  song.header.style.styleId = "3";
  song.header.style.tempoId = "2";
  song.header.style.keyId = "2";
  // Four parts: the third, at index 2, gets code "5" and the other three get "1".
  for (int i = 0; i < 4; ++i) song.AppendPart(i == 2 ? "5" : "1", "", "");
  engine::TrackRequest piano;
  piano.trackId = "1";
  piano.variationId = "101";
  piano.toneId = "1011";
  piano.blockIds = {"10001", "10003", "0", "10001"};
  core.Timeline().AddTrack(piano);
  engine::TrackRequest bass;
  bass.trackId = "2";
  bass.variationId = "201";
  bass.toneId = "2011";
  bass.blockIds = {"20001", "20002", "20052", "20003"};
  core.Timeline().AddTrack(bass);
  // The returned song text is written out as a .rbw file of the pack.
  return song::BuildSongText(song, {});
}

}  // namespace

SongCoreHost::SongCoreHost(const control::DialogHost& host, settings::MessagePresenter& presenter, CFlashUI_Etc& main,
                           CWebView& mainView)
    : parts_(std::make_unique<Parts>(host)) {
  Parts& p = *parts_;
  // Pop is also offered at 110 BPM, so the song header has a tempo to change to.
  p.content.ExecOnPattern("INSERT INTO GFILELIST (GENRE_ID, FILENAME, TEMPOID, EVCODE) VALUES (3, 'pop_110.rbw', 3, 0);");
  content::SetContentFolder(p.content.folder());
  content::SetLanguage(1);  // English names, as the English catalogue's messages
  p.store = MakeStore(p.root.path());
  p.catalog = std::make_unique<settings::MessageCatalog>(p.store->CatalogPath());
  p.reporter = std::make_unique<settings::MessageReporter>(*p.catalog);
  p.reporter->SetPresenter(&presenter);
  p.host.messages = p.reporter.get();

  const std::filesystem::path pack = std::filesystem::path(p.root.path()) / "pack";
  {
    engine::EngineOptions options;
    options.loop = &host.loop;
    options.settings = p.store.get();
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    engine::CEngineMain builder(options);
    builder.Initialise();
    // pop_90.rbw gets an empty title and fresh.rbw the title "Fresh"; both have the same parts and
    // tracks.
    WriteFile(pack / "rbw" / "pop_90.rbw", StartingSong(builder, ""));
  }
  {
    engine::EngineOptions options;
    options.loop = &host.loop;
    options.settings = p.store.get();
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    engine::CEngineMain builder(options);
    builder.Initialise();
    WriteFile(pack / "rbw" / "fresh.rbw", StartingSong(builder, "Fresh"));
  }

  server::ServiceOptions serviceOptions;
  serviceOptions.contentFolder = pack.string();
  serviceOptions.dataFolder = p.root.path() + "/data";
  // Port 0 leaves the choice of port to Bind, and the actual port is read back through port() for
  // the core's server addresses.
  serviceOptions.port = 0;
  serviceOptions.threads = 4;
  p.service = std::make_unique<server::RiffBoxService>(serviceOptions, nullptr, p.log);
  // If Bind fails, no service thread starts and ok_ stays false.
  if (!p.service->Bind(error_)) return;
  // The lyrics library the lyrics panel fills the lyrics track from.
  p.service->store().PutLyricCategory({3, 1, "Love songs", 1});
  p.service->store().PutLyric({31, 3, "Starlight", "Shine on me\nall night long", 1});
  // The thread holds a reference to Parts; Parts lives on the heap until the destructor has
  // stopped and joined this thread.
  p.serviceThread = std::thread([&p] { p.service->Run(); });

  // The core's Flash pushes go through the pusher to the main view.
  p.pusher.SetView(&mainView);
  p.engineHost.popup = &p.popup;
  engine::EngineOptions options;
  options.loop = &host.loop;
  options.settings = p.store.get();
  options.messages = p.reporter.get();
  options.messageTexts = p.catalog.get();
  options.host = &p.engineHost;
  options.pusher = &p.pusher;
  // Both the sound server and the message server point at the local service.
  options.soundServer = {"127.0.0.1", p.service->port()};
  options.messageServer = options.soundServer;
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  p.core = std::make_unique<engine::CEngineMain>(options);
  if (!p.core->Initialise()) {
    error_ = "the core did not start";
    return;
  }
  main.SetCore(p.core.get());
  // Dialogs take the core from their host when they open.
  p.host.core = p.core.get();
  main.SetMessages(p.reporter.get());
  ok_ = true;
}

SongCoreHost::~SongCoreHost() {
  Parts& p = *parts_;
  // The popup is closed first, while the core it may use still exists.
  if (p.popup) p.popup->Close();
  p.popup.reset();
  p.core.reset();
  // The reporter lives on until Parts is destroyed, so it is detached from the caller's presenter
  // first.
  if (p.reporter) p.reporter->SetPresenter(nullptr);
  if (p.service) {
    p.service->Stop();
    // Stop comes before join so that Run returns; joinable is false when Bind failed and no thread
    // was started.
    if (p.serviceThread.joinable()) p.serviceThread.join();
  }
}

bool SongCoreHost::OpenNewSongPopup() {
  Parts& p = *parts_;
  // Any open popup is closed before the new one replaces it.
  if (p.popup) p.popup->Close();
  CMsgDlg::Options options;
  options.movie = control::kMoviePopupNew;
  options.popupType = 1;
  p.popup = std::make_unique<CMsgDlg>(p.host, "", 0, options);
  // Returns whether Create succeeded; the popup is kept either way, so PopupOpen reports its
  // state.
  return p.popup->Create();
}

bool SongCoreHost::PopupOpen() const { return parts_->popup && parts_->popup->IsOpen(); }

std::string SongCoreHost::Describe() const {
  const auto& song = parts_->core->Song();
  // Block ids are listed per track, separated by ";", with "," between the blocks of a track; for
  // example, tracks with a,b and c give "a,b;c".
  std::string blocks;
  for (const auto& track : song.tracks) {
    blocks += blocks.empty() ? "" : ";";
    for (size_t i = 0; i < track->Items().size(); ++i) blocks += (i ? "," : "") + track->Items()[i]->blockId;
  }
  std::string codes;
  for (const auto& part : song.parts) codes += (codes.empty() ? "" : ",") + part->codeId;
  // Blocks on the grid handed to the players with a sound to play.
  int playable = 0;
  for (const auto& track : song.tracks)
    for (const auto& item : track->Items())
      if (engine::BlockPlayback::Of(*item) != nullptr && !item->soundPath.empty()) ++playable;
  return "parts=" + std::to_string(song.parts.size()) + " codes=" + codes + " blocks=" + blocks +
         " playable=" + std::to_string(playable) + " title=" + song.header.title;
}

std::string SongCoreHost::DescribeTracks() const {
  std::string text;
  for (const auto& track : parts_->core->Song().tracks) {
    // Each track reads "id:variation:tone:fx:" plus M or - for mute and S or - for solo; tracks
    // that are not normal tracks leave the variation and tone empty.
    const auto* normal = dynamic_cast<const CData_NormalTrack*>(track.get());
    text += (text.empty() ? "" : ";") + track->TrackId() + ":" + (normal ? normal->variationId : "") + ":" +
            (normal ? normal->toneId : "") + ":" + std::to_string(track->fxId) + ":" + (track->mute ? "M" : "-") +
            (track->solo ? "S" : "-");
  }
  return text;
}

std::string SongCoreHost::SongText() const {
  std::string text = song::BuildSongText(parts_->core->Song(), {});
  std::string joined;
  // Carriage returns are dropped and newlines become "|", so "a\r\nb" reads "a|b" on one line.
  for (const char c : text) {
    if (c == '\r') continue;
    joined += c == '\n' ? '|' : c;
  }
  return joined;
}

std::string SongCoreHost::DescribeMixer() const {
  engine::CEngineMain& core = *parts_->core;
  const auto& header = core.Song().header;
  return "volume=" + std::to_string(core.SongMasterVolume()) + " user=" + std::to_string(core.UserMasterVolume()) +
         " preset=" + header.masterDspId + " fade=" + std::to_string(header.FadeOutBars()) +
         " position=" + std::to_string(core.Sync().SongPosition()) + " language=" +
         std::to_string(core.Settings().LanguageIndex()) + " preview=" + std::to_string(core.PrePlayVolume()) +
         " offset=" + std::to_string(core.RecordingOffset()) + " genre=" + header.style.styleId +
         " tempo=" + header.style.tempoId + " bpm=" + std::to_string(header.style.bpm) +
         " tips=" + std::to_string(core.Settings().ReadInt("OPTIONS", "BalloonTip", 0)) +
         " snap=" + std::to_string(core.Settings().ReadInt("OPTIONS", "EffectTrackSnap", 0)) + " title=" + header.title;
}

void SongCoreHost::SetEffectTrackSnap(int steps) {
  engine::CEngineMain& core = *parts_->core;
  (void)core.Settings().WriteInt("OPTIONS", "EffectTrackSnap", steps);
  core.SetEffectTrackSnap(steps);
}
