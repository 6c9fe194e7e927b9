// The content database checks and look-ups the song text reader needs.
// Implemented by the content layer. Every id handed in is decimal digits;
// the reader refuses anything else before it gets here.
#pragma once

#include <string>

namespace song {

class SongContentCheck {
 public:
  virtual ~SongContentCheck() = default;

  virtual bool VariationExists(const std::string& trackId, const std::string& variationId) = 0;
  virtual bool ToneExists(const std::string& trackId, const std::string& variationId,
                          const std::string& toneId) = 0;
  // A block of the track's block table under the tone, by ID or REF_ID.
  virtual bool BlockExists(const std::string& trackId, const std::string& toneId,
                           const std::string& blockId) = 0;
  // The variation's first tone by SORTNUM, "" when it has none.
  virtual std::string FirstToneOfVariation(const std::string& trackId, const std::string& variationId) = 0;
  // BPM text of a tempo id, "" when unknown.
  virtual std::string BpmOfTempo(const std::string& tempoId) = 0;
  // Display name of a key id, "" when unknown.
  virtual std::string KeyName(const std::string& keyId) = 0;
};

}  // namespace song
