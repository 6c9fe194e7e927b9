/*
 * Keeps accounts, program and web sessions, login-failure counters, reset tokens, song slots,
 * recorded takes and published songs in tables that the constructor creates from one schema text
 * adapted to the connection's SQL dialect. Each method runs one statement through SqlConnection's
 * Query or Execute with bound `$n` parameters. Rows are turned into structs by position, so each
 * column list must stay in step with the helper or literal that reads it. Operations that hand
 * something out once (reset tokens, record passes, takes) use DELETE ... RETURNING, so reading and
 * removing happen in a single statement.
 */
#include "server/AccountStore.h"

#include "server/SessionIds.h"

namespace server {

namespace {

// {ID} is the dialect's auto-numbered key, {BLOB} its byte column.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  user_seq {ID},
  user_id TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  level BIGINT NOT NULL,
  grade TEXT NOT NULL,
  pass_hash TEXT NOT NULL,
  created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS app_sessions (
  id TEXT PRIMARY KEY,
  site TEXT NOT NULL,
  user_seq BIGINT NOT NULL,
  peer TEXT NOT NULL,
  socket_token TEXT NOT NULL,
  created BIGINT NOT NULL,
  last_used BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS app_sessions_user ON app_sessions (user_seq);
CREATE TABLE IF NOT EXISTS web_sessions (
  id TEXT PRIMARY KEY,
  user_seq BIGINT NOT NULL,
  csrf TEXT NOT NULL,
  created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS login_failures (
  key TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  last_failure BIGINT NOT NULL,
  blocked_until BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS reset_tokens (
  token_hash TEXT PRIMARY KEY,
  user_seq BIGINT NOT NULL,
  created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS slots (
  user_seq BIGINT NOT NULL,
  slot_num BIGINT NOT NULL,
  title TEXT NOT NULL,
  play_seconds BIGINT NOT NULL,
  saved BIGINT NOT NULL,
  kind BIGINT NOT NULL,
  data {BLOB} NOT NULL,
  PRIMARY KEY (user_seq, slot_num));
CREATE TABLE IF NOT EXISTS record_passes (
  user_seq BIGINT PRIMARY KEY,
  pass TEXT NOT NULL,
  created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS takes (
  user_seq BIGINT NOT NULL,
  slot_num BIGINT NOT NULL,
  take_index BIGINT NOT NULL,
  path TEXT NOT NULL,
  bytes BIGINT NOT NULL,
  PRIMARY KEY (user_seq, slot_num, take_index));
CREATE TABLE IF NOT EXISTS songs (
  song_id {ID},
  user_seq BIGINT NOT NULL,
  slot_num BIGINT NOT NULL,
  title TEXT NOT NULL,
  genre TEXT NOT NULL,
  file_name TEXT NOT NULL,
  created BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS songs_user_slot ON songs (user_seq, slot_num);
)";

// Replaces every occurrence of each placeholder. SQLite gets "INTEGER PRIMARY KEY AUTOINCREMENT"
// and "BLOB"; any other dialect gets "BIGSERIAL PRIMARY KEY" and "BYTEA".
std::string SchemaFor(SqlDialect dialect) {
  std::string schema = kSchema;
  const bool sqlite = dialect == SqlDialect::Sqlite;
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{ID}", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                                                                       : "BIGSERIAL PRIMARY KEY"},
                                   {"{BLOB}", sqlite ? "BLOB" : "BYTEA"}}) {
    // The search resumes at the start of the text just inserted. Neither replacement contains a
    // placeholder, so the loop still ends.
    for (size_t at = schema.find(key); at != std::string::npos; at = schema.find(key, at)) {
      schema.replace(at, key.size(), value);
    }
  }
  return schema;
}

// Order must match AccountFrom's positions and Account's field order. The created column is
// deliberately not read.
constexpr const char* kAccountColumns = "user_seq, user_id, name, email, level, grade, pass_hash";

// Column 0 is user_seq, 1 user_id, 2 name, 3 email, 4 level, 5 grade and 6 pass_hash, which fill
// the Account fields in declaration order.
Account AccountFrom(const SqlRow& row) {
  return {row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Int(4), row.Text(5), row.Text(6)};
}

// Read by position in FindAppSession. Positions 0 to 6 fill AppSession's fields in order.
constexpr const char* kSessionColumns = "id, site, user_seq, peer, socket_token, created, last_used";

// The LEFT JOIN keeps songs whose account row is gone. COALESCE then gives them an empty userName
// instead of NULL.
constexpr const char* kSongColumns =
    "s.song_id, s.user_seq, s.slot_num, s.title, s.genre, s.file_name, s.created, COALESCE(a.name, '')";

PublishedSong SongFrom(const SqlRow& row) {
  return {row.Int(0), row.Int(1), row.Int(2), row.Text(3), row.Text(4), row.Text(5), row.Int(6), row.Text(7)};
}

}  // namespace

// IF NOT EXISTS makes the script repeatable, so opening an existing database leaves its tables and
// rows as they are.
AccountStore::AccountStore(std::unique_ptr<SqlConnection> connection) : db_(std::move(connection)) {
  db_->ExecuteScript(SchemaFor(db_->dialect()));
}

// On a duplicate user_id, DO NOTHING inserts no row and RETURNING yields nothing, which becomes
// nullopt. Otherwise the generated user_seq comes back.
std::optional<int64_t> AccountStore::CreateAccount(const Account& account, int64_t now) {
  const auto rows = db_->Query(
      "INSERT INTO accounts (user_id, name, email, level, grade, pass_hash, created) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (user_id) DO NOTHING RETURNING user_seq",
      {account.userId, account.name, account.email, account.level, account.grade, account.passwordHash, now});
  if (rows.empty()) return std::nullopt;
  return rows.front().Int(0);
}

std::optional<Account> AccountStore::FindAccountById(const std::string& userId) {
  const auto rows = db_->Query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE user_id = $1", {userId});
  if (rows.empty()) return std::nullopt;
  return AccountFrom(rows.front());
}

std::optional<Account> AccountStore::FindAccountBySeq(int64_t userSeq) {
  const auto rows =
      db_->Query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE user_seq = $1", {userSeq});
  if (rows.empty()) return std::nullopt;
  return AccountFrom(rows.front());
}

// The schema does not make email unique. ORDER BY user_seq LIMIT 1 therefore picks the earliest
// created account that shares the address.
std::optional<Account> AccountStore::FindAccountByEmail(const std::string& email) {
  const auto rows = db_->Query(
      std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email = $1 ORDER BY user_seq LIMIT 1", {email});
  if (rows.empty()) return std::nullopt;
  return AccountFrom(rows.front());
}

void AccountStore::SetPasswordHash(int64_t userSeq, const std::string& hash) {
  db_->Execute("UPDATE accounts SET pass_hash = $1 WHERE user_seq = $2", {hash, userSeq});
}

// Execute returns the number of changed rows, so 0 means no account has that user_id.
bool AccountStore::SetGrade(const std::string& userId, const std::string& grade) {
  return db_->Execute("UPDATE accounts SET grade = $1 WHERE user_id = $2", {grade, userId}) > 0;
}

// A new session starts unbound: user_seq 0, empty peer and socket token, and created equal to
// last_used equal to now.
std::string AccountStore::StartAppSession(const std::string& site, int64_t now) {
  while (true) {
    const std::string id = NewSessionId();
    const int64_t added = db_->Execute(
        "INSERT INTO app_sessions (id, site, user_seq, peer, socket_token, created, last_used) "
        "VALUES ($1, $2, 0, '', '', $3, $3) ON CONFLICT (id) DO NOTHING",
        {id, site, now});
    // If the random id already exists, DO NOTHING adds 0 rows and the loop draws another id. Only
    // a successful insert returns.
    if (added == 1) return id;
  }
}

std::optional<AppSession> AccountStore::FindAppSession(const std::string& id) {
  const auto rows = db_->Query(std::string("SELECT ") + kSessionColumns + " FROM app_sessions WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows.front();
  return AppSession{r.Text(0), r.Text(1), r.Int(2), r.Text(3), r.Text(4), r.Int(5), r.Int(6)};
}

// Overwrites the user, peer and token and refreshes last_used. An unknown id changes no row and
// reports nothing.
void AccountStore::BindAppSession(const std::string& id, int64_t userSeq, const std::string& peer,
                                  const std::string& socketToken, int64_t now) {
  db_->Execute("UPDATE app_sessions SET user_seq = $1, peer = $2, socket_token = $3, last_used = $4 WHERE id = $5",
               {userSeq, peer, socketToken, now, id});
}

void AccountStore::TouchAppSession(const std::string& id, int64_t now) {
  db_->Execute("UPDATE app_sessions SET last_used = $1 WHERE id = $2", {now, id});
}

// Unbound sessions (user_seq 0) age from created, bound ones from last_used. Example: now=10000,
// unboundAge=600 and idleAge=3600 remove unbound sessions created before 9400 and bound ones last
// used before 6400.
int64_t AccountStore::ExpireAppSessions(int64_t now, int64_t unboundAge, int64_t idleAge) {
  return db_->Execute(
      "DELETE FROM app_sessions WHERE (user_seq = 0 AND created < $1) OR (user_seq <> 0 AND last_used < $2)",
      {now - unboundAge, now - idleAge});
}

bool AccountStore::HasLiveSessionFrom(int64_t userSeq, const std::string& peer, int64_t since) {
  // An empty peer drops the address condition, so a session from any address counts. LIMIT 1 is
  // used because only whether a row exists matters.
  if (peer.empty()) {
    return !db_->Query("SELECT 1 FROM app_sessions WHERE user_seq = $1 AND last_used >= $2 LIMIT 1", {userSeq, since})
                .empty();
  }
  return !db_->Query("SELECT 1 FROM app_sessions WHERE user_seq = $1 AND peer = $2 AND last_used >= $3 LIMIT 1",
                     {userSeq, peer, since})
              .empty();
}

bool AccountStore::HasLiveSocketToken(int64_t userSeq, const std::string& token, int64_t since) {
  // Unbound sessions store an empty token, so an empty token is refused here before any query can
  // match it.
  if (token.empty()) return false;
  return !db_->Query(
                 "SELECT 1 FROM app_sessions WHERE user_seq = $1 AND socket_token = $2 AND last_used >= $3 LIMIT 1",
                 {userSeq, token, since})
              .empty();
}

WebSession AccountStore::StartWebSession(int64_t userSeq, int64_t now) {
  // The id and the csrf value are separate draws from NewSessionId. Both are returned to the
  // caller along with the stored row.
  WebSession session{NewSessionId(), userSeq, NewSessionId(), now};
  db_->Execute("INSERT INTO web_sessions (id, user_seq, csrf, created) VALUES ($1, $2, $3, $4)",
               {session.id, userSeq, session.csrf, now});
  return session;
}

// Sessions created before `since` are not returned but stay in the table.
std::optional<WebSession> AccountStore::FindWebSession(const std::string& id, int64_t since) {
  const auto rows =
      db_->Query("SELECT id, user_seq, csrf, created FROM web_sessions WHERE id = $1 AND created >= $2", {id, since});
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows.front();
  return WebSession{r.Text(0), r.Int(1), r.Text(2), r.Int(3)};
}

void AccountStore::EndWebSession(const std::string& id) { db_->Execute("DELETE FROM web_sessions WHERE id = $1", {id}); }

// 0 when the key has no row, which is earlier than any current time and so means not blocked.
int64_t AccountStore::LoginBlockedUntil(const std::string& key) {
  const auto rows = db_->Query("SELECT blocked_until FROM login_failures WHERE key = $1", {key});
  return rows.empty() ? 0 : rows.front().Int(0);
}

// The first failure inserts a count of 1 with blocked_until 0. Later failures add one and update
// last_failure but keep any block. Example: the third failure for "user:bob" returns 3.
int64_t AccountStore::RecordLoginFailure(const std::string& key, int64_t now) {
  const auto rows = db_->Query(
      "INSERT INTO login_failures (key, failures, last_failure, blocked_until) VALUES ($1, 1, $2, 0) "
      "ON CONFLICT (key) DO UPDATE SET failures = login_failures.failures + 1, last_failure = $2 "
      "RETURNING failures",
      {key, now});
  // The upsert always returns a row. The fallback of 1 only applies if none comes back.
  return rows.empty() ? 1 : rows.front().Int(0);
}

// Only updates an existing row, so it has effect only after RecordLoginFailure has created the
// key's row.
void AccountStore::BlockLogins(const std::string& key, int64_t until) {
  db_->Execute("UPDATE login_failures SET blocked_until = $1 WHERE key = $2", {until, key});
}

// Removing the row resets both the failure count and any block for the key.
void AccountStore::ClearLoginFailures(const std::string& key) {
  db_->Execute("DELETE FROM login_failures WHERE key = $1", {key});
}

void AccountStore::AddResetToken(const std::string& tokenHash, int64_t userSeq, int64_t now) {
  db_->Execute("INSERT INTO reset_tokens (token_hash, user_seq, created) VALUES ($1, $2, $3)",
               {tokenHash, userSeq, now});
}

// The row is deleted before its age is checked, so an expired token is consumed as well. Example:
// created 100 and since 200 deletes the token and returns nullopt.
std::optional<int64_t> AccountStore::TakeResetToken(const std::string& tokenHash, int64_t since) {
  const auto rows = db_->Query("DELETE FROM reset_tokens WHERE token_hash = $1 RETURNING user_seq, created",
                               {tokenHash});
  if (rows.empty() || rows.front().Int(1) < since) return std::nullopt;
  return rows.front().Int(0);
}

// LENGTH(data) reports the stored size without fetching the slot contents.
std::vector<SlotSummary> AccountStore::ListSlots(int64_t userSeq) {
  std::vector<SlotSummary> slots;
  for (const SqlRow& r : db_->Query(
           "SELECT slot_num, title, play_seconds, saved, LENGTH(data) FROM slots WHERE user_seq = $1 ORDER BY slot_num",
           {userSeq})) {
    slots.push_back({r.Int(0), r.Text(1), r.Int(2), r.Int(3), r.Int(4)});
  }
  return slots;
}

std::optional<SlotData> AccountStore::LoadSlot(int64_t userSeq, int64_t slot) {
  const auto rows = db_->Query("SELECT kind, data FROM slots WHERE user_seq = $1 AND slot_num = $2", {userSeq, slot});
  if (rows.empty()) return std::nullopt;
  // Stored kind 1 maps to SongText and any other value to Protected, mirroring the 1/0 that
  // SaveSlot writes.
  return SlotData{rows.front().Int(0) == 1 ? SlotKind::SongText : SlotKind::Protected, rows.front().Text(1)};
}

// An existing (user_seq, slot_num) row has every field replaced, and saved becomes now. The data
// is bound as SqlBlob so it lands in the byte column.
void AccountStore::SaveSlot(int64_t userSeq, int64_t slot, const std::string& title, int64_t playSeconds,
                            const SlotData& data, int64_t now) {
  db_->Execute(
      "INSERT INTO slots (user_seq, slot_num, title, play_seconds, saved, kind, data) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (user_seq, slot_num) DO UPDATE SET "
      "title = excluded.title, play_seconds = excluded.play_seconds, saved = excluded.saved, "
      "kind = excluded.kind, data = excluded.data",
      {userSeq, slot, title, playSeconds, now, int64_t{data.kind == SlotKind::SongText ? 1 : 0}, SqlBlob{data.bytes}});
}

// The primary key allows 0 or 1 matching rows, so true means the slot existed and is gone.
bool AccountStore::DeleteSlot(int64_t userSeq, int64_t slot) {
  return db_->Execute("DELETE FROM slots WHERE user_seq = $1 AND slot_num = $2", {userSeq, slot}) == 1;
}

// One pass per user: a new pass replaces the old one and restarts its age.
void AccountStore::PutRecordPass(int64_t userSeq, const std::string& pass, int64_t now) {
  db_->Execute(
      "INSERT INTO record_passes (user_seq, pass, created) VALUES ($1, $2, $3) "
      "ON CONFLICT (user_seq) DO UPDATE SET pass = excluded.pass, created = excluded.created",
      {userSeq, pass, now});
}

// Same consume-then-check pattern as TakeResetToken. A stale pass is deleted and nullopt is
// returned.
std::optional<std::string> AccountStore::TakeRecordPass(int64_t userSeq, int64_t since) {
  const auto rows = db_->Query("DELETE FROM record_passes WHERE user_seq = $1 RETURNING pass, created", {userSeq});
  if (rows.empty() || rows.front().Int(1) < since) return std::nullopt;
  return rows.front().Text(0);
}

// Re-adding the same slot and index replaces the path and size rather than adding a second row.
void AccountStore::AddTake(int64_t userSeq, const StoredTake& take) {
  db_->Execute(
      "INSERT INTO takes (user_seq, slot_num, take_index, path, bytes) VALUES ($1, $2, $3, $4, $5) "
      "ON CONFLICT (user_seq, slot_num, take_index) DO UPDATE SET path = excluded.path, bytes = excluded.bytes",
      {userSeq, take.slot, take.index, take.path, take.bytes});
}

// The deleted rows are returned so the caller can delete their files from disk.
std::vector<StoredTake> AccountStore::RemoveTakes(int64_t userSeq, int64_t slot) {
  std::vector<StoredTake> takes;
  for (const SqlRow& r : db_->Query(
           "DELETE FROM takes WHERE user_seq = $1 AND slot_num = $2 RETURNING slot_num, take_index, path, bytes",
           {userSeq, slot})) {
    takes.push_back({r.Int(0), r.Int(1), r.Text(2), r.Int(3)});
  }
  return takes;
}

int64_t AccountStore::TakeBytes(int64_t userSeq) {
  // COALESCE turns the NULL sum of a user with no takes into 0.
  const auto rows = db_->Query("SELECT COALESCE(SUM(bytes), 0) FROM takes WHERE user_seq = $1", {userSeq});
  return rows.empty() ? 0 : rows.front().Int(0);
}

std::optional<int64_t> AccountStore::SongIdForSlot(int64_t userSeq, int64_t slot) {
  // A slot can have several published songs. The newest (highest song_id) is taken.
  const auto rows = db_->Query(
      "SELECT song_id FROM songs WHERE user_seq = $1 AND slot_num = $2 ORDER BY song_id DESC LIMIT 1", {userSeq, slot});
  if (rows.empty()) return std::nullopt;
  return rows.front().Int(0);
}

int64_t AccountStore::AddSong(const PublishedSong& song) {
  const auto rows = db_->Query(
      "INSERT INTO songs (user_seq, slot_num, title, genre, file_name, created) VALUES ($1, $2, $3, $4, $5, $6) "
      "RETURNING song_id",
      {song.userSeq, song.slot, song.title, song.genre, song.fileName, song.created});
  // 0 when the insert returns no id.
  return rows.empty() ? 0 : rows.front().Int(0);
}

void AccountStore::SetSongFile(int64_t songId, const std::string& fileName) {
  db_->Execute("UPDATE songs SET file_name = $1 WHERE song_id = $2", {fileName, songId});
}

std::optional<PublishedSong> AccountStore::FindSong(int64_t songId) {
  const auto rows = db_->Query(std::string("SELECT ") + kSongColumns +
                                   " FROM songs s LEFT JOIN accounts a ON a.user_seq = s.user_seq WHERE s.song_id = $1",
                               {songId});
  if (rows.empty()) return std::nullopt;
  return SongFrom(rows.front());
}

std::vector<PublishedSong> AccountStore::SongsOf(int64_t userSeq) {
  std::vector<PublishedSong> songs;
  for (const SqlRow& r :
       db_->Query(std::string("SELECT ") + kSongColumns +
                      " FROM songs s LEFT JOIN accounts a ON a.user_seq = s.user_seq WHERE s.user_seq = $1 "
                      "ORDER BY s.song_id DESC",
                  {userSeq})) {
    songs.push_back(SongFrom(r));
  }
  return songs;
}

// `count` is bound as the LIMIT parameter, and songs are listed newest first by id.
std::vector<PublishedSong> AccountStore::LatestSongs(int64_t count) {
  std::vector<PublishedSong> songs;
  for (const SqlRow& r : db_->Query(std::string("SELECT ") + kSongColumns +
                                        " FROM songs s LEFT JOIN accounts a ON a.user_seq = s.user_seq "
                                        "ORDER BY s.song_id DESC LIMIT $1",
                                    {count})) {
    songs.push_back(SongFrom(r));
  }
  return songs;
}

}  // namespace server
