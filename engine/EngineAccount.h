// The core's side of the user's account: the session record, the logins,
// the remembered account, the server song slots and the socket link to the
// presence server. The UI commands (login window, slot popups) and the
// scripting methods call these entry points; all run on the UI thread
// except where said.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/CSockThread.h"
#include "services/LoginService.h"
#include "services/SavedAccount.h"
#include "services/SecretStore.h"
#include "services/ServerSlots.h"
#include "services/SessionRecord.h"
#include "services/SlotSaveJob.h"

namespace engine {

class CEngineMain;

enum class SlotSaveStart {
  Refused,     // no title (1020 shown) or the song could not be written
  Saved,       // the English own-site service saved it with one request
  Failed,      // that request failed
  NeedsDialog  // the job is ready for the save dialog
};

class EngineAccount : private services::LoginEvents, private services::SlotHost {
 public:
  // secrets: not owned; null takes the desktop's store.
  EngineAccount(CEngineMain& engine, services::ServiceContext context, services::SecretStore* secrets = nullptr);
  ~EngineAccount() override;
  EngineAccount(const EngineAccount&) = delete;
  EngineAccount& operator=(const EngineAccount&) = delete;

  services::SessionRecord& Session() { return session_; }
  const services::ServiceContext& Context() const { return context_; }
  // The skin package's server of one kind (a new presence server is
  // connected to at once).
  void SetServer(services::ServerKind kind, const services::ServiceEndpoint& endpoint);

  services::LoginService& Logins() { return login_; }
  services::ServerSlots& Slots() { return slots_; }
  services::CSockThread& SocketLink() { return link_; }
  // Started with the core's threads; ended at shutdown.
  void StartSocketLink() { link_.Start(); }
  void StopSocketLink() { link_.Stop(); }

  // App_DoLogin's core: the login, then on success the remembered account
  // (id and password, id only, or forgotten). The caller tells the login
  // window (message 11023) and answers the UI with the result.
  services::LoginResult DoLogin(const std::string& userId, const std::string& password, bool saveId,
                                bool savePassword);
  services::SavedAccount LoadSavedAccount() const { return savedAccounts_.LoadSavedAccount(); }
  bool SaveAccount(const std::string& userId, const std::string& password) {
    return savedAccounts_.SaveAccount(userId, password);
  }
  // SetOption's rule with the full-access texts of config.ini.
  std::string ApplyOption(const std::string& option);
  // Set when a launcher session of the English partner installed its menu.
  bool PartnerMenuInstalled() const { return partnerMenu_; }

  // Saves the song being edited into a server slot: directly for the English
  // own-site service, otherwise by preparing `job` (protected song in a
  // temporary file, takes copied under their slot names) for the save
  // dialog, which starts it. `post` receives the job's messages on the
  // job's thread and must only queue them.
  SlotSaveStart SaveSlot(int slotNumber, std::unique_ptr<services::SlotSaveJob>& job,
                         services::SlotSaveJob::Post post);

  // The UI's slot view shows the list again (after a delete).
  std::function<void()> onSlotsChanged;

  // WM_ENGINE_PRESENCELOGOUT: the presence server said this user logged in
  // elsewhere; the identity is cleared as by Logout.
  void HandlePresenceLogout() { login_.Logout(); }

 private:
  // LoginEvents
  void SetLoginInfo(const std::string& userId, const std::string& userName) override;
  void ShowLoginRefused(const std::string& reason) override;
  void InstallPartnerMenu() override { partnerMenu_ = true; }
  // SlotHost
  bool LoadSongText(const std::string& text) override;
  bool LoadProtectedSong(const std::string& bytes) override;
  void ShowMessage(const settings::MessageKey& key) override;
  void RefreshSlotView() override;

  services::ServiceEndpoint PresenceTarget();
  std::vector<std::string> PrepareTakes(int slotNumber);
  void OnPresencePacket(const services::PresencePacket& packet);

  CEngineMain& engine_;
  services::ServiceContext context_;
  services::SessionRecord session_;
  std::unique_ptr<services::SecretStore> desktopSecrets_;
  services::SavedAccountStore savedAccounts_;
  std::mutex presenceMutex_;
  services::ServiceEndpoint presence_;  // the link's copy of the presence server
  services::CSockThread link_;
  services::LoginService login_;
  services::ServerSlots slots_;
  bool partnerMenu_ = false;
};

}  // namespace engine
