/*
 * Maps tempo ids 1 to 4 to their BPM and key ids 1 and 2 to key names; any other id yields an
 * empty string.
 */
#include "tools/songtool/FormOnlyContentCheck.h"

namespace songtool {

std::string FormOnlyContentCheck::BpmOfTempo(const std::string& tempoId) {
  if (tempoId == "1") return "75";
  if (tempoId == "2") return "90";
  if (tempoId == "3") return "110";
  if (tempoId == "4") return "140";
  return "";
}

std::string FormOnlyContentCheck::KeyName(const std::string& keyId) {
  if (keyId == "1") return "D";
  if (keyId == "2") return "G";
  return "";
}

}  // namespace songtool
