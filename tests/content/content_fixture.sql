-- Small content database for the content tests. Dates are fixed; the tests
-- evaluate the new mark at now = '2026-03-01 00:00:00', so '2026-01-01' is
-- 59 days old, '2025-12-30' 61 days and '2026-02-19' 10 days.

INSERT INTO TRACK (ID, KOR, ENG, JPN, COLOR, ISSPECIAL, VOLUME, SORTNUM) VALUES
  (1, '피아노', 'Piano', 'ピアノ', 16711680, 0, 800, 2),
  (2, '베이스', 'Bass', 'ベース', 65280, 0, 900, 1),
  (9, '드럼', 'Drum', 'ドラム', 255, 0, 1000, 3),
  (10, '효과음', 'Effect', '効果音', 1, 1, 1000, 10),
  (11, '보컬', 'Vocal', 'ボーカル', 2, 0, 700, 4),
  (12, '숨김', 'Hidden', '隠し', 3, 0, 1000, 0),
  (13, '랩', 'Rap', 'ラップ', 4, 0, 1000, 5),
  (14, '녹음', 'Record', '録音', 5, 1, 1000, 11),
  (15, '가사', 'Lyrics', '歌詞', 6, 1, 1000, 12),
  (17, '테마', 'Theme', 'テーマ', 7, 1, 1000, 13),
  (18, '효과악기', 'FxInst', 'FX楽器', 8, 0, 1000, 6);

