/*
 * Turns the sections of a song text into the load records the builder takes, reading each key
 * through SongTextIndex::Value with a per-key default. Each track reader returns nullopt when its
 * marker key (trackid or volume) is empty, so callers can probe numbered sections until the first
 * absent one. Numbers are parsed with the leading-integer and leading-double helpers, volumes are
 * clamped to 0..1000 and list lengths are capped by the part count, while id and name strings stay
 * as written for the reader to check.
 */
#include "song/SongTrackSections.h"

#include <algorithm>

#include "platform/Text.h"
#include "song/SongTextFormat.h"

namespace song {
namespace {

// Volumes are 0..1000 wherever they come from; a file must not be able to
// play a block at any other gain.
int ReadVolume(const std::string& text) { return std::clamp(ParseLeadingInt32(text), 0, 1000); }

// One entry per part: extra entries are ignored (a crafted list must not
// make millions of items), missing ones are filled in by the builder.
std::vector<int> ParseVolumeList(std::string_view list, size_t parts) {
  std::vector<int> values;
  for (const std::string& entry : SplitCommaList(list)) {
    // Checked before the push, so at most `parts` entries are parsed; with parts 0 the result is
    // empty whatever the list holds.
    if (values.size() == parts) break;
    values.push_back(ReadVolume(entry));
  }
  return values;
}

// Numbers that may be empty in the text: an empty value takes the default.
std::string NonEmptyOr(std::string value, std::string_view fallback) {
  // A key written as "volume=" yields "" rather than the lookup's default, so the default is
  // applied again here; e.g. ("", "1000") gives "1000".
  return value.empty() ? std::string(fallback) : value;
}

}  // namespace

// Same naming as the writer's Numbered helper, e.g. ("TRACK", 2) gives "TRACK2".
std::string NumberedSection(const char* name, size_t number) { return name + std::to_string(number); }

std::vector<PartLoad> ReadPartSection(SongTextIndex& text) {
  std::vector<PartLoad> parts;
  // No upper bound on i: the loop ends only at the first empty or missing codeid, so a gap in the
  // numbering drops every later part.
  for (size_t i = 1;; ++i) {
    PartLoad part;
    part.codeId = text.Value("CODE", NumberedSection("codeid", i), "");
    if (part.codeId.empty()) break;
    part.codeText = text.Value("CODE", NumberedSection("codetext", i), "");
    part.codeType = text.Value("CODE", NumberedSection("codetype", i), "");
    parts.push_back(std::move(part));
  }
  return parts;
}

std::optional<NormalTrackLoad> ReadNormalTrackSection(SongTextIndex& text, const std::string& section,
                                                      size_t partCount) {
  NormalTrackLoad track;
  track.trackId = text.Value(section, "trackid", "");
  if (track.trackId.empty()) return std::nullopt;
  track.variationId = text.Value(section, "trackvariationid", "");
  track.variation2Id = text.Value(section, "track2id", "");
  // volume stays a string, while mastervolume is parsed and clamped: "mastervolume=2500" reads as
  // 1000, and "mastervolume=" as 1000.
  track.volume = NonEmptyOr(text.Value(section, "volume", "1000"), "1000");
  // pan falls back to 64 for a missing or empty value and is parsed as a leading integer.
  track.pan = ParseLeadingInt32(NonEmptyOr(text.Value(section, "pan", "64"), "64"));
  track.masterVolume = ReadVolume(NonEmptyOr(text.Value(section, "mastervolume", "1000"), "1000"));
  // mute and solo stay as the written text, "0" when missing, for the builder to interpret.
  track.mute = text.Value(section, "mute", "0");
  track.solo = text.Value(section, "solo", "0");
  track.toneId = text.Value(section, "toneid", "");
  track.fxId = ParseLeadingInt32(text.Value(section, "trackfxid", "0"));
  track.blockIds = SplitCommaList(text.Value(section, "songids", ""));
  // Extra ids are cut to one per part, e.g. five ids with three parts keep the first three; a
  // shorter list is left short.
  if (track.blockIds.size() > partCount) track.blockIds.resize(partCount);
  track.itemMasterVolumes = ParseVolumeList(text.Value(section, "songmastervolume", ""), partCount);
  track.itemVolumes = ParseVolumeList(text.Value(section, "songvolume", ""), partCount);
  // BuildSongText writes no trackname key in [TRACK] sections, so text it produced reads back as
  // "no name".
  track.trackName = text.Value(section, "trackname", "no name");
  return track;
}

std::optional<EffectTrackLoad> ReadEffectTrackSection(SongTextIndex& text, const std::string& section,
                                                      std::string* missingKey) {
  EffectTrackLoad track;
  track.volume = text.Value(section, "volume", "");
  // An empty volume marks the section as absent, so a present but empty "volume=" also ends the
  // caller's probe.
  if (track.volume.empty()) return std::nullopt;
  track.mute = text.Value(section, "mute", "0");
  track.solo = text.Value(section, "solo", "0");
  // Whitespace-only names trim to "".
  track.trackName = platform::Trim(text.Value(section, "trackname", ""));
  track.fxId = ParseLeadingInt32(text.Value(section, "trackfxid", "0"));
  for (size_t j = 1;; ++j) {
    EffectItemLoad item;
    item.effectBlockId = text.Value(section, NumberedSection("id", j), "");
    if (item.effectBlockId.empty()) break;
    const std::string position = text.Value(section, NumberedSection("pos", j), "");
    // A missing position ends the item list instead of skipping the item, so every later item is
    // dropped; the key is reported only when the caller passed missingKey.
    if (position.empty()) {
      if (missingKey != nullptr) *missingKey = NumberedSection("pos", j);
      break;
    }
    // Positions are seconds in the text and milliseconds here, e.g. "1.5" gives 1500.
    item.positionMs = TruncateToInt(ParseLeadingDouble(position) * 1000.0);
    // The item volume defaults to 1000 and is clamped like every other volume.
    item.volume = ReadVolume(text.Value(section, NumberedSection("effectitemvolume", j), "1000"));
    // Effect block ids go to the effect block queries.
    if (!platform::IsDecimalDigits(item.effectBlockId)) continue;
    track.items.push_back(std::move(item));
  }
  return track;
}

std::optional<GasaTrackLoad> ReadGasaTrackSection(SongTextIndex& text, const std::string& section) {
  // Only the presence of trackid counts; its value is not compared with the lyrics track id.
  if (text.Value(section, "trackid", "").empty()) return std::nullopt;
  GasaTrackLoad track;
  track.trackName = text.Value(section, "trackname", "");
  track.lyrics = UnescapeLyrics(text.Value(section, "gasa", ""));
  return track;
}

std::optional<RecordTrackLoad> ReadRecordTrackSection(SongTextIndex& text, const std::string& section) {
  RecordTrackLoad track;
  track.volume = text.Value(section, "volume", "");
  if (track.volume.empty()) return std::nullopt;
  track.mute = text.Value(section, "mute", "0");
  track.solo = text.Value(section, "solo", "0");
  // mono defaults to 1, the value the writer puts for a track without takes.
  track.mono = ParseLeadingInt32(text.Value(section, "mono", "1"));
  // Only the first filename, time and pos in the section are found by the lookup, so a record
  // track loads a single take.
  track.fileName = text.Value(section, "filename", "");
  track.length = ParseLeadingDouble(text.Value(section, "time", ""));
  // pos is taken as milliseconds with no scaling, the unit the writer uses for takes.
  track.positionMs = TruncateToInt(ParseLeadingDouble(text.Value(section, "pos", "")));
  track.trackName = text.Value(section, "trackname", "");
  track.fxId = ParseLeadingInt32(text.Value(section, "trackfxid", "0"));
  return track;
}

}  // namespace song
