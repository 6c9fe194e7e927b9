// What each package build carries: its resource table and its pass phrase.
// Defined by the source CMake generates for every package (SkinEmbedded.cpp.in).
#pragma once

#include <string_view>

namespace skin {

std::string_view EmbeddedResourceTable();
std::string_view EmbeddedPassPhrase();

}  // namespace skin