INSERT INTO TRACKVARIATION (ID, TRACK_ID, PARENT_ID, TEMPOID, KOR, ENG, JPN, VOLUME, PAN, ARRANGE, RGB,
                            CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES
  (101, 1, 0, 2, '피아노 A', 'Piano A', 'ピアノ A', 800, 60, 'arr1', '0xFF0000', '2026-01-01 00:00:00', 1, 3, 1),
  (102, 1, 0, 2, '피아노 B', 'Piano B', 'ピアノ B', 700, 63, 'arr2', '0x00FF00', '2025-12-30 00:00:00', 0, 1, 1),
  (103, 1, 0, 2, '피아노 C', 'Piano C', 'ピアノ C', 700, 63, 'arr3', '0x0000FF', '2025-12-30 00:00:00', 0, 2, 0),
  (104, 1, 0, 2, '피아노 D', 'Piano D', 'ピアノ D', 700, 63, 'arr4', '0x000000', '2025-12-30 00:00:00', 0, 4, 1),
  (105, 1, 0, 4, '피아노 E', 'Piano E', 'ピアノ E', 700, 63, 'arr5', '0x000000', '2025-12-30 00:00:00', 0, 1, 1),
  (106, 1, 0, 2, '피아노 F', 'Piano F', 'ピアノ F', 700, 63, 'arr6', '0x000000', '2025-12-30 00:00:00', 0, 6, 1),
  (107, 1, 0, 2, '피아노 G', 'Piano G', 'ピアノ G', 700, 63, 'arr7', '0x000000', '2025-12-30 00:00:00', 0, 5, 1),
  (201, 2, 0, 2, '베이스 A', 'Bass A', 'ベース A', 900, 63, 'b1', '0x111111', '2025-12-30 00:00:00', 0, 1, 1),
  (202, 2, 0, 4, '베이스 B', 'Bass B', 'ベース B', 900, 63, 'b2', '0x111111', '2025-12-30 00:00:00', 0, 1, 1),
  (901, 9, 91, 2, '드럼 A', 'Drum A', 'ドラム A', 1000, 63, 'd1', '0x222222', '2025-12-30 00:00:00', 0, 2, 1),
  (902, 9, 91, 2, '드럼 B', 'Drum B', 'ドラム B', 1000, 63, 'd2', '0x222222', '2025-12-30 00:00:00', 0, 1, 1),
  (903, 9, 92, 2, '드럼 C', 'Drum C', 'ドラム C', 1000, 63, 'd3', '0x222222', '2025-12-30 00:00:00', 0, 3, 1),
  (904, 9, 91, 2, '드럼 D', 'Drum D', 'ドラム D', 1000, 63, 'd4', '0x222222', '2025-12-30 00:00:00', 0, 4, 0),
  (905, 9, 93, 4, '드럼 E', 'Drum E', 'ドラム E', 1000, 63, 'd5', '0x222222', '2025-12-30 00:00:00', 0, 5, 1),
  (1101, 11, 0, 2, '보컬 A', 'Vocal A', 'ボーカル A', 600, 63, 'v1', '0x333333', '2025-12-30 00:00:00', 0, 1, 1),
  (1301, 13, 0, 2, '랩 A', 'Rap A', 'ラップ A', 600, 63, 'r1', '0x444444', '2025-12-30 00:00:00', 0, 1, 1),
  (1801, 18, 5, 2, 'FX A', 'FX A', 'FX A', 600, 63, 'f1', '0x555555', '2025-12-30 00:00:00', 0, 2, 1),
  (1802, 18, 5, 2, 'FX B', 'FX B', 'FX B', 600, 63, 'f2', '0x555555', '2025-12-30 00:00:00', 0, 1, 1),
  (1803, 18, 6, 2, 'FX C', 'FX C', 'FX C', 600, 63, 'f3', '0x555555', '2025-12-30 00:00:00', 0, 3, 1);

INSERT INTO TONE (ID, TRACK_ID, PARENT_ID, TONE_ID, KOR, ENG, JPN, ISVISIBLE, ISHIT, SORTNUM) VALUES
  (1011, 1, 101, 1, '밝게', 'Bright', '明るい', 1, 1, 1001),
  (1012, 1, 101, 2, '어둡게', 'Dark', '暗い', 1, 0, 1002),
  (1013, 1, 101, 3, '부드럽게', 'Soft', '柔らか', 1, 0, 1003),
  (1014, 1, 101, 4, '숨김', 'Hidden', '隠し', 0, 0, 1004),
  (1021, 1, 102, 2, '어둡게', 'Dark', '暗い', 1, 0, 1001),
  (1022, 1, 102, 1, '밝게', 'Bright', '明るい', 1, 0, 1002),
  (2011, 2, 201, 1, '핑거', 'Finger', '指弾き', 1, 0, 1001),
  (2012, 2, 201, 2, '피크', 'Pick', 'ピック', 1, 0, 1002),
  (9011, 9, 901, 1, '록', 'Rock', 'ロック', 1, 0, 1001),
  (9021, 9, 902, 1, '재즈', 'Jazz', 'ジャズ', 1, 0, 1001),
  (11011, 11, 1101, 1, '여성', 'Female', '女性', 1, 0, 1001),
  (13011, 13, 1301, 1, '랩', 'Rap', 'ラップ', 1, 0, 1001),
  (18011, 18, 1801, 1, '효과', 'Fx', 'FX', 1, 0, 1001);

-- General blocks: piano tone 1011 at chords 1 and 2, bass tones at chords 1 and 5.
INSERT INTO SONGPARAMS (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG, JPN,
                        CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES
  (10001, 0, 1, 1011, 1, 4, 0, 900, 60, '블록1', 'Block 1', 'ブロック1', '2026-01-01 00:00:00', 1, 1, 100, 900),
  (10002, 10001, 1, 1011, 1, 4, 1, 800, 61, '블록2', 'Block 2', 'ブロック2', '2025-12-30 00:00:00', 0, 2, 0, 0),
  (10003, 0, 1, 1011, 1, 4, 2, 700, 62, '블록3', 'Block 3', 'ブロック3', '2025-12-30 00:00:00', 0, 3, 0, 0),
  (10011, 0, 1, 1011, 2, 4, 0, 1000, 63, '블록1', 'Block 1', 'ブロック1', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (10012, 0, 1, 1011, 2, 4, 0, 1000, 63, '블록2', 'Block 2', 'ブロック2', '2025-12-30 00:00:00', 0, 2, 0, 0),
  (10021, 0, 1, 1021, 1, 4, 0, 1000, 63, '블록1', 'Block 1', 'ブロック1', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (20001, 0, 2, 2011, 1, 4, 0, 1000, 63, '베이스1', 'Bass 1', 'ベース1', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (20002, 0, 2, 2011, 1, 4, 0, 1000, 63, '베이스2', 'Bass 2', 'ベース2', '2025-12-30 00:00:00', 0, 2, 0, 0),
  (20003, 0, 2, 2011, 1, 4, 0, 1000, 63, '베이스3', 'Bass 3', 'ベース3', '2025-12-30 00:00:00', 0, 3, 0, 0),
  (20051, 0, 2, 2011, 5, 4, 0, 1000, 63, '베이스1', 'Bass 1', 'ベース1', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (20052, 0, 2, 2011, 5, 4, 0, 1000, 63, '베이스2', 'Bass 2', 'ベース2', '2025-12-30 00:00:00', 0, 2, 0, 0),
  (20053, 0, 2, 2011, 5, 4, 0, 1000, 63, '베이스3', 'Bass 3', 'ベース3', '2025-12-30 00:00:00', 0, 3, 0, 0),
  (20101, 0, 2, 2012, 1, 4, 0, 1000, 63, '피크1', 'Pick 1', 'ピック1', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (20102, 0, 2, 2012, 1, 4, 0, 1000, 63, '피크2', 'Pick 2', 'ピック2', '2025-12-30 00:00:00', 0, 2, 0, 0);

-- Drum blocks do not depend on the chord (CHORD_ID 0); they match by English name.
INSERT INTO SONGPARAMD (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG, JPN,
                        CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES
  (90001, 0, 9, 9011, 0, 4, 0, 1000, 63, '킥', 'Kick A', 'キック', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (90002, 0, 9, 9011, 0, 4, 0, 1000, 63, '필', 'Fill B', 'フィル', '2025-12-30 00:00:00', 0, 2, 0, 0),
  (90003, 0, 9, 9011, 0, 4, 0, 1000, 63, '크래시', 'Crash', 'クラッシュ', '2025-12-30 00:00:00', 0, 3, 0, 0),
  (90101, 0, 9, 9021, 0, 4, 0, 1000, 63, '인트로', 'Intro', 'イントロ', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (90102, 0, 9, 9021, 0, 4, 0, 1000, 63, '필', 'Fill B', 'フィル', '2025-12-30 00:00:00', 0, 2, 0, 0);

INSERT INTO SONGPARAMV (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG, JPN,
                        CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES
  (110001, 1234, 11, 11011, 1, 4, 0, 1000, 63, '보컬1', 'Vocal 1', 'ボーカル1', '2025-12-30 00:00:00', 0, 1, 0, 0),
  (1234, 0, 11, 11011, 1, 4, 0, 1000, 63, '보컬2', 'Vocal 2', 'ボーカル2', '2025-12-30 00:00:00', 0, 2, 0, 0);

INSERT INTO SONGPARAMR (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG, JPN,
                        CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES
  (130001, 0, 13, 13011, 0, 4, 0, 1000, 63, '랩1', 'Rap 1', 'ラップ1', '2025-12-30 00:00:00', 0, 1, 0, 0);

INSERT INTO SONGPARAMF (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG, JPN,
                        CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES
  (180001, 0, 18, 18011, 0, 4, 0, 1000, 63, 'FX1', 'FX 1', 'FX1', '2025-12-30 00:00:00', 0, 1, 0, 0);

INSERT INTO EFFECTTRACK (ID, KOR, ENG, JPN, CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES
  (1, '자연', 'Nature', '自然', '2026-01-01 00:00:00', 0, 2, 1),
  (2, '도시', 'City', '都市', '2025-12-30 00:00:00', 1, 1, 1),
  (3, '숨김', 'Hidden', '隠し', '2025-12-30 00:00:00', 0, 3, 0);

INSERT INTO EFFECTTONE (ID, PARENT_ID, KOR, ENG, JPN, CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES
  (11, 1, '비', 'Rain', '雨', '2025-12-30 00:00:00', 0, 1, 1),
  (12, 1, '숨김', 'Hidden', '隠し', '2025-12-30 00:00:00', 0, 2, 0),
  (13, 2, '차', 'Cars', '車', '2025-12-30 00:00:00', 0, 1, 1);

INSERT INTO EFFECTBLOCK (ID, PARENT_ID, KOR, ENG, JPN, SONGTIME, CREATETIME, ISHIT, SORTNUM, TRACK_ID, CHORD_ID,
                         REF_ID, PRESTARTTIME, PREENDTIME) VALUES
  (111, 11, '소나기', 'Shower', '夕立', 2.5, '2025-12-30 00:00:00', 0, 1, 10, 0, 0, 0, 0),
  (112, 11, '바람', 'Wind', '風', 3, '2025-12-30 00:00:00', 0, 2, 10, 0, 0, 0, 0);

INSERT INTO TRACK_DRUM (ID, KOR, ENG, JPN, TRACK_ID, TEMPO_ID, CREATETIME, ISHIT, EVENT_ID, SORTNUM) VALUES
  (91, '록 키트', 'Rock Kit', 'ロック', 9, 2, '2026-01-01 00:00:00', 1, 0, 2),
  (92, '재즈 키트', 'Jazz Kit', 'ジャズ', 9, 2, '2025-12-30 00:00:00', 0, 0, 1),
  (93, '빠른 키트', 'Fast Kit', '速い', 9, 4, '2025-12-30 00:00:00', 0, 0, 1),
  (171, '테마 A', 'Theme A', 'テーマ A', 17, 2, '2025-12-30 00:00:00', 1, 0, 1),
  (172, '테마 B', 'Theme B', 'テーマ B', 17, 4, '2025-12-30 00:00:00', 0, 7, 1);

INSERT INTO THEME_TRACKVARIATION_LINK (PARENTID, REF_TRACKID, REF_ID) VALUES
  (171, 1, 101), (171, 2, 201), (171, 1, 105), (172, 1, 105);

INSERT INTO CHORD (ID, CHORD1, CHORD2) VALUES
  (1, 'C', 'C'), (2, 'Dm', 'Dm7'), (3, 'Em', 'Em7'), (5, 'G', 'G7');

INSERT INTO MUBOTCHORD (ID, CURRENTID, MATCHGROUP) VALUES
  (5, 1, 1), (2, 1, 2), (3, 1, 3), (1, 5, 1);

-- Genre 3 ranks piano 102 'A', 101 'B', 104 an unknown value (sorted as 'Z').
INSERT INTO MUBOT (TRACK_ID, TRACKVARI_ID, GENRE_ID, MATCH_VALUE, MATCH_VALUE_SORTNUM) VALUES
  (1, 101, 3, 'B', 1), (1, 102, 3, 'A', 2), (1, 104, 3, 'X', 1), (1, 105, 3, 'A', 1), (1, 101, 4, 'A', 1);

INSERT INTO GENRE (GENRE_ID, KOR, ENG, JPN, TEMPOID, SORTNUM) VALUES
  (1, '발라드', 'Ballad', 'バラード', 2, 3),
  (2, '록', 'Rock', 'ロック', 2, 2),
  (3, '팝', 'Pop', 'ポップ', 2, 1),
  (4, '재즈', 'Jazz', 'ジャズ', 3, 7),
  (13, '댄스', 'Dance', 'ダンス', 2, 4),
  (14, '힙합', 'HipHop', 'ヒップホップ', 2, 5),
  (20, replace(hex(zeroblob(75)), '0', '가'), 'Long', 'Long', 2, 6),
  (27, '트로트', 'Trot', 'トロット', 4, 8);

INSERT INTO GFILELIST (GENRE_ID, FILENAME, TEMPOID, EVCODE) VALUES
  (3, 'pop_90.rbw', 2, 0), (14, 'hiphop_140.rbw', 4, 0), (3, 'event_pop.rbw', 2, 7);

INSERT INTO REMAKEFILE (FILENAME, FID, CDATE, GENRE_ID, FLAG, KOR, ENG, JPN) VALUES
  ('fresh.rbw', 10, '2026-02-19 00:00:00', 3, 4, '새 리메이크', 'Fresh remake', '新しい'),
  ('old.rbw', 11, '2025-12-30 00:00:00', 2, 4, '옛 리메이크', 'Old remake', '古い'),
  ('hidden.rbw', 12, '2026-02-19 00:00:00', 3, 1, '숨김', 'Hidden', '隠し');

INSERT INTO RECOMMEND_INFO (RECOMMEND_NAME, RECOMMEND_ID, TEMPOID) VALUES
  ('Summer picks', 7, 2), ('Fast picks', 8, 4);

INSERT INTO PRESET (PRESETID, KOR, ENG, JPN, PRESET_TYPE) VALUES
  (3, '홀', 'Hall', 'ホール', 'M'), (1, '방', 'Room', '部屋', 'M'), (2, '보컬', 'Vocal', 'ボーカル', 'T');

INSERT INTO DSPPRESET (PRESETID, DSPID) VALUES (1, 10), (1, 11), (2, 12);

INSERT INTO DSP (DSPID, DSPTYPE, DSPPARAM) VALUES (10, 3, '0.5|0.2'), (11, 5, '1200'), (12, 3, '150;0.3;1;0.7');
