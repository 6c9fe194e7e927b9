// Typed wrappers of the App_* requests the movies make: the one place that
// knows command names and argument order. Components call these, never
// invoke() with a name of their own.
import { invoke, invokeNumber, invokeString, invokeTable } from "../protocol";

// A starting-song list row: name, position, then up to four display texts.
export interface StartingEntry {
  name: string;
  position: number;
  texts: string[];
}

export type StartingKind = "genre" | "autoCompose" | "oldSong" | "sample" | "event";

const listCommand: Record<StartingKind, string> = {
  genre: "App_GetGenreList",
  autoCompose: "App_GetAutoComposeList",
  oldSong: "App_GetOldMusicList",
  sample: "App_GetSampleMusicList",
  event: "App_GetEventSampleMusicList",
};
const loadCommand: Record<StartingKind, string> = {
  genre: "App_LoadGenre",
  autoCompose: "App_LoadAutoCompose",
  oldSong: "App_LoadOldMusic",
  sample: "App_LoadSampleMusic",
  event: "App_LoadEventMusic",
};
const previewCommand: Record<StartingKind, string> = {
  genre: "App_PreplayGenre",
  autoCompose: "App_PreplayAutoCompose",
  oldSong: "App_PreplayOldMusic",
  sample: "App_PreplaySampleMusic",
  event: "App_PreplayEventMusic",
};

export interface TempoChoice {
  tempoId: string;
  bpm: string;
}

// "<genre id>|<tempo id>:<BPM>,..." as the program sends it.
export function parseTempoChoices(text: string): { genreId: string; tempos: TempoChoice[] } {
  const [genreId = "", list = ""] = text.split("|");
  const tempos = list
    .split(",")
    .filter((entry) => entry.includes(":"))
    .map((entry) => {
      const [tempoId = "", bpm = ""] = entry.split(":");
      return { tempoId, bpm };
    });
  return { genreId, tempos };
}

export interface CodeChoice {
  chord: string;
  colour: string;
  codeId: string;
  image: string;
}

export interface BlockChoice {
  name: string;
  blockId: string;
  isNew: boolean;
  isHit: boolean;
}

// Chord suggestion ratings of App_GetCodeInfoList.
export const enum Rating {
  All = 0,
  Recommended = 1,
  Usual = 2,
  Possible = 3,
}

export const app = {
  // Starting songs.
  async startingList(kind: StartingKind): Promise<StartingEntry[]> {
    const rows = await invokeTable(listCommand[kind]);
    return rows.map(([name = "", position = "0", ...texts]) => ({ name, position: Number(position), texts }));
  },
  loadStarting: (kind: StartingKind, position: number) => invoke(loadCommand[kind], position),
  previewStarting: (kind: StartingKind, position: number) => invoke(previewCommand[kind], position),
  tempoChoices: async (genrePosition: number) => parseTempoChoices(await invokeString("App_GetTempoList", genrePosition)),
  loadTempo: (tempoId: string, genreId: string) => invoke("App_LoadTempo", Number(tempoId), Number(genreId)),
  previewTempo: (tempoId: string) => invoke("App_PreplayTempo", tempoId),
  loadFreeStyle: () => invoke("App_LoadFreeStyle"),
  stopPreview: () => invoke("App_PrePlayStop"),
  changeTempo: (tempoId: string) => invoke("App_ChangeTempo", tempoId),

  // Parts.
  insertPart: (after: number, codeId: string, name: string) => invoke("App_InsertPart", after, codeId, name),
  deletePart: (part: number) => invokeNumber("App_DeletePart", part),
  copyPart: (target: number, source: number) => invoke("App_CopyPastePart", target, source),
  movePart: (target: number, moving: number, before: boolean) =>
    invokeNumber("App_MovePart", target, moving, before ? "TRUE" : "FALSE"),
  setPartCode: (part: number, codeId: string) => invoke("App_SetCodeVariation", part, codeId),
  setPartName: (part: number, name: string) => invoke("App_SetPartName", part, name),
  setPartBlocksOn: (part: number, on: boolean) => invoke("App_SetBlockOffForPart", part, on ? "ON" : "OFF"),
  async codeChoices(part: number, rating: Rating): Promise<CodeChoice[]> {
    const rows = await invokeTable("App_GetCodeInfoList", part, "S", "", rating);
    return rows.map(([chord = "", colour = "", codeId = "", image = ""]) => ({ chord, colour, codeId, image }));
  },
  previewCode: (codeId: string) => invoke("App_PreplayCodeVariation", codeId),

  // Cells.
  async blockChoices(track: number, part: number): Promise<BlockChoice[]> {
    const rows = await invokeTable("App_GetBlockItemList", track, part);
    // Marks follow the id as single characters; dropped when the mark is short.
    return rows.map(([name = "", blockId = "", isNew = "0", isHit = "0"]) => ({
      name,
      blockId,
      isNew: isNew === "1",
      isHit: isHit === "1",
    }));
  },
  setBlock: (track: number, part: number, blockId: string) => invoke("App_SetBlockVariation", track, part, blockId),
  previewBlock: (track: number, part: number, blockId: string) =>
    invoke("App_PreplayBlockVariation", track, part, blockId),
  clearAllBlocks: () => invoke("App_InitAllBlock"),

  // Transport: no replies; the position comes back as Flash_SetCurrentPos.
  play: () => invoke("App_MusicPlay"),
  pause: () => invoke("App_MusicPause"),
  stop: () => invoke("App_MusicStop"),
  toStart: () => invoke("App_MusicPrev"),
  setRepeat: (on: boolean) => invoke("App_MusicRepeat", on ? 1 : 0),

  // Dialog movies: ends a song popup without a song.
  closePopup: () => invoke("App_SetMessageBoxResult", "CLOSE"),
};
