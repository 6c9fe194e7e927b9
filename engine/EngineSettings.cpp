/*
 * Turns OPTIONS/SoundOutput text into an output type after trimming and lowering ASCII case, so "
 * NoSound " matches.
 */
#include "engine/EngineSettings.h"

#include "platform/Text.h"

namespace engine {

sound::OutputType SoundOutputOf(std::string_view text) {
  const std::string lower = platform::ToLowerAscii(platform::Trim(text));
  if (lower == "nosound") return sound::OutputType::NoSound;
  if (lower == "wavwriter") return sound::OutputType::WavWriter;
  return sound::OutputType::Device;
}

}  // namespace engine
