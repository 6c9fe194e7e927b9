#include "engine/CEngineMain.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "content/ContentDb.h"
#include "content/CppSQLite3Exception.h"
#include "engine/BlockPlayback.h"
#include "engine/EngineMessages.h"
#include "engine/EngineSongLoader.h"
#include "engine/EngineSongOpener.h"
#include "engine/EngineSettings.h"
#include "engine/StartingSongs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "settings/ConfigKeys.h"
#include "settings/CrashHandler.h"
#include "settings/Housekeeping.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "settings/StartupSettings.h"
#include "services/ServiceSettings.h"
#include "services/SoundCache.h"
#include "services/VersionCheck.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"

namespace engine {
namespace {

std::atomic<CEngineMain*> g_engine{nullptr};

// How far ahead each stream is decoded. A second per block (the device-era
// default) costs ~350 kB of decoded audio per armed block, 400 MB for a full
// 30 x 40 song; a quarter second keeps the song well inside memory and still
// covers many mix blocks of decoder latency.
constexpr unsigned kStreamBufferFrames = sound::kSampleRate / 4;

constexpr int kSoftwareChannels = 2000;

bool Ok(sound::Result result) { return result == sound::Result::Ok; }

}  // namespace

CEngineMain* CEngineMain::Instance() { return g_engine.load(); }

services::ServiceEndpoint CEngineMain::MessageServer() const {
  return options_.messageServer.host.empty() ? options_.soundServer : options_.messageServer;
}

StartingSongs& CEngineMain::Starting() {
  if (!starting_) starting_ = std::make_unique<StartingSongs>(*this);
  return *starting_;
}

bool CEngineMain::PartLimitApplies() const {
  const std::string& englishFlag = options_.site.siteOption;
  return options_.site.siteCode == "QLN" || englishFlag.empty() || englishFlag == "0";
}

CEngineMain::CEngineMain(EngineOptions options)
    : options_(std::move(options)),
      pusher_(options_.pusher != nullptr ? options_.pusher : &silentPusher_),
      host_(options_.host != nullptr ? options_.host : &defaultHost_),
      players_(sync_) {
  // Failures during start-up must already leave a dump.
  if (options_.installCrashFilter) settings::InstallCrashFilter();
  if (options_.raiseProcessPriority) setpriority(PRIO_PROCESS, 0, -10);  // best effort
  CEngineMain* none = nullptr;
  if (g_engine.compare_exchange_strong(none, this) && options_.installCrashFilter) ownsEmergencySong_ = true;
  // The engine window. Our UI player needs no watcher for the Flash player's
  // own dialogs, so there is no watcher thread.
  window_ = options_.loop->AddTarget(
      [this](uint32_t message, uintptr_t wParam, intptr_t lParam) { return HandleMessage(message, wParam, lParam); });
  account_ = std::make_unique<EngineAccount>(
      *this, services::MakeServiceContext(settings::ReadStartupSettings(Settings()), options_.serviceErrors),
      options_.secrets);
  transport_.SetEndRecording([this] { recorder_.StopRecording(); });
  scheduler_.SetPositionedHook([this](int positionMs) { recorder_.OnPositioned(positionMs); });
}

CEngineMain::~CEngineMain() {
  Shutdown();
  // Sound cache trim to the limits of the language folder's config.ini.
  const settings::CacheSizeLimits limits = Settings().ReadCacheSizeLimits();
  services::TrimSoundCache(Settings().CacheFolder(), limits.maxBytes, limits.minBytes);

  CEngineMain* self = this;
  g_engine.compare_exchange_strong(self, nullptr);
  if (ownsEmergencySong_) settings::SetEmergencySnapshot({});
  {
    // Blocks free their sounds as they go, so before the sound system.
    CMainSyncThread::TimelineEdit edit(sync_);
    song_.ClearPartsAndTracks();
  }
  resolver_.reset();
  catalogs_.reset();
  queries_.reset();
  trackPresets_.clear();
  masterPresets_.clear();
  std::error_code ignored;
  std::filesystem::remove(Settings().EmergencySongPath(), ignored);
  download_.reset();
  ReleaseSoundSystem();
  if (window_ != 0) options_.loop->RemoveTarget(window_);
}

bool CEngineMain::Initialise() {
  // 1. Content database with the event database; names in the language of
  // the settings.
  SetContentLanguageFromSettings();
  try {
    queries_ = std::make_unique<content::CatalogQueries>(GetContentDb());
    AttachEventDb();
    catalogs_ = std::make_unique<content::ContentCatalogs>(*queries_);
    resolver_ = std::make_unique<content::ContentItemResolver>(*queries_, static_cast<content::ItemSoundSink*>(this));
  } catch (const CppSQLite3Exception&) {
    // Queries keep failing quietly; the catalogs stay empty.
  }
  // 2. Settings.
  ReadStartSettings();
  // 3. Version check, then the threads and folders.
  if (!host_->RunVersionCheck()) return false;
  host_->OpenLoadingDialog();
  initialised_ = true;
  StartThreads();
  host_->SetLoadingProgress(20);
  // Old work files go and the record and cache folders exist before the
  // sound system starts.
  settings::RunStartupHousekeeping(Settings());
  // 4. Sound system, master gain, catalogs, presets, timer 2000.
  if (StartSoundSystem()) {
    songMasterVolume_ = std::clamp(Settings().ReadInt(settings::config::kOptions, settings::config::kMasterVolume, 1000), 0, 1000);
    userMasterVolume_ =
        std::clamp(Settings().ReadInt(settings::config::kOptions, settings::config::kUserMasterVolume, 1000), 0, 1000);
    ApplyMasterGain();
    LoadCatalogs();
    options_.loop->SetTimer(window_, kCpuUsageTimerId, kCpuUsageTimerMs);
  }
  host_->CloseLoadingDialog();
  return true;
}

void CEngineMain::ReadStartSettings() {
  namespace key = settings::config;
  settings::SettingsStore& store = Settings();
  prePlayVolume_ = std::clamp(store.ReadInt(key::kOptions, key::kPrePlayVolume, 1000), 0, 1000);
  store.WriteInt(key::kOptions, key::kPrePlayVolume, prePlayVolume_);
  recordingOffset_ = std::clamp(store.ReadInt(key::kOptions, key::kRecordingOffset, 0), -2000, 2000);
  store.WriteInt(key::kOptions, key::kRecordingOffset, recordingOffset_);
  effectTrackSnap_ = store.ReadInt(key::kOptions, key::kEffectTrackSnap, 0);
}

void CEngineMain::StartThreads() {
  namespace key = settings::config;
  sync_.Start([this](uint32_t message, uintptr_t, intptr_t) { scheduler_.HandleThreadMessage(message); });
  services::CDownloadThread::Config config;
  config.soundServer = options_.soundServer;
  const std::string host = Settings().ReadText(key::kOptions, key::kSoundHost, "");
  if (!host.empty()) config.soundServer.host = host;
  const int port = Settings().ReadInt(key::kOptions, key::kSoundPort, 0);
  if (port > 0) config.soundServer.port = port;
  config.recordServer = options_.recordServer.host.empty() ? config.soundServer : options_.recordServer;
  config.cacheFolder = Settings().CacheFolder();
  config.reporter = options_.serviceErrors;
  services::PreviewFetchConfig previewConfig;
  previewConfig.soundServer = config.soundServer;
  previewConfig.cacheFolder = config.cacheFolder;
  previewConfig.reporter = options_.serviceErrors;
  download_ = std::make_unique<services::CDownloadThread>(std::move(config));
  // The preview player and the presence link are their own threads; they
  // start idle and take their work by message.
  preview_ = std::make_unique<CPrePlayThread>(MakePreviewFetcher(std::move(previewConfig)), [this](int state) {
    options_.loop->Post(window_, WM_ENGINE_PREVIEWSTATE, static_cast<uintptr_t>(state));
  });
  preview_->SetVolume(prePlayVolume_);
  // Previews are heard on the device; a core set to no sound or to a WAV
  // capture keeps them silent (and off the capture).
  PreviewOutput previewOutput;
  if (SoundOutputOf(Settings().ReadText(settings::config::kOptions, kSoundOutputKey, "device")) !=
      sound::OutputType::Device)
    previewOutput.type = sound::OutputType::NoSound;
  preview_->Start(previewOutput);
  download_->Start();
  account_->StartSocketLink();

  const std::string recordFolder = Settings().RecordFolder();
  platform::CreateFolderPath(recordFolder);
  platform::CreateFolderPath(Settings().WorkFolder());
  platform::CreateFolderPath(Settings().CacheFolder());
  players_.SetDownloads(download_.get());
  players_.SetFolders(recordFolder, Settings().CacheFolder());
}

bool CEngineMain::StartSoundSystem() {
  const std::string wanted = Settings().ReadText(settings::config::kOptions, kSoundOutputKey, "device");
  const sound::OutputType output = SoundOutputOf(wanted);
  if (InitSoundSystem(output)) return true;
  ReportSoundFailure();
  // Everything but hearing works without a device: arranging, saving, export.
  return output != sound::OutputType::NoSound && InitSoundSystem(sound::OutputType::NoSound);
}

void CEngineMain::ReportSoundFailure() {
  if (options_.messages == nullptr) return;
  options_.messages->ShowServiceError(soundError_, kErrorSoundSystem, settings::kNoServiceState,
                                      settings::Delivery::Send);
}

bool CEngineMain::InitSoundSystem(sound::OutputType output) {
  ReleaseSoundSystem();
  std::unique_ptr<sound::System> system;
  sound::Result result = sound::System_Create(system);
  auto failed = [&](sound::Result code) {
    soundError_ = sound::ErrorString(code);
    if (system) system->release();
    return false;
  };
  if (!Ok(result)) return failed(result);
  if (!Ok(result = system->setOutput(output))) return failed(result);
  if (!Ok(result = system->setPluginPath("plugins"))) return failed(result);
  if (!Ok(result = system->setDriver(0))) return failed(result);
  if (!Ok(result = system->setRecordDriver(0))) return failed(result);
  // The device's thread only hands the news to the engine window.
  if (!Ok(result = system->setDeviceLossHandler([loop = options_.loop, window = window_](sound::Output::Loss loss) {
        loop->Post(window, WM_ENGINE_DEVICELOST, static_cast<uintptr_t>(loss));
      })))
    return failed(result);

  int rate = 0;
  int outputChannels = 0;
  int inputChannels = 0;
  int bits = 0;
  sound::SoundFormat format = sound::SoundFormat::None;
  sound::Resampler resampler = sound::Resampler::Linear;
  if (!Ok(result = system->getSoftwareFormat(&rate, &format, &outputChannels, &inputChannels, &resampler, &bits)))
    return failed(result);
  if (!Ok(result = system->setSoftwareFormat(sound::kSampleRate, format, 0, 2, resampler))) return failed(result);
  if (!Ok(result = system->getSoftwareFormat(&rate, &format, &outputChannels, &inputChannels, &resampler, &bits)))
    return failed(result);

  if (!Ok(result = system->setDSPBufferSize(static_cast<unsigned>(rate / 100), 10))) return failed(result);
  if (!Ok(result = system->setStreamBufferSize(kStreamBufferFrames, sound::TimeUnit::Pcm))) return failed(result);
  if (!Ok(result = system->setSoftwareChannels(kSoftwareChannels))) return failed(result);
  if (!Ok(result = system->setHardwareChannels(8, 8, 8, 8))) return failed(result);
  std::string wavPath;
  if (output == sound::OutputType::WavWriter)
    wavPath = Settings().ReadText(settings::config::kOptions, kSoundOutputFileKey, "");
  if (!Ok(result = system->init(kSoftwareChannels, 0, wavPath.empty() ? nullptr : wavPath.c_str())))
    return failed(result);

  sound::ChannelGroup* master = nullptr;
  if (!Ok(result = system->getMasterChannelGroup(&master))) return failed(result);
  sound::DspDescription clock;
  clock.channels = 2;
  clock.read = &CEngineMain::ClockReadRealTime;
  sound::Dsp* clockUnit = nullptr;
  if (!Ok(result = system->createDSP(clock, &clockUnit))) return failed(result);
  if (!Ok(result = master->addDSP(clockUnit))) return failed(result);
  clockUnit->setUserData(this);

  system_ = std::move(system);
  master_ = master;
  clock_ = clockUnit;
  output_ = output;
  soundReady_ = true;
  soundError_.clear();
  players_.SetSystem(system_.get());
  return true;
}

sound::Result CEngineMain::ClockReadRealTime(sound::Dsp& dsp, const float* in, float* out, unsigned length,
                                             int inChannels, int outChannels) {
  if (inChannels == outChannels) std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(inChannels));
  void* user = nullptr;
  dsp.getUserData(&user);
  if (user != nullptr) static_cast<CEngineMain*>(user)->sync_.AdvanceClockRealTime(sound::CurrentMixBlockRealTime());
  return sound::Result::Ok;
}

