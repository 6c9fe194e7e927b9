// The content checks of the song text reader, answered from the content
// database and the core's catalogs.
#pragma once

#include "song/SongContentCheck.h"

namespace engine {

class CEngineMain;

class EngineContentCheck : public song::SongContentCheck {
 public:
  explicit EngineContentCheck(CEngineMain& engine) : engine_(engine) {}

  bool VariationExists(const std::string& trackId, const std::string& variationId) override;
  bool ToneExists(const std::string& trackId, const std::string& variationId, const std::string& toneId) override;
  bool BlockExists(const std::string& trackId, const std::string& toneId, const std::string& blockId) override;
  std::string FirstToneOfVariation(const std::string& trackId, const std::string& variationId) override;
  std::string BpmOfTempo(const std::string& tempoId) override;
  std::string KeyName(const std::string& keyId) override;

 private:
  CEngineMain& engine_;
};

}  // namespace engine
