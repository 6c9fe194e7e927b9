// The movies' own texts, in English here and in Korean and Japanese in their
// own tables (a text missing there shows in English); they follow the
// program's language.
import { localised } from "./language";
import { japanese, korean } from "./textsOther";

const english = {
  appName: "RiffBox",
  arrangement: "Song arrangement",
  tracks: "Tracks",
  part: (n: number) => `Part ${n}`,
  partMenu: (n: number, chord: string) => `Part ${n}, chord ${chord}: options`,
  cellLabel: (track: string, part: number, block: string, on: boolean) =>
    `${track}, part ${part}: ${on ? block : "no block"}, ${on ? "on" : "off"}`,
  off: "Off",
  play: (what: string) => `Play ${what}`,
  choose: (what: string) => `Use ${what}`,
  stopPreview: "Stop preview",
  close: "Close",
  blocksFor: (track: string, part: number) => `Blocks for ${track}, part ${part}`,
  chordsFor: (part: number) => `Chord for part ${part}`,
  newMark: "new",
  hitMark: "popular",
  insertAfter: "Insert a part after",
  duplicate: "Duplicate",
  moveLeft: "Move left",
  moveRight: "Move right",
  rename: "Rename",
  renameLabel: "Part name",
  save: "Save",
  changeChord: "Change chord",
  allOn: "All blocks on",
  allOff: "All blocks off",
  deletePart: "Delete",
  clearAll: "Clear all blocks",
  ratings: ["All", "Recommended", "Usual", "Possible"],
  loading: "Loading…",
  empty: "Start a new song to see its parts and tracks here.",
  tempo: "Tempo",
  genre: "Genre",
  key: "Key",
  title: "Title",
  time: "Time",
  transport: "Transport",
  playSong: "Play",
  pauseSong: "Pause",
  stopSong: "Stop",
  toStart: "Back to start",
  repeat: "Repeat",
  connecting: "Connecting…",
  connected: "Connected",
  lost: "Connection lost",
  // New-song popup.
  newSong: "Start a new song",
  kinds: {
    genre: "Genres",
    autoCompose: "Auto compose",
    sample: "Sample songs",
    oldSong: "Older songs",
    event: "Event songs",
  },
  tempos: (genre: string) => `Tempos for ${genre}`,
  bpm: (bpm: string) => `${bpm} BPM`,
  start: (what: string) => `Start with ${what}`,
  surprise: "Surprise me",
  nothingListed: "Nothing to list here yet.",
};

export type Texts = typeof english;
export const texts: Texts = localised(english, { kor: korean, jpn: japanese });
