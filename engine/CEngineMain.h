// The application core: owns the song being edited, the catalogs and effect
// presets, the main sound system with its master group and clock unit, the
// track players and the worker threads (download, sync, preview, socket). It
// is also the engine window: its messages and timers run on the UI thread's
// event loop. The first core constructed in a process registers itself as
// the process-wide engine (Instance()); worker threads and sound callbacks
// reach it only through that pointer and talk back only by posting.
//
// Life: construct (crash filter, defaults, process priority, engine pointer)
// -> Initialise (databases, settings, version check, threads, folders, sound
// system, master gain, catalogs, presets, timer 2000) -> Shutdown (stop,
// cancel, quit threads, updater swap) -> destroy (cache trim, RiffBox.tmp,
// sound system release). Shutdown runs from the destructor when the owner
// did not call it.
//
// A sound device that cannot be opened is reported once (1013); the core
// then goes on with the no-sound output, so that arranging and exporting work
// on a machine without sound.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "content/CatalogQueries.h"
#include "content/ContentCatalogs.h"
#include "content/ContentItemResolver.h"
#include "content/ItemSoundSink.h"
#include "engine/CFxEffect.h"
#include "engine/CMainSyncThread.h"
#include "engine/CPrePlayThread.h"
#include "engine/CStatic_Track.h"
#include "engine/EngineAccount.h"
#include "engine/EngineHost.h"
#include "engine/EngineMixer.h"
#include "engine/FlashPusher.h"
#include "engine/LatencyCalibrator.h"
#include "engine/PlaybackScheduler.h"
#include "engine/PlaybackTransport.h"
#include "engine/SongAutosave.h"
#include "engine/SongRecorder.h"
#include "engine/SongUndo.h"
#include "engine/SystemCpuLoad.h"
#include "engine/TrackPlayers.h"
#include "platform/EventLoop.h"
#include "platform/RegistryStore.h"
#include "platform/WorkerThread.h"
#include "services/CDownloadThread.h"
#include "services/ServiceContext.h"
#include "song/SongDocument.h"
#include "song/SongFileHost.h"
#include "song/SongFiles.h"
#include "song/SongLoadStatus.h"
#include "song/SongSession.h"
#include "song/SongTextLoader.h"
#include "song/UrlFetcher.h"
#include "sound/System.h"

namespace settings {
class MessageCatalog;
class MessageReporter;
class SettingsStore;
}  // namespace settings

namespace engine {

class EngineSongLoader;
class StartingSongs;
class EngineSongOpener;

struct EngineOptions {
  platform::EventLoop* loop = nullptr;          // the UI thread's loop; required
  settings::SettingsStore* settings = nullptr;  // required
  settings::MessageReporter* messages = nullptr;
  // Default track names; a language switch points it at the new language.
  settings::MessageCatalog* messageTexts = nullptr;
  EngineHost* host = nullptr;
  FlashPusher* pusher = nullptr;
  // The stream server of the edition; config.ini's RIFFBOX_PUMP_URL/PORT
  // override it when set.
  services::ServiceEndpoint soundServer;
  // The message server (starting songs, event lists); the sound server
  // stands in when its host is empty.
  services::ServiceEndpoint messageServer;
  // The record server (takes); without a host, takes come from the sound
  // server. The sound server's override does not apply to it.
  services::ServiceEndpoint recordServer;
  services::ServiceErrorReporter* serviceErrors = nullptr;
  // The running edition, for the song reader's service check.
  song::SongSite site;
  // The control's side of opening song documents (questions, slots, the
  // new-song flow) and the song URL fetcher; null: quiet defaults.
  song::SongFileHost* fileHost = nullptr;
  song::UrlFetcher* urlFetcher = nullptr;
  // Where a remembered password goes; null: the desktop's secret store.
  services::SecretStore* secrets = nullptr;
  bool installCrashFilter = true;
  bool raiseProcessPriority = true;
  // The registry stand-in (PopupDate); empty: the user's own.
  std::string registryPath;
  // Where autosaved songs go for recovery after a crash (the control gives
  // RecoveryFiles::DefaultFolder()); empty: no autosave.
  std::string recoveryFolder;
  std::chrono::milliseconds autosaveInterval{60000};
};

class CEngineMain : private content::ItemSoundSink {
 public:
  explicit CEngineMain(EngineOptions options);
  ~CEngineMain();
  CEngineMain(const CEngineMain&) = delete;
  CEngineMain& operator=(const CEngineMain&) = delete;

  // The registered engine, or null.
  static CEngineMain* Instance();

  // Start-up in order; false when the version check stopped the program.
  bool Initialise();
  // The main sound system on `output`; false (with the error text kept) when
  // any step fails.
  bool InitSoundSystem(sound::OutputType output);
  // The engine window's destruction (only when initialised).
  void Shutdown();

