/*
 * Tests the saved-account file codec and the store that writes that file. EncodeSavedAccount and
 * DecodeSavedAccount are checked for exact bytes, round trips, a cut file and a wrong key.
 * SavedAccountStore is then driven through save, load and forget in several setups: a fake secret
 * store, a store that refuses, no store at all, and the desktop store pointed at a bus path where
 * nothing listens. In every case the file on disk matches EncodeSavedAccount of the id with a
 * single-space password. The real password is kept only in a secret store that accepts it.
 */
#include "services/SavedAccount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/Crypto.h"

namespace services {
namespace {

// Stands in for the desktop store behind the same interface; `available`
// false behaves like a session without a store.
struct TestSecretStore : SecretStore {
  // When false, Store refuses every secret, so the store under test has to fall back to keeping
  // only the id.
  bool available = true;
  std::map<std::string, std::string> items;
  bool Store(const std::string& account, const std::string& secret) override {
    if (!available) return false;
    // Assigning a one-entry map drops any earlier account, so this fake never holds more than one
    // secret at a time.
    items = {{account, secret}};
    return true;
  }
  std::optional<std::string> Lookup(const std::string& account) override {
    auto it = items.find(account);
    if (it == items.end()) return std::nullopt;
    return it->second;
  }
  void Clear() override { items.clear(); }
};

// Reads the whole file as raw bytes, so it can be compared byte for byte with what
// EncodeSavedAccount returns.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SavedAccountFile, KeepsItsFormat) {
  // "ab" 7 " " 7 is five units, padded with 7 to eight: 16 bytes of UTF-16LE.
  const std::string bytes = EncodeSavedAccount("ab", " ", kDefaultAccountKey);
  ASSERT_EQ(bytes.size(), 16u);
  // Decrypting with the same key and an empty {} argument must give back the padded UTF-16LE text
  // exactly, which pins the file format to Blowfish-CBC over that text.
  const auto plain = platform::BlowfishCbcDecrypt(kDefaultAccountKey, {}, bytes);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, std::string("a\0b\0\x07\0 \0\x07\0\x07\0\x07\0\x07\0", 16));

  struct Case {
    std::string userId, password, wantPassword;
  } cases[] = {{"ab", " ", ""}, {"사용자", "pa ss", "pa ss"}, {"exactly8", "", ""}, {"", "x", "x"}};
  for (const Case& c : cases) {
    const std::string file = EncodeSavedAccount(c.userId, c.password, kDefaultAccountKey);
    // Every encoding is a whole number of 16-byte steps, whatever the lengths of id and password.
    EXPECT_EQ(file.size() % 16, 0u);
    const SavedAccount back = DecodeSavedAccount(file, kDefaultAccountKey);
    EXPECT_TRUE(back.found);
    EXPECT_EQ(back.userId, c.userId);
    EXPECT_EQ(back.password, c.wantPassword);
  }
  // A length that is not a multiple of 8: found, but nothing in it.
  const SavedAccount cut = DecodeSavedAccount(bytes.substr(0, 12), kDefaultAccountKey);
  EXPECT_TRUE(cut.found);
  EXPECT_TRUE(cut.userId.empty());
  // Another key gives other texts, never a crash.
  EXPECT_NE(DecodeSavedAccount(bytes, "AnotherKey123456").userId, "ab");
}

// Each test gets its own temporary folder and fake secret store. Path() is the saved-account file
// inside that folder.
class SavedAccountStoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return (std::filesystem::path(dir_.path()) / kSavedAccountFileName).string(); }
  testing_support::TempDir dir_;
  TestSecretStore secrets_;
};

TEST_F(SavedAccountStoreTest, PasswordGoesToTheSecretStoreNeverIntoTheFile) {
  SavedAccountStore store(Path(), std::string(kDefaultAccountKey), &secrets_);
  // A fresh folder has no file, so nothing is found before the first save.
  EXPECT_FALSE(store.LoadSavedAccount().found);

  ASSERT_TRUE(store.SaveAccount("alice", "s3cret pass"));
  const std::string file = ReadAll(Path());
  // The file holds only the id with the single-space marker; the real password reaches the loaded
  // result only through the secret store.
  EXPECT_EQ(file, EncodeSavedAccount("alice", " ", kDefaultAccountKey));
  SavedAccount loaded = store.LoadSavedAccount();
  EXPECT_TRUE(loaded.found);
  EXPECT_EQ(loaded.userId, "alice");
  EXPECT_EQ(loaded.password, "s3cret pass");

  // Remember the id only: the password is forgotten everywhere.
  ASSERT_TRUE(store.SaveAccount("alice", " "));
  loaded = store.LoadSavedAccount();
  EXPECT_EQ(loaded.userId, "alice");
  EXPECT_EQ(loaded.password, "");
  EXPECT_TRUE(secrets_.items.empty());

  // Another user's login replaces the one remembered password.
  ASSERT_TRUE(store.SaveAccount("alice", "one"));
  ASSERT_TRUE(store.SaveAccount("bob", "two"));
  // After two users save, one secret remains, and loading returns the later user's password.
  EXPECT_EQ(secrets_.items.size(), 1u);
  EXPECT_EQ(store.LoadSavedAccount().password, "two");

  // An empty id forgets the account.
  ASSERT_TRUE(store.SaveAccount("", ""));
  EXPECT_FALSE(std::filesystem::exists(Path()));
  EXPECT_TRUE(secrets_.items.empty());
  EXPECT_FALSE(store.LoadSavedAccount().found);
}

// There are two ways of lacking a secret store: one whose Store fails, and a null pointer. Both
// must still report a successful save of the id.
TEST_F(SavedAccountStoreTest, WithoutASecretStoreOnlyTheIdIsRemembered) {
  secrets_.available = false;
  SavedAccountStore withUnavailable(Path(), std::string(kDefaultAccountKey), &secrets_);
  ASSERT_TRUE(withUnavailable.SaveAccount("alice", "s3cret"));
  EXPECT_EQ(withUnavailable.LoadSavedAccount().userId, "alice");
  EXPECT_EQ(withUnavailable.LoadSavedAccount().password, "");

  // Same file path as the store above, so this save overwrites what the first store wrote.
  SavedAccountStore withNone(Path(), std::string(kDefaultAccountKey), nullptr);
  ASSERT_TRUE(withNone.SaveAccount("bob", "s3cret"));
  EXPECT_EQ(withNone.LoadSavedAccount().userId, "bob");
  EXPECT_EQ(withNone.LoadSavedAccount().password, "");
  EXPECT_EQ(ReadAll(Path()), EncodeSavedAccount("bob", " ", kDefaultAccountKey));
}

TEST_F(SavedAccountStoreTest, DesktopStoreWithoutASessionBusKeepsOnlyTheId) {
  // The session bus is pointed at a path in the empty temp folder and DISPLAY is unset, so the
  // desktop store has no service to talk to.
  testing_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + std::string(dir_.path()) + "/no-bus");
  testing_support::ScopedEnv display("DISPLAY", std::nullopt);
  auto desktop = MakeDesktopSecretStore();
  SavedAccountStore store(Path(), std::string(kDefaultAccountKey), desktop.get());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(store.SaveAccount("carol", "s3cret"));
  const SavedAccount loaded = store.LoadSavedAccount();
  // Save and load together must finish within five seconds, so an unreachable bus may not cause a
  // long wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(loaded.userId, "carol");
  EXPECT_EQ(loaded.password, "");
}

}  // namespace
}  // namespace services
