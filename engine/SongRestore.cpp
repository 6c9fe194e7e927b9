/*
 * Brings a live song to match a target song text, in place, when the two texts differ only in ways
 * that can be patched; Apply returns false before touching anything when they cannot. ReadTarget
 * parses the target much as a load would. MatchByKey pairs live tracks with target tracks inside
 * each group (normal, effect, record, gasa), then pairs parts by chord plus the blocks of the kept
 * normal tracks. One timeline edit under the sync locks swaps parts, cells and tracks, and the
 * objects it drops are destroyed afterwards. Kept values are then patched, missing tracks are
 * built through EngineSongBuilder and put in order, and the record track index, mute/solo and
 * master values are refreshed.
 */
#include "engine/SongRestore.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "content/ContentCatalogs.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/CStatic_Track.h"
#include "engine/EngineSongBuilder.h"
#include "platform/Text.h"
#include "settings/MessageCatalog.h"
#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"
#include "song/SongTextFormat.h"
#include "song/SongTextIndex.h"
#include "song/SongTextLoader.h"
#include "song/SongTrackSections.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

// Section name of the song header in the text.
constexpr const char* kGeneral = "GENERAL";

// Header values an undo may put back in place; a difference anywhere else in
// the header (style, event, owner, service, permissions) takes a whole load.
constexpr std::array<std::string_view, 7> kInPlaceHeaderKeys = {
    "title", "mastervolume", "fadeout_time", "effect_fadeout_time", "tempoid", "keyid", "master_dsp_id"};

using Lines = std::vector<std::pair<std::string_view, std::string_view>>;

