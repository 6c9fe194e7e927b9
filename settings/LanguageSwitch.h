// Switching the language of the program's texts.
#pragma once

#include "settings/MessageCatalog.h"
#include "settings/SettingsStore.h"

namespace settings {

// Stores the new language index in config.ini and points the catalogue at
// that language's msg.ini. The caller then re-reads the texts it caches and
// refreshes the UI. False when the index could not be stored (the catalogue
// switches anyway, for this run).
bool SwitchLanguage(SettingsStore& store, MessageCatalog& catalog, long long languageIndex);

}  // namespace settings
