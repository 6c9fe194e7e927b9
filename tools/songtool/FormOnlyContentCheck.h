// Content checks for a tool without a content database: ids are checked for
// their form by the reader, every catalog id is taken as present, and tempos
// and keys come from the program's built-in tables.
#pragma once

#include "song/SongContentCheck.h"

namespace songtool {

class FormOnlyContentCheck : public song::SongContentCheck {
 public:
  bool VariationExists(const std::string&, const std::string&) override { return true; }
  bool ToneExists(const std::string&, const std::string&, const std::string&) override { return true; }
  bool BlockExists(const std::string&, const std::string&, const std::string&) override { return true; }
  std::string FirstToneOfVariation(const std::string&, const std::string&) override { return ""; }
  std::string BpmOfTempo(const std::string& tempoId) override;
  std::string KeyName(const std::string& keyId) override;
};

}  // namespace songtool
