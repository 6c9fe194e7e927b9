// Tells the views the whole song with the pushes a song load makes, in the
// order it makes them, so that a song put back in place by an undo shows as
// a loaded one: the header texts, the part row, the track rows (instrument
// and effect tracks, the lyrics track, then the record tracks inserted above
// it, as the reader adds them) with their effect items, mute and solo, the
// song times, every cell, and the end of the load.
//
// UI thread only.
#pragma once

namespace engine {

class CEngineMain;

// `tempoChanged`: the song's tempo changed, and its text is told as well.
void PushWholeSong(CEngineMain& engine, bool tempoChanged);

}  // namespace engine
