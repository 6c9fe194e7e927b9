/*
 * Serialises a SongDocument into song text one section at a time through TextOut, which appends
 * each header and key=value line with CR LF. BuildSongText writes [GENERAL] and [CODE], then walks
 * song.tracks once per section kind, routing each track by its id or kind flags, and reports
 * progress to the SongView between passes. The per-track writers downcast to the concrete track or
 * item classes and write empty or default values when the cast fails. The second BuildSongText
 * overload runs the same path with a do-nothing SongView.
 */
#include "song/SongTextWriter.h"

#include "platform/Text.h"
#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"
#include "song/SongTextFormat.h"

namespace song {
namespace {

// Appends to a caller-owned string through a reference, so that string must outlive the TextOut.
class TextOut {
 public:
  explicit TextOut(std::string& out) : out_(out) {}
  void Section(const std::string& name) { out_ += "[" + name + "]\r\n"; }
  void Value(std::string_view key, std::string_view value) {
    out_ += key;
    out_ += '=';
    // Each value passes through OneLineValue and NeutraliseSectionNames before it is written;
    // GetSongTextValue ends a value at the next CR LF and a section body at the next "\r\n[", so a
    // value holding either would cut the text short when read back.
    out_ += NeutraliseSectionNames(OneLineValue(value));
    out_ += "\r\n";
  }
  void Value(std::string_view key, int value) { Value(key, std::to_string(value)); }

 private:
  std::string& out_;
};

// Appends the number in decimal, e.g. ("codeid", 3) gives "codeid3".
std::string Numbered(const char* name, size_t number) { return name + std::to_string(number); }

void WriteGeneral(TextOut& out, const SongDocument& song, const SongTextWriteOptions& options) {
  const SongHeader& header = song.header;
  const bool eventSong = header.IsEventSong();
  out.Section("GENERAL");
  out.Value("file_version", kSongFileVersion);
  out.Value("app_version", kAppVersion);
  out.Value("userid", header.userId);
  out.Value("title", options.titleOverride.empty() ? header.title : options.titleOverride);
  // An event song with no style id writes "0" rather than an empty value.
  out.Value("styleid", eventSong && header.style.styleId.empty() ? "0" : header.style.styleId);
  out.Value("structid", header.structId);
  out.Value("mastervolume", header.MasterVolume());
  out.Value("fadeout_time", header.FadeOutBars());
  // Whole seconds only, as milliseconds.
  out.Value("effect_fadeout_time", TruncateToInt(header.EffectFadeOutSec()) * 1000);
  out.Value("tempoid", header.style.tempoId);
  out.Value("keyid", header.style.keyId);
  out.Value("master_dsp_id", header.masterDspId);
  out.Value("servicename", options.siteCode);
  if (eventSong) {
    // Event songs are always written with these permissions; track_delete is
    // never written.
    out.Value("event_no", header.eventNo);
    out.Value("part_add", "ON");
    out.Value("part_delete", "ON");
    out.Value("part_move", "OFF");
    out.Value("part_copy", "OFF");
  }
}

// Parts are numbered from 1 in document order; ReadPartSection stops at the first empty codeid, so
// a part with an empty codeId hides every later part from the reader.
void WriteParts(TextOut& out, const SongDocument& song) {
  out.Section("CODE");
  for (size_t i = 0; i < song.parts.size(); ++i) {
    const CData_Code& part = *song.parts[i];
    out.Value(Numbered("codeid", i + 1), part.codeId);
    out.Value(Numbered("codetext", i + 1), part.codeText);
    out.Value(Numbered("codetype", i + 1), part.codeType);
  }
}

void WriteNormalTrack(TextOut& out, const CData_Track& track, size_t number) {
  const auto* normal = dynamic_cast<const CData_NormalTrack*>(&track);
  // Value written for the variation and tone ids when the track is not a CData_NormalTrack.
  static const std::string kNone;
  out.Section(Numbered("TRACK", number));
  out.Value("trackid", track.TrackId());
  out.Value("trackvariationid", normal ? normal->variationId : kNone);
  // track2id is written only for drum tracks; the reader asks for it in every section and gets ""
  // when it is absent.
  if (track.IsDrum()) out.Value("track2id", normal ? normal->variation2Id : kNone);
  out.Value("volume", track.Volume());
  out.Value("pan", track.pan);
  out.Value("mastervolume", track.MasterVolume());
  out.Value("mute", track.mute ? 1 : 0);
  out.Value("solo", track.solo ? 1 : 0);
  out.Value("toneid", normal ? normal->toneId : kNone);
  out.Value("trackfxid", track.fxId);

  // One entry per item; an empty id of the last item is written as "0" so
  // that the list does not end in a comma.
  std::string ids, masterVolumes, volumes;
  const auto& items = track.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const CData_Song& item = *items[i];
    const bool last = i + 1 == items.size();
    // Example: item ids "5", "" and "" are written as "5,,0".
    ids += last && item.blockId.empty() ? std::string("0") : item.blockId;
    masterVolumes += std::to_string(item.masterVolume);
    volumes += std::to_string(item.volume);
    if (!last) {
      ids += ',';
      masterVolumes += ',';
      volumes += ',';
    }
  }
  out.Value("songids", ids);
  out.Value("songmastervolume", masterVolumes);
  out.Value("songvolume", volumes);
}

void WriteEffectTrack(TextOut& out, const CData_Track& track, size_t number) {
  // Effect sections are numbered as the caller passes them, which starts at 0; item keys inside
  // start at 1.
  out.Section(Numbered("EFFECTTRACK", number));
  out.Value("volume", track.Volume());
  out.Value("mute", track.mute ? 1 : 0);
  out.Value("solo", track.solo ? 1 : 0);
  out.Value("trackfxid", track.fxId);
  out.Value("trackname", track.trackName);
  const auto& items = track.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const CData_Song& item = *items[i];
    const auto* effect = dynamic_cast<const CData_EffectSong*>(&item);
    const size_t n = i + 1;
    // A plain CData_Song item writes its blockId as the id, with an empty name and a zero length.
    out.Value(Numbered("id", n), effect ? effect->effectBlockId : item.blockId);
    out.Value(Numbered("filename", n), item.soundPath);
    out.Value(Numbered("name", n), effect ? effect->displayName : std::string());
    // The length goes through single precision, as stored files have it.
    out.Value(Numbered("time", n), FormatFixed6(static_cast<float>(effect ? effect->length : 0.0)));
    // position is held in milliseconds and written in seconds, e.g. 1500 is written as 1.5.
    out.Value(Numbered("pos", n), FormatFixed6(item.position / 1000.0));
    out.Value(Numbered("effectitemvolume", n), item.volume);
  }
}

