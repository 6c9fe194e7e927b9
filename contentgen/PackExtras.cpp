/*
 * Adds the pack's fixed extras to a PackCatalog: effect-sound categories, tones and blocks with
 * one package each, DSP effect presets, style and tempo preview packages, and a demo event. Rows
 * are appended to the pattern or event table maps under their table names. Each package gets a
 * file path and a recipe that is rendered later. AddDemoEvent reads pack.variations and the
 * pattern SONGPARAM rows, so it only yields event blocks with timing after the generated music is
 * already in the catalog.
 */
#include "contentgen/PackExtras.h"

#include <algorithm>
#include <iterator>

#include "content/SoundNames.h"
#include "contentgen/Harmony.h"
#include "contentgen/InstrumentNames.h"
#include "platform/Text.h"

namespace contentgen {

namespace {

// Every name-bearing row carries its three texts in the KOR, ENG and JPN columns, in that order.
TableRow NameColumns(const Names& n) { return {{"KOR", n.kor}, {"ENG", n.eng}, {"JPN", n.jpn}}; }
void Append(TableRow& row, const TableRow& more) { row.insert(row.end(), more.begin(), more.end()); }

// gm and key become the recipe's gmProgram and gmKey. When gm is -1, synth names the sound
// instead. seconds sets both the recipe length and the SONGTIME column.
struct EffectDef {
  int tone;  // index into the tone list below
  Names names;
  int gm;  // -1: synthesised
  int key;
  const char* synth;
  double seconds;
};

}  // namespace

// Categories get ids 1 to 4, and tones get ids 101 to 109 with PARENT_ID set to category + 1. For
// example, the Birds tone is in category 0, so its parent is 1. Effect blocks start at 500001 and
// point at tone 101 + tone.
void AddEffectSounds(PackCatalog& pack, const PackOptions& options) {
  const Names categories[] = {{"자연", "Nature", "自然"},
                              {"사람", "People", "人"},
                              {"기계", "Machines", "機械"},
                              {"신스 효과", "Synth FX", "シンセ効果"}};
  struct ToneDef {
    int category;
    Names names;
  };
  const ToneDef tones[] = {{0, {"물", "Water", "水"}},          {0, {"새", "Birds", "鳥"}},
                           {1, {"관중", "Crowd", "観衆"}},      {1, {"숨소리", "Breath", "息"}},
                           {2, {"전화", "Phone", "電話"}},      {2, {"탈것", "Vehicles", "乗り物"}},
                           {2, {"소음", "Noises", "ノイズ"}},   {3, {"스윕", "Sweeps", "スウィープ"}},
                           {3, {"신호", "Signals", "シグナル"}}};
  const EffectDef effects[] = {
      {0, {"파도", "Waves", "波"}, 122, 60, nullptr, 6.0},
      {0, {"파도 (짧게)", "Waves (short)", "波（短い）"}, 122, 60, nullptr, 3.0},
      {1, {"새소리", "Bird Song", "さえずり"}, 123, 72, nullptr, 4.0},
      {2, {"박수", "Applause", "拍手"}, 126, 60, nullptr, 5.0},
      {3, {"숨소리", "Breath", "息"}, 121, 60, nullptr, 2.0},
      {4, {"전화벨", "Telephone", "電話のベル"}, 124, 60, nullptr, 4.0},
      {5, {"헬리콥터", "Helicopter", "ヘリコプター"}, 125, 60, nullptr, 5.0},
      {6, {"총소리", "Gunshot", "銃声"}, 127, 60, nullptr, 2.0},
      {6, {"기타 잡음", "Fret Noise", "フレットノイズ"}, 120, 60, nullptr, 2.0},
      {7, {"업 스윕", "Sweep Up", "アップスウィープ"}, -1, 0, "sweepup", 2.0},
      {7, {"다운 스윕", "Sweep Down", "ダウンスウィープ"}, -1, 0, "sweepdown", 2.0},
      {7, {"휘익", "Whoosh", "ヒュー"}, -1, 0, "whoosh", 2.5},
      {8, {"레이저", "Laser", "レーザー"}, -1, 0, "laser", 1.0},
      {8, {"클릭", "Click", "クリック"}, -1, 0, "click", 2.0},
      {8, {"삐 소리", "Beep", "ビープ"}, -1, 0, "beep", 3.0},
      {8, {"심장 박동", "Heartbeat", "心臓の鼓動"}, -1, 0, "heartbeat", 3.6},
  };
  // Only the last category takes options.createDate; the others keep the fixed literal date. Only
  // the first category is flagged ISHIT.
  for (int c = 0; c < 4; ++c) {
    TableRow row = {{"ID", c + 1}};
    Append(row, NameColumns(categories[c]));
    Append(row, {{"CREATETIME", c == 3 ? options.createDate : std::string("2025-04-21")},
                 {"ISHIT", c == 0 ? 1 : 0},
                 {"SORTNUM", c + 1},
                 {"ISVISIBLE", 1}});
    pack.pattern["EFFECTTRACK"].push_back(row);
  }
  for (int t = 0; t < static_cast<int>(std::size(tones)); ++t) {
    TableRow row = {{"ID", 101 + t}, {"PARENT_ID", tones[t].category + 1}};
    Append(row, NameColumns(tones[t].names));
    Append(row,
           {{"CREATETIME", std::string("2025-04-21")}, {"ISHIT", 0}, {"SORTNUM", t + 1}, {"ISVISIBLE", 1}});
    pack.pattern["EFFECTTONE"].push_back(row);
  }
  int sort = 0;
  for (const auto& e : effects) {
    // id is computed before SORTNUM's ++sort runs. So the first effect gets id 500001 and SORTNUM
    // 1, and the sixteenth gets id 500016 and SORTNUM 16.
    const int id = 500001 + sort;
    TableRow row = {{"ID", id}, {"PARENT_ID", 101 + e.tone}};
    Append(row, NameColumns(e.names));
    // PREENDTIME is the length in whole milliseconds, truncated toward zero; 2.5 seconds gives
    // 2500.
    const int ms = static_cast<int>(e.seconds * 1000);
    Append(row, {{"SONGTIME", e.seconds},
                 {"CREATETIME", std::string("2025-04-21")},
                 {"ISHIT", 0},
                 {"SORTNUM", ++sort},
                 {"TRACK_ID", 10},
                 {"CHORD_ID", 0},
                 {"REF_ID", 0},
                 {"PRESTARTTIME", 0},
                 {"PREENDTIME", ms}});
    pack.pattern["EFFECTBLOCK"].push_back(row);
    PackageEntry entry;
    // The file path is built from the same id as the EFFECTBLOCK row, which ties the row to its
    // package.
    entry.path = "qlnnew/" + content::EffectSoundPath(std::to_string(id));
    entry.recipe.type = RecipeType::Effect;
    entry.recipe.gmProgram = e.gm;
    entry.recipe.gmKey = e.key;
    // A null synth becomes an empty string in the recipe.
    entry.recipe.synth = e.synth ? e.synth : "";
    entry.recipe.seconds = e.seconds;
    // Offsetting the seed by the block id gives every effect a different seed for the same
    // options.seed.
    entry.recipe.plan.seed = options.seed + id;
    entry.prerender = true;
    pack.packages.push_back(entry);
  }
}

// Each preset becomes one PRESET row with PRESETID p + 1. Each of its units becomes one DSP row,
// linked to the preset by a DSPPRESET row. A unit's params string is semicolon-separated, in the
// parameter order of its type.
void AddEffectPresets(PackCatalog& pack) {
  // Effect type numbers and parameter orders of the sound system's catalog:
  // 1 lowpass, 2 highpass, 3 echo, 4 delay, 5 parametric EQ, 6 chorus,
  // 7 flanger, 8 distortion, 9 compressor, 10 reverb, 11 tremolo, 12 limiter.
  struct Dsp {
    int type;
    const char* params;
  };
  struct Preset {
    char kind;
    Names names;
    std::vector<Dsp> units;
  };
  const std::vector<Preset> presets = {
      {'M', {"스튜디오", "Studio", "スタジオ"}, {{9, "-18;2.5;20;250;4"}, {12, "50;-1;0"}}},
      {'M', {"콘서트 홀", "Concert Hall", "コンサートホール"}, {{10, "0.85;0.4;0.3;0.8;1"}, {12, "50;-1;0"}}},
      {'M', {"라디오", "Radio", "ラジオ"}, {{2, "300;0.7"}, {1, "3500;0.7"}, {9, "-24;4;5;100;8"}}},
      {'M', {"클럽", "Club", "クラブ"}, {{5, "80;1;1.6"}, {9, "-20;3;10;150;5"}, {12, "30;-1;2"}}},
      {'M', {"따뜻하게", "Warm", "ウォーム"}, {{1, "9000;0.7"}, {5, "250;1.5;1.3"}}},
      {'T', {"리버브", "Reverb", "リバーブ"}, {{10, "0.6;0.5;0.35;0.75;1"}}},
      {'T', {"에코", "Echo", "エコー"}, {{3, "375;0.35;1;0.4"}}},
      {'T', {"코러스", "Chorus", "コーラス"}, {{6, "0.6;0.4;30;0.8;0.04;0"}}},
      {'T', {"플랜저", "Flanger", "フランジャー"}, {{7, "0.5;0.5;0.8;0.2"}}},
      {'T', {"디스토션", "Distortion", "ディストーション"}, {{8, "0.6"}, {1, "6000;0.7"}}},
      {'T', {"트레몰로", "Tremolo", "トレモロ"}, {{11, "6;0.7"}}},
      {'T', {"전화기", "Telephone", "電話"}, {{2, "500;0.7"}, {1, "3000;0.7"}}},
  };
  // dspId keeps counting across presets, so DSP ids are unique in the pack. Studio takes DSP 1 and
  // 2, Concert Hall takes 3 and 4, and Radio takes 5 to 7.
  int dspId = 0;
  for (size_t p = 0; p < presets.size(); ++p) {
    const int presetId = static_cast<int>(p + 1);
    TableRow row = {{"PRESETID", presetId}};
    Append(row, NameColumns(presets[p].names));
    // The kind character is stored as a one-character string.
    Append(row, {{"PRESET_TYPE", std::string(1, presets[p].kind)}});
    pack.pattern["PRESET"].push_back(row);
    for (const auto& unit : presets[p].units) {
      ++dspId;
      pack.pattern["DSP"].push_back(
          {{"DSPID", dspId}, {"DSPTYPE", unit.type}, {"DSPPARAM", std::string(unit.params)}});
      pack.pattern["DSPPRESET"].push_back({{"PRESETID", presetId}, {"DSPID", dspId}});
    }
  }
}

// A style name "X" at 110 bpm gives "X_110".
std::string TempoPreviewText(const std::string& styleName, int bpm) {
  return styleName + "_" + std::to_string(bpm);
}

// Considers each style whose genre is selected, or every style when options.genres is empty. For
// example, a style with two tempo ids and three names yields 3 style previews plus 6 tempo
// previews, 9 packages in all.
void AddPreviews(PackCatalog& pack, const PackOptions& options) {
  for (const auto& style : StyleCatalog()) {
    if (!options.genres.empty() &&
        std::find(options.genres.begin(), options.genres.end(), style.genreId) == options.genres.end()) {
      continue;
    }
    const Names names = StyleNames(style);
    for (int tempoId : style.tempoIds) {
      PackageEntry entry;
      entry.recipe.type = RecipeType::Preview;
      entry.recipe.plan.role = Role::Theme;
      entry.recipe.plan.genreId = style.genreId;
      // kTempoBpm is indexed by tempo id, with ids 1 to 4 holding real tempos; index 0 holds 0.
      entry.recipe.plan.bpm = kTempoBpm[tempoId];
      entry.recipe.plan.chordId = ChordIdFor(7, ChordQuality::Major);  // G, the default key
      entry.recipe.plan.program = TonePrograms(Role::Keys, style).front();
      entry.recipe.plan.seed = options.seed + style.genreId;
      entry.prerender = true;
      // One entry is reused and only its path changes. push_back stores a copy each time, so every
      // preview of this tempo gets the same recipe.
      for (const std::string* name : {&names.kor, &names.eng, &names.jpn}) {
        // The style preview is added once per name, on the style's first tempo only.
        if (tempoId == style.tempoIds.front()) {
          entry.path = content::PresongPath(*name, content::PresongKind::Style);
          pack.packages.push_back(entry);
        }
        entry.path =
            content::PresongPath(TempoPreviewText(*name, kTempoBpm[tempoId]), content::PresongKind::Tempo);
        pack.packages.push_back(entry);
      }
    }
  }
}

// Must run after the music variations and the pattern SONGPARAM rows exist, because it copies from
// both. Sets the event number to 7, which later tags every MUBOTCHORD row.
void AddDemoEvent(PackCatalog& pack, const PackOptions& options, const std::string& eventKey) {
  pack.eventNumber = 7;
  // The key is stored in two rows; the program concatenates them.
  pack.event["EVENT_INFO"].push_back({{"EVENT_KEYSTRING", eventKey.substr(0, 16)}});
  // substr(16) throws std::out_of_range when eventKey is shorter than 16 characters. Any
  // characters past the sixteenth all go into this second row.
  pack.event["EVENT_INFO"].push_back({{"EVENT_KEYSTRING", eventKey.substr(16)}});
  // One event variation per family of the first genre's home tempo: the
  // event's own ids, reusing the content audio through REF_ID.
  int variationId = 900001;
  int toneId = 900001;
  // Block ids keep counting across all selected families, so every event block in every SONGPARAM
  // table gets a distinct id starting at 9000001.
  int blockId = 9000001;
  int sort = 0;
  for (const auto& v : pack.variations) {
    const StyleDef* style = FindStyle(v.genreId);
    // A variation is skipped when its genre has no style, when it is not at the style's first
    // tempo, or when its pattern is not 0. It is also skipped when its genre differs from the
    // first variation's genre or its role is not Bass, Piano, Drums or Pad.
    if (!style || v.tempoId != style->tempoIds.front() || v.pattern != 0) continue;
    if (v.genreId != pack.variations.front().genreId) continue;
    if (v.role != Role::Bass && v.role != Role::Piano && v.role != Role::Drums && v.role != Role::Pad)
      continue;
    const Names track = TrackNames(v.trackId);
    TableRow row = {{"ID", variationId}, {"TRACK_ID", v.trackId}, {"PARENT_ID", 0}, {"TEMPOID", v.tempoId}};
    Append(row, NameColumns({"이벤트 " + track.kor, "Event " + track.eng, "イベント・" + track.jpn}));
    Append(row, {{"VOLUME", 900},
                 {"PAN", 63},
                 {"ARRANGE", std::string("E")},
                 {"RGB", std::string("0xFF8800")},
                 {"CREATETIME", options.createDate},
                 {"ISHIT", 1},
                 {"SORTNUM", ++sort},
                 {"ISVISIBLE", 1}});
    pack.event["TRACKVARIATION"].push_back(row);
    // Only the first tone is used, so a kept variation must have at least one tone.
    const ToneInfo& tone = v.tones.front();
    TableRow toneRow = {
        {"ID", toneId}, {"TRACK_ID", v.trackId}, {"PARENT_ID", variationId}, {"TONE_ID", tone.program + 1}};
    Append(toneRow, NameColumns(ToneNames(v.role, tone.program)));
    Append(toneRow, {{"ISVISIBLE", 1}, {"ISHIT", 1}, {"SORTNUM", 1001}});
    pack.event["TONE"].push_back(toneRow);
    const std::string letter = BlockLetter(v.trackId);
    // tone.blocks is ordered by chord id, then kind. Only Basic and Ending blocks are copied, and
    // each one points back at its content block through REF_ID.
    for (const auto& [cell, contentBlock] : tone.blocks) {
      if (cell.second != BlockKind::Basic && cell.second != BlockKind::Ending) continue;
      TableRow block = {{"ID", blockId++},     {"REF_ID", contentBlock}, {"TRACK_ID", v.trackId},
                        {"PARENT_ID", toneId}, {"CHORD_ID", cell.first}, {"TIME", 0},
                        {"PREPLAY", 0},        {"VOLUME", 1000},         {"PAN", 63}};
      Append(block, NameColumns(BlockKindNames(cell.second)));
      Append(block, {{"CREATETIME", options.createDate},
                     {"ISHIT", 1},
                     {"SORTNUM", cell.second == BlockKind::Basic ? 1 : 2},
                     {"PRESTARTTIME", 0},
                     {"PREENDTIME", 0}});
      // The table name matches the pattern table that holds the referenced content blocks, which
      // the timing pass below relies on.
      pack.event["SONGPARAM" + letter].push_back(block);
    }
    ++variationId;
    ++toneId;
  }
  // Copy TIME/PREENDTIME from the content rows the event blocks point at.
  for (auto& [table, rows] : pack.event) {
    // rfind with position 0 tests whether the table name starts with SONGPARAM.
    if (table.rfind("SONGPARAM", 0) != 0) continue;
    // Maps each content block id to its TIME, read from the pattern table with the same name.
    std::map<long long, std::pair<long long, long long>> timing;
    for (const auto& row : pack.pattern[table]) {
      long long id = 0, time = 0;
      for (const auto& [column, value] : row) {
        if (column == "ID") id = std::get<long long>(value);
        if (column == "TIME") time = std::get<long long>(value);
      }
      timing[id] = {time, time};
    }
    for (auto& row : rows) {
      long long ref = 0;
      for (const auto& [column, value] : row) {
        if (column == "REF_ID") ref = std::get<long long>(value);
      }
      for (auto& [column, value] : row) {
        // Both TIME and PREENDTIME receive the referenced block's TIME. A REF_ID that is not in
        // the table reads as 0.
        if (column == "TIME" || column == "PREENDTIME") value = timing[ref].first;
      }
    }
  }
  // Event effects and chords.
  pack.event["EFFECTTRACK"].push_back({{"ID", 90},
                                       {"KOR", "이벤트"},
                                       {"ENG", "Event"},
                                       {"JPN", "イベント"},
                                       {"CREATETIME", options.createDate},
                                       {"ISHIT", 1},
                                       {"SORTNUM", 90},
                                       {"ISVISIBLE", 1}});
  pack.event["EFFECTTONE"].push_back({{"ID", 901},
                                      {"PARENT_ID", 90},
                                      {"KOR", "축하"},
                                      {"ENG", "Celebration"},
                                      {"JPN", "お祝い"},
                                      {"CREATETIME", options.createDate},
                                      {"ISHIT", 1},
                                      {"SORTNUM", 1},
                                      {"ISVISIBLE", 1}});
  pack.event["EFFECTBLOCK"].push_back({{"ID", 590001},
                                       {"PARENT_ID", 901},
                                       {"KOR", "박수 갈채"},
                                       {"ENG", "Cheers"},
                                       {"JPN", "喝采"},
                                       {"SONGTIME", 5.0},
                                       {"CREATETIME", options.createDate},
                                       {"ISHIT", 1},
                                       {"SORTNUM", 1},
                                       {"TRACK_ID", 10},
                                       {"CHORD_ID", 0},
                                       {"REF_ID", 0},
                                       {"PRESTARTTIME", 0},
                                       {"PREENDTIME", 5000}});
  // Unlike the regular effect sounds, this package keeps prerender false.
  PackageEntry cheers;
  cheers.path = "qlnnew/" + content::EffectSoundPath(std::to_string(590001));
  cheers.recipe.type = RecipeType::Effect;
  cheers.recipe.gmProgram = 126;
  cheers.recipe.seconds = 5.0;
  cheers.recipe.plan.seed = options.seed + 590001;
  pack.packages.push_back(cheers);
  // Adds one MUBOTCHORD row per listed chord id, each tagged with the event number set above.
  for (int chordId : {3, 8, 10, 17, 20, 27}) {
    pack.event["MUBOTCHORD"].push_back(
        {{"ID", chordId}, {"CURRENTID", 0}, {"MATCHGROUP", 1}, {"EV_CODE", pack.eventNumber}});
  }
}

}  // namespace contentgen
