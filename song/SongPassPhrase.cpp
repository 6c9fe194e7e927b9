/*
 * Reads the song pass phrase from the given settings file and falls back to the built-in default
 * when the setting is missing or empty.
 */
#include "song/SongPassPhrase.h"

#include "song/SongProtection.h"

namespace song {

std::string SongPassPhrase(const platform::IniFile& config) {
  std::string phrase = config.GetString(kPassPhraseSection, kPassPhraseKey, "");
  return phrase.empty() ? std::string(kDefaultSongPassPhrase) : phrase;
}

}  // namespace song
