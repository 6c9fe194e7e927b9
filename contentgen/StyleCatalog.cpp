/*
 * Builds, once, the fixed table of genre recipes and answers lookups on it. StyleCatalog keeps the
 * vector from BuildStyles in a function-local static, and FindStyle scans it by genre id.
 * TonePrograms and RoleName map an instrument family to the GM programs a style offers and to a
 * display name. Each StyleDef is filled field by field, with drum grooves written as aggregate
 * initialisers in DrumGroove's member order. Dance Trot is copied from Trot before a few fields
 * are overridden, so edits to Trot carry over to it.
 */
#include "contentgen/StyleCatalog.h"

namespace contentgen {

namespace {

using R = Role;

// Lists all 14 Role enumerators and serves as the roles list of every style except Ballad; a
// style's roles are the families it has variations for.
const std::vector<Role> kBand = {R::Drums, R::Bass, R::Piano, R::Guitar,     R::Strings,
                                 R::Pad,   R::Lead, R::Brass, R::Percussion, R::Vocal,
                                 R::Rap,   R::Keys, R::Theme, R::FxInst};

// Appends styles in genre-id order, except Dance Trot (27), which comes last; FindStyle returns
// the first match, so genre ids must stay unique.
std::vector<StyleDef> BuildStyles() {
  std::vector<StyleDef> s;

  StyleDef ballad;
  ballad.genreId = 1;
  ballad.kor = "발라드";
  ballad.eng = "Ballad";
  ballad.jpn = "バラード";
  // The home tempo comes first in tempoIds, so Ballad is offered at tempo ids 1 and 2 with 1 as
  // home.
  ballad.tempoIds = {1, 2};
  ballad.drumKit = 0;
  // Groove fields in order are kick, snare, hat, openHat, ride, clap, perc, snareKey and percKey.
  // Here the kick lands on sixteenths 0, 8 and 10 and the snare on 4 and 12, and key 37 makes that
  // snare a side stick; empty strings leave a part without a pattern.
  ballad.groove[0] = {"x.......x.x.....", "....x.......x...", "x.o.x.o.x.o.x.o.", "", "", "", "", 37, 54};
  ballad.groove[1] = {"x.....x.x.......", "....x.......x...", "x.o.x.o.x.o.x.o.", "", "", "", "", 38, 54};
  // Bass trace: the root is struck on sixteenth 0 and held through 7, the fifth comes on 8, and
  // the root again on 12, held to the end of the bar.
  ballad.bass[0] = "R-------5---R---";
  ballad.bass[1] = "R-----R-5-----3-";
  // Digits pick single voices of the voicing from low to high, so this plays voices
  // 1,3,2,4,5,4,3,2 on every eighth; the variation below strikes the whole voicing instead.
  ballad.piano[0] = "1.3.2.4.5.4.3.2.";
  ballad.piano[1] = "x-------x---x---";
  ballad.guitar[0] = "1.2.3.4.5.4.3.2.";
  ballad.guitar[1] = "x-----x-x---x---";
  ballad.keys[0] = "x---------------";
  ballad.keys[1] = "x-------x-------";
  ballad.brass = "x---------------";
  ballad.leadRhythm = "x.....x.x...x...";
  ballad.pad = SustainStyle::Swell;
  // Ballad lists 11 of the 14 roles, leaving out Brass, Percussion and Rap, so it has no
  // variations for those families.
  ballad.roles = {R::Drums, R::Bass,  R::Piano, R::Guitar, R::Strings, R::Pad,
                  R::Lead,  R::Vocal, R::Keys,  R::Theme,  R::FxInst};
  // Each progression is space-separated Roman numerals giving scale degree and quality in the
  // major key; ProgressionChords turns them into chord ids and skips tokens it does not know.
  ballad.verse = "I V vi IV";
  ballad.chorus = "IV V iii vi";
  ballad.bridge = "ii V I I";
  s.push_back(ballad);

  StyleDef rock;
  rock.genreId = 2;
  rock.kor = "록";
  rock.eng = "Rock";
  rock.jpn = "ロック";
  rock.tempoIds = {3, 4};
  // drumKit feeds TonePrograms for Drums, which offers {16, 0} here, because any nonzero kit gets
  // kit 0 as its alternative.
  rock.drumKit = 16;
  rock.groove[0] = {"x.....x.x.x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", "", "", "", "", 38, 54};
  // The variation moves the hat pattern into the ride string and adds a ghost snare on the last
  // sixteenth.
  rock.groove[1] = {"x.x...x.x.x...x.", "....X.......X..o", "", "", "x.x.x.x.x.x.x.x.", "", "", 38, 54};
  rock.bass[0] = "R.R.R.R.R.R.R.R.";
  rock.bass[1] = "R.R.R.R.5.5.O.5.";
  rock.piano[0] = "x.x.x.x.x.x.x.x.";
  rock.piano[1] = "x--.x--.x-x-x---";
  rock.guitar[0] = "x.x.x.x.x.x.x.x.";
  rock.guitar[1] = "x--.x--.x--.x-x.";
  rock.keys[0] = "x-------x-------";
  rock.keys[1] = "x---x---x---x---";
  rock.brass = "x--.....x--.....";
  rock.leadRhythm = "x..x..x.x.x.x...";
  rock.leadPentatonic = true;
  rock.powerChords = true;
  rock.strings = SustainStyle::Tremolo;
  rock.roles = kBand;
  rock.verse = "I bVII IV I";
  rock.chorus = "IV I V vi";
  rock.bridge = "vi IV V V";
  s.push_back(rock);

  StyleDef dance;
  dance.genreId = 3;
  dance.kor = "댄스";
  dance.eng = "Dance";
  dance.jpn = "ダンス";
  // Tempo id 4 is Dance's home and 3 its alternative.
  dance.tempoIds = {4, 3};
  dance.drumKit = 24;
  // The basic groove has no snare pattern: the backbeat comes from the clap on sixteenths 4 and
  // 12, and the open hat plays each off-beat eighth. Key 40 gives the variation's snare an
  // electric sound.
  dance.groove[0] = {
      "X...X...X...X...", "", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", "", "....x.......x...", "", 40, 54};
  dance.groove[1] = {"X...X...X...X...",
                     "....x.......x.o.",
                     "xxxxxxxxxxxxxxxx",
                     "..x...x...x...x.",
                     "",
                     "....X.......X...",
                     "",
                     40,
                     54};
  dance.bass[0] = "..R...R...R...R.";
  dance.bass[1] = "..O.R.O.R.O.R.5.";
  dance.piano[0] = "..x...x...x...x.";
  dance.piano[1] = "x..x..x...x..x..";
  dance.guitar[0] = "..x...x...x...x.";
  dance.guitar[1] = "x.x..x.x.x..x.x.";
  dance.keys[0] = "x..x..x...x..x..";
  dance.keys[1] = "x.x.x.x.x.x.x.x.";
  dance.brass = "x..x..x.........";
  dance.leadRhythm = "x.x..x.x..x.x.x.";
  dance.pad = SustainStyle::Pulse;
  dance.strings = SustainStyle::Pulse;
  dance.roles = kBand;
  dance.verse = "vi IV I V";
  dance.chorus = "vi IV I V";
  dance.bridge = "IV V iii vi";
  s.push_back(dance);

  StyleDef hiphop;
  hiphop.genreId = 4;
  hiphop.kor = "힙합";
  hiphop.eng = "Hip-hop";
  hiphop.jpn = "ヒップホップ";
  hiphop.tempoIds = {2, 1};
  // Sets swing to 0.58, above the 0.5 default, and also sets swingSixteenths, as R&B and Funk do.
  hiphop.swing = 0.58;
  hiphop.swingSixteenths = true;
  hiphop.drumKit = 25;
  hiphop.groove[0] = {"x......x..x.....", "....X.......X...", "x.x.x.x.x.x.x.xo", "", "", "", "", 38, 54};
  hiphop.groove[1] = {
      "x.x....x..x..x..", "....X..o....X...", "x.x.x.x.x.x.xxx.", "", "", "....x.......x...", "", 38, 54};
  hiphop.bass[0] = "R-.....R-.R-....";
  hiphop.bass[1] = "R-....3.5-.R-..A";
  // At 32 characters this pattern spans two bars and repeats every two bars. Bar one holds a chord
  // for six sixteenths from its downbeat. Bar two does the same, then adds a two-sixteenth chord
  // on its sixteenth 10.
  hiphop.piano[0] = "x-----..........x-----....x-....";
  hiphop.piano[1] = "1...3...2...4...";
  hiphop.guitar[0] = "..x.......x.....";
  hiphop.guitar[1] = "1..2..3.4..3..2.";
  hiphop.keys[0] = "x-------........";
  hiphop.keys[1] = "x---..x-----....";
  hiphop.brass = "x-......x-......";
  hiphop.leadRhythm = "x..x....x.x.....";
  hiphop.leadPentatonic = true;
  hiphop.roles = kBand;
  hiphop.verse = "vi IV I V";
  hiphop.chorus = "ii V I vi";
  hiphop.bridge = "IV iii ii V";
  s.push_back(hiphop);

  StyleDef jazz;
  jazz.genreId = 5;
  jazz.kor = "재즈";
  jazz.eng = "Jazz";
  jazz.jpn = "ジャズ";
  jazz.tempoIds = {3, 4};
  // Jazz swings harder than the default at 0.66 but leaves swingSixteenths false.
  jazz.swing = 0.66;
  jazz.drumKit = 32;
  // The basic jazz groove keeps time on the ride string, with the hat on beats 2 and 4 and a
  // single ghost snare on sixteenth 10, over side-stick key 37.
  jazz.groove[0] = {
      "x.......x.......", "..........o.....", "....x.......x...", "", "x...x.x.x...x.x.", "", "", 37, 54};
  jazz.groove[1] = {
      "x.......x...o...", "......o.....o..o", "....x.......x...", "", "x...x.x.x...x.x.", "", "", 38, 54};
  jazz.bass[0] = "R---3---5---A---";
  jazz.bass[1] = "R---5---O---7---";
  jazz.piano[0] = "x-....x.........";
  jazz.piano[1] = "..x-......x-....";
  jazz.guitar[0] = "x---x---x---x---";
  jazz.guitar[1] = "x-..x.....x-....";
  jazz.keys[0] = "x-------x-------";
  jazz.keys[1] = "x---..x-........";
  jazz.brass = "......x-......x.";
  jazz.leadRhythm = "x.x.x...x.x.x.x.";
  jazz.roles = kBand;
  jazz.verse = "ii V I vi";
  jazz.chorus = "ii V iii vi";
  jazz.bridge = "IV IV7 iii VI7";
  s.push_back(jazz);

  StyleDef rnb;
  rnb.genreId = 6;
  rnb.kor = "알앤비";
  rnb.eng = "R&B";
  rnb.jpn = "R&B";
  rnb.tempoIds = {1, 2};
  rnb.swing = 0.56;
  rnb.swingSixteenths = true;
  rnb.drumKit = 25;
  rnb.groove[0] = {"x..x......x.....", "....x.......x...", "x.xxx.x.x.xxx.x.", "", "", "", "", 37, 54};
  rnb.groove[1] = {
      "x..x..x...x..x..", "....x.......x...", "x.x.x.x.x.x.x.x.", "", "", "....x.......x...", "", 38, 54};
  rnb.bass[0] = "R--.....R-.5-...";
  rnb.bass[1] = "R--..3.5--.O-.7.";
  rnb.piano[0] = "x-------x-------";
  rnb.piano[1] = "x--.x--.x-..x...";
  rnb.guitar[0] = "..1.2.3...3.2...";
  rnb.guitar[1] = "..x...x...x...x.";
  rnb.keys[0] = "x-------x-------";
  rnb.keys[1] = "x--.x--.x---....";
  rnb.brass = "x-------........";
  rnb.leadRhythm = "x..x..x...x.x...";
  rnb.pad = SustainStyle::Swell;
  rnb.roles = kBand;
  rnb.verse = "ii iii IV V";
  rnb.chorus = "vi ii V I";
  rnb.bridge = "IV iii ii V";
  s.push_back(rnb);

  StyleDef pop;
  pop.genreId = 7;
  pop.kor = "팝";
  pop.eng = "Pop";
  pop.jpn = "ポップ";
  pop.tempoIds = {3, 2};
  pop.drumKit = 0;
  pop.groove[0] = {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "", "", "", "", 38, 54};
  pop.groove[1] = {"x.....x.x.x.....",
                   "....x.......x...",
                   "x.x.x.x.x.x.x.x.",
                   "",
                   "",
                   "....x.......x...",
                   "..x...x...x...x.",
                   38,
                   54};
  pop.bass[0] = "R.R.R.R.R.R.5.5.";
  pop.bass[1] = "R--.R.O.5--.5.3.";
  pop.piano[0] = "x.x.x.x.x.x.x.x.";
  pop.piano[1] = "x--.x--.x---x-x.";
  pop.guitar[0] = "x-.x.x.xx-.x.x.x";
  pop.guitar[1] = "1.2.3.4.5.4.3.2.";
  pop.keys[0] = "x-------x-------";
  pop.keys[1] = "x.x.x.x.x.x.x.x.";
  pop.brass = "x--.x--.........";
  pop.leadRhythm = "x.x.x...x.x.x...";
  pop.roles = kBand;
  pop.verse = "I V vi IV";
  pop.chorus = "I V vi IV";
  pop.bridge = "vi IV I V";
  s.push_back(pop);

  StyleDef funk;
  funk.genreId = 8;
  funk.kor = "펑크";
  funk.eng = "Funk";
  funk.jpn = "ファンク";
  funk.tempoIds = {3, 2};
  funk.swingSixteenths = true;
  funk.swing = 0.54;
  funk.drumKit = 0;
  funk.groove[0] = {"x..x..x...x..x..", "....x..o.o..x..o", "xxxxxxxxxxxxxxxx", "", "", "", "", 38, 54};
  funk.groove[1] = {
      "x.x...x...x.x...", "....x..o.o..x.o.", "x.xxx.xxx.xxx.xx", "......x.........", "", "", "", 38, 54};
  funk.bass[0] = "R..R..O.5.7.R.O.";
  funk.bass[1] = "R.OR..R.O.5.7.5.";
  funk.piano[0] = "..x..x....x..x..";
  funk.piano[1] = "x.x...x.x...x.x.";
  funk.guitar[0] = "x.xx.xx.x.xx.xx.";
  funk.guitar[1] = "..x..x.x..x..x.x";
  funk.keys[0] = "..x..x....x..x..";
  funk.keys[1] = "x..x..x.x..x..x.";
  funk.brass = "..........x.x-..";
  funk.leadRhythm = "x.x..x.x..x..x..";
  funk.leadPentatonic = true;
  funk.roles = kBand;
  // A 7 suffix asks for a seventh chord on that degree, so Funk's verse stays on the tonic seventh
  // for three of its four chords.
  funk.verse = "I7 I7 IV7 I7";
  funk.chorus = "IV7 IV7 I7 V7";
  funk.bridge = "ii ii V7 V7";
  s.push_back(funk);

  StyleDef reggae;
  reggae.genreId = 9;
  reggae.kor = "레게";
  reggae.eng = "Reggae";
  reggae.jpn = "レゲエ";
  reggae.tempoIds = {1, 2};
  reggae.swing = 0.6;
  reggae.drumKit = 8;
  reggae.groove[0] = {"........x.......", "........x.......", "x.x.x.x.x.x.x.x.", "", "", "", "", 37, 54};
  reggae.groove[1] = {
      "x.......x.......", "........x.......", "x.x.x.x.x.x.x.x.", "..............x.", "", "", "", 38, 54};
  reggae.bass[0] = "R-..R.5-....3.R.";
  reggae.bass[1] = "R-.R..5-..O-.5..";
  reggae.piano[0] = "....x.......x...";
  reggae.piano[1] = "....x.x.....x.x.";
  reggae.guitar[0] = "....x.......x...";
  reggae.guitar[1] = "..x...x...x...x.";
  reggae.keys[0] = "..x.x...x.x...x.";
  reggae.keys[1] = "....x.......x...";
  reggae.brass = "x-..x-..........";
  reggae.leadRhythm = "x...x.x...x.x...";
  reggae.leadPentatonic = true;
  reggae.roles = kBand;
  reggae.verse = "I IV I V";
  reggae.chorus = "IV I V I";
  reggae.bridge = "vi IV V V";
  s.push_back(reggae);

  StyleDef bossa;
  bossa.genreId = 10;
  bossa.kor = "보사노바";
  bossa.eng = "Bossa Nova";
  bossa.jpn = "ボサノバ";
  bossa.tempoIds = {4, 3};
  bossa.drumKit = 40;
  // percKey 70 replaces the default 54 but sounds only in the variation, whose perc string plays
  // every eighth; the basic groove's perc string is empty.
  bossa.groove[0] = {"x..xx..xx..xx..x", "x..x..x...x..x..", "xxxxxxxxxxxxxxxx", "", "", "", "", 37, 70};
  bossa.groove[1] = {
      "x..xx..xx..xx..x", "..x..x...x..x...", "", "", "x.x.x.x.x.x.x.x.", "", "x.x.x.x.x.x.x.x.", 37, 70};
  bossa.bass[0] = "R--5R--5R--5R--5";
  // 'L' is the fifth below the root, here on sixteenth 11, ahead of a fifth at 12 and a final root
  // at 15.
  bossa.bass[1] = "R--5O--5R--L5--R";
  bossa.piano[0] = "x..x..x...x..x..";
  bossa.piano[1] = "..x..x...x..x...";
  bossa.guitar[0] = "1.x.1xx.1.x.1xx.";
  bossa.guitar[1] = "1.x..x.x1.x..x.x";
  bossa.keys[0] = "x-------x-------";
  bossa.keys[1] = "..x...x...x.....";
  bossa.brass = "x-......x-......";
  bossa.leadRhythm = "x.x...x.x...x...";
  bossa.roles = kBand;
  bossa.verse = "I ii iii ii";
  bossa.chorus = "IV iii ii V7";
  bossa.bridge = "vi ii V7 I";
  s.push_back(bossa);

  StyleDef country;
  country.genreId = 11;
  country.kor = "컨트리";
  country.eng = "Country";
  country.jpn = "カントリー";
  country.tempoIds = {4, 3};
  country.drumKit = 40;
  country.groove[0] = {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", "", "", "", 38, 54};
  country.groove[1] = {"x.....x.x.......", "o.o.x.o.o.o.x.o.", "", "", "", "", "x.x.x.x.x.x.x.x.", 38, 54};
  country.bass[0] = "R...5...R...5...";
  country.bass[1] = "R...5...O...3...";
  country.piano[0] = "..x...x...x...x.";
  country.piano[1] = "1.x.5.x.1.x.5.x.";
  country.guitar[0] = "1.x.3.x.1.x.3.x.";
  country.guitar[1] = "x.xxx.xxx.xxx.xx";
  country.keys[0] = "..x...x...x...x.";
  country.keys[1] = "x-------x-------";
  country.brass = "x---x---........";
  country.leadRhythm = "x.x.x.x.x...x...";
  country.leadPentatonic = true;
  country.roles = kBand;
  country.verse = "I I IV I";
  country.chorus = "IV I V I";
  country.bridge = "vi IV I V";
  s.push_back(country);

  StyleDef latin;
  latin.genreId = 12;
  latin.kor = "라틴";
  latin.eng = "Latin";
  latin.jpn = "ラテン";
  latin.tempoIds = {3, 2};
  latin.drumKit = 0;
  latin.groove[0] = {"x.......x.......", "............x.x.", "", "", "", "", "x...x...x...x...", 37, 56};
  latin.groove[1] = {
      "x.....x.x.......", "..x..x....x.x.x.", "", "", "x.x.x.x.x.x.x.x.", "", "x...x...x...x...", 37, 56};
  latin.bass[0] = "...R--.5--.R--..";
  latin.bass[1] = "R..5--.O--.5--..";
  latin.piano[0] = "1.2.3.2.1.2.3.2.";
  latin.piano[1] = "x.x..x.x..x.x.x.";
  latin.guitar[0] = "x.x..x.x..x..x..";
  latin.guitar[1] = "1.2.3.2.1.2.3.2.";
  latin.keys[0] = "x.x..x.x..x.x.x.";
  latin.keys[1] = "x-------x-------";
  latin.brass = "x.x...x...x.x...";
  latin.leadRhythm = "x.x.x..x..x.x...";
  latin.roles = kBand;
  latin.verse = "vi ii V7 vi";
  latin.chorus = "IV V7 iii vi";
  latin.bridge = "ii V7 I I";
  s.push_back(latin);

  StyleDef blues;
  blues.genreId = 13;
  blues.kor = "블루스";
  blues.eng = "Blues";
  blues.jpn = "ブルース";
  blues.tempoIds = {2, 1};
  blues.swing = 0.67;
  blues.drumKit = 8;
  blues.groove[0] = {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "", "", "", "", 38, 54};
  blues.groove[1] = {"x.....x.x.....x.", "....x.......x..o", "", "", "x.x.x.x.x.x.x.x.", "", "", 38, 54};
  blues.bass[0] = "R.3.5.7.O.7.5.3.";
  blues.bass[1] = "R.R.3.5.7.5.3.A.";
  blues.piano[0] = "x-.xx-.xx-.xx-.x";
  blues.piano[1] = "..x...x...x...x.";
  blues.guitar[0] = "x.x.x.x.x.x.x.x.";
  blues.guitar[1] = "x-.x..x-..x-..x.";
  blues.keys[0] = "x-------x-------";
  blues.keys[1] = "x---..x-x---..x-";
  blues.brass = "x-..x-..........";
  blues.leadRhythm = "x.x...x.x.x...x.";
  blues.leadPentatonic = true;
  blues.powerChords = true;
  blues.roles = kBand;
  blues.verse = "I7 IV7 I7 I7";
  blues.chorus = "IV7 IV7 I7 I7";
  blues.bridge = "V7 IV7 I7 V7";
  s.push_back(blues);

  StyleDef trot;
  trot.genreId = 14;
  trot.kor = "트로트";
  trot.eng = "Trot";
  trot.jpn = "トロット";
  trot.tempoIds = {2, 4};
  trot.drumKit = 0;
  trot.groove[0] = {"x.......x.......", "....x.......x...", "..x...x...x...x.", "", "", "", "", 38, 54};
  trot.groove[1] = {
      "x...x...x...x...", "....x.......x...", "..x...x...x...x.", "", "", "", "x.x.x.x.x.x.x.x.", 38, 54};
  trot.bass[0] = "R...5...R...5...";
  trot.bass[1] = "R...L...R.3.5...";
  trot.piano[0] = "1...x...1...x...";
  trot.piano[1] = "..x...x...x...x.";
  trot.guitar[0] = "..x...x...x...x.";
  trot.guitar[1] = "1.2.3.2.1.2.3.2.";
  trot.keys[0] = "1...x...5...x...";
  trot.keys[1] = "x-------x-------";
  trot.brass = "............x.x.";
  trot.leadRhythm = "x...x.x.x...x.x.";
  trot.roles = kBand;
  trot.verse = "vi vi iii vi";
  trot.chorus = "IV V iii vi";
  trot.bridge = "ii V7 vi vi";
  s.push_back(trot);

  // Dance Trot starts as a full copy of Trot, so piano, guitar, keys, brass, lead rhythm, roles,
  // swing, strings and the progressions all come from Trot; only the fields assigned below differ,
  // and it is offered at tempo id 4 alone.
  StyleDef trotDance = trot;
  trotDance.genreId = 27;
  trotDance.kor = "댄스 트로트";
  trotDance.eng = "Dance Trot";
  trotDance.jpn = "ダンス・トロット";
  trotDance.tempoIds = {4};
  trotDance.drumKit = 24;
  trotDance.groove[0] = {
      "X...X...X...X...", "....x.......x...", "..x...x...x...x.", "", "", "....x.......x...", "", 40, 54};
  trotDance.groove[1] = {"X...X...X...X...",
                         "....x.......x.o.",
                         "x.x.x.x.x.x.x.x.",
                         "..x...x...x...x.",
                         "",
                         "....X.......X...",
                         "",
                         40,
                         54};
  // Root and octave alternate on every eighth, replacing Trot's quarter-note root and fifth.
  trotDance.bass[0] = "R.O.R.O.R.O.R.O.";
  trotDance.bass[1] = "R.O.5.O.R.O.5.O.";
  trotDance.pad = SustainStyle::Pulse;
  s.push_back(trotDance);

  return s;
}

}  // namespace

// Under C++11 rules the static is built once, on the first call, with thread-safe initialisation,
// and it is never changed afterwards. References and pointers into it therefore stay valid for the
// rest of the program.
const std::vector<StyleDef>& StyleCatalog() {
  static const std::vector<StyleDef> styles = BuildStyles();
  return styles;
}

// Does a linear scan and returns a pointer to the first style with that genre id, or nullptr for
// an id not listed, such as 15.
const StyleDef* FindStyle(int genreId) {
  for (const auto& style : StyleCatalog()) {
    if (style.genreId == genreId) return &style;
  }
  return nullptr;
}

// Candidate programs for a family are chosen by genre id, and the first matching branch wins;
// acoustic and electronic are coarse genre groups that several families share.
std::vector<int> TonePrograms(Role role, const StyleDef& style) {
  const int g = style.genreId;
  const bool acoustic = g == 1 || g == 5 || g == 10 || g == 11 || g == 12 || g == 13;
  const bool electronic = g == 3 || g == 27 || g == 4;
  switch (role) {
    case Role::Piano:
      // The Trot-family check runs before the electronic test, so Dance Trot (27) gets {0, 21, 4}
      // even though it also belongs to the electronic group.
      if (g == 14 || g == 27) return {0, 21, 4};
      if (g == 8) return {7, 4, 0};
      return electronic ? std::vector<int>{4, 0, 5} : std::vector<int>{0, 4, 1};
    case Role::Bass:
      if (g == 5 || g == 10) return {32, 33, 35};
      if (g == 8) return {36, 33, 38};
      if (electronic) return {38, 39, 33};
      return {33, 34, 35};
    case Role::Guitar:
      // This is checked before any genre test, so every style with powerChords (Rock and Blues
      // here) gets {29, 30, 27}; Ballad (1) falls through to the next branch.
      if (style.powerChords) return {29, 30, 27};
      if (g == 10 || g == 12 || g == 1) return {24, 25, 27};
      if (g == 5) return {26, 27, 24};
      return {25, 27, 28};
    case Role::Strings:
      return acoustic ? std::vector<int>{48, 49, 45} : std::vector<int>{48, 50, 49};
    case Role::Pad:
      return electronic ? std::vector<int>{90, 89, 94} : std::vector<int>{89, 88, 91};
    case Role::Lead:
      // Branch order settles overlaps: Dance Trot matches the g == 27 test before the electronic
      // one, and Rock shares the electronic lead list through g == 2.
      if (g == 5 || g == 13) return {65, 66, 22};
      if (g == 10 || g == 12) return {73, 65, 11};
      if (g == 14 || g == 27) return {21, 65, 71};
      if (g == 11) return {105, 22, 25};
      if (electronic || g == 2) return {81, 80, 30};
      return {73, 81, 11};
    case Role::Brass:
      return electronic ? std::vector<int>{62, 61} : std::vector<int>{61, 56, 57};
    case Role::Percussion:
      return {0, 8};
    case Role::Drums:
      // The style's kit comes first with one alternative: kit 0 pairs with 8 and any other kit
      // pairs with 0, so Jazz (kit 32) yields {32, 0} and Ballad yields {0, 8}.
      return {style.drumKit, style.drumKit == 0 ? 8 : 0};
    case Role::Vocal:
      return {52, 53, 54};
    case Role::Rap:
      return {54, 53};
    case Role::Keys:
      if (g == 2 || g == 13 || g == 9) return {16, 17, 4};
      return {4, 16, 5};
    case Role::Theme:
      return {0, 4};
    case Role::FxInst:
      return {0};
  }
  // This is reached only for a value outside the enumerators, since every case above returns.
  return {0};
}

const char* RoleName(Role role) {
  switch (role) {
    case Role::Piano:
      return "Piano";
    case Role::Bass:
      return "Bass";
    case Role::Guitar:
      return "Guitar";
    case Role::Strings:
      return "Strings";
    case Role::Pad:
      return "Pad";
    case Role::Lead:
      return "Lead";
    case Role::Brass:
      return "Brass";
    case Role::Percussion:
      return "Percussion";
    case Role::Drums:
      return "Drums";
    case Role::Vocal:
      return "Vocal";
    case Role::Rap:
      return "Rap";
    case Role::Keys:
      return "Keys";
    case Role::Theme:
      return "Theme";
    case Role::FxInst:
      // FxInst is displayed as "FX" rather than under its enumerator name.
      return "FX";
  }
  // An empty name is returned for a value outside the enumerators.
  return "";
}

}  // namespace contentgen
