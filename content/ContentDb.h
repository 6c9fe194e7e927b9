// The process-wide content database (pattern.dat beside the program's
// module), the optional event database (event.dat, attached as eventDB after
// its key check) and the language selector that names the display column.
#pragma once

#include <string>
#include <string_view>

#include "content/CppSQLite3DB.h"

namespace content {

// The application version number; the song text carries it as app_version.
inline constexpr int kAppVersionNumber = 201504210;
// Built-in default of the event key suffix setting. The content builder
// signs event.dat with the same default, so change both together.
inline constexpr std::string_view kDefaultEventKeySuffix = "_RIFFBOX_EVENT_CONTENT";

// The key text event.dat must carry in EVENT_INFO: lower-case hex MD5 of the
// version number in decimal followed by the suffix, as CP949 bytes.
std::string ExpectedEventKey(std::string_view keySuffix = kDefaultEventKeySuffix);

// Language selector: 0 Korean, 1 English, 2 Japanese (from the settings).
void SetLanguage(int language);
int Language();
// "KOR", "ENG" or "JPN"; any other selector means "ENG".
const char* LanguageColumn(int language);
inline const char* LanguageColumn() { return LanguageColumn(Language()); }

// The folder both database files are looked up in: the folder of the module
// that holds this code, unless SetContentFolder chose another before the
// first GetContentDb call.
std::string ContentFolder();
void SetContentFolder(const std::string& folder);

// Checks the key of the event database at `eventPath` and attaches it to `db`
// as eventDB when it matches; sets and returns db.isEventAttached(). A file
// that is missing, unreadable or carries another key leaves it detached.
bool AttachEventDatabase(CppSQLite3DB& db, const std::string& eventPath,
                         std::string_view keySuffix = kDefaultEventKeySuffix);

}  // namespace content

// The one connection to pattern.dat, opened read-only with a 60 s busy
// time-out on first use and kept for the life of the process. When the file
// cannot be opened, every query on it throws.
CppSQLite3DB& GetContentDb();

// Attaches event.dat of the content folder to GetContentDb() when its key
// matches (engine start).
bool AttachEventDb(std::string_view keySuffix = content::kDefaultEventKeySuffix);