void CEngineMain::ReleaseSoundSystem() {
  calibrator_.Cancel();
  recorder_.DropBuffer();
  mixer_.ReleaseMasterUnits();  // units die with the system
  players_.SetSystem(nullptr);
  if (system_) system_->release();
  system_.reset();
  master_ = nullptr;
  clock_ = nullptr;
  soundReady_ = false;
}

void CEngineMain::SetContentLanguageFromSettings() {
  const long long index = Settings().LanguageIndex();
  // Out-of-range indexes read the English column, as any unknown selector.
  content::SetLanguage(static_cast<int>(std::clamp<long long>(index, -1, 3)));
}

void CEngineMain::ApplyContentLanguage() {
  SetContentLanguageFromSettings();
  if (!catalogs_) return;
  try {
    const std::string tempo = song_.header.style.tempoId.empty() ? "2" : song_.header.style.tempoId;
    catalogs_->RebuildTempoCatalogs(tempo);
    catalogs_->RebuildEffectTracks();
    // Only their names change; the running master chain stays as it is.
    if (queries_) masterPresets_ = LoadMasterPresets(*queries_);
  } catch (const CppSQLite3Exception&) {
  }
  // The rebuilt catalog replaced the entries the song's tracks pointed at.
  for (const auto& track : song_.tracks)
    if (track->catalogEntry != nullptr) track->catalogEntry = catalogs_->FindTrackTable(track->TrackId());
}

