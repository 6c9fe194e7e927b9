// Accounts, sessions, song slots, recorded takes and published songs, on any
// SqlConnection (SQLite by default, PostgreSQL for several processes).
//
// Times are Unix seconds given by the caller (tests move the clock). Ids from
// requests reach SQL only as bound parameters. Every call may throw
// DatabaseError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/SqlConnection.h"

namespace server {

struct Account {
  int64_t userSeq = 0;
  std::string userId;
  std::string name;
  std::string email;
  int64_t level = 1;
  std::string grade;  // "2": local song files allowed
  std::string passwordHash;
};

struct AppSession {
  std::string id;
  std::string site;     // "KOR" or "ENG"
  int64_t userSeq = 0;  // 0 until a login binds it
  std::string peer;     // the address the login came from
  std::string socketToken;
  int64_t created = 0;
  int64_t lastUsed = 0;
};

struct WebSession {
  std::string id;
  int64_t userSeq = 0;
  std::string csrf;
  int64_t created = 0;
};

enum class SlotKind { SongText, Protected };

struct SlotSummary {
  int64_t slot = 0;
  std::string title;
  int64_t playSeconds = 0;
  int64_t saved = 0;
  int64_t bytes = 0;
};

struct SlotData {
  SlotKind kind = SlotKind::Protected;
  std::string bytes;
};

struct PublishedSong {
  int64_t songId = 0;
  int64_t userSeq = 0;
  int64_t slot = 0;
  std::string title;
  std::string genre;
  std::string fileName;  // under <data>/songs
  int64_t created = 0;
  std::string userName;
};

struct StoredTake {
  int64_t slot = 0;
  int64_t index = 0;
  std::string path;  // relative to <data>/recfiles
  int64_t bytes = 0;
};

class AccountStore {
 public:
  // Creates the tables when missing.
  explicit AccountStore(std::unique_ptr<SqlConnection> connection);

  // --- accounts
  // nullopt when the user id is taken.
  std::optional<int64_t> CreateAccount(const Account& account, int64_t now);
  std::optional<Account> FindAccountById(const std::string& userId);
  std::optional<Account> FindAccountBySeq(int64_t userSeq);
  std::optional<Account> FindAccountByEmail(const std::string& email);
  void SetPasswordHash(int64_t userSeq, const std::string& hash);
  // False when there is no such user.
  bool SetGrade(const std::string& userId, const std::string& grade);

  // --- program sessions (APP_SESSION_ID)
  std::string StartAppSession(const std::string& site, int64_t now);
  std::optional<AppSession> FindAppSession(const std::string& id);
  void BindAppSession(const std::string& id, int64_t userSeq, const std::string& peer, const std::string& socketToken,
                      int64_t now);
  void TouchAppSession(const std::string& id, int64_t now);
  // Removes sessions nobody logged in to after `unboundAge` seconds and
  // logged-in ones idle for `idleAge`. Returns how many went.
  int64_t ExpireAppSessions(int64_t now, int64_t unboundAge, int64_t idleAge);
  // A logged-in session of the user, from `peer` ("": any), used at or
  // after `since`.
  bool HasLiveSessionFrom(int64_t userSeq, const std::string& peer, int64_t since);
  bool HasLiveSocketToken(int64_t userSeq, const std::string& token, int64_t since);

  // --- web sessions (cookie, WEB_SESSION_ID)
  WebSession StartWebSession(int64_t userSeq, int64_t now);
  std::optional<WebSession> FindWebSession(const std::string& id, int64_t since);
  void EndWebSession(const std::string& id);

  // --- failed logins, keyed "user:<id>" or "addr:<address>"
  int64_t LoginBlockedUntil(const std::string& key);
  // Counts one more failure; returns the failures so far.
  int64_t RecordLoginFailure(const std::string& key, int64_t now);
  void BlockLogins(const std::string& key, int64_t until);
  void ClearLoginFailures(const std::string& key);

  // --- password reset tokens (stored as hashes)
  void AddResetToken(const std::string& tokenHash, int64_t userSeq, int64_t now);
  // Consumes the token; nullopt when unknown or older than `since`.
  std::optional<int64_t> TakeResetToken(const std::string& tokenHash, int64_t since);

  // --- slots
  std::vector<SlotSummary> ListSlots(int64_t userSeq);
  std::optional<SlotData> LoadSlot(int64_t userSeq, int64_t slot);
  void SaveSlot(int64_t userSeq, int64_t slot, const std::string& title, int64_t playSeconds, const SlotData& data,
                int64_t now);
  bool DeleteSlot(int64_t userSeq, int64_t slot);

  // --- recorded takes
  void PutRecordPass(int64_t userSeq, const std::string& pass, int64_t now);
  // Consumes the user's pass; nullopt when none was handed out after `since`.
  std::optional<std::string> TakeRecordPass(int64_t userSeq, int64_t since);
  void AddTake(int64_t userSeq, const StoredTake& take);
  // Removes the slot's takes from the table and returns them (files to delete).
  std::vector<StoredTake> RemoveTakes(int64_t userSeq, int64_t slot);
  int64_t TakeBytes(int64_t userSeq);

  // --- published songs
  std::optional<int64_t> SongIdForSlot(int64_t userSeq, int64_t slot);
  int64_t AddSong(const PublishedSong& song);
  void SetSongFile(int64_t songId, const std::string& fileName);
  std::optional<PublishedSong> FindSong(int64_t songId);
  std::vector<PublishedSong> SongsOf(int64_t userSeq);
  std::vector<PublishedSong> LatestSongs(int64_t count);

  SqlConnection& connection() { return *db_; }

 private:
  std::unique_ptr<SqlConnection> db_;
};

}  // namespace server