void WriteGasaTrack(TextOut& out, const CData_Track& track) {
  const auto* gasa = dynamic_cast<const CData_GasaTrack*>(&track);
  out.Section("GASATRACK1");
  // Only one lyrics section is ever written, always named GASATRACK1 with the fixed track id 15.
  out.Value("trackid", "15");
  out.Value("trackname", track.trackName);
  out.Value("gasa", EscapeLyrics(gasa ? gasa->lyrics : std::string()));
}

void WriteRecordTrack(TextOut& out, const CData_Track& track, size_t number, int slotNumber) {
  const auto& items = track.Items();
  // mono comes from the first take only; with no takes, or a first item that is not a
  // CData_RecordSong, mono=1 is written.
  const auto* firstTake =
      items.empty() ? nullptr : dynamic_cast<const CData_RecordSong*>(items.front().get());
  out.Section(Numbered("RECORDTRACK", number));
  out.Value("volume", track.Volume());
  out.Value("mute", track.mute ? 1 : 0);
  out.Value("solo", track.solo ? 1 : 0);
  out.Value("mono", firstTake ? firstTake->mono : 1);
  out.Value("trackfxid", track.fxId);
  out.Value("trackname", track.trackName);
  // Every take writes the same unnumbered filename, time and pos keys; GetSongTextValue returns
  // the first occurrence in a section, so ReadRecordTrackSection reads back the first take's
  // values.
  for (const auto& item : items) {
    const auto* take = dynamic_cast<const CData_RecordSong*>(item.get());
    // A slot save (slotNumber >= 0) writes the take's slot file name; a local save, or an item
    // that is not a CData_RecordSong, writes soundPath.
    out.Value("filename", slotNumber >= 0 && take ? take->slotFileName : item->soundPath);
    out.Value("time", FormatFixed6(take ? take->length : 0.0));
    // Record take positions are written in milliseconds, unlike effect item positions, which are
    // written in seconds.
    out.Value("pos", FormatFixed6(static_cast<double>(item->position)));
  }
}

}  // namespace

// The view sees open, progress 10, 30 and 60, then close; nothing in this path reports failure, so
// the result is true.
bool BuildSongText(std::string& text, const SongDocument& song, const SongTextWriteOptions& options,
                   SongView& view) {
  // Clearing first means a reused buffer holds only this song.
  text.clear();
  TextOut out(text);
  view.OpenLoadingDialog();
  view.SetLoadingProgress(10);
  WriteGeneral(out, song, options);
  WriteParts(out, song);

  // Instrument sections are numbered by their own counter from 1, so TRACK numbers have no gaps
  // when other kinds are interleaved in song.tracks.
  size_t normalNumber = 0;
  for (const auto& track : song.tracks)
    if (IsNormalTrackId(track->TrackId())) WriteNormalTrack(out, *track, ++normalNumber);
  view.SetLoadingProgress(30);

  // Post-increment makes the first effect section EFFECTTRACK0, while instrument and record
  // sections start at 1.
  size_t effectNumber = 0;
  for (const auto& track : song.tracks)
    if (track->IsEffect()) WriteEffectTrack(out, *track, effectNumber++);

  // Only one lyrics track is kept: the last one.
  for (auto it = song.tracks.rbegin(); it != song.tracks.rend(); ++it) {
    // Scanning from the back makes the last lyrics track the one written; the break keeps any
    // earlier one out.
    if ((*it)->IsGasa()) {
      WriteGasaTrack(out, **it);
      break;
    }
  }

  view.SetLoadingProgress(60);
  // Record sections are numbered from 1 by pre-increment.
  size_t recordNumber = 0;
  for (const auto& track : song.tracks)
    if (track->IsRecord()) WriteRecordTrack(out, *track, ++recordNumber, options.slotNumber);
  view.CloseLoadingDialog();
  return true;
}

std::string BuildSongText(const SongDocument& song, const SongTextWriteOptions& options) {
  std::string text;
  // A default SongView, whose every operation does nothing.
  SongView quiet;
  BuildSongText(text, song, options, quiet);
  return text;
}

}  // namespace song