void CEngineMain::LoadCatalogs() {
  if (!catalogs_) return;
  try {
    host_->SetLoadingProgress(25);
    catalogs_->LoadBuiltIns();
    host_->SetLoadingProgress(30);
    catalogs_->LoadChords();
    host_->SetLoadingProgress(40);
    const std::string tempo = song_.header.style.tempoId.empty() ? "2" : song_.header.style.tempoId;
    catalogs_->RebuildTempoCatalogs(tempo);
    for (int progress : {50, 60, 70}) host_->SetLoadingProgress(progress);
    catalogs_->RebuildEffectTracks();
    host_->SetLoadingProgress(80);
    trackPresets_ = LoadTrackPresets(*queries_);
    host_->SetLoadingProgress(90);
    masterPresets_ = LoadMasterPresets(*queries_);
    host_->SetLoadingProgress(100);
  } catch (const CppSQLite3Exception&) {
    // A broken content database leaves empty catalogs; the lists show nothing.
  }
  players_.SetTrackPresets(&trackPresets_);
}

EngineSongLoader& CEngineMain::SongLoader() {
  if (!songLoader_) songLoader_ = std::make_unique<EngineSongLoader>(*this, options_.site);
  return *songLoader_;
}

EngineSongOpener& CEngineMain::SongOpener() {
  if (!songOpener_)
    songOpener_ = std::make_unique<EngineSongOpener>(*this, SongLoader().Loader(), options_.fileHost, options_.urlFetcher);
  return *songOpener_;
}

