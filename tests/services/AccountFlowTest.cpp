// The program's account clients against the reference service on loopback:
// logins, slots with a recorded take, and the presence link.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "platform/Text.h"
#include "server/AccountFixture.h"
#include "services/CSockThread.h"
#include "services/LoginService.h"
#include "services/ServerSlots.h"
#include "services/SlotSaveJob.h"
#include "song/SongProtection.h"

namespace services {
namespace {

using namespace std::chrono_literals;

// Login callbacks for the tests: only refusal reasons are kept, in order, so a test can count
// them; the other two callbacks do nothing.
struct Events : LoginEvents {
  std::vector<std::string> refusals;
  void SetLoginInfo(const std::string&, const std::string&) override {}
  void ShowLoginRefused(const std::string& reason) override { refusals.push_back(reason); }
  void InstallPartnerMenu() override {}
};

// Slot callbacks that record every plain song text, protected song and message key they get, and
// report success for each load.
struct Host : SlotHost {
  std::vector<std::string> texts, songs, messages;
  bool LoadSongText(const std::string& text) override {
    texts.push_back(text);
    return true;
  }
  bool LoadProtectedSong(const std::string& bytes) override {
    songs.push_back(bytes);
    return true;
  }
  void ShowMessage(const settings::MessageKey& key) override { messages.emplace_back(key.key); }
  void RefreshSlotView() override {}
};

// Collects what a save job posts and waits for its end.
class JobMessages {
 public:
  // Each posted message is appended under the lock and wakes WaitForEnd. The sink holds this, so a
  // JobMessages must outlive the job it is given to; each test declares it before the job, so it
  // is destroyed after.
  SlotSaveJob::Post Sink() {
    return [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
      std::lock_guard lock(mutex_);
      all_.push_back({message, wParam, lParam});
      changed_.notify_all();
    };
  }
  // The end message (2025/2026/2027) with its wParam.
  std::pair<uint32_t, uintptr_t> WaitForEnd() {
    std::unique_lock lock(mutex_);
    // Waits at most 30 s until the latest message is something other than progress. On a time-out
    // the latest message is returned anyway, which may be a progress message, and {0, 0} is
    // returned only when nothing was posted.
    changed_.wait_for(lock, 30s, [this] { return !all_.empty() && all_.back().message != kUploadProgressMessage; });
    if (all_.empty()) return {0, 0};
    return {all_.back().message, all_.back().wParam};
  }
  size_t ProgressCount() {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& m : all_) count += m.message == kUploadProgressMessage;
    return count;
  }

 private:
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Message> all_;
};

// Song text in CRLF sections: a GENERAL section with the title and one RECORDTRACK1 section whose
// filename names the take, so a save has a recording to upload.
std::string SongText(const std::string& title, const std::string& takeName) {
  return "[GENERAL]\r\nfile_version=970\r\ntitle=" + title +
         "\r\nstyleid=1\r\n[RECORDTRACK1]\r\nvolume=1000\r\nfilename=" + takeName +
         "\r\ntime=2.500000\r\npos=0.000000\r\n";
}

class AccountFlowTest : public server_testing::AccountTest {
 protected:
  // The account's sequence number is kept for building take URLs. Slot and record traffic both go
  // to the running service's port, and presence goes to its own port.
  void SetUp() override {
    AccountTest::SetUp();
    seq_ = AddAccount("alice", "right pw", "2");
    const ServiceEndpoint here{"127.0.0.1", running_->port()};
    session_.slot = here;
    session_.record = here;
    session_.presence = {"127.0.0.1", service().presencePort()};
  }

  // The ofstream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete before its path is returned.
  std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::path(files_.path()) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Reads the session and context as they are at call time, so it must be called after a login has
  // filled userSeq and appSessionId.
  SlotSaveRequest Request(int slot, const std::string& songFile, std::vector<std::string> takes) {
    SlotSaveRequest request;
    request.siteArea = context_.siteArea;
    request.title = "My song";
    request.slotNumber = slot;
    request.playSeconds = 95;
    request.songFile = songFile;
    request.recordings = std::move(takes);
    request.userSeq = session_.userSeq;
    request.appSessionId = session_.appSessionId;
    request.messageServer = context_.messageServer;
    request.slotServer = session_.slot;
    request.recordServer = session_.record;
    return request;
  }

  // Folders come from the sequence number's thousands and units groups: seq 1234567 gives
  // /recfiles/234/567/<name>.
  std::string TakeUrl(const std::string& name) const {
    return platform::Format("/recfiles/%lld/%lld/%s", static_cast<long long>((seq_ / 1000) % 1000),
                            static_cast<long long>(seq_ % 1000), name.c_str());
  }

