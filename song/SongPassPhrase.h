// The song pass phrase setting. Every install must use the same phrase for
// song files to open everywhere, so the built-in default is what ships; the
// setting exists so that the phrase is not fixed in the code.
#pragma once

#include <string>

#include "platform/IniFile.h"

namespace song {

inline constexpr const char* kPassPhraseSection = "SONGFILE";
inline constexpr const char* kPassPhraseKey = "PassPhrase";

// [SONGFILE] PassPhrase of the given settings file; the built-in default when
// it is missing or empty.
std::string SongPassPhrase(const platform::IniFile& config);

}  // namespace song