song::SongLoadStatus CEngineMain::LoadSongText(std::string_view data, song::SongDataForm form,
                                              song::ServiceCheck check) {
  return SongLoader().LoadSongText(data, form, check);
}

void CEngineMain::OpenSongDocument(std::string name) { SongOpener().Open(std::move(name)); }

void CEngineMain::MainMovieReady() {
  // After a session that ended with unsaved changes the autosaved song is
  // offered first; restored, it takes the place of the held request.
  if (autosave_.OfferRestore())
    SongOpener().MarkReady();
  else
    SongOpener().MainMovieReady();
}

song::SongFiles& CEngineMain::LocalSongFiles() { return SongOpener().Files(); }

void CEngineMain::QueueDownload(CData_Song& item) {
  if (BlockPlayback* block = BlockPlayback::Of(item)) players_.QueueDownload(*block);
}

void CEngineMain::ReleaseSound(CData_Song& item) {
  if (BlockPlayback* block = BlockPlayback::Of(item)) players_.FreeBlock(*block, KeepState::No);
}

void CEngineMain::SetSongMasterVolumeValue(int volume) {
  songMasterVolume_ = std::clamp(volume, 0, 1000);
  ApplyMasterGain();
}

void CEngineMain::SetUserMasterVolumeValue(int volume) {
  userMasterVolume_ = std::clamp(volume, 0, 1000);
  ApplyMasterGain();
}