  int64_t seq_ = 0;
  testing_support::TempDir files_;
  SessionRecord session_;
  Events events_;
  Host host_;
  // Declared after session_, events_ and host_, so those members already exist when these two are
  // constructed; context_ comes from the base fixture.
  LoginService login_{context_, session_, events_, nullptr};
  ServerSlots slots_{context_, session_, host_};
};

TEST_F(AccountFlowTest, SaveWithATakeAndLoadBackTheSameSongAndTake) {
  ASSERT_TRUE(login_.StartAppSession());
  EXPECT_EQ(login_.Login("alice", "wrong pw"), LoginResult::Refused);
  ASSERT_EQ(login_.Login("alice", "right pw"), LoginResult::LoggedIn);
  // A successful login fills the shared session, which slots_ and Request read from here on.
  EXPECT_EQ(session_.userSeq, std::to_string(seq_));
  EXPECT_EQ(session_.permissions, kPermitLocalSongFiles);
  const size_t slotCount = slots_.GetSlotList().size();
  EXPECT_GT(slotCount, 0u);

  // The take name starts with the user's sequence number, the same number TakeUrl turns into the
  // take's folder.
  const std::string takeName = std::to_string(seq_) + "_3_0a1b2c3d4e5f.mp3";
  const std::string takeBytes = server_testing::PatternBytes(3000, 7);
  const std::string text = SongText("My song", takeName);
  JobMessages messages;
  // The song file on disk is the protected form of the text; the take is written under its own
  // name so that name appears in the song.
  SlotSaveJob job(context_, Request(3, WriteTemp("song.rbw", song::ProtectSongText(text)),
                                    {WriteTemp(takeName, takeBytes)}),
                  messages.Sink());
  job.Start();
  EXPECT_EQ(messages.WaitForEnd(), std::make_pair(kSlotSaveDone, uintptr_t{0}));
  EXPECT_GE(messages.ProgressCount(), 4u);  // two uploads, before and after each piece

  // The save must replace the slot's entry rather than add one, so the list keeps its length. Slot
  // numbers are compared as strings.
  const std::vector<SlotEntry>& list = slots_.GetSlotList();
  ASSERT_EQ(list.size(), slotCount);
  bool listed = false;
  for (const SlotEntry& entry : list) listed |= entry.slotNumber == "3" && entry.title == "My song";
  EXPECT_TRUE(listed);

  ASSERT_TRUE(slots_.LoadSlot(3));
  ASSERT_EQ(host_.songs.size(), 1u);
  // The slot hands back protected bytes, and unprotecting them must give exactly the saved text.
  EXPECT_EQ(song::UnprotectSongText(host_.songs[0]), text);
  EXPECT_EQ(slots_.CurrentSlot(), 3);
  // The take is fetched straight from the service at the URL derived from seq_, which shows the
  // upload stored it there.
  auto client = Client();
  auto take = client.Get(TakeUrl(takeName).c_str());
  ASSERT_TRUE(take);
  EXPECT_EQ(take->status, 200);
  EXPECT_EQ(take->body, takeBytes);
  std::string used, total;
  ASSERT_TRUE(slots_.GetServerQuota(used, total));
  // 3000 bytes of take is about 2.93 KiB, which rounds up to the expected 3.
  EXPECT_EQ(used, "3");  // KiB, rounded up
  EXPECT_FALSE(total.empty());
}

TEST_F(AccountFlowTest, AFailedOrCancelledSaveKeepsTheSlotsSong) {
  ASSERT_TRUE(login_.StartAppSession());
  ASSERT_EQ(login_.Login("alice", "right pw"), LoginResult::LoggedIn);
  const std::string first = SongText("First", "none");
  {
    JobMessages messages;
    // No recordings are given, so this save uploads only the song; it is the content that must
    // survive the attempts below.
    SlotSaveJob job(context_, Request(5, WriteTemp("first.rbw", song::ProtectSongText(first)), {}), messages.Sink());
    job.Start();
    ASSERT_EQ(messages.WaitForEnd().first, kSlotSaveDone);
  }
  // A cancelled upload ends with 2025.
  {
    JobMessages messages;
    const std::string second = song::ProtectSongText(SongText("Second", "x"));
    SlotSaveJob job(context_, Request(5, WriteTemp("second.rbw", second), {}), messages.Sink());
    // Cancel comes before Start, so the job is expected to end as cancelled before it finishes.
    job.Cancel();
    job.Start();
    EXPECT_EQ(messages.WaitForEnd().first, kSlotSaveCancelled);
  }
  // A session that is not the user's is refused: 2027.
  {
    JobMessages messages;
    SlotSaveRequest request = Request(5, WriteTemp("third.rbw", song::ProtectSongText(SongText("Third", "x"))), {});
    request.appSessionId = "not-a-session";
    SlotSaveJob job(context_, request, messages.Sink());
    job.Start();
    EXPECT_EQ(messages.WaitForEnd(), std::make_pair(kSlotSaveFailed, uintptr_t{0}));
  }
  // After the cancelled and the refused attempts, slot 5 must still hold the first song.
  ASSERT_TRUE(slots_.LoadSlot(5));
  EXPECT_EQ(song::UnprotectSongText(host_.songs.back()), first);

  // The service's quota for takes is full: the job ends at once as "no room".
  const std::string takeName = std::to_string(seq_) + "_5_big.mp3";
  JobMessages messages;
  // 101u << 20 is 101 MiB. The file is made empty by WriteTemp and then extended without writing
  // data.
  std::filesystem::resize_file(WriteTemp(takeName, ""), 101u << 20);  // sparse: never read
  SlotSaveJob job(context_, Request(5, WriteTemp("fourth.rbw", song::ProtectSongText(first)),
                                    {(std::filesystem::path(files_.path()) / takeName).string()}),
                  messages.Sink());
  job.Start();
  EXPECT_EQ(messages.WaitForEnd(), std::make_pair(kSlotSaveFailed, static_cast<uintptr_t>(SaveFailure::QuotaExceeded)));
  // No progress is posted, so the refusal comes before any piece is sent.
  EXPECT_EQ(messages.ProgressCount(), 0u);
}

TEST_F(AccountFlowTest, EnglishServiceSavesAndLoadsTheEscapedText) {
  // Set before login so that the session and every later request see this site area.
  context_.siteArea = "1";
  ASSERT_TRUE(login_.StartAppSession());
  ASSERT_EQ(login_.Login("alice", "right pw"), LoginResult::LoggedIn);
  ASSERT_TRUE(slots_.SavesDirectly());
  const std::string text = SongText("Rain & sun 100% 비", "none");
  // The title keeps '&', '%' and non-ASCII text so that escaping on the way to the service and
  // back is exercised.
  ASSERT_TRUE(slots_.SaveSlotDirect(2, "Rain & sun", 61, text));
  ASSERT_TRUE(slots_.LoadSlot(2));
  // A direct save comes back as plain text through LoadSongText, not as a protected song.
  ASSERT_EQ(host_.texts.size(), 1u);
  EXPECT_EQ(host_.texts[0], text);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_FALSE(slots_.LoadSlot(9));  // an empty slot
  EXPECT_EQ(host_.messages, std::vector<std::string>{"cant_load_slot"});
}

TEST_F(AccountFlowTest, LauncherLoginAndItsRefusal) {
  ASSERT_TRUE(login_.StartAppSession());
  // A web session started on the service for this account; the launcher login proves itself with
  // its id.
  const auto web = service().accounts().StartWebSession(seq_, now_);
  login_.SetWebSession(web.id);
  ASSERT_TRUE(login_.LauncherLogin(std::to_string(seq_), "alice"));
  EXPECT_EQ(session_.userId, std::to_string(seq_));
  EXPECT_EQ(session_.userSeq, std::to_string(seq_));

  // 32 'f' characters name no session the service started, so this login must be refused with one
  // reason.
  login_.SetWebSession(std::string(32, 'f'));
  EXPECT_FALSE(login_.LauncherLogin(std::to_string(seq_), "alice"));
  ASSERT_EQ(events_.refusals.size(), 1u);
  EXPECT_FALSE(events_.refusals[0].empty());
}

TEST_F(AccountFlowTest, ASecondLoginElsewhereLogsTheFirstOut) {
  ASSERT_GT(service().presencePort(), 0);
  ASSERT_TRUE(login_.StartAppSession());
  ASSERT_EQ(login_.Login("alice", "right pw"), LoginResult::LoggedIn);

  // Each link announces its empty credentials as it connects and hears "e";
  // a waited hand-over sent before that answer would take it for its own.
  std::mutex mutex;
  std::string firstKinds;
  std::string secondKinds;
  // Polls up to 300 times 10 ms, about 3 s, checking the shared string under the lock because the
  // link's thread appends to it.
  const auto heard = [&](const std::string& kinds, char kind) {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard lock(mutex);
        if (kinds.find(kind) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  };
  CSockThread::Options firstOptions;
  firstOptions.target = [this] { return session_.presence; };
  firstOptions.loginWait = 5000ms;
  // Copied before onPacket is set, so each link gets its own callback and its own string.
  CSockThread::Options secondOptions = firstOptions;
  firstOptions.onPacket = [&](const PresencePacket& packet) {
    std::lock_guard lock(mutex);
    firstKinds += packet.kind;
  };
  secondOptions.onPacket = [&](const PresencePacket& packet) {
    std::lock_guard lock(mutex);
    secondKinds += packet.kind;
  };
  CSockThread first(firstOptions);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(heard(firstKinds, 'e'));
  EXPECT_TRUE(first.HandOverLogin("alice", Cmd5Capi("right pw"), true));
  EXPECT_FALSE(first.HandOverLogin("alice", Cmd5Capi("wrong pw"), true));
  // A wrong password returns false without spoiling the link: the right one is accepted again
  // afterwards.
  EXPECT_TRUE(first.HandOverLogin("alice", Cmd5Capi("right pw"), true));

  CSockThread second(secondOptions);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(heard(secondKinds, 'e'));
  EXPECT_TRUE(second.HandOverLogin("alice", Cmd5Capi("right pw"), true));
  // Polls for up to about 3 s for the first link's second connection.
  for (int i = 0; i < 300 && first.ConnectionCount() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(first.ConnectionCount(), 2);  // told to log out, it reconnected at once
  std::lock_guard lock(mutex);
  EXPECT_NE(firstKinds.find('h'), std::string::npos);
}

}  // namespace
}  // namespace services
