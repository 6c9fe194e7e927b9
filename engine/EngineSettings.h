// The core's own keys in section OPTIONS of config.ini.
//   SoundOutput      "device" (default), "nosound" or "wavwriter": where the
//                    mix goes; without a device the program runs headless.
//   SoundOutputFile  the WAV file of "wavwriter".
#pragma once

#include <string>
#include <string_view>

#include "sound/Types.h"

namespace engine {

inline constexpr std::string_view kSoundOutputKey = "SoundOutput";
inline constexpr std::string_view kSoundOutputFileKey = "SoundOutputFile";

// Unknown texts mean the device.
sound::OutputType SoundOutputOf(std::string_view text);

}  // namespace engine
