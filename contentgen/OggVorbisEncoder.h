// Ogg Vorbis encoding of a block (libvorbisenc + libogg). The stream serial
// number is given by the caller, so the same audio always gives the same
// bytes (libsndfile would pick a random serial).
#pragma once

#include <cstdint>
#include <string>

#include "contentgen/StereoBuffer.h"

namespace contentgen {

// Vorbis VBR quality of the pack's packages (about 96 kbit/s stereo).
constexpr float kVorbisQuality = 0.2f;

// The complete Ogg file; empty when the encoder refuses the settings.
std::string EncodeOggVorbis(const StereoBuffer& audio, uint32_t serial, float quality = kVorbisQuality);

}  // namespace contentgen
