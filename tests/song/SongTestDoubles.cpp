/*
 * Implements the test helpers that add ready-made tracks, items and header values to a document,
 * plus DescribeSong, which writes every persisted value of a document as text. Each Add helper
 * builds its track with fixed settings, moves it into the document's track list and returns a
 * reference to it. FillHeader sets the header and appends numbered parts. DescribeSong then lets
 * tests compare whole documents as strings.
 */
#include "SongTestDoubles.h"

#include "platform/Text.h"

namespace songtest {

// Volume "800", not muted, not solo, enabled. The name, fx id and pan are fixed so that described
// output is predictable. One item is added per block id, in the given order.
CData_NormalTrack& AddInstrumentTrack(song::SongDocument& song, const std::string& trackId,
                                      const std::string& variationId, const std::string& toneId,
                                      const std::vector<std::string>& blockIds) {
  auto track = std::make_unique<CData_NormalTrack>(trackId, 0, "800", "0", "0", "1");
  track->variationId = variationId;
  track->toneId = toneId;
  track->trackName = "no name";
  track->fxId = 0;
  track->pan = 64;
  for (const std::string& id : blockIds) track->AddItem(std::make_unique<CData_Song>(id));
  // The reference is taken before the move, because `track` is null afterwards. The object itself
  // stays where it is, owned by the document's list.
  CData_NormalTrack& ref = *track;
  song.tracks.push_back(std::move(track));
  return ref;
}

// Uses id "10" with mute "1"; the fx id is set to 3.
CData_NormalTrack& AddEffectTrack(song::SongDocument& song, const std::string& name) {
  auto track =
      std::make_unique<CData_NormalTrack>("10", CData_Track::kEffectOrRecordKind, "700", "1", "0", "1");
  track->trackName = name;
  track->fxId = 3;
  CData_NormalTrack& ref = *track;
  song.tracks.push_back(std::move(track));
  return ref;
}

CData_EffectSong& AddEffectItem(CData_NormalTrack& track, const std::string& id, int positionMs, int volume) {
  auto item = std::make_unique<CData_EffectSong>(id);
  item->position = positionMs;
  item->volume = volume;
  item->displayName = "boom";
  item->length = 1.25;
  // AddItem returns a base reference; the cast relies on the item just added being the
  // CData_EffectSong built above.
  return static_cast<CData_EffectSong&>(track.AddItem(std::move(item)));
}

// Uses id "15" with the gasa kind, storing the given name and lyrics.
CData_GasaTrack& AddGasaTrack(song::SongDocument& song, const std::string& name, const std::string& lyrics) {
  auto track = std::make_unique<CData_GasaTrack>("15", CData_Track::kGasaKind, "1000", "0", "0", "1");
  track->trackName = name;
  track->lyrics = lyrics;
  CData_GasaTrack& ref = *track;
  song.tracks.push_back(std::move(track));
  return ref;
}

// Uses id "14" with solo "1". The track gets exactly one take, with mono set to 0.
CData_NormalTrack& AddRecordTrack(song::SongDocument& song, const std::string& name, const std::string& file,
                                  double length, int positionMs) {
  auto track =
      std::make_unique<CData_NormalTrack>("14", CData_Track::kEffectOrRecordKind, "900", "0", "1", "1");
  track->trackName = name;
  track->fxId = 0;
  auto take = std::make_unique<CData_RecordSong>();
  take->soundPath = file;
  take->length = length;
  take->position = positionMs;
  take->mono = 0;
  track->AddItem(std::move(take));
  CData_NormalTrack& ref = *track;
  song.tracks.push_back(std::move(track));
  return ref;
}

// Sets fixed header values. The fade-out is 2 bars and the effect fade-out 3 seconds, and the
// empty event number makes this not an event song. Parts are numbered 1..parts with text "C<i>",
// and only part 2 gets type "SP".
void FillHeader(song::SongDocument& song, int parts) {
  song::SongHeader& header = song.header;
  header.userId = "user7";
  header.title = "My Song";
  header.style.styleId = "14";
  header.style.tempoId = "3";
  header.style.keyId = "1";
  header.style.bpm = 110;
  header.SetMasterVolume(850);
  header.SetFadeOutBars(2);
  header.SetEffectFadeOutSec(3);
  header.masterDspId = "5";
  header.eventNo = "";
  for (int i = 1; i <= parts; ++i)
    song.AppendPart(std::to_string(i), "C" + std::to_string(i), i == 2 ? "SP" : "");
}

// Writes one line for the header, one per part and one per track. Normal and gasa tracks get an
// extra line, found with dynamic_cast, and each item gets a line, with file, length and mono for
// record takes. Doubles are printed to three decimals, so the strings compare reliably.
std::string DescribeSong(const song::SongDocument& song) {
  using platform::Format;
  const song::SongHeader& h = song.header;
  std::string out = Format(
      "title=%s style=%s tempo=%s key=%s bpm=%d master=%d fade=%d/%d effectfade=%.3f dsp=%s event=%s "
      "perm=%s/%s/%s/%s/%s\n",
      h.title.c_str(), h.style.styleId.c_str(), h.style.tempoId.c_str(), h.style.keyId.c_str(), h.style.bpm,
      h.MasterVolume(), h.FadeOutBars(), h.FadeOutMs(), h.EffectFadeOutSec(), h.masterDspId.c_str(),
      h.eventNo.c_str(), h.trackDelete.c_str(), h.partAdd.c_str(), h.partDelete.c_str(), h.partMove.c_str(),
      h.partCopy.c_str());
  for (const auto& part : song.parts)
    out += Format("part %s '%s' %s\n", part->codeId.c_str(), part->codeText.c_str(), part->codeType.c_str());
  for (const auto& track : song.tracks) {
    out += Format("track %s kind=%s name='%s' vol=%d master=%d pan=%d mute=%d solo=%d fx=%d\n",
                  track->TrackId().c_str(), std::string(track->KindName()).c_str(), track->trackName.c_str(),
                  track->Volume(), track->MasterVolume(), track->pan, track->mute, track->solo, track->fxId);
    if (auto* normal = dynamic_cast<const CData_NormalTrack*>(track.get()))
      out += Format("  variation=%s second=%s tone=%s\n", normal->variationId.c_str(),
                    normal->variation2Id.c_str(), normal->toneId.c_str());
    if (auto* gasa = dynamic_cast<const CData_GasaTrack*>(track.get()))
      out += "  lyrics=" + gasa->lyrics + "\n";
    for (const auto& item : track->Items()) {
      out += Format("  item %s pos=%d vol=%d master=%d", item->blockId.c_str(), item->position, item->volume,
                    item->masterVolume);
      if (auto* take = dynamic_cast<const CData_RecordSong*>(item.get()))
        out += Format(" file=%s len=%.3f mono=%d", take->soundPath.c_str(), take->length, take->mono);
      out += "\n";
    }
  }
  return out;
}

}  // namespace songtest
