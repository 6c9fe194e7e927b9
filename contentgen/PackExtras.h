// The parts of the pack beside the instrument blocks: effect sounds, master
// and track effect presets, style and tempo previews, and the demo event.
#pragma once

#include "contentgen/PackCatalog.h"

namespace contentgen {

void AddEffectSounds(PackCatalog& pack, const PackOptions& options);
void AddEffectPresets(PackCatalog& pack);
// Previews are named after display texts: a style's name + "N", and the
// style's name + "_" + BPM + "T" for a tempo sample, in every language.
void AddPreviews(PackCatalog& pack, const PackOptions& options);
// event.dat: the key row, one event's variations, tones, blocks (reusing the
// audio of content blocks), effects and allowed chords.
void AddDemoEvent(PackCatalog& pack, const PackOptions& options, const std::string& eventKey);

std::string TempoPreviewText(const std::string& styleName, int bpm);

}  // namespace contentgen