// The key=value lines of one section of a text this program wrote.
Lines SectionLines(std::string_view text, std::string_view name) {
  // Expects "\r\n" line ends; reading stops at the first line that starts with '['. A line without
  // '=' gives the whole line as key and an empty value. Example:
  // "[GENERAL]\r\ntitle=A\r\nkeyid=2\r\n[PART]" gives {title, A} and {keyid, 2}. When the last
  // line has no "\r\n", end is text.size(), and at = end + 2 ends the loop.
  Lines lines;
  const std::string header = "[" + std::string(name) + "]\r\n";
  size_t at = text.find(header);
  if (at == std::string_view::npos) return lines;
  at += header.size();
  while (at < text.size() && text[at] != '[') {
    size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const size_t equals = line.find('=');
    lines.emplace_back(line.substr(0, equals),
                       equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
    at = end + 2;
  }
  return lines;
}

// True only when both headers list the same keys in the same order and only keys in
// kInPlaceHeaderKeys differ in value. Example: title=A,style=1 against title=B,style=1 is true;
// against title=B,style=2 it is false. An empty or missing current header is false.
bool HeaderChangesInPlace(std::string_view current, std::string_view target) {
  const Lines from = SectionLines(current, kGeneral);
  const Lines to = SectionLines(target, kGeneral);
  if (from.empty() || from.size() != to.size()) return false;
  for (size_t i = 0; i < from.size(); ++i) {
    if (from[i].first != to[i].first) return false;
    if (from[i].second != to[i].second &&
        std::find(kInPlaceHeaderKeys.begin(), kInPlaceHeaderKeys.end(), from[i].first) == kInPlaceHeaderKeys.end())
      return false;
  }
  return true;
}

// For each entry of `to`, the entry of `from` it keeps, or -1. Entries of
// the longest common run of equal keys are paired first, then equal keys
// anywhere (moved entries); with `pairRest`, what is left is paired in order
// (an entry changed in place).
std::vector<int> MatchByKey(const std::vector<std::string>& from, const std::vector<std::string>& to, bool pairRest) {
  // common[i][j] is the length of the longest common subsequence of from[i..] and to[j..], so
  // memory and time grow as n*m. Each entry of `from` is used at most once. Example: from {a,b,c},
  // to {b,a,c}: the walk pairs b and c (match {1,-1,2}), then the second pass gives a to index 0,
  // so the result is {1,0,2}.
  const size_t n = from.size();
  const size_t m = to.size();
  std::vector<int> match(m, -1);
  std::vector<bool> used(n, false);
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  // Filled back to front; row n and column m stay 0 as the empty-suffix base.
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = from[i] == to[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  // On a tie the walk skips an entry of `from` rather than one of `to`.
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (from[i] == to[j]) {
      match[j] = static_cast<int>(i);
      used[i] = true;
      ++i;
      ++j;
    } else if (common[i + 1][j] >= common[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  // Duplicated keys take the first unused equal entry of `from`, in index order.
  for (size_t j = 0; j < m; ++j) {
    if (match[j] >= 0) continue;
    for (size_t i = 0; i < n; ++i) {
      if (used[i] || from[i] != to[j]) continue;
      match[j] = static_cast<int>(i);
      used[i] = true;
      break;
    }
  }
  // Leftovers are paired by position: the first unmatched `to` takes the lowest unused `from`.
  if (pairRest) {
    size_t i = 0;
    for (size_t j = 0; j < m; ++j) {
      if (match[j] >= 0) continue;
      while (i < n && used[i]) ++i;
      // Once `from` runs out, the remaining entries of `to` stay -1.
      if (i == n) break;
      match[j] = static_cast<int>(i);
      used[i] = true;
    }
  }
  return match;
}

bool IsCatalogId(std::string_view id) { return platform::IsDecimalDigits(id); }

// The block id a load gives the cell of `part`.
std::string CellId(const song::NormalTrackLoad& load, size_t part) {
  // A missing or empty block id becomes "0".
  const std::string& id = part < load.blockIds.size() ? load.blockIds[part] : std::string();
  return id.empty() ? std::string("0") : id;
}

// A missing list value defaults to 1000.
int ListValue(const std::vector<int>& values, size_t part) { return part < values.size() ? values[part] : 1000; }

// The values a track constructor reads from the texts of a track section.
int TrackVolume(const std::string& text) {
  // Clamped into 0..1000, so "1500" gives 1000 and "-3" gives 0.
  return static_cast<int>(std::clamp(platform::ParseLeadingInt(text), 0LL, 1000LL));
}
// Any positive value mutes; solo below needs exactly 1.
bool TrackMute(const std::string& text) { return platform::ParseLeadingInt(text) > 0; }
bool TrackSolo(const std::string& text) { return platform::ParseLeadingInt(text) == 1; }

// What decides a normal track's blocks: a track with the same identity keeps
// its items wherever their chord and block stay.
std::string TrackIdentity(const std::string& trackId, const std::string& variationId, const std::string& variation2Id,
                          const std::string& toneId, int pan) {
  // Only the drum track counts variation2Id. The '\x1f' separators keep adjacent ids from running
  // together, so "1"+"23" differs from "12"+"3".
  const bool drum = trackId == song::kDrumTrackId;
  return trackId + '\x1f' + variationId + '\x1f' + (drum ? variation2Id : std::string()) + '\x1f' + toneId + '\x1f' +
         std::to_string(pan);
}

// Tracks that are not normal tracks get an empty identity.
std::string LiveIdentity(const CData_Track& track) {
  const auto* normal = dynamic_cast<const CData_NormalTrack*>(&track);
  if (normal == nullptr) return {};
  return TrackIdentity(track.TrackId(), normal->variationId, normal->variation2Id, normal->toneId, track.pan);
}

// An effect track keeps its items when every item stays as it is.
std::string EffectItemsKey(const std::vector<song::EffectItemLoad>& items) {
  // '\x1e' ends each item, and item order is part of the key.
  std::string key;
  for (const auto& item : items)
    key += item.effectBlockId + '\x1f' + std::to_string(item.positionMs) + '\x1f' + std::to_string(item.volume) + '\x1e';
  return key;
}

std::string LiveEffectItemsKey(const CData_Track& track) {
  std::vector<song::EffectItemLoad> items;
  for (const auto& item : track.Items()) {
    const auto* effect = dynamic_cast<const CData_EffectSong*>(item.get());
    // An item that is not a CData_EffectSong contributes its plain blockId.
    items.push_back({effect != nullptr ? effect->effectBlockId : item->blockId, item->position, item->volume});
  }
  return EffectItemsKey(items);
}

// A record track keeps its take when the take stays as it is.
std::string TakeKey(const std::string& fileName, double length, int positionMs, int mono) {
  // Every track without a take gets the same empty key, so such tracks pair with each other.
  if (fileName.empty()) return {};
  return fileName + '\x1f' + song::FormatFixed6(length) + '\x1f' + std::to_string(positionMs) + '\x1f' +
         std::to_string(mono);
}

std::string LiveTakeKey(const CData_Track& track) {
  const auto& items = track.Items();
  if (items.empty()) return {};
  const auto* take = dynamic_cast<const CData_RecordSong*>(items.front().get());
  // The text holds one take per track; more than one is read back as one.
  if (take == nullptr || items.size() != 1) return "\x1d";
  return TakeKey(take->soundPath, take->length, take->position, take->mono);
}

// The song text of the target, read as a load reads it (without the content
// checks: these texts were written from songs that passed them).
struct TargetSong {
  // Track loads are kept per group, in the text's numbering order.
  std::vector<song::PartLoad> parts;
  std::vector<song::NormalTrackLoad> normal;
  std::vector<song::EffectTrackLoad> effect;
  std::vector<song::RecordTrackLoad> record;
  std::optional<song::GasaTrackLoad> gasa;
};

// Returns nullopt for any section a load would refuse or skip, so Apply falls back instead of
// building a different song. Part chord ids that are not catalog ids become "0", as the reader
// makes them.
std::optional<TargetSong> ReadTarget(song::SongTextIndex& text) {
  TargetSong song;
  song.parts = song::ReadPartSection(text);
  for (auto& part : song.parts)
    if (!IsCatalogId(part.codeId)) part.codeId = "0";
  // Normal track sections are numbered from 1, and reading stops at the first one that is missing.
  for (size_t n = 1;; ++n) {
    auto track = song::ReadNormalTrackSection(text, song::NumberedSection("TRACK", n), song.parts.size());
    if (!track) break;
    // A section the reader would refuse or skip is left to the reader.
    if (track->variationId.empty() || track->toneId.empty() || !song::IsNormalTrackId(track->trackId) ||
        !IsCatalogId(track->trackId) || !IsCatalogId(track->variationId) || !IsCatalogId(track->toneId) ||
        (!track->variation2Id.empty() && !IsCatalogId(track->variation2Id)))
      return std::nullopt;
    song.normal.push_back(std::move(*track));
  }
  // False when the section is absent or lacks a key; true only when a track was read.
  auto readEffect = [&](const std::string& section) {
    std::string missingKey;
    auto track = song::ReadEffectTrackSection(text, section, &missingKey);
    if (!missingKey.empty()) return false;
    if (track) song.effect.push_back(std::move(*track));
    return track.has_value();
  };
  // The unnumbered "EFFECTTRACK" comes first; a section that has a volume but cannot be read gives
  // up.
  if (!readEffect("EFFECTTRACK") && !text.Value("EFFECTTRACK", "volume", "").empty()) return std::nullopt;
  // Numbered effect sections start at 0 and end at the first unreadable one, unless that one has a
  // volume.
  for (size_t n = 0;; ++n) {
    const std::string section = song::NumberedSection("EFFECTTRACK", n);
    if (!readEffect(section)) {
      if (!text.Value(section, "volume", "").empty()) return std::nullopt;
      break;
    }
  }
  // Only GASATRACK1 is taken.
  song.gasa = song::ReadGasaTrackSection(text, "GASATRACK1");
  if (song::ReadGasaTrackSection(text, "GASATRACK2")) return std::nullopt;  // the reader refuses a second one
  // Record track sections are numbered from 1.
  for (size_t n = 1;; ++n) {
    auto track = song::ReadRecordTrackSection(text, song::NumberedSection("RECORDTRACK", n));
    if (!track) break;
    song.record.push_back(std::move(*track));
  }
  return song;
}

// The reader names an effect track without a name after the catalog.
std::string EffectTrackName(CEngineMain& engine, const std::string& name) {
  // A given name is used as it is; otherwise the catalog's EFFECT_TRACK name is used, or the
  // built-in default without a catalog.
  if (!name.empty()) return name;
  const settings::MessageCatalog* texts = engine.MessageTexts();
  return texts != nullptr ? texts->LookupMessage("NAMES", "EFFECT_TRACK", song::kDefaultEffectTrackName)
                          : std::string(song::kDefaultEffectTrackName);
}

// Declared in the order a load leaves the groups in song.tracks; the order check below compares
// these values.
enum class Group { Normal, Effect, Record, Gasa };

Group GroupOf(const CData_Track& track) {
  if (track.IsEffect()) return Group::Effect;
  if (track.IsRecord()) return Group::Record;
  if (track.IsGasa()) return Group::Gasa;
  return Group::Normal;
}

}  // namespace

// tempoChanged_ is reset first so an early false never reports a stale tempo change. After the
// checks pass, the result is false only when a new track could not be built, and the song has
// changed by then.
bool SongRestore::Apply(const std::string& current, const std::string& target) {
  tempoChanged_ = false;
  if (!HeaderChangesInPlace(current, target)) return false;
  song::SongTextIndex text(target);
  std::optional<TargetSong> read = ReadTarget(text);
  if (!read) return false;
  TargetSong& to = *read;

  song::SongDocument& song = engine_.Song();
  CStatic_Track& timeline = engine_.Timeline();
  content::ContentCatalogs* catalogs = engine_.Catalogs();

  // The live tracks by group, in the order a load leaves them.
  std::vector<CData_Track*> live[4];
  // Example: a normal track after an effect track gives Normal < Effect, so the method returns
  // false.
  Group last = Group::Normal;
  for (const auto& track : song.tracks) {
    const Group group = GroupOf(*track);
    if (group < last) return false;  // an order no load makes
    last = group;
    live[static_cast<int>(group)].push_back(track.get());
  }
  // A song with two gasa tracks is not patched.
  if (live[static_cast<int>(Group::Gasa)].size() > 1) return false;

  // Header values as the reader takes them.
  const std::string tempoId = [&] {
    // A missing or non-catalog tempo id falls back to "2", as the reader does.
    std::string id = text.Value(kGeneral, "tempoid", "2");
    return IsCatalogId(id) ? id : std::string("2");
  }();
  const bool tempoChanges = tempoId != song.header.style.tempoId;
  // A new tempo needs a BPM in the catalogs; this is the last check before anything changes.
  if (tempoChanges && (catalogs == nullptr || catalogs->BpmOfTempo(tempoId).empty())) return false;
  std::string title = platform::Trim(text.Value(kGeneral, "title", ""));
  const song::SongSite& site = engine_.Site();
  // Site-dependent title substitution, applied here as the load applies it.
  if (site.siteCode == "QLN" && site.siteOption == "1" && title == song::kPlaceholderTitle)
    title = song::kPlaceholderTitleReplacement;

  // Which live track each target track keeps.
  std::vector<std::string> fromKeys, toKeys;
  for (CData_Track* track : live[0]) fromKeys.push_back(LiveIdentity(*track));
  for (const auto& load : to.normal)
    toKeys.push_back(TrackIdentity(load.trackId, load.variationId, load.variation2Id, load.toneId, load.pan));
  // Without pairRest, unmatched target tracks are built new and unmatched live tracks are dropped.
  const std::vector<int> normalFrom = MatchByKey(fromKeys, toKeys, false);

  fromKeys.clear();
  toKeys.clear();
  for (CData_Track* track : live[1]) fromKeys.push_back(LiveEffectItemsKey(*track));
  for (const auto& load : to.effect) toKeys.push_back(EffectItemsKey(load.items));
  const std::vector<int> effectFrom = MatchByKey(fromKeys, toKeys, false);

  fromKeys.clear();
  toKeys.clear();
  for (CData_Track* track : live[2]) fromKeys.push_back(LiveTakeKey(*track));
  for (const auto& load : to.record) toKeys.push_back(TakeKey(load.fileName, load.length, load.positionMs, load.mono));
  const std::vector<int> recordFrom = MatchByKey(fromKeys, toKeys, false);

  // Which live part each target part keeps: a part is known by its chord and
  // the blocks the kept tracks have in it.
  const auto& parts = song.parts;
  // Example key: chord 5 with kept tracks holding blocks 12 and 0 in that part gives
  // "5\x1f12\x1f0". A live track too short for the part contributes "\x1d".
  fromKeys.assign(parts.size(), std::string());
  toKeys.assign(to.parts.size(), std::string());
  for (size_t i = 0; i < parts.size(); ++i) fromKeys[i] = parts[i]->codeId;
  for (size_t j = 0; j < to.parts.size(); ++j) toKeys[j] = to.parts[j].codeId;
  for (size_t k = 0; k < to.normal.size(); ++k) {
    if (normalFrom[k] < 0) continue;
    const auto& items = live[0][static_cast<size_t>(normalFrom[k])]->Items();
    for (size_t i = 0; i < parts.size(); ++i)
      fromKeys[i] += '\x1f' + (i < items.size() ? items[i]->blockId : std::string("\x1d"));
    for (size_t j = 0; j < to.parts.size(); ++j) toKeys[j] += '\x1f' + CellId(to.normal[k], j);
  }
  // With pairRest a changed part still pairs with a leftover live part; it is kept below only if
  // the chord id is equal.
  const std::vector<int> partFrom = MatchByKey(fromKeys, toKeys, true);

  // Everything is known; from here on the song changes.
  const CData_Track* recordTrack = engine_.RecordTrackIndex() >= 0 &&
                                           engine_.RecordTrackIndex() < static_cast<int>(song.tracks.size())
                                       ? song.tracks[static_cast<size_t>(engine_.RecordTrackIndex())].get()
                                       : nullptr;

  // Header.
  song.header.title = title;
  // Defaults to 1000 when the key is missing.
  song.header.SetMasterVolume(song::ParseLeadingInt32(text.Value(kGeneral, "mastervolume", "1000")));
  if (tempoChanges) {
    (void)timeline.ChangeTempo(tempoId);
    // Lets the caller see that the tempo changed.
    tempoChanged_ = true;
  }
  {
    // Same fallback to "2" as the tempo id.
    const std::string keyId = text.Value(kGeneral, "keyid", "2");
    song.header.style.keyId = IsCatalogId(keyId) ? keyId : "2";
  }
  // The current value is the default, so a missing key leaves the setting as it is.
  song.header.SetFadeOutBars(
      song::ParseLeadingInt32(text.Value(kGeneral, "fadeout_time", std::to_string(song.header.FadeOutBars()))));
  // The text holds milliseconds and the header holds seconds. Example: 1.5 s becomes
  // "1500.000000", which parses to 1500, and 1500 / 1000.0 gives 1.5 again.
  const std::string currentEffectFade =
      song.header.EffectFadeOutSec() != 0.0 ? song::FormatFixed6(song.header.EffectFadeOutSec() * 1000.0) : "0";
  song.header.SetEffectFadeOutSec(
      song::ParseLeadingInt32(text.Value(kGeneral, "effect_fadeout_time", currentEffectFade)) / 1000.0);
  const std::string masterDsp = text.Value(kGeneral, "master_dsp_id", "");
  // A non-empty id that ParseDecimal rejects becomes "".
  const std::string dspId = masterDsp.empty() || platform::ParseDecimal(masterDsp) ? masterDsp : "";
  // Remembered so the master preset is applied again only when the id changes.
  const bool dspChanges = dspId != song.header.masterDspId;
  song.header.masterDspId = dspId;

  // Parts, kept tracks and their cells, in one timeline edit; whatever goes
  // is destroyed after it, outside the lock.
  std::vector<std::unique_ptr<CData_Code>> droppedParts;
  std::vector<std::unique_ptr<CData_Song>> droppedItems;
  std::vector<std::unique_ptr<CData_Track>> droppedTracks;
  // Cells created here; they are resolved once the edit is over.
  std::vector<std::pair<CData_Track*, int>> newCells;
  // Slots in the target's track order: normal, effect, record, then gasa last. Slots left nullptr
  // are filled by the builder below.
  std::vector<CData_Track*> order(to.normal.size() + to.effect.size() + to.record.size() + (to.gasa ? 1 : 0), nullptr);
  {
    // SecondLock and TimelineEdit together keep the sync thread from seeing half-swapped parts,
    // items or tracks.
    std::lock_guard second(engine_.Sync().SecondLock());
    CMainSyncThread::TimelineEdit edit(engine_.Sync());

    std::vector<std::unique_ptr<CData_Code>> oldParts = std::move(song.parts);
    song.parts.clear();
    std::vector<bool> chordKept(to.parts.size(), false);
    for (size_t j = 0; j < to.parts.size(); ++j) {
      const song::PartLoad& load = to.parts[j];
      const int i = partFrom[j];
      std::unique_ptr<CData_Code> part;
      // A part is kept only when it is paired and its chord is the same; otherwise a new part
      // takes its chord data from the catalog when one is found.
      if (i >= 0 && oldParts[static_cast<size_t>(i)]->codeId == load.codeId) {
        part = std::move(oldParts[static_cast<size_t>(i)]);
        chordKept[j] = true;
      } else {
        part = std::make_unique<CData_Code>(load.codeId, load.codeText, load.codeType);
        if (const CData_Code* chord = catalogs != nullptr ? catalogs->FindChord(load.codeId) : nullptr) {
          part->chord1 = chord->chord1;
          part->chord2 = chord->chord2;
          part->group = chord->group;
        }
      }
      // Text and type always come from the target, even for a kept part.
      part->codeText = load.codeText;
      part->codeType = load.codeType;
      song.parts.push_back(std::move(part));
    }
    // Moved-out parts are null; the rest leave the song.
    for (auto& part : oldParts)
      if (part) droppedParts.push_back(std::move(part));

    for (size_t k = 0; k < to.normal.size(); ++k) {
      if (normalFrom[k] < 0) continue;
      CData_Track& track = *live[0][static_cast<size_t>(normalFrom[k])];
      const song::NormalTrackLoad& load = to.normal[k];
      order[k] = &track;
      // Items are rebuilt in the target's part order.
      std::vector<std::unique_ptr<CData_Song>> oldItems = std::move(track.Items());
      track.Items().clear();
      for (size_t j = 0; j < to.parts.size(); ++j) {
        const std::string blockId = CellId(load, j);
        const int i = partFrom[j];
        std::unique_ptr<CData_Song> item;
        // Reuse needs a kept chord, an old index within the track's items, and the same block id.
        // Example: if target part 2 pairs with old part 3, which has the same chord, and old item
        // 3 and the target both have block "12", item 3 moves to place 2.
        if (chordKept[j] && i >= 0 && static_cast<size_t>(i) < oldItems.size() &&
            oldItems[static_cast<size_t>(i)]->blockId == blockId)
          item = std::move(oldItems[static_cast<size_t>(i)]);
        if (!item) {
          // A new cell takes the track's pan.
          item = std::make_unique<CData_Song>(blockId);
          item->pan = track.pan;
          newCells.emplace_back(&track, static_cast<int>(j));
        }
        // Cell volumes always come from the target, defaulting to 1000.
        item->volume = ListValue(load.itemVolumes, j);
        item->masterVolume = ListValue(load.itemMasterVolumes, j);
        track.Items().push_back(std::move(item));
      }
      for (auto& item : oldItems)
        if (item) droppedItems.push_back(std::move(item));
    }
    // Effect and record tracks are kept whole when their keys pair.
    const size_t effectBase = to.normal.size();
    for (size_t k = 0; k < to.effect.size(); ++k)
      if (effectFrom[k] >= 0) order[effectBase + k] = live[1][static_cast<size_t>(effectFrom[k])];
    const size_t recordBase = effectBase + to.effect.size();
    for (size_t k = 0; k < to.record.size(); ++k)
      if (recordFrom[k] >= 0) order[recordBase + k] = live[2][static_cast<size_t>(recordFrom[k])];
    // The gasa track is kept whenever there is a live one.
    if (to.gasa && !live[3].empty()) order.back() = live[3].front();

    // Tracks no target track keeps leave the song.
    std::vector<std::unique_ptr<CData_Track>> kept;
    // Only tracks that some slot of order holds stay in the song.
    for (auto& track : song.tracks) {
      if (std::find(order.begin(), order.end(), track.get()) != order.end())
        kept.push_back(std::move(track));
      else
        droppedTracks.push_back(std::move(track));
    }
    song.tracks = std::move(kept);
  }
  droppedItems.clear();
  droppedTracks.clear();
  droppedParts.clear();

  // Values of the kept tracks and cells.
  TrackPlayers& players = engine_.Players();
  // Players are told only of values that differ.
  auto patchTrack = [&](CData_Track& track, const std::string& volume, int fxId) {
    if (track.Volume() != TrackVolume(volume)) players.SetTrackVolume(track, TrackVolume(volume));
    if (track.fxId != fxId) players.SetTrackEffect(track, fxId);
  };
  for (size_t k = 0; k < to.normal.size(); ++k) {
    if (normalFrom[k] < 0) continue;
    CData_Track& track = *order[k];
    const song::NormalTrackLoad& load = to.normal[k];
    // Raw mute and solo flags; the players get the resulting state at the end.
    track.mute = TrackMute(load.mute);
    track.solo = TrackSolo(load.solo);
    const bool masterChanges = track.MasterVolume() != load.masterVolume;
    if (masterChanges) track.SetMasterVolume(load.masterVolume);  // recomputes the item gains
    patchTrack(track, load.volume, load.fxId);
    // The gain before and after UpdateGain is compared, so only items with a playback block whose
    // gain moved, or all of them after a master change, update the player.
    for (const auto& item : track.Items()) {
      const float gain = item->gain;
      item->UpdateGain(track.Gain());
      BlockPlayback* block = BlockPlayback::Of(*item);
      if (block != nullptr && (masterChanges || item->gain != gain)) players.UpdateBlockVolume(*block);
    }
  }
  // New cells are resolved only after the edit has ended.
  for (const auto& [track, part] : newCells) timeline.ResolveCell(*track, part);
  const size_t effectBase = to.normal.size();
  for (size_t k = 0; k < to.effect.size(); ++k) {
    if (effectFrom[k] < 0) continue;
    CData_Track& track = *order[effectBase + k];
    const song::EffectTrackLoad& load = to.effect[k];
    track.mute = TrackMute(load.mute);
    track.solo = TrackSolo(load.solo);
    // An empty target name becomes the catalog name, the same name a load gives.
    track.trackName = EffectTrackName(engine_, load.trackName);
    patchTrack(track, load.volume, load.fxId);
  }
  const size_t recordBase = effectBase + to.effect.size();
  for (size_t k = 0; k < to.record.size(); ++k) {
    if (recordFrom[k] < 0) continue;
    CData_Track& track = *order[recordBase + k];
    const song::RecordTrackLoad& load = to.record[k];
    track.mute = TrackMute(load.mute);
    track.solo = TrackSolo(load.solo);
    // A kept record track keeps its name when the target gives none.
    if (!load.trackName.empty()) track.trackName = load.trackName;
    patchTrack(track, load.volume, load.fxId);
  }
  if (to.gasa && order.back() != nullptr) {
    // Lyrics are set only on a CData_GasaTrack.
    auto* lyrics = dynamic_cast<CData_GasaTrack*>(order.back());
    if (lyrics != nullptr) lyrics->lyrics = to.gasa->lyrics;
    if (!to.gasa->trackName.empty()) order.back()->trackName = to.gasa->trackName;
  }

  // New tracks, built as a load builds them, then put in their places.
  EngineSongBuilder builder(engine_);
  // After a build that succeeded, the first track absent from order is taken as the new one.
  // Storing it in order right away keeps the next call from picking it again.
  auto added = [&](bool built) -> CData_Track* {
    if (!built) return nullptr;
    for (const auto& track : song.tracks)
      if (std::find(order.begin(), order.end(), track.get()) == order.end()) return track.get();
    return nullptr;
  };
  // Any failed build makes the result false; the tracks built so far stay.
  bool complete = true;
  for (size_t k = 0; k < to.normal.size(); ++k)
    if (order[k] == nullptr) complete &= (order[k] = added(builder.AddNormalTrack(song, to.normal[k]))) != nullptr;
  for (size_t k = 0; k < to.effect.size(); ++k) {
    if (order[effectBase + k] != nullptr) continue;
    song::EffectTrackLoad load = to.effect[k];
    load.trackName = EffectTrackName(engine_, load.trackName);
    complete &= (order[effectBase + k] = added(builder.AddEffectTrack(song, load))) != nullptr;
  }
  for (size_t k = 0; k < to.record.size(); ++k)
    if (order[recordBase + k] == nullptr)
      complete &= (order[recordBase + k] = added(builder.AddRecordTrack(song, to.record[k]))) != nullptr;
  if (to.gasa && order.back() == nullptr) complete &= (order.back() = added(builder.AddGasaTrack(song, *to.gasa))) != nullptr;
  {
    // Second edit: tracks are reordered to match order.
    CMainSyncThread::TimelineEdit edit(engine_.Sync());
    std::vector<std::unique_ptr<CData_Track>> placed;
    // An empty slot of order finds nothing, because the lambda only matches a non-null track.
    for (CData_Track* wanted : order) {
      auto at = std::find_if(song.tracks.begin(), song.tracks.end(),
                             [&](const auto& track) { return track && track.get() == wanted; });
      if (at != song.tracks.end()) placed.push_back(std::move(*at));
    }
    // Tracks no slot asked for go to the end.
    for (auto& track : song.tracks)
      if (track) placed.push_back(std::move(track));  // a refused build left nothing; kept for safety
    song.tracks = std::move(placed);
  }

  // The record track in use stays the one it was while it is there.
  int recordIndex = -1;
  // The first record track is used unless the one in use before is still there. Example: record
  // tracks at 5 and 6, with the earlier one now at 6, give 6; if it was dropped, 5; with no record
  // tracks, -1.
  for (size_t i = 0; i < song.tracks.size(); ++i) {
    if (!song.tracks[i]->IsRecord()) continue;
    if (recordIndex < 0 || song.tracks[i].get() == recordTrack) recordIndex = static_cast<int>(i);
    if (song.tracks[i].get() == recordTrack) break;
  }
  engine_.SetRecordTrackIndex(recordIndex);

  // As a load ends: block starts, mute and solo, master values.
  timeline.UpdateTimeline();
  // While any track is soloed, every track without solo is muted; otherwise each track keeps its
  // own mute.
  const bool soloMode =
      std::any_of(song.tracks.begin(), song.tracks.end(), [](const auto& track) { return track->solo; });
  for (const auto& track : song.tracks) {
    track->muteCopy = track->mute;
    players.SetTrackMute(*track, soloMode ? !track->solo : track->mute);
  }
  // The engine's master value is set from the header as patched above.
  engine_.SetSongMasterVolumeValue(song.header.MasterVolume());
  // Only when the master DSP id changed.
  if (dspChanges) (void)engine_.Mixer().ApplyMasterPreset();
  // False when some target track could not be built.
  return complete;
}

}  // namespace engine
