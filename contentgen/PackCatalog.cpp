/*
 * Builds the in-memory catalog of a pack: the rows of the pattern database tables, the variations
 * with their tones and blocks, and one package entry per distinct block audio. Builder fills a
 * single PackCatalog through its Add steps in a fixed order. AddMusic must run before AddMubot,
 * AddThemes and AddRecommendations, because they read the variations and drum sets it records. Ids
 * come from running counters in the builder, and a few variation ids are reserved for the
 * effect-instrument track at tempo 2.
 */
#include "contentgen/PackCatalog.h"

#include <algorithm>
#include <set>

#include "content/SoundNames.h"
#include "contentgen/Harmony.h"
#include "contentgen/InstrumentNames.h"
#include "platform/Text.h"

namespace contentgen {

namespace {

// Dates before the 60-day "new" window; entries marked new carry the build date.
constexpr const char* kOldDate = "2025-04-21";

// Fixed-role variation ids of the effect-instrument track: two special ("SP")
// and four sub ("SPSUB") variations, at the default tempo.
constexpr int kFxSpecialIds[] = {1080, 1082};
constexpr int kFxSubIds[] = {356, 358, 359, 360};

// Roles kept when coreRolesOnly is set. They are also the only roles a style gets at a tempo other
// than its home tempo.
const std::vector<Role> kCoreRoles = {Role::Drums,  Role::Bass, Role::Piano,
                                      Role::Guitar, Role::Pad,  Role::Strings};

TableRow NameColumns(const Names& n) { return {{"KOR", n.kor}, {"ENG", n.eng}, {"JPN", n.jpn}}; }

void Append(TableRow& row, const TableRow& more) { row.insert(row.end(), more.begin(), more.end()); }

// Per-role level on the same scale as the VOLUME columns, where tracks and blocks are written at
// 1000; roles not listed get 750.
int RoleVolume(Role role) {
  switch (role) {
    case Role::Drums:
      return 1000;
    case Role::Bass:
      return 900;
    case Role::Piano:
    case Role::Theme:
      return 850;
    case Role::Lead:
    case Role::Rap:
    case Role::FxInst:
      return 800;
    case Role::Pad:
      return 650;
    default:
      return 750;
  }
}

// Per-role pan value; roles not listed get 63.
int RolePan(Role role) {
  switch (role) {
    case Role::Guitar:
      return 48;
    case Role::Keys:
      return 80;
    case Role::Brass:
      return 74;
    case Role::Strings:
      return 54;
    case Role::Percussion:
      return 86;
    default:
      return 63;
  }
}

// Block kinds a role's tones get, in this order, which sets each block's SORTNUM. Drums get the
// most, with six kinds; FxInst gets only Basic.
std::vector<BlockKind> KindsFor(Role role) {
  switch (role) {
    case Role::Drums:
      return {BlockKind::Basic, BlockKind::Variation, BlockKind::Fill,
              BlockKind::Break, BlockKind::Ending,    BlockKind::Intro};
    case Role::Bass:
      return {BlockKind::Basic, BlockKind::Variation, BlockKind::Ending, BlockKind::Pickup};
    case Role::Vocal:
      return {BlockKind::Basic, BlockKind::Variation};
    case Role::FxInst:
      return {BlockKind::Basic};
    default:
      return {BlockKind::Basic, BlockKind::Variation, BlockKind::Ending};
  }
}

// Block plans for these roles get chord 0, so one rendering serves every chord of the block.
bool ChordIndependentAudio(Role role) {
  return role == Role::Drums || role == Role::Rap || role == Role::FxInst || role == Role::Percussion;
}

class Builder {
 public:
  explicit Builder(const PackOptions& options) : options_(options) {}

  PackCatalog Build();

 private:
  std::string Date(bool isNew) const { return isNew ? options_.createDate : kOldDate; }
  // An empty genre list offers every style.
  bool Offered(const StyleDef& style) const {
    return options_.genres.empty() ||
           std::find(options_.genres.begin(), options_.genres.end(), style.genreId) != options_.genres.end();
  }
  int NextVariationId();
  void AddTracks();
  void AddChords();
  void AddGenres();
  void AddMusic();
  void AddVariation(const StyleDef& style, int tempoId, Role role, int pattern, int variationId, int parentId,
                    const Names& names, const std::vector<int>& programs, bool prerenderFirst);
  void AddMubot();
  void AddThemes();
  void AddRecommendations();

