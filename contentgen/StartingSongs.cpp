/*
 * Builds the pack's starting songs. For each selected style and tempo it plans two songs from the
 * style's chord progressions, fills one track per arranged role with the pack's blocks, protects
 * the song text and adds file-list and remake rows to the pack's pattern tables. When the pack has
 * an event, the first song also produces an event copy. At the end, the packages of blocks used by
 * each genre's first song are marked for prerendering. It reads the pack's variations, tones,
 * block keys and packages, so these must already be filled in.
 */
#include "contentgen/StartingSongs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "contentgen/Harmony.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/SongDocument.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"

namespace contentgen {

namespace {

enum class Section { Intro, Verse, Chorus, Bridge, Ending };

// One chord slot of the song; lastOfSection lets drums play a fill on the last part of a verse or
// chorus.
struct PlannedPart {
  Section section;
  int chordId;
  bool lastOfSection;
};

// The families of a song in track order, and the sections each plays in
// (every family plays the ending).
struct TrackPlan {
  Role role;
  bool intro, verse, chorus, bridge;
};

// Track order of the song. A role without a variation for the style and tempo is skipped, and at
// most nine tracks are made.
const std::vector<TrackPlan> kArrangement = {
    {Role::Drums, true, true, true, true},    {Role::Bass, true, true, true, true},
    {Role::Piano, true, true, true, true},    {Role::Guitar, false, true, true, false},
    {Role::Pad, true, false, true, true},     {Role::Strings, false, false, true, true},
    {Role::Keys, false, true, false, true},   {Role::Lead, false, false, true, true},
    {Role::Brass, false, false, true, false}, {Role::Percussion, false, true, true, false},
};

// Examples: drums on the last verse part play Fill, drums in the bridge play Break, and every role
// plays Ending in the ending part.
BlockKind KindFor(Role role, const PlannedPart& part) {
  switch (part.section) {
    case Section::Intro:
      return role == Role::Drums ? BlockKind::Intro : BlockKind::Basic;
    case Section::Verse:
      if (role == Role::Drums && part.lastOfSection) return BlockKind::Fill;
      return BlockKind::Basic;
    case Section::Chorus:
      if (role == Role::Drums && part.lastOfSection) return BlockKind::Fill;
      return role == Role::Lead || role == Role::Brass ? BlockKind::Basic : BlockKind::Variation;
    case Section::Bridge:
      if (role == Role::Drums) return BlockKind::Break;
      return role == Role::Lead ? BlockKind::Variation : BlockKind::Basic;
    case Section::Ending:
      return BlockKind::Ending;
  }
  return BlockKind::Basic;
}

// Drums get the highest track volume at 900, pads and percussion the lowest at 600, and roles not
// listed get 680.
int RoleVolumeForSong(Role role) {
  switch (role) {
    case Role::Drums:
      return 900;
    case Role::Bass:
      return 850;
    case Role::Piano:
      return 800;
    case Role::Lead:
      return 750;
    case Role::Pad:
    case Role::Percussion:
      return 600;
    default:
      return 680;
  }
}

bool Plays(const TrackPlan& plan, Section section) {
  switch (section) {
    case Section::Intro:
      return plan.intro;
    case Section::Verse:
      return plan.verse;
    case Section::Chorus:
      return plan.chorus;
    case Section::Bridge:
      return plan.bridge;
    case Section::Ending:
      return true;
  }
  return false;
}

// Keeps only ASCII letters and digits, lower-cased, for file names; for example, "Hip Hop" gives
// "hiphop".
std::string ToLowerAsciiWord(std::string text) {
  std::string out;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// When the tone lacks the wanted kind, this falls back to the same chord's Basic block, and then
// to 0, meaning no block.
int BlockOf(const ToneInfo& tone, int chordId, BlockKind kind) {
  auto it = tone.blocks.find({chordId, kind});
  if (it == tone.blocks.end()) it = tone.blocks.find({chordId, BlockKind::Basic});
  return it == tone.blocks.end() ? 0 : it->second;
}

// A protected blob travels through a URL-unescaping reader when it is
// fetched over HTTP; a "%XX" in it would be decoded and the file broken.
bool SurvivesUrlUnescape(const std::string& blob) {
  // Checks only positions that still leave room for a full three-character escape, so a "%4" at
  // the very end does not count.
  for (size_t i = 0; i + 2 < blob.size(); ++i) {
    if (blob[i] == '%' && std::isxdigit(static_cast<unsigned char>(blob[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(blob[i + 2]))) {
      return false;
    }
  }
  return true;
}

// The protected blob changes with the text, so the title is padded with 0 to 63 spaces until a
// blob has no "%XX". If none of the 64 attempts survives, the last blob is returned anyway. The
// title is restored afterwards.
std::string ProtectForUrl(song::SongDocument& doc, const std::string& title) {
  const song::SongTextWriteOptions writeOptions;
  std::string blob;
  for (int attempt = 0; attempt < 64; ++attempt) {
    doc.header.title = title + std::string(static_cast<size_t>(attempt), ' ');
    blob = song::ProtectSongText(song::BuildSongText(doc, writeOptions));
    if (SurvivesUrlUnescape(blob)) break;
  }
  doc.header.title = title;
  return blob;
}

// Returns 0 for a missing column; a column that is present must hold a long long, or std::get
// throws.
long long IntCell(const TableRow& row, const std::string& column) {
  for (const auto& [name, value] : row) {
    if (name == column) return std::get<long long>(value);
  }
  return 0;
}

// Moves the first track that has an event variation onto it: the event's
// variation, tone and blocks (which reuse the content audio).
void MoveTrackToEvent(const PackCatalog& pack, song::SongDocument& doc) {
  const auto variations = pack.event.find("TRACKVARIATION");
  const auto tones = pack.event.find("TONE");
  const auto blocks = pack.event.find("SONGPARAMS");
  if (variations == pack.event.end() || tones == pack.event.end() || blocks == pack.event.end()) return;
  for (auto& trackPtr : doc.tracks) {
    auto* track = dynamic_cast<CData_NormalTrack*>(trackPtr.get());
    // Track 9 is never moved onto the event. std::stoll throws on a track id that is not numeric.
    if (!track || track->TrackId() == "9") continue;
    const long long trackId = std::stoll(track->TrackId());
    for (const auto& tone : tones->second) {
      if (IntCell(tone, "TRACK_ID") != trackId) continue;
      std::map<std::string, std::string> eventBlockOf;
      for (const auto& block : blocks->second) {
        // Maps each content block id (REF_ID) to the event block that reuses it, counting only
        // this tone's blocks.
        if (IntCell(block, "PARENT_ID") == IntCell(tone, "ID")) {
          eventBlockOf[std::to_string(IntCell(block, "REF_ID"))] = std::to_string(IntCell(block, "ID"));
        }
      }
      track->variationId = std::to_string(IntCell(tone, "PARENT_ID"));
      track->toneId = std::to_string(IntCell(tone, "ID"));
      for (auto& item : track->Items()) {
        const auto mapped = eventBlockOf.find(item->blockId);
        // Items whose block has no event counterpart become "0", so the moved track plays only
        // event blocks.
        item->blockId = mapped == eventBlockOf.end() ? "0" : mapped->second;
      }
      // Only the first track with a matching event tone is moved.
      return;
    }
  }
}

}  // namespace

// Turns Roman numerals into chord ids relative to the tonic. A leading "b" lowers the root a
// semitone, a trailing "7" makes a dominant seventh, upper case means major and lower case minor,
// and unknown tokens are dropped. With tonic 2: "IV" gives root 7 major, "vi" root 11 minor, and
// "bVII7" root 0 dominant seventh.
std::vector<int> ProgressionChords(const std::string& progression, int tonic) {
  static const std::map<std::string, int> degrees = {{"i", 0}, {"ii", 2}, {"iii", 4}, {"iv", 5},
                                                     {"v", 7}, {"vi", 9}, {"vii", 11}};
  std::vector<int> chords;
  std::istringstream in(progression);
  std::string token;
  while (in >> token) {
    int shift = 0;
    std::string body = token;
    if (!body.empty() && body[0] == 'b') {
      shift = -1;
      body = body.substr(1);
    }
    bool seventh = false;
    if (!body.empty() && body.back() == '7') {
      seventh = true;
      body.pop_back();
    }
    if (body.empty()) continue;
    const bool upper = std::isupper(static_cast<unsigned char>(body[0]));
    std::string lower;
    for (char c : body) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = degrees.find(lower);
    if (it == degrees.end()) continue;
    // The double modulo keeps the root in 0..11 when the shift makes it negative; for example,
    // tonic 0 with "bi" gives 11.
    const int root = ((tonic + it->second + shift) % 12 + 12) % 12;
    const ChordQuality quality = seventh ? ChordQuality::Dominant7
                                 : upper ? ChordQuality::Major
                                         : ChordQuality::Minor;
    chords.push_back(ChordIdFor(root, quality));
  }
  return chords;
}

std::vector<StartingSong> PlanStartingSongs(PackCatalog& pack, const PackOptions& options,
                                            const std::string& lyricsText) {
  std::vector<StartingSong> songs;
  int remakeId = 0;
  for (const auto& style : StyleCatalog()) {
    if (!options.genres.empty() &&
        std::find(options.genres.begin(), options.genres.end(), style.genreId) == options.genres.end()) {
      continue;
    }
    for (int tempoId : style.tempoIds) {
      // Genre 27 is listed under 14 at 140 BPM; its songs go there.
      const int listedGenre = style.genreId == 27 ? 14 : style.genreId;
      const int bpm = kTempoBpm[tempoId];
      for (int number = 1; number <= 2; ++number) {
        // Keys of the pack: D (id 1, tonic 2) and G (id 2, tonic 7).
        const int keyId = number == 1 ? 2 : 1;
        const int tonic = keyId == 2 ? 7 : 2;
        std::vector<PlannedPart> parts;
        // Cuts a progression to at most limit chords and marks the last kept chord as
        // lastOfSection.
        auto addSection = [&](Section section, const std::string& progression, size_t limit) {
          auto chords = ProgressionChords(progression, tonic);
          if (chords.size() > limit) chords.resize(limit);
          for (size_t i = 0; i < chords.size(); ++i)
            parts.push_back({section, chords[i], i + 1 == chords.size()});
        };
        const int tonicChord = ChordIdFor(tonic, ChordQuality::Major);
        // The intro is one part on the verse's first chord, so style.verse must yield at least one
        // chord before front() is called.
        parts.push_back({Section::Intro, ProgressionChords(style.verse, tonic).front(), true});
        addSection(Section::Verse, style.verse, 4);
        addSection(Section::Chorus, style.chorus, 4);
        // Songs at 110 BPM and up add a two-chord bridge and a second chorus. With four-chord
        // verse and chorus, a fast song has 1+4+4+2+4+1 = 16 parts and a slow one 10.
        if (bpm >= 110) {
          addSection(Section::Bridge, style.bridge, 2);
          addSection(Section::Chorus, style.chorus, 4);
        }
        parts.push_back({Section::Ending, tonicChord, true});

        song::SongDocument doc;
        StartingSong out;
        out.genreId = listedGenre;
        out.tempoId = tempoId;
        out.title = style.eng + " " + std::to_string(bpm) + " #" + std::to_string(number);
        out.fileName =
            ToLowerAsciiWord(style.eng) + "_" + std::to_string(bpm) + "_" + std::to_string(number) + ".rbw";
        doc.header.title = out.title;
        doc.header.userId = "riffbox";
        doc.header.style.styleId = std::to_string(listedGenre);
        doc.header.style.tempoId = std::to_string(tempoId);
        doc.header.style.keyId = std::to_string(keyId);
        doc.header.style.bpm = bpm;
        doc.header.structId = "1";
        doc.header.SetMasterVolume(1000);
        // Song 2 differs from song 1 in its two-bar fade-out, master DSP 1 and the second tone of
        // each variation.
        doc.header.SetFadeOutBars(number == 1 ? 0 : 2);
        if (number == 2) doc.header.masterDspId = "1";
        for (const auto& part : parts) {
          // Each planned chord id must be known to FindChord, since the result is dereferenced
          // without a check.
          const ChordDef& chord = *FindChord(part.chordId);
          doc.AppendPart(std::to_string(chord.id), chord.symbol, "");
        }
        int tracks = 0;
        for (const auto& plan : kArrangement) {
          const VariationInfo* variation = pack.FindVariation(style.genreId, tempoId, plan.role);
          if (!variation || variation->tones.empty()) continue;
          // The count is checked after the skip above, so the limit is nine actual tracks, not
          // nine arrangement entries.
          if (tracks >= 9) break;
          // Song 1 uses a variation's first tone and song 2 its second, wrapping back to the first
          // when there is only one.
          const ToneInfo& tone = variation->tones[(number - 1) % variation->tones.size()];
          auto track = std::make_unique<CData_NormalTrack>(std::to_string(variation->trackId), 2,
                                                           std::to_string(RoleVolumeForSong(plan.role)), "0",
                                                           "0", "1");
          track->variationId = std::to_string(variation->id);
          track->toneId = std::to_string(tone.id);
          track->pan = 63;
          if (plan.role == Role::Drums) {
            const VariationInfo* second = nullptr;
            // The last drums variation with pattern 1 for the same genre and tempo becomes the
            // second drum variation; without one, the primary is repeated.
            for (const auto& v : pack.variations) {
              if (v.genreId == style.genreId && v.tempoId == tempoId && v.role == Role::Drums &&
                  v.pattern == 1)
                second = &v;
            }
            track->variation2Id = second ? std::to_string(second->id) : track->variationId;
          }
          // These track ids take blocks filed under chord 0, whatever the part's chord.
          const bool chordIndependent =
              variation->trackId == 9 || variation->trackId == 13 || variation->trackId == 18;
          for (const auto& part : parts) {
            std::string blockId = "0";
            if (Plays(plan, part.section)) {
              const BlockKind kind = KindFor(plan.role, part);
              const int block = BlockOf(tone, chordIndependent ? 0 : part.chordId, kind);
              if (block) {
                blockId = std::to_string(block);
                out.usedBlocks.push_back({block, kind});
              }
            }
            // Every track gets exactly one item per part, with "0" where it rests or no block
            // exists, so items line up with the parts.
            track->AddItem(std::make_unique<CData_Song>(blockId));
          }
          doc.tracks.push_back(std::move(track));
          ++tracks;
        }
        if (number == 1 && !lyricsText.empty()) {
          // Only song 1 gets the lyrics track, and only when lyrics are given.
          auto gasa = std::make_unique<CData_GasaTrack>("15", CData_Track::kGasaKind, "1000", "0", "0", "1");
          gasa->trackName = "Lyrics";
          gasa->lyrics = lyricsText;
          doc.tracks.push_back(std::move(gasa));
        }
        out.blob = ProtectForUrl(doc, out.title);
        // Runs only for the first song produced and before that song is pushed, so the event song
        // comes first in the song list and in GFILELIST.
        if (songs.empty() && pack.eventNumber > 0) {
          // The demo event's song: the first song, marked with the event and
          // its piano moved onto the event's own variation.
          StartingSong eventSong = out;
          eventSong.fileName = "event_" + std::to_string(pack.eventNumber) + "_1.rbw";
          eventSong.title = "Event " + std::to_string(pack.eventNumber);
          // The event number and the moved track affect only the event blob. eventNo is reset
          // afterwards, and doc is not used again.
          doc.header.eventNo = std::to_string(pack.eventNumber);
          MoveTrackToEvent(pack, doc);
          eventSong.blob = ProtectForUrl(doc, eventSong.title);
          doc.header.eventNo = "0";
          pack.pattern["GFILELIST"].push_back({{"GENRE_ID", listedGenre},
                                               {"FILENAME", eventSong.fileName},
                                               {"TEMPOID", tempoId},
                                               {"EVCODE", pack.eventNumber}});
          songs.push_back(eventSong);
        }
        pack.pattern["GFILELIST"].push_back(
            {{"GENRE_ID", listedGenre}, {"FILENAME", out.fileName}, {"TEMPOID", tempoId}, {"EVCODE", 0}});
        // One remake row per style: the second song of the style's first tempo. FID counts from 1,
        // and every third row takes options.createDate.
        if (number == 2 && tempoId == style.tempoIds.front()) {
          ++remakeId;
          pack.pattern["REMAKEFILE"].push_back(
              {{"FILENAME", out.fileName},
               {"FID", remakeId},
               {"CDATE", remakeId % 3 == 0 ? options.createDate : std::string("2025-04-21")},
               {"GENRE_ID", listedGenre},
               {"FLAG", 4},
               {"KOR", style.kor + " 리메이크"},
               {"ENG", style.eng + " Remake"},
               {"JPN", style.jpn + "・リメイク"}});
        }
        songs.push_back(std::move(out));
      }
    }
  }
  // The first song of each genre plays at once: its packages are rendered
  // by the default build.
  std::set<int> seenGenres;
  std::set<int> starterKeys;
  for (const auto& s : songs) {
    if (!seenGenres.insert(s.genreId).second) continue;
    for (const auto& used : s.usedBlocks) {
      const auto key = pack.blockKeys.find(used.first);
      if (key != pack.blockKeys.end()) starterKeys.insert(key->second);
    }
  }
  for (auto& entry : pack.packages) {
    // Packages with blockKey 0 are not block packages and are never marked here.
    if (entry.blockKey && starterKeys.count(entry.blockKey)) entry.prerender = true;
  }
  return songs;
}

}  // namespace contentgen
