// Writes a song document as song text (format: see SongTextValue.h).
//
// Sections in order:
//   [GENERAL]        file_version=970, app_version, userid, title, styleid,
//                    structid, mastervolume, fadeout_time (bars),
//                    effect_fadeout_time (ms), tempoid, keyid, master_dsp_id,
//                    servicename; an event song adds event_no, part_add=ON,
//                    part_delete=ON, part_move=OFF, part_copy=OFF
//   [CODE]           codeid%d, codetext%d, codetype%d per part, from 1
//   [TRACK%d]        per instrument track, from 1: trackid, trackvariationid,
//                    track2id (drum only), volume, pan, mastervolume, mute,
//                    solo, toneid, trackfxid, songids, songmastervolume,
//                    songvolume (comma lists, one entry per item)
//   [EFFECTTRACK%d]  per effect track, from 0: volume, mute, solo, trackfxid,
//                    trackname, then per item from 1: id%d, filename%d,
//                    name%d, time%d (length, s), pos%d (s), effectitemvolume%d
//   [GASATRACK1]     the last lyrics track: trackid=15, trackname, gasa
//   [RECORDTRACK%d]  per record track, from 1: volume, mute, solo, mono,
//                    trackfxid, trackname, then per take filename, time,
//                    pos (ms)
// Every line ends with CR LF. Integers are "%d", fractions "%f".
#pragma once

#include <string>

#include "song/SongDocument.h"
#include "song/SongView.h"

namespace song {

inline constexpr int kSongFileVersion = 970;
inline constexpr const char* kAppVersion = "201504210";

struct SongTextWriteOptions {
  // 0-based server slot being saved to, or -1 for a local file; a slot save
  // writes the takes' slot file names instead of their local paths.
  int slotNumber = -1;
  // Replaces the song title when not empty.
  std::string titleOverride;
  // Site code of the writing edition ("QLN", "QLNENG", ...).
  std::string siteCode = "QLN";
};

// Clears out and writes the whole text. Always succeeds.
bool BuildSongText(std::string& out, const SongDocument& song, const SongTextWriteOptions& options,
                   SongView& view);
std::string BuildSongText(const SongDocument& song, const SongTextWriteOptions& options);

}  // namespace song