void CEngineMain::ApplyMasterGain() {
  if (master_ != nullptr)
    master_->setVolume(static_cast<float>(songMasterVolume_ / 1000.0 * (userMasterVolume_ / 1000.0)));
}

void CEngineMain::PostMessageBox(int kind, std::string text) {
  options_.loop->PostTask([this, kind, text = std::move(text)] { host_->ShowMessageBox(kind, text); });
}

intptr_t CEngineMain::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case platform::kTimerMessage:
      if (wParam == kCpuUsageTimerId) {
        HandleCpuTimer();
        RefreshEmergencySnapshot();
        autosave_.Tick();
      }
      if (wParam == kPositionTimerId) transport_.ReportPosition();
      return 0;
    case WM_ENGINE_PREVIEWSTATE: {
      const int state = static_cast<int>(wParam);
      if (host_->ForwardPreviewState(state)) return 0;
      static constexpr const char* kPushes[] = {"Flash_PreplayLoad", "Flash_PreplayPlay", "Flash_PreplayStop"};
      if (state >= 0 && state <= 2) pusher_->Push(kPushes[state], {});
      return 0;
    }
    case WM_ENGINE_PLAYENDED:
      HandlePlayEnded();
      return 0;
    case WM_ENGINE_RECORDSTARTED:
      pusher_->Push("Flash_SetRecordStartPos",
                    {recordTrackIndex_, std::max(static_cast<int>(static_cast<intptr_t>(wParam)), 0)});
      return 0;
    case WM_ENGINE_RECORDFAILED:
      recorder_.HandleStartFailure(static_cast<sound::Result>(wParam));
      return 0;
    case WM_ENGINE_DEVICELOST:
      HandleDeviceLost(static_cast<sound::Output::Loss>(wParam));
      return 0;
    case WM_ENGINE_BLOCKSSTARTED:
      pusher_->Push("Flash_SpectrumStart", {});
      return 0;
    case WM_ENGINE_MESSAGEBOX: {
      // lParam: the text as a heap std::string, ours to free.
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      host_->ShowMessageBox(static_cast<int>(wParam), text != nullptr ? *text : std::string());
      return 0;
    }
    case WM_ENGINE_PRESENCELOGOUT:
      account_->HandlePresenceLogout();
      return 0;
    default:
      return 0;
  }
}