  const PackOptions& options_;
  PackCatalog pack_;
  int nextVariationId_ = 1;
  int nextToneId_ = 1;
  int nextBlockId_ = 1;
  int nextDrumSetId_ = 1;
  int variationSort_ = 0;
  int entryCounter_ = 0;
  // Ids that NextVariationId skips, so the fixed effect-instrument ids are never handed out twice.
  std::set<int> reservedVariationIds_;
  std::map<std::pair<int, int>, int> drumSetOf_;  // (genre, tempo) -> TRACK_DRUM id
};

// Returns the lowest unreserved id at or after the counter. E.g. with 356 reserved and the counter
// at 356, it returns 357 and leaves the counter at 358.
int Builder::NextVariationId() {
  while (reservedVariationIds_.count(nextVariationId_)) ++nextVariationId_;
  return nextVariationId_++;
}

void Builder::AddTracks() {
  // Creates tracks 1 to 18; colors is indexed by track id, so entry 0 is never read. Track 9 sorts
  // first with SORTNUM 0, and the others sort by id.
  for (int id = 1; id <= 18; ++id) {
    static const int colors[19] = {0,        0x3d7bd9, 0x8e44ad, 0xe67e22, 0xc0392b, 0x16a085, 0xf1c40f,
                                   0xd35400, 0x27ae60, 0x2c3e50, 0x7f8c8d, 0xe84393, 0x95a5a6, 0x6c5ce7,
                                   0xb71540, 0x0984e3, 0x00b894, 0xfdcb6e, 0xa29bfe};
    const bool special = id == 10 || id == 14 || id == 15 || id == 17 || id == 18;
    TableRow row = {{"ID", id}};
    Append(row, NameColumns(TrackNames(id)));
    Append(row, {{"COLOR", colors[id]},
                 {"ISSPECIAL", special ? 1 : 0},
                 {"VOLUME", 1000},
                 {"SORTNUM", id == 9 ? 0 : id}});
    pack_.pattern["TRACK"].push_back(row);
  }
}

void Builder::AddChords() {
  for (const auto& chord : ChordCatalog()) {
    pack_.pattern["CHORD"].push_back(
        {{"ID", chord.id}, {"CHORD1", chord.symbol}, {"CHORD2", chord.longName}});
    // Suggestions after this chord: A the strongest diatonic moves, B the
    // other diatonic neighbours, C colourful borrowed chords.
    const int r = chord.root;
    using Q = ChordQuality;
    // Three suggestion groups, later written as MATCHGROUP 1 to 3. Entries are offsets from the
    // chord's root, e.g. a major chord on root 0 suggests root 5 major and root 7 major first.
    std::vector<std::vector<std::pair<int, Q>>> groups;
    switch (chord.quality) {
      case Q::Major:
        groups = {{{r + 5, Q::Major}, {r + 7, Q::Major}, {r + 9, Q::Minor}, {r + 7, Q::Dominant7}},
                  {{r + 2, Q::Minor}, {r + 4, Q::Minor}, {r + 10, Q::Major}},
                  {{r + 3, Q::Major}, {r + 8, Q::Major}, {r + 5, Q::Minor}}};
        break;
      case Q::Minor:
        groups = {{{r + 5, Q::Minor}, {r + 8, Q::Major}, {r + 3, Q::Major}, {r + 7, Q::Dominant7}},
                  {{r + 10, Q::Major}, {r + 7, Q::Minor}, {r + 5, Q::Major}},
                  {{r + 1, Q::Major}, {r + 9, Q::Dominant7}, {r + 2, Q::Minor}}};
        break;
      case Q::Dominant7:
        groups = {{{r + 5, Q::Major}, {r + 5, Q::Minor}, {r + 5, Q::Dominant7}},
                  {{r + 9, Q::Minor}, {r + 10, Q::Major}, {r + 7, Q::Major}},
                  {{r + 1, Q::Major}, {r + 8, Q::Major}, {r + 3, Q::Minor}}};
        break;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      // Each suggestion becomes one MUBOTCHORD row pairing the suggested chord id with the current
      // chord.
      for (const auto& [root, quality] : groups[g]) {
        pack_.pattern["MUBOTCHORD"].push_back({{"ID", ChordIdFor(root, quality)},
                                               {"CURRENTID", chord.id},
                                               {"MATCHGROUP", static_cast<long long>(g + 1)}});
      }
    }
  }
}

void Builder::AddGenres() {
  int sort = 0;
  for (const auto& style : StyleCatalog()) {
    if (!Offered(style)) continue;
    TableRow row = {{"GENRE_ID", style.genreId}};
    Append(row, NameColumns(StyleNames(style)));
    // Genre 14 is at home at 90 BPM, where its newer twin 27 is not listed.
    Append(row, {{"TEMPOID", style.tempoIds.front()}, {"SORTNUM", ++sort}});
    pack_.pattern["GENRE"].push_back(row);
  }
}

void Builder::AddVariation(const StyleDef& style, int tempoId, Role role, int pattern, int variationId,
                           int parentId, const Names& names, const std::vector<int>& programs,
                           bool prerenderFirst) {
  const int trackId = TrackIdForRole(role);
  // entryCounter_ runs across the whole pack in creation order, so every ninth variation is new
  // and every seventh is a hit.
  const bool isNew = (++entryCounter_ % 9) == 0;
  TableRow row = {{"ID", variationId}, {"TRACK_ID", trackId}, {"PARENT_ID", parentId}, {"TEMPOID", tempoId}};
  Append(row, NameColumns(names));
  // RGB rises by 0x0a0b0c per genre id from 0x406080, e.g. genre 2 gives 0x547698.
  Append(row, {{"VOLUME", RoleVolume(role)},
               {"PAN", RolePan(role)},
               {"ARRANGE", pattern == 0 ? "A" : "B"},
               {"RGB", platform::Format("0x%06X", 0x406080 + style.genreId * 0x0a0b0c)},
               {"CREATETIME", Date(isNew)},
               {"ISHIT", entryCounter_ % 7 == 0 ? 1 : 0},
               {"SORTNUM", ++variationSort_},
               {"ISVISIBLE", 1}});
  pack_.pattern["TRACKVARIATION"].push_back(row);

  VariationInfo info{variationId, trackId, role, style.genreId, tempoId, pattern, {}};
  // tempoId indexes kTempoBpm directly.
  const int bpm = kTempoBpm[tempoId];
  const char* letter = BlockLetter(trackId);
  int toneNumber = 0;
  for (int program : programs) {
    // Each program becomes one tone with a new id; TONE_ID stores the program as 1-based.
    ToneInfo tone{nextToneId_++, program, {}};
    ++toneNumber;
    TableRow toneRow = {
        {"ID", tone.id}, {"TRACK_ID", trackId}, {"PARENT_ID", variationId}, {"TONE_ID", program + 1}};
    Append(toneRow, NameColumns(ToneNames(role, program)));
    Append(toneRow,
           {{"ISVISIBLE", 1}, {"ISHIT", toneNumber == 1 && isNew ? 1 : 0}, {"SORTNUM", 1000 + toneNumber}});
    pack_.pattern["TONE"].push_back(toneRow);

    // Drum, rap and effect tracks (9, 13, 18) get one block per kind under chord 0; every other
    // track gets one block per catalog chord.
    const bool chordTable = !(trackId == 9 || trackId == 13 || trackId == 18);
    std::vector<int> chords;
    if (chordTable) {
      for (const auto& chord : ChordCatalog()) chords.push_back(chord.id);
    } else {
      chords.push_back(0);
    }
    const auto kinds = KindsFor(role);
    for (int chordId : chords) {
      for (size_t k = 0; k < kinds.size(); ++k) {
        const BlockKind kind = kinds[k];
        BlockPlan plan;
        plan.role = role;
        plan.genreId = style.genreId;
        plan.bpm = bpm;
        plan.pattern = pattern;
        plan.kind = kind;
        plan.chordId = ChordIndependentAudio(role) ? 0 : chordId;
        plan.program = program;
        // The seed mixes the pack seed with the variation id and the kind. Each kind gets its own
        // seed, while every tone and chord of that kind in the variation shares it.
        plan.seed = options_.seed ^ static_cast<uint32_t>(variationId * 131 + static_cast<int>(kind));
        const int blockId = nextBlockId_++;
        // Hand percussion sounds the same on every chord: later chords reuse
        // the first chord's audio.
        int refId = 0;
        // Percussion on a later chord points REF_ID at the first chord's block of the same kind.
        // That block was made earlier in the chord loop, so at() finds it in tone.blocks.
        if (role == Role::Percussion && chordId != chords.front()) {
          refId = tone.blocks.at({chords.front(), kind});
        }
        // Times are in milliseconds, and a part is 8 bars of 4 beats. E.g. at 120 BPM partMs =
        // 8*4*60000/120 = 16000 and barMs = 2000, so a 2-beat pickup adds 2*2000/4 = 1000, giving
        // timeMs = 17000.
        const int pickup = BlockKindPickup(kind);
        const int partMs = static_cast<int>(8LL * 4 * 60000 / bpm);
        const int barMs = 4 * 60000 / bpm;
        const int timeMs = partMs + pickup * barMs / 4;
        TableRow block = {{"ID", blockId},        {"REF_ID", refId},     {"TRACK_ID", trackId},
                          {"PARENT_ID", tone.id}, {"CHORD_ID", chordId}, {"TIME", timeMs},
                          {"PREPLAY", pickup},    {"VOLUME", 1000},      {"PAN", 63}};
        Append(block, NameColumns(BlockKindNames(kind)));
        Append(block, {{"CREATETIME", Date(isNew)},
                       {"ISHIT", 0},
                       {"SORTNUM", static_cast<long long>(k + 1)},
                       {"PRESTARTTIME", 0},
                       {"PREENDTIME", timeMs}});
        pack_.pattern[std::string("SONGPARAM") + letter].push_back(block);
        // tone.blocks is keyed by (chord, kind), so later percussion chords can find the first
        // chord's block.
        tone.blocks[{chordId, kind}] = blockId;
        // blockKeys maps every block id to the block whose audio it plays: itself, or the
        // referenced first-chord block.
        pack_.blockKeys[blockId] = refId ? refId : blockId;
        // Only blocks with their own audio get a package; referencing blocks reuse the package of
        // the block they point at.
        if (refId == 0) {
          PackageEntry entry;
          entry.blockKey = blockId;
          entry.path = "qlnnew/" + content::BlockSoundPath(std::to_string(blockId), letter);
          entry.recipe.type = RecipeType::Block;
          entry.recipe.plan = plan;
          // The block a variation or tone previews: first tone, first chord, first kind.
          entry.prerender = prerenderFirst && toneNumber == 1 && chordId == chords.front() && k == 0;
          pack_.packages.push_back(entry);
        }
      }
    }
    info.tones.push_back(tone);
  }
  pack_.variations.push_back(info);
}

void Builder::AddMusic() {
  // Reserves the fixed effect ids before any variation is numbered, so no other variation takes
  // them.
  for (int id : kFxSpecialIds) reservedVariationIds_.insert(id);
  for (int id : kFxSubIds) reservedVariationIds_.insert(id);
  // Tempo is the outer loop, so variation ids and sort numbers run tempo by tempo, and style by
  // style within each tempo.
  for (int tempoId = 1; tempoId <= 4; ++tempoId) {
    for (const auto& style : StyleCatalog()) {
      if (!Offered(style)) continue;
      const auto& tempos = style.tempoIds;
      if (std::find(tempos.begin(), tempos.end(), tempoId) == tempos.end()) continue;
      const bool home = tempos.front() == tempoId;
      const Names styleNames = StyleNames(style);
      for (Role role : style.roles) {
        // FxInst variations are added separately, after all styles of each tempo.
        if (role == Role::FxInst) continue;
        // Away from its home tempo, or when coreRolesOnly is set, a style keeps only the core
        // roles.
        if ((!home || options_.coreRolesOnly) &&
            std::find(kCoreRoles.begin(), kCoreRoles.end(), role) == kCoreRoles.end()) {
          continue;
        }
        const Names track = TrackNames(TrackIdForRole(role));
        auto programs = TonePrograms(role, style);
        // coreRolesOnly also limits each variation to its first two tone programs.
        if (options_.coreRolesOnly && programs.size() > 2) programs.resize(2);
        if (role == Role::Drums) {
          // A drum set per style and tempo holds its two grooves.
          const int setId = nextDrumSetId_++;
          // drumSetOf_ records each set; AddThemes later makes one theme per (genre, tempo) entry.
          drumSetOf_[{style.genreId, tempoId}] = setId;
          TableRow set = {{"ID", setId}};
          Append(set, NameColumns({styleNames.kor + " 드럼", styleNames.eng + " Drums",
                                   styleNames.jpn + "・ドラム"}));
          Append(set, {{"TRACK_ID", 9},
                       {"TEMPO_ID", tempoId},
                       {"CREATETIME", Date(setId % 5 == 0)},
                       {"ISHIT", setId % 4 == 0 ? 1 : 0},
                       {"EVENT_ID", 0},
                       {"SORTNUM", setId}});
          pack_.pattern["TRACK_DRUM"].push_back(set);
          // Each drum set holds two variations, patterns 0 and 1 (A and B), both with the set id
          // as parent.
          for (int pattern = 0; pattern < 2; ++pattern) {
            const char* suffix = pattern == 0 ? " A" : " B";
            AddVariation(style, tempoId, role, pattern, NextVariationId(), setId,
                         {styleNames.kor + " 그루브" + suffix, styleNames.eng + " Groove" + suffix,
                          styleNames.jpn + "・グルーヴ" + suffix},
                         programs, true);
          }
          continue;
        }
        AddVariation(style, tempoId, role, 0, NextVariationId(), 0,
                     {styleNames.kor + " " + track.kor, styleNames.eng + " " + track.eng,
                      styleNames.jpn + "・" + track.jpn},
                     programs, true);
      }
    }
    // Effect instruments: the fixed special ids at the default tempo.
    struct FxVariation {
      Names names;
      std::vector<int> programs;
    };
    const std::vector<FxVariation> fx = {
        {{"임팩트", "Impact", "インパクト"}, {55, 47}},
        {{"라이저", "Riser", "ライザー"}, {119, 95}},
        {{"스윕", "Sweep", "スウィープ"}, {95}},
        {{"리버스", "Reverse", "リバース"}, {119}},
        {{"히트", "Hit", "ヒット"}, {55}},
        {{"팀파니", "Timpani", "ティンパニ"}, {47}},
    };
    // Effect variations borrow the style of the first offered genre, or genre 1 when the genre
    // list is empty. FindStyle must find that style, because the result is dereferenced.
    const StyleDef& fxStyle = *FindStyle(options_.genres.empty() ? 1 : options_.genres.front());
    // All six effect variations appear only at tempo 2 without coreRolesOnly; otherwise just the
    // first two, Impact and Riser.
    const size_t fxCount = tempoId == 2 && !options_.coreRolesOnly ? fx.size() : 2;
    for (size_t i = 0; i < fxCount; ++i) {
      int id = 0;
      if (tempoId == 2) {
        // At tempo 2 the first two get the special ids and the rest the sub ids, e.g. Sweep (i =
        // 2) gets 356. At other tempos they are numbered normally.
        id = i < 2 ? kFxSpecialIds[i] : kFxSubIds[i - 2];
      } else {
        id = NextVariationId();
      }
      AddVariation(fxStyle, tempoId, Role::FxInst, 0, id, 0, fx[i].names, fx[i].programs, true);
    }
  }
}

void Builder::AddMubot() {
  // Genres whose variations are marked B for each genre. Every offered genre id except 27's
  // partner cases must be a key, since at() is used for any variation of another genre.
  static const std::map<int, std::vector<int>> related = {
      {1, {6, 7}},    {2, {13, 11, 7}}, {3, {7, 27, 4}}, {4, {6, 8, 3}}, {5, {10, 13, 12}},
      {6, {4, 1, 8}}, {7, {1, 2, 3}},   {8, {6, 4, 5}},  {9, {12, 4}},   {10, {5, 12}},
      {11, {2, 14}},  {12, {10, 9}},    {13, {5, 2}},    {14, {11, 27}}, {27, {3, 14}}};
  for (const auto& style : StyleCatalog()) {
    if (!Offered(style)) continue;
    std::map<std::pair<int, char>, int> rank;  // (track, value) -> next rank
    for (const auto& v : pack_.variations) {
      if (v.role == Role::FxInst) continue;
      char value = 0;
      // Match values: A for the same genre (genre 27 also takes genre 14's variations), B for a
      // related genre, and C for any other genre's drums (track 9) or bass (track 2). Anything
      // else is skipped.
      if (v.genreId == style.genreId || (style.genreId == 27 && v.genreId == 14)) {
        value = 'A';
      } else {
        const auto& rel = related.at(style.genreId);
        if (std::find(rel.begin(), rel.end(), v.genreId) != rel.end())
          value = 'B';
        else if (v.trackId == 9 || v.trackId == 2)
          value = 'C';
      }
      if (!value) continue;
      // Ranks count from 1 per (track, value) within this style, in variation order, e.g. the
      // third A bass variation gets 3.
      const int r = ++rank[{v.trackId, value}];
      pack_.pattern["MUBOT"].push_back({{"TRACK_ID", v.trackId},
                                        {"TRACKVARI_ID", v.id},
                                        {"GENRE_ID", style.genreId},
                                        {"MATCH_VALUE", std::string(1, value)},
                                        {"MATCH_VALUE_SORTNUM", r}});
    }
  }
}

void Builder::AddThemes() {
  // Theme ids start at 10001 and follow drumSetOf_'s sorted (genre, tempo) order.
  int themeId = 10000;
  for (const auto& [key, drumSet] : drumSetOf_) {
    const auto [genreId, tempoId] = key;
    const StyleDef& style = *FindStyle(genreId);
    const Names n = StyleNames(style);
    ++themeId;
    TableRow theme = {{"ID", themeId}};
    Append(theme, NameColumns({n.kor + " 세트", n.eng + " Set", n.jpn + "・セット"}));
    Append(theme, {{"TRACK_ID", 17},
                   {"TEMPO_ID", tempoId},
                   {"CREATETIME", Date(themeId % 6 == 0)},
                   {"ISHIT", themeId % 5 == 0 ? 1 : 0},
                   {"EVENT_ID", 0},
                   {"SORTNUM", themeId}});
    pack_.pattern["TRACK_DRUM"].push_back(theme);
    for (const auto& v : pack_.variations) {
      // A theme links the pattern-0 variation of each role in its genre and tempo, except theme,
      // rap and vocal roles.
      if (v.genreId != genreId || v.tempoId != tempoId || v.pattern != 0) continue;
      if (v.role == Role::Theme || v.role == Role::Rap || v.role == Role::Vocal) continue;
      pack_.pattern["THEME_TRACKVARIATION_LINK"].push_back(
          {{"PARENTID", themeId}, {"REF_TRACKID", v.trackId}, {"REF_ID", v.id}});
    }
  }
}

void Builder::AddRecommendations() {
  // Only the first variation per (tempo, track) becomes a recommendation; drums and effects are
  // never recommended.
  std::set<std::pair<int, int>> seen;
  for (const auto& v : pack_.variations) {
    if (v.role == Role::Drums || v.role == Role::FxInst) continue;
    if (!seen.insert({v.tempoId, v.trackId}).second) continue;
    const Names track = TrackNames(v.trackId);
    pack_.pattern["RECOMMEND_INFO"].push_back(
        {{"RECOMMEND_NAME", track.eng}, {"RECOMMEND_ID", v.id}, {"TEMPOID", v.tempoId}});
  }
}

PackCatalog Builder::Build() {
  AddTracks();
  AddChords();
  AddGenres();
  AddMusic();
  AddMubot();
  AddThemes();
  AddRecommendations();
  return std::move(pack_);
}

}  // namespace

// Maps a role to its track id; any value the switch does not list falls through to track 1.
int TrackIdForRole(Role role) {
  switch (role) {
    case Role::Piano:
      return 1;
    case Role::Bass:
      return 2;
    case Role::Guitar:
      return 3;
    case Role::Strings:
      return 4;
    case Role::Pad:
      return 5;
    case Role::Lead:
      return 6;
    case Role::Brass:
      return 7;
    case Role::Percussion:
      return 8;
    case Role::Drums:
      return 9;
    case Role::Vocal:
      return 11;
    case Role::Rap:
      return 13;
    case Role::Keys:
      return 16;
    case Role::Theme:
      return 17;
    case Role::FxInst:
      return 18;
  }
  return 1;
}

// The letter selects the SONGPARAM table and the sound path: D for drums, V for vocal, R for rap,
// F for effects and S for every other track.
const char* BlockLetter(int trackId) {
  switch (trackId) {
    case 9:
      return "D";
    case 11:
      return "V";
    case 13:
      return "R";
    case 18:
      return "F";
    default:
      return "S";
  }
}

// Linear search for the first pattern-0 variation matching genre, tempo and role; nullptr when
// there is none.
const VariationInfo* PackCatalog::FindVariation(int genreId, int tempoId, Role role) const {
  for (const auto& v : variations) {
    if (v.genreId == genreId && v.tempoId == tempoId && v.role == role && v.pattern == 0) return &v;
  }
  return nullptr;
}

PackCatalog BuildPackCatalog(const PackOptions& options) {
  Builder builder(options);
  PackCatalog pack = builder.Build();
  return pack;
}

}  // namespace contentgen
