// Typed wrappers of the track requests: instruments, tones, track edits,
// effect sounds, takes, track effect presets and lyrics.
import { invoke, invokeNumber, invokeString, invokeTable } from "../protocol";

// An instrument row: name, id, colour, first group, further text, "0", then
// the new/hit/spare marks when present.
export interface Instrument {
  name: string;
  id: string;
  colour: string;
  recommended: boolean;
  note: string;
  isNew: boolean;
  isHit: boolean;
}

const instrument = ([name = "", id = "", colour = "", group = "FALSE", note = "", , isNew = "0", isHit = "0"]: string[]): Instrument => ({
  name,
  id,
  colour: colour.replace(/^0x/i, "#"),
  recommended: group === "TRUE",
  note,
  isNew: isNew === "1",
  isHit: isHit === "1",
});

export interface Tone {
  name: string;
  position: number;
  display: string;
  isHit: boolean;
}

// An effect list row: name, id, "0", placeable, "0", marks.
export interface EffectEntry {
  name: string;
  id: string;
  placeable: boolean;
}

export interface Named {
  id: string;
  name: string;
}

const pairs = (rows: string[][]): Named[] => rows.map(([id = "", name = ""]) => ({ id, name }));

export const trackApp = {
  instruments: async (category: string) => (await invokeTable("App_GetMusicInstItemList", category, "")).map(instrument),
  instrumentsForChange: async (track: number) =>
    (await invokeTable("App_GetMusicInstItemListForChange", track)).map(instrument),
  recommendTitle: () => invokeString("App_RecommendTitle"),
  insert: (instrumentId: string) => invoke("App_InsertTrackVariation", instrumentId),
  preview: (instrumentId: string) => invoke("App_PreplayTrackVariation", instrumentId),
  change: (track: number, instrumentId: string) => invoke("App_SetTrackVariation", track, instrumentId),
  async tones(track: number): Promise<Tone[]> {
    const rows = await invokeTable("App_GetTimbreItemList", track);
    return rows.map(([name = "", position = "0", , display = "", , isHit = "0"]) => ({
      name,
      position: Number(position),
      display,
      isHit: isHit === "1",
    }));
  },
  setTone: (track: number, position: number) => invoke("App_SetTimbreVariation", track, position),
  previewTone: (position: number) => invoke("App_PreplayTimbre", position),
  remove: (track: number) => invokeNumber("App_DeleteTrackVariation", track),
  copy: (track: number) => invoke("App_CopyPasteTrackVariation", track, track),
  move: (target: number, moving: number, before: boolean) =>
    invokeNumber("App_MoveTrackVariation", target, moving, before ? "TRUE" : "FALSE"),
  rename: (track: number, name: string) => invoke("App_SetTrackNewName", track, name),
  setBlocksOn: (track: number, on: boolean) => invoke("App_SetBlockOffForTrack", track, on ? "ON" : "OFF"),
  reset: () => invoke("App_TrackInit"),
  // The mixer's track commands.
  setVolume: (track: number, volume: number) => invoke("App_SetTrackVariationVolume", track, volume),
  setMute: (track: number, on: boolean) => invoke("App_SetTrackVariationMute", track, on ? 1 : 0),
  setSolo: (track: number, on: boolean) => invoke("App_SetTrackVariationSolo", track, on ? 1 : 0),

  // Effect sounds: "" lists the effect groups, a group its kinds, a kind its sounds.
  async effects(category: string): Promise<EffectEntry[]> {
    const rows = await invokeTable("App_GetEffectItemList", category);
    return rows.map(([name = "", id = "", , placeable = "FALSE"]) => ({ name, id, placeable: placeable === "TRUE" }));
  },
  previewEffect: (effectId: string) => invoke("App_PrePlayEffectItem", effectId),
  addEffectTrack: () => invoke("App_InsertEffectTrackVariation"),
  placeEffect: (track: number, effectId: string, startMs: number) =>
    invoke("App_InsertEffectItem", track, effectId, Math.round(startMs)),
  moveEffect: (track: number, item: number, toMs: number) =>
    invokeNumber("App_MoveEffectItem", track, Math.round(toMs), track, item),
  deleteEffect: (track: number, item: number) => invokeNumber("App_DeleteEffectItem", track, item),

  // Takes.
  useForRecording: (track: number) => invoke("App_SetDefaultRecordTrackVariation", track),
  deleteTake: (track: number) => invoke("App_DeleteRecordItem", track),
  channels: (track: number) => invokeNumber("App_GetRecordTrackMono", track),
  setChannels: (track: number, channels: number) => invoke("App_SetRecordTrackMono", track, channels),

  // Track effect presets: name and id.
  presets: async () => (await invokeTable("App_GetFxList")).map(([name = "", id = "0"]) => ({ name, id: Number(id) })),
  setPreset: (track: number, id: number) => invoke("App_SetFx", track, String(id)),
  preset: (track: number) => invokeNumber("App_GetFx", track),

  // Lyrics.
  lyricCategories: async () => pairs(await invokeTable("App_GetGasaCateList")),
  lyricTitles: async (category: string) => pairs(await invokeTable("App_GetGasaTitleList", category)),
  async lyric(id: string): Promise<{ title: string; text: string } | undefined> {
    const [row] = await invokeTable("App_GetGasa", id);
    return row ? { title: row[0] ?? "", text: row[1] ?? "" } : undefined;
  },
  async trackLyrics(track: number): Promise<{ title: string; text: string }> {
    const [row] = await invokeTable("App_GetGasaForTrack", track);
    return { title: row?.[0] ?? "", text: row?.[1] ?? "" };
  },
  setTrackLyrics: (track: number, title: string, text: string) => invoke("App_SetGasaForTrack", track, title, text),
};
