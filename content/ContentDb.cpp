#include "content/ContentDb.h"

#include <atomic>
#include <fstream>
#include <mutex>

#include "platform/Crypto.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace content {
namespace {

std::atomic<int> gLanguage{0};

std::mutex gFolderLock;
std::string gContentFolder;  // empty: the module folder

}  // namespace

std::string ExpectedEventKey(std::string_view keySuffix) {
  const std::string text = std::to_string(kAppVersionNumber) + std::string(keySuffix);
  return platform::Md5Hex(platform::Utf8ToCp949(text));
}

void SetLanguage(int language) { gLanguage.store(language); }

int Language() { return gLanguage.load(); }

const char* LanguageColumn(int language) {
  switch (language) {
    case 0:
      return "KOR";
    case 2:
      return "JPN";
    default:
      return "ENG";
  }
}

std::string ContentFolder() {
  std::lock_guard guard(gFolderLock);
  if (!gContentFolder.empty()) return gContentFolder;
  return platform::ModuleFolderOf(reinterpret_cast<const void*>(&ContentFolder));
}

void SetContentFolder(const std::string& folder) {
  std::lock_guard guard(gFolderLock);
  gContentFolder = folder;
}

bool AttachEventDatabase(CppSQLite3DB& db, const std::string& eventPath, std::string_view keySuffix) {
  std::lock_guard guard(db.lock());
  if (db.isEventAttached()) return true;
  if (!std::ifstream(eventPath, std::ios::binary).is_open()) {
    db.setEventAttached(false);
    return false;
  }
  std::string storedKey;
  try {
    CppSQLite3DB eventDb;
    eventDb.setBusyTimeout(db.busyTimeout());
    eventDb.open(eventPath);
    // The key may be split over several rows; they are joined in row order.
    CppSQLite3Query query = eventDb.execQuery("SELECT EVENT_KEYSTRING FROM EVENT_INFO");
    while (!query.eof()) {
      if (const char* part = query.fieldValue(0)) storedKey += part;
      query.nextRow();
    }
    query.finalize();
  } catch (const CppSQLite3Exception&) {
    // Not a database, or no EVENT_INFO: the event content stays out.
    db.setEventAttached(false);
    return false;
  }
  if (storedKey != ExpectedEventKey(keySuffix)) {
    db.setEventAttached(false);
    return false;
  }
  // The path is bound, never spliced into the SQL text.
  db.execDML("ATTACH DATABASE :path AS eventDB", {{":path", eventPath}});
  db.setEventAttached(true);
  return true;
}

}  // namespace content

CppSQLite3DB& GetContentDb() {
  // Lives until the process ends: worker threads share it.
  static CppSQLite3DB db;
  static std::once_flag opened;
  std::call_once(opened, [] {
    db.setBusyTimeout(CppSQLite3DB::kDefaultBusyTimeoutMs);
    try {
      db.open(platform::JoinPath(content::ContentFolder(), "pattern.dat"));
    } catch (const CppSQLite3Exception&) {
      // Left closed: every query on it throws "Database not open".
    }
  });
  return db;
}

bool AttachEventDb(std::string_view keySuffix) {
  return content::AttachEventDatabase(GetContentDb(),
                                      platform::JoinPath(content::ContentFolder(), "event.dat"), keySuffix);
}