  // Replaces the song by a song text (or protected song data): validated
  // against the content library, built into players, downloads queued.
  song::SongLoadStatus LoadSongText(std::string_view data, song::SongDataForm form = song::SongDataForm::Text,
                                    song::ServiceCheck check = song::ServiceCheck::Off);

  // The stream server the download and preview threads start with (the skin
  // package of the edition may name it after construction). Before Initialise.
  void SetSoundServer(services::ServiceEndpoint server) { options_.soundServer = std::move(server); }
  // The running edition; before the first song is read.
  void SetSite(song::SongSite site) { options_.site = std::move(site); }

  // Opens a song document by name (EngineSongOpener): held until the main
  // movie is ready, served then.
  void OpenSongDocument(std::string name);
  // App_FlashInitEnd: the main movie is ready; the held request is served.
  void MainMovieReady();
  // Local song files (save and open through the control's choosers).
  song::SongFiles& LocalSongFiles();

  // Any thread: the native message dialog, through the engine window.
  void PostMessageBox(int kind, std::string text);
  // After a language switch stored GENERAL/language: the content's names
  // (catalogs and list queries) follow the new language. Start-up sets it
  // from the settings too.
  void ApplyContentLanguage();
  // Prepares the open song for the crash handler (RiffBox.tmp) when its text
  // changed; the 1 s engine timer and a song load call it. UI thread.
  void RefreshEmergencySnapshot();

  // Song master and user master volume, 0..1000 each; the master group's
  // volume is their product.
  void ApplyMasterGain();
  int SongMasterVolume() const { return songMasterVolume_; }
  int UserMasterVolume() const { return userMasterVolume_; }
  void SetSongMasterVolumeValue(int volume);
  void SetUserMasterVolumeValue(int volume);

  platform::EventLoop::TargetId Window() const { return window_; }
  platform::EventLoop& Loop() { return *options_.loop; }
  FlashPusher& Pusher() { return *pusher_; }
  // While one lives, pushes are dropped: a change made of many small edits
  // whose views are repainted once at its end. UI thread.
  class QuietPushes {
   public:
    explicit QuietPushes(CEngineMain& engine) : engine_(engine), saved_(engine.pusher_) {
      engine.pusher_ = &engine.silentPusher_;
    }
    ~QuietPushes() { engine_.pusher_ = saved_; }
    QuietPushes(const QuietPushes&) = delete;
    QuietPushes& operator=(const QuietPushes&) = delete;

   private:
    CEngineMain& engine_;
    FlashPusher* saved_;
  };
  EngineHost& Host() { return *host_; }
  settings::SettingsStore& Settings() { return *options_.settings; }
  settings::MessageReporter* Messages() { return options_.messages; }
  const settings::MessageCatalog* MessageTexts() const { return options_.messageTexts; }
  settings::MessageCatalog* MessageTexts() { return options_.messageTexts; }
  // The control's side of opening song documents; null without a control.
  song::SongFileHost* FileHost() const { return options_.fileHost; }
  const song::SongSite& Site() const { return options_.site; }
  services::ServiceEndpoint MessageServer() const;
  services::ServiceErrorReporter* ServiceErrors() const { return options_.serviceErrors; }
  // The starting-song lists and loads of the new-song popup.
  StartingSongs& Starting();
  // Whether a song is held to 30 parts: always in the "QLN" edition, and in
  // others unless the English-edition flag (the site option) is set.
  bool PartLimitApplies() const;

  song::SongDocument& Song() { return song_; }
  CMainSyncThread& Sync() { return sync_; }
  PlaybackScheduler& Scheduler() { return scheduler_; }
  PlaybackTransport& Transport() { return transport_; }
  EngineMixer& Mixer() { return mixer_; }
  // Null before Initialise started the threads.
  CPrePlayThread* Preview() { return preview_.get(); }
  TrackPlayers& Players() { return players_; }
  SongRecorder& Recorder() { return recorder_; }
  LatencyCalibrator& Calibrator() { return calibrator_; }
  const std::string& SiteCode() const { return options_.site.siteCode; }
  platform::RegistryStore Registry() const;
  // After the device was lost: opens it again (the next play); quiet when it
  // is still gone, the song goes on without sound.
  void ReopenLostDevice();
  CStatic_Track& Timeline() { return timeline_; }
  // Undo and redo of song edits; the bridge runs every command in its scope.
  SongUndo& Edits() { return edits_; }
  SongAutosave& Autosave() { return autosave_; }
  // Resolution of song items to sound packages, queueing their downloads;
  // null without a content database.
  content::ContentItemResolver* Resolver() { return resolver_.get(); }
  sound::System* SoundSystem() { return system_.get(); }
  sound::ChannelGroup* MasterGroup() { return master_; }
  services::CDownloadThread* Downloads() { return download_.get(); }
  content::CatalogQueries* Queries() { return queries_.get(); }
  // The user's account: session, logins, server slots, socket link.
  EngineAccount& Account() { return *account_; }
  content::ContentCatalogs* Catalogs() { return catalogs_.get(); }
  const std::vector<CFxEffect>& TrackPresets() const { return trackPresets_; }
  const std::vector<tagMASTER_DSP>& MasterPresets() const { return masterPresets_; }

