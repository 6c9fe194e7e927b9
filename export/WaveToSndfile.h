// Ogg Vorbis and FLAC encoding of a rendered wave file through libsndfile,
// with the four texts as Vorbis comments (title, artist, comment, software).
#pragma once

#include <string>

#include "export/EncodeProgress.h"
#include "export/EncodeTexts.h"

namespace exporting {

// quality 0..1 is libsndfile's Vorbis quality (0.5 is about 160 kbit/s stereo).
[[nodiscard]] bool WaveToOgg(const std::string& target, const std::string& wave,
                             const EncodeTexts& texts, double quality, EncodeProgress* progress);

// Lossless, 16 bit.
[[nodiscard]] bool WaveToFlac(const std::string& target, const std::string& wave,
                              const EncodeTexts& texts, EncodeProgress* progress);

}  // namespace exporting
