// MP3 encoding of a rendered wave file with LAME: constant bitrate, ID3v2 tag
// with the song title, the user id as artist, the service address as comment
// and the product name as encoder, and the LAME info frame so decoders know
// the exact length.
#pragma once

#include <string>

#include "export/EncodeProgress.h"
#include "export/EncodeTexts.h"

namespace exporting {

// Returns false (and leaves no file at target) when the wave cannot be read,
// the encoder refuses the settings or the target cannot be written.
// progress may be null.
[[nodiscard]] bool WaveTomp3(const std::string& target, const std::string& wave,
                             const EncodeTexts& texts, unsigned bitrateKbps, unsigned sampleRate,
                             EncodeProgress* progress);

}  // namespace exporting