void CEngineMain::HandlePlayEnded() { transport_.HandlePlayEnded(); }

void CEngineMain::RefreshEmergencySnapshot() {
  if (!ownsEmergencySong_) return;
  // The crash handler may not build or encipher anything: the protected song
  // is kept ready here, on the UI thread, whenever the song text changed.
  std::string text = song::BuildSongText(song_, {});
  if (text == emergencyText_) return;
  settings::SetEmergencySnapshot(song::ProtectSongText(text));
  emergencyText_ = std::move(text);
}

void CEngineMain::HandleDeviceLost(sound::Output::Loss loss) {
  if (!system_ || closing_) return;
  if (loss == sound::Output::Loss::Input) {
    recorder_.HandleInputLost();
    return;
  }
  if (system_->onNoSoundFallback()) return;
  calibrator_.Cancel();
  const bool wasRunning = playing || recording;
  if (wasRunning) {
    // The normal end of play follows (WM_ENGINE_PLAYENDED): the take is
    // written, the UI shows the stop.
    playing = false;
    stoppedByUser = true;
    scheduler_.StopSync();
  }
  (void)system_->fallBackToNoSound();
  soundError_ = sound::ErrorString(sound::Result::NoDevice);
  ReportSoundFailure();
}

void CEngineMain::ReopenLostDevice() {
  if (system_ && system_->onNoSoundFallback()) (void)system_->reopenDevice();
}

platform::RegistryStore CEngineMain::Registry() const {
  return options_.registryPath.empty() ? platform::RegistryStore::ForThisUser()
                                       : platform::RegistryStore(options_.registryPath);
}

void CEngineMain::SetPrePlayVolume(int volume) {
  prePlayVolume_ = std::clamp(volume, 0, 1000);
  Settings().WriteInt(settings::config::kOptions, settings::config::kPrePlayVolume, prePlayVolume_);
  if (preview_) preview_->SetVolume(prePlayVolume_);
}

void CEngineMain::SetRecordingOffset(int offsetMs) {
  recordingOffset_ = std::clamp(offsetMs, -2000, 2000);
  Settings().WriteInt(settings::config::kOptions, settings::config::kRecordingOffset, recordingOffset_);
}

void CEngineMain::HandleCpuTimer() {
  float dsp = 0;
  float stream = 0;
  float geometry = 0;
  float update = 0;
  float total = 0;
  if (system_) system_->getCPUUsage(&dsp, &stream, &geometry, &update, &total);
  pusher_->Push("Flash_CPUUsage", {static_cast<int>(dsp * 10), cpuLoad_.Sample()});
  pusher_->Push("Flash_NULL", {});
}

void CEngineMain::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (!initialised_) return;
  options_.loop->KillTimer(window_, kCpuUsageTimerId);
  closing_ = true;
  // Playback and a running recording stop.
  mixer_.ReleaseMasterUnits();
  scheduler_.PauseSync();
  playing = false;
  if (system_ && recording.exchange(false)) system_->recordStop();
  options_.loop->KillTimer(window_, kPositionTimerId);
  if (clock_ != nullptr) {
    clock_->release();  // removes it from the master group first
    clock_ = nullptr;
  }
  // Downloads stop; every worker gets its quit message and is waited for, so
  // none outlives what it points to.
  if (preview_) preview_->CancelPreview();
  if (download_) download_->Stop();
  sync_.PostQuit();
  if (preview_) preview_->Stop();
  account_->StopSocketLink();
  sync_.Join();
  // An unsaved song is autosaved once more; takes kept only for undo go
  // with the history.
  autosave_.Close();
  edits_.Close();
  // A new updater waiting beside the control takes the old one's place.
  services::SwapUpdater(Settings().ModuleFolder());
}

}  // namespace engine