  bool IsInitialised() const { return initialised_; }
  bool IsClosing() const { return closing_; }
  bool SoundReady() const { return soundReady_; }
  sound::OutputType SoundOutput() const { return output_; }
  const std::string& SoundError() const { return soundError_; }
  int PrePlayVolume() const { return prePlayVolume_; }
  // Clamped to 0..1000, written to config.ini at once and given to the
  // preview player.
  void SetPrePlayVolume(int volume);
  // The effect items' snap choice (config.ini's EffectTrackSnap).
  int EffectTrackSnap() const { return effectTrackSnap_; }
  void SetEffectTrackSnap(int snap) { effectTrackSnap_ = snap; }
  int RecordingOffset() const { return recordingOffset_; }
  // Clamped to -2000..2000 and written to config.ini at once.
  void SetRecordingOffset(int offsetMs);
  int RecordChannels() const { return recordChannels_; }
  void SetRecordChannels(int channels) { recordChannels_ = channels; }
  int RecordTrackIndex() const { return recordTrackIndex_; }
  void SetRecordTrackIndex(int index) { recordTrackIndex_ = index; }

  // Flags of the playback Parts built on this core.
  std::atomic<bool> playing{false};
  std::atomic<bool> stoppedByUser{false};
  std::atomic<bool> repeat{false};
  std::atomic<bool> recording{false};
  // The load popup was asked for (the load commands take it from here).
  bool loadRequest = false;

 protected:
  // WM_ENGINE_PLAYENDED; the transport builds on it.
  virtual void HandlePlayEnded();

 private:
  // content::ItemSoundSink
  void QueueDownload(CData_Song& item) override;
  void ReleaseSound(CData_Song& item) override;

  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void HandleCpuTimer();
  void ReadStartSettings();
  void StartThreads();
  bool StartSoundSystem();
  void LoadCatalogs();
  void SetContentLanguageFromSettings();
  void ReportSoundFailure();
  // WM_ENGINE_DEVICELOST: playback and recording stop (the take so far is
  // kept), the user is told once, the song goes on without sound.
  void HandleDeviceLost(sound::Output::Loss loss);
  void ReleaseSoundSystem();
  EngineSongLoader& SongLoader();
  EngineSongOpener& SongOpener();
  static sound::Result ClockReadRealTime(sound::Dsp& dsp, const float* in, float* out, unsigned length,
                                         int inChannels, int outChannels);

  EngineOptions options_;
  SilentPusher silentPusher_;
  EngineHost defaultHost_;
  FlashPusher* pusher_;
  EngineHost* host_;
  platform::EventLoop::TargetId window_ = 0;

  song::SongDocument song_;
  CMainSyncThread sync_;
  TrackPlayers players_;
  std::unique_ptr<content::CatalogQueries> queries_;
  std::unique_ptr<content::ContentCatalogs> catalogs_;
  std::unique_ptr<content::ContentItemResolver> resolver_;
  CStatic_Track timeline_{*this};
  SongUndo edits_{*this};
  SongAutosave autosave_{*this, options_.recoveryFolder, options_.autosaveInterval};
  std::unique_ptr<EngineSongLoader> songLoader_;
  std::unique_ptr<StartingSongs> starting_;
  std::unique_ptr<EngineSongOpener> songOpener_;
  std::vector<CFxEffect> trackPresets_;
  std::vector<tagMASTER_DSP> masterPresets_;

  std::unique_ptr<sound::System> system_;
  sound::ChannelGroup* master_ = nullptr;
  sound::Dsp* clock_ = nullptr;
  sound::OutputType output_ = sound::OutputType::Device;
  std::string soundError_;

  std::unique_ptr<services::CDownloadThread> download_;
  PlaybackScheduler scheduler_{*this};
  PlaybackTransport transport_{*this, scheduler_};
  SongRecorder recorder_{*this};
  LatencyCalibrator calibrator_{*this};
  EngineMixer mixer_{*this};
  std::unique_ptr<CPrePlayThread> preview_;
  std::unique_ptr<EngineAccount> account_;
  SystemCpuLoad cpuLoad_;

  int prePlayVolume_ = 1000;
  int effectTrackSnap_ = 0;
  int recordingOffset_ = 0;
  int recordChannels_ = 2;
  int recordTrackIndex_ = -1;
  int songMasterVolume_ = 1000;
  int userMasterVolume_ = 1000;
  bool initialised_ = false;
  bool closing_ = false;
  bool soundReady_ = false;
  bool shutDown_ = false;
  // This engine keeps the crash handler's emergency song (the first engine
  // of a process that installs the crash filter).
  bool ownsEmergencySong_ = false;
  std::string emergencyText_;
};

}  // namespace engine
