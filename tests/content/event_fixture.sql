-- Event content for the content tests; EVENT_INFO is written by the test
-- fixture (the key depends on the suffix under test).

INSERT INTO TRACKVARIATION (ID, TRACK_ID, PARENT_ID, TEMPOID, KOR, ENG, JPN, VOLUME, PAN, ARRANGE, RGB,
                            CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES
  (5101, 1, 0, 2, '이벤트 피아노', 'Event Piano', 'イベント', 500, 63, 'ev', '0xABCDEF', '2026-01-01 00:00:00', 1, 0, 1),
  (5102, 1, 0, 4, '이벤트 피아노 2', 'Event Piano 2', 'イベント2', 500, 63, 'ev', '0xABCDEF', '2026-01-01 00:00:00', 0, 9, 1),
  (5901, 9, 91, 2, '이벤트 드럼', 'Event Drum', 'イベント', 500, 63, 'ev', '0xABCDEF', '2026-01-01 00:00:00', 0, 0, 1);

INSERT INTO TONE (ID, TRACK_ID, PARENT_ID, TONE_ID, KOR, ENG, JPN, ISVISIBLE, ISHIT, SORTNUM) VALUES
  (51011, 1, 5101, 1, '이벤트', 'Event Tone', 'イベント', 1, 0, 1001),
  (51012, 1, 101, 9, '이벤트', 'Event Bright', 'イベント', 1, 1, 1000);

INSERT INTO SONGPARAMS (ID, REF_ID, TRACK_ID, PARENT_ID, CHORD_ID, TIME, PREPLAY, VOLUME, PAN, KOR, ENG, JPN,
                        CREATETIME, ISHIT, SORTNUM, PRESTARTTIME, PREENDTIME) VALUES
  (50001, 0, 1, 1011, 1, 4, 3, 500, 50, '이벤트', 'Event Block', 'イベント', '2026-01-01 00:00:00', 0, 0, 0, 0);

INSERT INTO EFFECTTRACK (ID, KOR, ENG, JPN, CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES
  (50, '이벤트', 'Event FX', 'イベント', '2026-01-01 00:00:00', 0, 0, 1);

INSERT INTO EFFECTTONE (ID, PARENT_ID, KOR, ENG, JPN, CREATETIME, ISHIT, SORTNUM, ISVISIBLE) VALUES
  (511, 1, '이벤트', 'Event Rain', 'イベント', '2026-01-01 00:00:00', 0, 0, 1);

INSERT INTO EFFECTBLOCK (ID, PARENT_ID, KOR, ENG, JPN, SONGTIME, CREATETIME, ISHIT, SORTNUM, TRACK_ID, CHORD_ID,
                         REF_ID, PRESTARTTIME, PREENDTIME) VALUES
  (5111, 11, '이벤트 비', 'Event Shower', 'イベント', 1.5, '2026-01-01 00:00:00', 0, 0, 10, 0, 0, 0, 0);

INSERT INTO MUBOTCHORD (ID, CURRENTID, MATCHGROUP, EV_CODE) VALUES (2, 0, 1, 7), (3, 0, 1, 7), (5, 0, 1, 8);

INSERT INTO GENRE (GENRE_ID, KOR, ENG, JPN, TEMPOID, SORTNUM) VALUES (3, '팝', 'Event Pop', 'ポップ', 2, 1);

INSERT INTO REMAKEFILE (FILENAME, FID, CDATE, GENRE_ID, FLAG, KOR, ENG, JPN) VALUES
  ('event_remake.rbw', 30, '2026-02-19 00:00:00', 3, 4, '이벤트 리메이크', 'Event remake', 'イベント');
