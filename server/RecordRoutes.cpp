/*
 * Serves the record server's requests for quota, a one-time pass, and take uploads, each naming
 * its user through UserFromPeer from the form and the caller's address. getpass stores a random
 * pass with the current time; save_rec_file takes that pass back if it is not older than
 * recordPassSeconds and expects the MD5 hex of the pass, "@" and recordPassWord. A passing upload
 * replaces the slot's stored takes, within takeQuotaBytes, both in the store and on disk.
 */
#include "server/RecordRoutes.h"

#include <httplib.h>
#include <sodium.h>

#include <array>

#include "platform/Crypto.h"
#include "platform/Text.h"
#include "server/ListText.h"
#include "server/PasswordHash.h"
#include "server/SafePath.h"

namespace server {

namespace {

// Eight random bytes become 16 lowercase hex characters; the array holds one more for the
// terminating zero.
std::string NewPass() {
  std::array<unsigned char, 8> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, 17> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data());
}

}  // namespace

RecordRoutes::RecordRoutes(AccountStore& store, SessionGate& gate, const AccountPolicy& policy,
                           std::filesystem::path recordings, ServiceLog& log)
    : store_(store), gate_(gate), policy_(policy), recordings_(std::move(recordings)), log_(log) {}

// The name must start with "<userSeq>_" and carry more after it; user 1234567 with "1234567_a"
// gives "234/567/1234567_a".
std::string RecordRoutes::TakePath(int64_t userSeq, const std::string& safeName) {
  const std::string prefix = std::to_string(userSeq) + "_";
  if (!safeName.starts_with(prefix) || safeName.size() == prefix.size()) return {};
  return std::to_string((userSeq / 1000) % 1000) + "/" + std::to_string(userSeq % 1000) + "/" + safeName;
}

void RecordRoutes::Register(httplib::Server& http) {
  // The record server's paths are relative in the program's requests; both
  // spellings arrive at the root.
  RegisterGetPost(http, "/isavail_quota.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    const auto user = gate_.UserFromPeer(form, req.remote_addr);
                    // The upper bound keeps kib * 1024 plus the stored bytes from overflowing
                    // int64_t.
                    const auto kib = DecimalField(form, "quata", 0, INT64_MAX / 2048);
                    if (!user || !kib) return ReplyText(res, 200, "0");
                    const bool room = store_.TakeBytes(*user) + *kib * 1024 <= policy_.takeQuotaBytes;
                    ReplyText(res, 200, room ? "1" : "0");
                  });
  RegisterGetPost(http, "/getpass.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    const auto user = gate_.UserFromPeer(form, req.remote_addr);
                    if (!user) return ReplyText(res, 200, "");
                    const std::string pass = NewPass();
                    store_.PutRecordPass(*user, pass, gate_.Now());
                    ReplyText(res, 200, pass);
                  });
  RegisterGetPost(http, "/save_rec_file.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    SaveTakes(req, form, res);
                  });
  RegisterGetPost(http, "/get_user_quota.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    const auto user = gate_.UserFromPeer(form, req.remote_addr);
                    if (!user) return ReplyText(res, 200, "");
                    // Used bytes are rounded up to KiB (1025 bytes gives 2) and the quota rounded
                    // down, separated by kFieldSeparator.
                    ReplyText(res, 200,
                              std::to_string((store_.TakeBytes(*user) + 1023) / 1024) + kFieldSeparator +
                                  std::to_string(policy_.takeQuotaBytes / 1024));
                  });
}

void RecordRoutes::SaveTakes(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  const auto user = gate_.UserFromPeer(form, req.remote_addr);
  const auto slot = DecimalField(form, "slotnumber", 0, policy_.slotCount);
  if (!user || !slot) return ReplyText(res, 200, "0");
  const auto pass = store_.TakeRecordPass(*user, gate_.Now() - policy_.recordPassSeconds);
  const std::string expected = pass ? platform::Md5Hex(*pass + "@" + policy_.recordPassWord) : std::string();
  // No pass, an expired one, or a mismatch with the trimmed, lowercased pass value refuses the
  // upload.
  if (expected.empty() || !SameSecret(expected, platform::ToLowerAscii(platform::Trim(form.Get("passvalue"))))) {
    log_.Write(LogLevel::Info, "take upload refused: pass value does not match (user " + std::to_string(*user) + ")");
    return ReplyText(res, 200, "0");
  }
  struct Incoming {
    std::string path;
    const FormFile* file;
  };
  std::vector<Incoming> incoming;
  int64_t bytes = 0;
  // Reads recfile0, recfile1, ... up to the first missing index; any bad name or empty file
  // refuses the whole request before anything changes.
  for (int index = 0;; ++index) {
    const FormFile* file = form.File("recfile" + std::to_string(index));
    if (!file) break;
    const std::string path = TakePath(*user, SafeFileName(file->fileName));
    if (path.empty() || file->content.empty()) return ReplyText(res, 200, "0");
    incoming.push_back({path, file});
    bytes += static_cast<int64_t>(file->content.size());
  }
  if (incoming.empty()) return ReplyText(res, 200, "0");
  // The slot's earlier takes make room for their replacements.
  const auto previous = store_.RemoveTakes(*user, *slot);
  if (store_.TakeBytes(*user) + bytes > policy_.takeQuotaBytes) {
    for (const StoredTake& take : previous) store_.AddTake(*user, take);
    return ReplyText(res, 413, "take quota exceeded\n");
  }
  // Old files are deleted only once the new takes fit the quota.
  for (const StoredTake& take : previous) {
    std::error_code ignored;
    std::filesystem::remove(recordings_ / take.path, ignored);
  }
  for (size_t i = 0; i < incoming.size(); ++i) {
    if (!WriteFileAtomically(recordings_ / incoming[i].path, incoming[i].file->content)) {
      log_.Write(LogLevel::Error, "cannot store take " + incoming[i].path);
      return ReplyText(res, 500, "cannot store the take\n");
    }
    // Each take is stored with its index in this upload.
    store_.AddTake(*user, {*slot, static_cast<int64_t>(i), incoming[i].path,
                           static_cast<int64_t>(incoming[i].file->content.size())});
  }
  ReplyText(res, 200, "1");
}

}  // namespace server
