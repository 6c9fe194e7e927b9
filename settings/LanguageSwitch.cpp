/*
 * Switches language by storing the index, then pointing the catalogue at that language folder's
 * msg.ini.
 */
#include "settings/LanguageSwitch.h"

#include "platform/Folders.h"

namespace settings {

bool SwitchLanguage(SettingsStore& store, MessageCatalog& catalog, long long languageIndex) {
  const bool stored = store.SetLanguageIndex(languageIndex);
  catalog.SetCatalogPath(platform::JoinPath(store.LanguageFolder(languageIndex), "msg.ini"));
  return stored;
}

}  // namespace settings
