/*
 * Connects the engine to the account services: login, saved credentials, the presence link and
 * slot saving. The constructor gives savedAccounts_ the secret store passed in, or else a desktop
 * store made here. It wires the presence link to PresenceTarget and OnPresencePacket and builds
 * login_ and slots_ over the shared context_ and session_ with this object as their callback host.
 * The callbacks forward to the engine's song loading, message dialogs and pusher. SaveSlot either
 * saves directly through slots_ or prepares a request file and takes, then hands back a job for a
 * dialog.
 */
#include "engine/EngineAccount.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/CEngineMain.h"
#include "engine/EngineMessages.h"
#include "platform/Text.h"
#include "services/ReplyFields.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"
#include "song/CData_RecordSong.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"

namespace engine {
namespace {

// Each digit comes from the low four bits of a fresh random_device draw.
std::string RandomHex(size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out;
  for (size_t i = 0; i < digits; ++i) out += kHex[random() & 0x0F];
  return out;
}

// True only when both the write and the flush succeed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

}  // namespace

EngineAccount::EngineAccount(CEngineMain& engine, services::ServiceContext context, services::SecretStore* secrets)
    : engine_(engine),
      context_(std::move(context)),
      desktopSecrets_(secrets ? nullptr : services::MakeDesktopSecretStore()),
      savedAccounts_((std::filesystem::path(engine.Settings().ModuleFolder()) / services::kSavedAccountFileName).string(),
                     engine.Settings().ReadText(settings::config::kOptions, settings::config::kAccountKey,
                                                services::kDefaultAccountKey),
                     secrets ? secrets : desktopSecrets_.get()),
      link_({[this] { return PresenceTarget(); },
             [this](const services::PresencePacket& packet) { OnPresencePacket(packet); }}),
      login_(context_, session_, *this, &link_),
      slots_(context_, session_, *this) {}

// The link's callbacks capture this, so it is stopped before the members go.
EngineAccount::~EngineAccount() { link_.Stop(); }

void EngineAccount::SetServer(services::ServerKind kind, const services::ServiceEndpoint& endpoint) {
  // Every kind updates the session. Presence also keeps a copy under presenceMutex_, which the
  // link thread reads through PresenceTarget.
  session_.Server(kind) = endpoint;
  if (kind != services::ServerKind::Presence) return;
  {
    std::lock_guard lock(presenceMutex_);
    presence_ = endpoint;
  }
  // A link already running goes to the new address.
  link_.PostThreadMessage(services::CSockThread::kReconnect);
}

services::ServiceEndpoint EngineAccount::PresenceTarget() {
  std::lock_guard lock(presenceMutex_);
  return presence_;
}

void EngineAccount::OnPresencePacket(const services::PresencePacket& packet) {
  // The link's thread: only a message to the engine window.
  if (packet.kind == services::kPresenceLogOut) engine_.Loop().Post(engine_.Window(), WM_ENGINE_PRESENCELOGOUT);
}

services::LoginResult EngineAccount::DoLogin(const std::string& userId, const std::string& password, bool saveId,
                                             bool savePassword) {
  // The login belongs to a program session; the start-up one may have
  // failed (no service then), so a login asks for one first.
  if (session_.appSessionId.empty()) (void)login_.StartAppSession();
  const services::LoginResult result = login_.Login(userId, password);
  if (result != services::LoginResult::LoggedIn) return result;
  // With savePassword the password is stored; with only saveId a single space stands for the
  // password; with neither, an empty id and password are stored.
  if (savePassword) {
    savedAccounts_.SaveAccount(userId, password);
  } else if (saveId) {
    savedAccounts_.SaveAccount(userId, " ");
  } else {
    savedAccounts_.SaveAccount("", "");
  }
  return result;
}

std::string EngineAccount::ApplyOption(const std::string& option) {
  const std::string configured =
      engine_.Settings().ReadText(settings::config::kOptions, settings::config::kFullAccessAccounts, "");
  // A configured list replaces the defaults entirely. Entries are comma-separated, trimmed, and
  // blank ones skipped, so " a, ,b" gives {"a","b"}.
  std::vector<std::string> accounts = services::DefaultFullAccessAccounts();
  if (!configured.empty()) {
    accounts.clear();
    for (const std::string& account : services::SplitReply(configured, ',')) {
      if (!platform::TrimView(account).empty()) accounts.push_back(platform::Trim(account));
    }
  }
  return login_.ApplyOption(option, accounts);
}

void EngineAccount::SetLoginInfo(const std::string& userId, const std::string& userName) {
  // The song is written with its owner, the logged-in user (a song text
  // without one cannot be opened again); a logout keeps the last owner.
  if (!userId.empty()) engine_.Song().header.userId = userId;
  // Empty values are sent as a single space.
  engine_.Pusher().Push("Flash_SetLoginInfo",
                        {userId.empty() ? std::string(" ") : userId, userName.empty() ? std::string(" ") : userName});
}

void EngineAccount::ShowLoginRefused(const std::string& reason) {
  if (engine_.Messages()) engine_.Messages()->ShowMessageDialog(settings::msg::kLoginRefused, settings::MessageType::Ok, reason);
}

bool EngineAccount::LoadSongText(const std::string& text) {
  return engine_.LoadSongText(text, song::SongDataForm::Text) == song::SongLoadStatus::Loaded;
}

bool EngineAccount::LoadProtectedSong(const std::string& bytes) {
  // Unlike LoadSongText, this also accepts the protected form; both return true only for Loaded.
  return engine_.LoadSongText(bytes, song::SongDataForm::TextOrProtected) == song::SongLoadStatus::Loaded;
}

void EngineAccount::ShowMessage(const settings::MessageKey& key) {
  if (engine_.Messages()) engine_.Messages()->ShowMessageDialog(key, settings::MessageType::Ok);
}

void EngineAccount::RefreshSlotView() {
  if (onSlotsChanged) onSlotsChanged();
}

// Each take is copied into the sound cache under its slot name
// "<user_seq>_<slot>_<unique>" (the record server files it by the leading
// number) and uploaded from there.
std::vector<std::string> EngineAccount::PrepareTakes(int slotNumber) {
  // Non-record tracks, items that are not takes, takes without a sound path and failed copies are
  // skipped. slotFileName is set only on takes that were copied. For example, userSeq "17" and
  // slot 3 give "17_3_<32 hex>.wav".
  std::vector<std::string> files;
  const std::filesystem::path cache = engine_.Settings().CacheFolder();
  for (const auto& track : engine_.Song().tracks) {
    if (!track->IsRecord()) continue;
    for (const auto& item : track->Items()) {
      auto* take = dynamic_cast<CData_RecordSong*>(item.get());
      if (!take || take->soundPath.empty()) continue;
      const std::filesystem::path source = take->soundPath;
      const std::string name = platform::Format("%s_%d_%s", session_.userSeq.c_str(), slotNumber,
                                                RandomHex(32).c_str()) +
                               source.extension().string();
      std::error_code error;
      std::filesystem::create_directories(cache, error);
      if (!std::filesystem::copy_file(source, cache / name, std::filesystem::copy_options::overwrite_existing, error))
        continue;
      take->slotFileName = name;
      files.push_back((cache / name).string());
    }
  }
  return files;
}

SlotSaveStart EngineAccount::SaveSlot(int slotNumber, std::unique_ptr<services::SlotSaveJob>& job,
                                      services::SlotSaveJob::Post post) {
  const song::SongDocument& song = engine_.Song();
  if (song.header.title.empty()) {
    if (engine_.Messages())
      engine_.Messages()->ShowErrorMessage(settings::msg::kErrorNoTitle, settings::Delivery::Send);
    return SlotSaveStart::Refused;
  }
  // Truncated to whole seconds, so 61999 ms gives 61.
  const int playSeconds = engine_.Timeline().SongEndMs() / 1000;
  // PrepareTakes runs before BuildSongText, so any slotFileName it sets is already on the takes
  // when the text is built.
  std::vector<std::string> takes = slots_.SavesDirectly() ? std::vector<std::string>() : PrepareTakes(slotNumber);
  song::SongTextWriteOptions options;
  options.slotNumber = slotNumber;
  options.siteCode = engine_.Site().siteCode;
  const std::string text = song::BuildSongText(song, options);
  if (slots_.SavesDirectly()) {
    // The direct path copies no takes and needs no dialog: it returns Saved or Failed at once.
    return slots_.SaveSlotDirect(slotNumber, song.header.title, playSeconds, text) ? SlotSaveStart::Saved
                                                                                  : SlotSaveStart::Failed;
  }

  services::SlotSaveRequest request;
  request.siteArea = context_.siteArea;
  request.title = song.header.title;
  request.slotNumber = slotNumber;
  request.playSeconds = playSeconds;
  std::error_code error;
  std::filesystem::create_directories(engine_.Settings().WorkFolder(), error);
  // The random file name keeps separate saves apart. The protected text written there is deleted
  // after the job because removeSongFileAfter is set.
  request.songFile =
      (std::filesystem::path(engine_.Settings().WorkFolder()) / ("slot-save-" + RandomHex(12) + ".rbw")).string();
  if (!WriteFile(request.songFile, song::ProtectSongText(text))) {
    std::filesystem::remove(request.songFile, error);
    return SlotSaveStart::Refused;
  }
  request.removeSongFileAfter = true;
  request.recordings = std::move(takes);
  request.userSeq = session_.userSeq;
  request.appSessionId = session_.appSessionId;
  request.messageServer = context_.messageServer;
  request.slotServer = session_.slot;
  request.recordServer = session_.record;
  request.passWord = engine_.Settings().ReadText(settings::config::kOptions, settings::config::kRecordPassWord,
                                                 services::kDefaultRecordPassWord);
  // The job reaches the caller through the out parameter, and NeedsDialog tells the caller to run
  // it.
  job = std::make_unique<services::SlotSaveJob>(context_, std::move(request), std::move(post));
  return SlotSaveStart::NeedsDialog;
}

}  // namespace engine
