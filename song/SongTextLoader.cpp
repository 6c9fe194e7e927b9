/*
 * Loads a song text into a SongDocument in two phases. LoadSongText first deciphers the data when
 * it may be protected, builds one SongTextIndex and runs CheckText. Only when that check passes
 * does it clear the song and call the section loaders in order: general, parts, then normal,
 * effect, gasa and record tracks, each writing through SongBuilder and SongView. Every refusal and
 * missing value is shown through SongMessages before the call returns. All look-ups share the
 * index and its byte budget.
 */
#include "song/SongTextLoader.h"

#include <algorithm>
#include <utility>

#include "platform/Text.h"
#include "song/SongTextFormat.h"
#include "song/SongTextIndex.h"
#include "song/SongTextValue.h"
#include "song/SongTrackSections.h"
#include "song/TrackKind.h"

namespace song {
namespace {

constexpr const char* kGeneral = "GENERAL";

std::string Value(SongTextIndex& text, std::string_view section, std::string_view key,
                  std::string_view defaultValue = "") {
  return text.Value(section, key, defaultValue);
}

// Catalog ids go to database queries: only decimal digits pass.
bool IsCatalogId(std::string_view id) { return platform::IsDecimalDigits(id); }
// An id that is not decimal digits is replaced by the fallback, so tempoid "abc" becomes "2".
std::string CatalogIdOr(std::string id, std::string_view fallback) {
  return IsCatalogId(id) ? id : std::string(fallback);
}

// Drops each '0' that is directly followed by '.', together with the dot. For example, "0.980"
// becomes "980" and "0.0.975" becomes "975", so CheckText compares plain integers against 970.
std::string RemoveZeroDots(std::string version) {
  std::string out;
  for (size_t i = 0; i < version.size(); ++i) {
    if (version[i] == '0' && i + 1 < version.size() && version[i + 1] == '.') {
      ++i;
      continue;
    }
    out += version[i];
  }
  return out;
}

}  // namespace

SongTextLoader::SongTextLoader(SongLoadServices services) : services_(std::move(services)) {}

// The section and key are sent as the text of error 1005.
void SongTextLoader::ReportMissing(const std::string& section, const std::string& key) {
  services_.messages.ShowServiceError(
      platform::Format("sectionname=%s, key=%s", section.c_str(), key.c_str()), kMessageMissingValue,
      kStateNone);
}

SongLoadStatus SongTextLoader::LoadSongText(SongDocument& song, std::string_view data, SongDataForm form,
                                            ServiceCheck check) {
  // Plain text shows its file_version; anything else may be protected data.
  std::string decrypted;
  std::string_view text = data;
  // A version that is missing or longer than 10 characters is taken as a sign of protected data.
  // With the Text form such data is not deciphered and instead fails the version check.
  const std::string version = GetSongTextValue(kGeneral, "file_version", "", data);
  if ((version.empty() || version.size() > 10) && form == SongDataForm::TextOrProtected) {
    auto plain = UnprotectSongText(data, services_.passPhrase);
    if (!plain) {
      services_.messages.ShowErrorMessage(std::to_string(kMessageOldVersion), kOldVersionText);
      return SongLoadStatus::NotDecryptable;
    }
    decrypted = std::move(*plain);
    text = decrypted;
  }

  // Everything that can refuse the text is checked before the current song
  // is cleared, so a refused text never costs the user the song in hand.
  SongTextIndex index(text);
  // The index views text, which may view decrypted, and both are locals that live until loading
  // ends.
  const SongLoadStatus verdict = CheckText(index, check);
  if (verdict != SongLoadStatus::Loaded) return verdict;

  // From here on the song is changed. BeginLoad and FinishLoad bracket every builder call, and the
  // wait cursor and loading dialog are paired the same way.
  services_.builder.BeginLoad(song);
  song.ClearPartsAndTracks();
  services_.view.SetWaitCursor(true);
  services_.view.OpenLoadingDialog();

  // Parts load before normal tracks because normal tracks are read with song.parts.size().
  LoadGeneral(song, index);
  LoadParts(song, index);
  LoadNormalTracks(song, index);
  LoadEffectTracks(song, index);
  LoadGasaTracks(song, index);
  LoadRecordTracks(song, index);

  services_.builder.FinishLoad(song);
  services_.view.CloseLoadingDialog();
  services_.view.SetWaitCursor(false);
  return SongLoadStatus::Loaded;
}

SongLoadStatus SongTextLoader::CheckText(SongTextIndex& text, ServiceCheck check) {
  // The version is read again through the index, so it comes from the deciphered text when there
  // was one.
  const std::string version = RemoveZeroDots(Value(text, kGeneral, "file_version"));
  if (platform::ParseLeadingInt(version) < 970) {
    services_.messages.ShowErrorMessage(std::to_string(kMessageOldVersion), kOldVersionText);
    return SongLoadStatus::OldVersion;
  }

  if (check == ServiceCheck::On) {
    const SongSite site = services_.session.Site();
    // A login holding the any-service bit skips this check. Otherwise servicename must equal the
    // site code, or be empty when the site code is QLN.
    if ((site.permissionFlags & SongSite::kAcceptAnyService) == 0) {
      const std::string service = Value(text, kGeneral, "servicename");
      const bool accepted = service == site.siteCode || (site.siteCode == "QLN" && service.empty());
      if (!accepted) {
        services_.messages.ShowErrorMessage(std::to_string(kMessageForeignService), kForeignServiceText);
        return SongLoadStatus::ForeignService;
      }
    }
  }

  // The style id goes to the style catalog queries; a non-numeric one is as
  // good as none.
  if (!IsCatalogId(Value(text, kGeneral, "styleid"))) {
    // A styleid that is missing or not made of digits is reported the same way.
    ReportMissing(kGeneral, "styleid");
    return SongLoadStatus::MissingStyleId;
  }
  return SongLoadStatus::Loaded;
}

void SongTextLoader::LoadGeneral(SongDocument& song, SongTextIndex& text) {
  SongHeader& header = song.header;
  SongView& view = services_.view;
  SongBuilder& builder = services_.builder;

  // userid is not read: the song keeps the logged-in user as its owner. A
  // song made without a login has none, and reads as any other.
  std::string title = platform::Trim(Value(text, kGeneral, "title"));
  const SongSite site = services_.session.Site();
  // Only on site QLN with option "1" is the trimmed placeholder title swapped for the replacement.
  if (site.siteCode == "QLN" && site.siteOption == "1" && title == kPlaceholderTitle)
    title = kPlaceholderTitleReplacement;
  header.title = title;
  view.ShowTitle(header.title);

  header.style.styleId = Value(text, kGeneral, "styleid");
  builder.ApplyStyle(song);

  // Without a mastervolume key, the default "1000" is parsed.
  header.SetMasterVolume(ParseLeadingInt32(Value(text, kGeneral, "mastervolume", "1000")));
  view.ShowMasterVolume(header.MasterVolume());

  const std::string tempoId = CatalogIdOr(Value(text, kGeneral, "tempoid", "2"), "2");
  // ApplyTempo runs only when the tempo id actually changes.
  if (tempoId != header.style.tempoId) {
    header.style.tempoId = tempoId;
    builder.ApplyTempo(song);
  }

  header.style.keyId = CatalogIdOr(Value(text, kGeneral, "keyid", "2"), "2");
  // An unknown tempo keeps the BPM in hand rather than a BPM of 0.
  const int bpm = ParseLeadingInt32(services_.content.BpmOfTempo(header.style.tempoId));
  if (bpm > 0) header.style.bpm = bpm;
  view.ShowKey(header.style.keyId, services_.content.KeyName(header.style.keyId));

  // The default is the current bar count, so a missing key leaves it unchanged, and the view shows
  // what SetFadeOutBars returns.
  const int bars = header.SetFadeOutBars(
      ParseLeadingInt32(Value(text, kGeneral, "fadeout_time", std::to_string(header.FadeOutBars()))));
  view.ShowFadeOutBars(std::to_string(bars));

  // The text stores milliseconds and the header stores seconds. The default is the current value:
  // 1.5 s formats as "1500.000000", reads back as 1500 and divides to 1.5.
  const std::string currentEffectFade =
      header.EffectFadeOutSec() != 0.0 ? FormatFixed6(header.EffectFadeOutSec() * 1000.0) : "0";
  header.SetEffectFadeOutSec(
      ParseLeadingInt32(Value(text, kGeneral, "effect_fadeout_time", currentEffectFade)) / 1000.0);

  std::string masterDsp = Value(text, kGeneral, "master_dsp_id");
  // A master DSP id that fails ParseDecimal is cleared, and an empty one stays empty.
  header.masterDspId = masterDsp.empty() || platform::ParseDecimal(masterDsp) ? masterDsp : "";
  builder.ApplyMasterDsp(song);

  std::string eventNo = Value(text, kGeneral, "event_no");
  header.eventNo = eventNo.empty() || IsCatalogId(eventNo) ? eventNo : "";
  builder.ApplyEventNo(song);

  // These five values are stored exactly as read, with no check.
  header.trackDelete = Value(text, kGeneral, "track_delete");
  header.partAdd = Value(text, kGeneral, "part_add");
  header.partDelete = Value(text, kGeneral, "part_delete");
  header.partMove = Value(text, kGeneral, "part_move");
  header.partCopy = Value(text, kGeneral, "part_copy");
}

void SongTextLoader::LoadParts(SongDocument& song, SongTextIndex& text) {
  for (PartLoad& part : ReadPartSection(text)) {
    // Chord ids go to block queries; a non-numeric one becomes chord "0".
    song.AppendPart(CatalogIdOr(std::move(part.codeId), "0"), std::move(part.codeText), std::move(part.codeType));
  }
  // PartsLoaded runs once, after every part has been appended.
  services_.builder.PartsLoaded(song);
}

void SongTextLoader::LoadNormalTracks(SongDocument& song, SongTextIndex& text) {
  SongContentCheck& content = services_.content;
  // Section numbers start at 1. The first section ReadNormalTrackSection cannot read ends the
  // list, while a track that fails a check is skipped and the next number is tried.
  for (size_t n = 1;; ++n) {
    const std::string section = NumberedSection("TRACK", n);
    const std::optional<NormalTrackLoad> read = ReadNormalTrackSection(text, section, song.parts.size());
    if (!read) break;
    const NormalTrackLoad& track = *read;
    // A missing variation or tone id is reported as error 1005, while the later checks skip the
    // track silently.
    if (track.variationId.empty()) {
      ReportMissing(section, "trackvariationid");
      continue;
    }
    if (track.toneId.empty()) {
      ReportMissing(section, "toneid");
      continue;
    }
    // Effect, record and lyrics tracks have their own sections and classes.
    if (!IsNormalTrackId(track.trackId)) continue;
    if (!IsCatalogId(track.trackId) || !IsCatalogId(track.variationId) || !IsCatalogId(track.toneId))
      continue;
    // The second variation id is optional, but when present it must be digits.
    if (!track.variation2Id.empty() && !IsCatalogId(track.variation2Id)) continue;
    if (!content.VariationExists(track.trackId, track.variationId)) continue;
    if (!content.ToneExists(track.trackId, track.variationId, track.toneId)) continue;
    bool blocksExist = true;
    for (const std::string& blockId : track.blockIds) {
      // An empty block id or "0" means no block and is not checked. Any other id must be digits
      // and must exist for the track and tone, or the whole track is skipped.
      if (blockId.empty() || blockId == "0") continue;
      if (!IsCatalogId(blockId) || !content.BlockExists(track.trackId, track.toneId, blockId)) {
        blocksExist = false;
        break;
      }
    }
    if (!blocksExist) continue;
    services_.builder.AddNormalTrack(song, track);
  }
}

bool SongTextLoader::LoadEffectTrack(SongDocument& song, SongTextIndex& text, const std::string& section,
                                     bool legacy) {
  std::string missingKey;
  std::optional<EffectTrackLoad> track = ReadEffectTrackSection(text, section, &missingKey);
  if (!track) return legacy;  // an empty legacy section is skipped, a numbered one ends the list
  if (track->trackName.empty())
    track->trackName = services_.messages.LookupMessage("NAMES", "EFFECT_TRACK", kDefaultEffectTrackName);
  // A missing key is reported, but the track is still added.
  if (!missingKey.empty()) ReportMissing(section, missingKey);
  services_.builder.AddEffectTrack(song, *track);
  return true;
}

void SongTextLoader::LoadEffectTracks(SongDocument& song, SongTextIndex& text) {
  // The unnumbered legacy section comes first, then numbered sections from 0 until the first one
  // that is absent.
  LoadEffectTrack(song, text, "EFFECTTRACK", true);
  for (size_t n = 0;; ++n)
    if (!LoadEffectTrack(song, text, NumberedSection("EFFECTTRACK", n), false)) break;
}

void SongTextLoader::LoadGasaTracks(SongDocument& song, SongTextIndex& text) {
  // Gasa sections, like record sections, are numbered from 1 and stop at the first absent one.
  for (size_t n = 1;; ++n) {
    const std::optional<GasaTrackLoad> track = ReadGasaTrackSection(text, NumberedSection("GASATRACK", n));
    if (!track) break;
    services_.builder.AddGasaTrack(song, *track);
  }
}

void SongTextLoader::LoadRecordTracks(SongDocument& song, SongTextIndex& text) {
  for (size_t n = 1;; ++n) {
    const std::optional<RecordTrackLoad> track = ReadRecordTrackSection(text, NumberedSection("RECORDTRACK", n));
    if (!track) break;
    services_.builder.AddRecordTrack(song, *track);
  }
}

}  // namespace song
