// What saving a song does to its recorded takes.
//
// ConvertTakesToMp3 (a song saved to a file): every take whose file in the
// record folder is a ".wav" (any case) is encoded to an MP3 of the same name
// with ".mp3" (title "user record", 128 kbit/s, 44.1 kHz); on success the WAV
// goes and the take names the MP3. A take that fails keeps its WAV.
//
// CopyTakesForSlot (a song saved to a server slot): each take's file is
// copied into the sound cache as "<user>_<slot>_<guid>", and that name
// becomes the take's slot file name.
//
// UI thread, while the song neither plays nor records.
#pragma once

#include <string>

#include "export/EncodeTexts.h"

namespace engine {
class CEngineMain;
}

namespace exporting {

struct TakeSaveResult {
  int done = 0;
  int failed = 0;
};

// `texts`: the service's web address and the user's id; the title and the
// product name are the takes' own ("user record", "riffbox").
TakeSaveResult ConvertTakesToMp3(engine::CEngineMain& engine, const EncodeTexts& texts);
TakeSaveResult CopyTakesForSlot(engine::CEngineMain& engine, const std::string& userText, int slot);

}  // namespace exporting
