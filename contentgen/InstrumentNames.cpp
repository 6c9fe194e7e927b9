/*
 * Looks up Korean, English and Japanese display names in static tables built on first call. Tracks
 * are found by id, tones by role and program, block kinds by a switch, and styles straight from
 * the style's own fields. Unknown track ids give empty names, unknown kits a generic kit name, and
 * unknown programs a numbered tone name.
 */
#include "contentgen/InstrumentNames.h"

#include <map>

namespace contentgen {

Names TrackNames(int trackId) {
  // Only track ids 1 to 18 are listed; any other id returns three empty strings.
  static const std::map<int, Names> names = {
      {1, {"피아노", "Piano", "ピアノ"}},  {2, {"베이스", "Bass", "ベース"}},
      {3, {"기타", "Guitar", "ギター"}},   {4, {"스트링", "Strings", "ストリングス"}},
      {5, {"패드", "Pad", "パッド"}},      {6, {"리드", "Lead", "リード"}},
      {7, {"브라스", "Brass", "ブラス"}},  {8, {"퍼커션", "Percussion", "パーカッション"}},
      {9, {"드럼", "Drums", "ドラム"}},    {10, {"효과음", "Sound Effects", "効果音"}},
      {11, {"보컬", "Vocal", "ボーカル"}}, {12, {"예비", "Reserved", "予備"}},
      {13, {"랩", "Rap", "ラップ"}},       {14, {"녹음", "Recording", "録音"}},
      {15, {"가사", "Lyrics", "歌詞"}},    {16, {"키보드", "Keys", "キーボード"}},
      {17, {"테마", "Theme", "テーマ"}},   {18, {"FX 악기", "FX Instrument", "FX楽器"}},
  };
  const auto it = names.find(trackId);
  return it == names.end() ? Names{"", "", ""} : it->second;
}

Names ToneNames(Role role, int program) {
  // Drum and percussion roles use the program as a kit number, so one number can name a kit here
  // and a melodic tone below.
  if (role == Role::Drums || role == Role::Percussion) {
    static const std::map<int, Names> kits = {
        {0, {"스탠다드 킷", "Standard Kit", "スタンダード・キット"}},
        {8, {"룸 킷", "Room Kit", "ルーム・キット"}},
        {16, {"파워 킷", "Power Kit", "パワー・キット"}},
        {24, {"일렉트로닉 킷", "Electronic Kit", "エレクトロニック・キット"}},
        {25, {"808 킷", "808 Kit", "808キット"}},
        {32, {"재즈 킷", "Jazz Kit", "ジャズ・キット"}},
        {40, {"브러시 킷", "Brush Kit", "ブラシ・キット"}},
    };
    const auto it = kits.find(program);
    // Any kit number not listed falls back to the plain kit name rather than to empty names.
    return it == kits.end() ? Names{"킷", "Kit", "キット"} : it->second;
  }
  // Melodic programs are keyed by zero-based program number.
  static const std::map<int, Names> programs = {
      {0, {"그랜드 피아노", "Grand Piano", "グランドピアノ"}},
      {1, {"브라이트 피아노", "Bright Piano", "ブライトピアノ"}},
      {4, {"일렉트릭 피아노", "Electric Piano", "エレクトリックピアノ"}},
      {5, {"FM 피아노", "FM Piano", "FMピアノ"}},
      {7, {"클라비넷", "Clavinet", "クラビネット"}},
      {11, {"비브라폰", "Vibraphone", "ビブラフォン"}},
      {16, {"드로바 오르간", "Drawbar Organ", "ドローバーオルガン"}},
      {17, {"퍼커시브 오르간", "Percussive Organ", "パーカッシブオルガン"}},
      {21, {"아코디언", "Accordion", "アコーディオン"}},
      {22, {"하모니카", "Harmonica", "ハーモニカ"}},
      {24, {"나일론 기타", "Nylon Guitar", "ナイロンギター"}},
      {25, {"어쿠스틱 기타", "Steel Guitar", "スチールギター"}},
      {26, {"재즈 기타", "Jazz Guitar", "ジャズギター"}},
      {27, {"클린 기타", "Clean Guitar", "クリーンギター"}},
      {28, {"뮤트 기타", "Muted Guitar", "ミュートギター"}},
      {29, {"오버드라이브 기타", "Overdrive Guitar", "オーバードライブギター"}},
      {30, {"디스토션 기타", "Distortion Guitar", "ディストーションギター"}},
      {32, {"콘트라베이스", "Acoustic Bass", "ウッドベース"}},
      {33, {"핑거 베이스", "Finger Bass", "フィンガーベース"}},
      {34, {"피크 베이스", "Pick Bass", "ピックベース"}},
      {35, {"프렛리스 베이스", "Fretless Bass", "フレットレスベース"}},
      {36, {"슬랩 베이스", "Slap Bass", "スラップベース"}},
      {38, {"신스 베이스", "Synth Bass", "シンセベース"}},
      {39, {"신스 베이스 2", "Synth Bass 2", "シンセベース2"}},
      {45, {"피치카토", "Pizzicato", "ピチカート"}},
      {47, {"팀파니", "Timpani", "ティンパニ"}},
      {48, {"스트링 앙상블", "String Ensemble", "ストリングアンサンブル"}},
      {49, {"슬로 스트링", "Slow Strings", "スローストリングス"}},
      {50, {"신스 스트링", "Synth Strings", "シンセストリングス"}},
      {52, {"콰이어 아", "Choir Aahs", "クワイア・アー"}},
      {53, {"보이스 우", "Voice Oohs", "ボイス・ウー"}},
      {54, {"신스 보이스", "Synth Voice", "シンセボイス"}},
      {55, {"오케스트라 히트", "Orchestra Hit", "オーケストラヒット"}},
      {56, {"트럼펫", "Trumpet", "トランペット"}},
      {57, {"트롬본", "Trombone", "トロンボーン"}},
      {61, {"브라스 섹션", "Brass Section", "ブラスセクション"}},
      {62, {"신스 브라스", "Synth Brass", "シンセブラス"}},
      {65, {"알토 색소폰", "Alto Sax", "アルトサックス"}},
      {66, {"테너 색소폰", "Tenor Sax", "テナーサックス"}},
      {71, {"클라리넷", "Clarinet", "クラリネット"}},
      {73, {"플루트", "Flute", "フルート"}},
      {80, {"스퀘어 리드", "Square Lead", "スクエアリード"}},
      {81, {"소우 리드", "Saw Lead", "ノコギリ波リード"}},
      {88, {"뉴에이지 패드", "New Age Pad", "ニューエイジパッド"}},
      {89, {"웜 패드", "Warm Pad", "ウォームパッド"}},
      {90, {"폴리신스 패드", "Polysynth Pad", "ポリシンセパッド"}},
      {91, {"콰이어 패드", "Choir Pad", "クワイアパッド"}},
      {94, {"헤일로 패드", "Halo Pad", "ヘイローパッド"}},
      {95, {"스윕 패드", "Sweep Pad", "スウィープパッド"}},
      {105, {"밴조", "Banjo", "バンジョー"}},
      {119, {"리버스 심벌", "Reverse Cymbal", "リバースシンバル"}},
  };
  const auto it = programs.find(program);
  if (it != programs.end()) return it->second;
  // Unlisted programs are shown one-based, so program 40 becomes "Tone 41".
  const std::string n = std::to_string(program + 1);
  return {"음색 " + n, "Tone " + n, "音色 " + n};
}

Names BlockKindNames(BlockKind kind) {
  switch (kind) {
    case BlockKind::Basic:
      return {"기본", "Basic", "ベーシック"};
    case BlockKind::Variation:
      return {"변주", "Variation", "バリエーション"};
    case BlockKind::Fill:
      return {"필인", "Fill", "フィル"};
    case BlockKind::Break:
      return {"브레이크", "Break", "ブレイク"};
    case BlockKind::Ending:
      return {"엔딩", "Ending", "エンディング"};
    case BlockKind::Intro:
      return {"인트로", "Intro", "イントロ"};
    case BlockKind::Pickup:
      return {"픽업", "Pickup", "ピックアップ"};
  }
  // Reached only for a value outside the enum; returns three empty names.
  return {};
}

// Copies the style's own names, with no table lookup.
Names StyleNames(const StyleDef& style) { return {style.kor, style.eng, style.jpn}; }

}  // namespace contentgen
