// WMA (wmav2 in an ASF container) encoding of a rendered wave file with
// FFmpeg's libraries. The four texts become the ASF title, author, description
// and WM/EncodedBy.
#pragma once

#include <string>

#include "export/EncodeProgress.h"
#include "export/EncodeTexts.h"

namespace exporting {

inline constexpr unsigned kWmaBitrateKbps = 128;

// Returns false (and leaves no file at target) on any failure. progress may be null.
[[nodiscard]] bool WaveToWma(const std::string& target, const std::string& wave,
                             const EncodeTexts& texts, EncodeProgress* progress);

}  // namespace exporting
