// What the track headers and lanes show beyond the grid's rows: each track's
// tone, volume, effect preset, effect items and takes, kept in a list beside
// store/song.ts's tracks (same index). Fed by the program's pushes; track
// deletes and moves follow the program's reply of 1, as it pushes nothing.
import { batch, signal } from "@preact/signals";

import { register } from "../protocol";
import { cells, tracks } from "./song";

export interface EffectItem {
  name: string;
  startMs: number;
  lengthMs: number;
}

export interface TrackExtra {
  tone: string;
  volume: number;
  fx: number;
  special: string; // "SP", "SPSUB", "EVENT" or ""
  items: EffectItem[];
  take?: { startMs: number; lengthMs: number };
}

const fresh = (): TrackExtra => ({ tone: "", volume: 1000, fx: 0, special: "", items: [] });

export const extras = signal<TrackExtra[]>([]);
// The record track takes are recorded into (-1: none chosen).
export const recordTrack = signal(-1);
// Whether any track or master effect is on (Flash_SetDSPRamp).
export const effectsOn = signal(false);

export function extraOf(index: number): TrackExtra {
  return extras.value[index] ?? fresh();
}

function update(index: number, change: (extra: TrackExtra) => TrackExtra): void {
  if (index < 0) return;
  const list = extras.value.slice();
  while (list.length <= index) list.push(fresh());
  list[index] = change(list[index]!);
  extras.value = list;
}

// Called by store/song.ts when a track row is inserted or all go.
export function trackInserted(at: number): void {
  const list = extras.value.slice();
  while (list.length < at) list.push(fresh());
  list.splice(at, 0, fresh());
  extras.value = list;
}

export function tracksCleared(): void {
  extras.value = [];
  recordTrack.value = -1;
}

const moveIn = <T,>(list: T[], from: number, to: number): T[] => {
  const copy = list.slice();
  if (from >= copy.length) return copy;
  const [item] = copy.splice(from, 1);
  copy.splice(Math.min(to, copy.length), 0, item!);
  return copy;
};

// After App_DeleteTrackVariation replied 1.
export function trackDeleted(index: number): void {
  batch(() => {
    tracks.value = tracks.value.filter((_, i) => i !== index);
    cells.value = cells.value.filter((_, i) => i !== index);
    extras.value = extras.value.filter((_, i) => i !== index);
  });
}

// After App_MoveTrackVariation replied 1: the index the program moved to.
export function trackMoved(from: number, target: number, before: boolean): void {
  let to = before ? target : target + 1;
  if (from < to) to -= 1;
  batch(() => {
    tracks.value = moveIn(tracks.value, from, to);
    cells.value = moveIn(cells.value, from, to);
    extras.value = moveIn(extras.value, from, to);
  });
}

function colourOf(value: string): string {
  const n = Number(value);
  if (value === "" || !Number.isFinite(n)) return "#8899aa";
  return `rgb(${n & 0xff}, ${(n >> 8) & 0xff}, ${(n >> 16) & 0xff})`;
}

export function registerTrackPushes(): void {
  const setTrack = (index: string, change: { name?: string; colour?: string }) => {
    const i = Number(index);
    if (!(i >= 0 && i < tracks.value.length)) return;
    const list = tracks.value.slice();
    list[i] = { ...list[i]!, ...change };
    tracks.value = list;
  };
  register("Flash_SetTrackVariation", (index = "0", name = "", special = "") => {
    batch(() => {
      setTrack(index, { name });
      update(Number(index), (e) => ({ ...e, special }));
    });
  });
  register("Flash_SetTimbreVariation", (index = "0", tone = "") => update(Number(index), (e) => ({ ...e, tone })));
  register("Flash_ChangeTrackColor", (index = "0", colour = "") => setTrack(index, { colour: colourOf(colour) }));
  register("Flash_SetTrackVariationVolume", (index = "0", volume = "1000") =>
    update(Number(index), (e) => ({ ...e, volume: Number(volume) })),
  );
  register("Flash_SetDSPRamp", (on = "0") => (effectsOn.value = on === "1"));
  register("Flash_InsertEffectItem", (track = "0", name = "", index = "0", length = "0", start = "0") =>
    update(Number(track), (e) => {
      const items = e.items.slice();
      items.splice(Math.min(Number(index), items.length), 0, { name, lengthMs: Number(length), startMs: Number(start) });
      return { ...e, items };
    }),
  );
  register("Flash_DeleteEffectItem", (track = "0", index = "0") =>
    update(Number(track), (e) => ({ ...e, items: e.items.filter((_, i) => i !== Number(index)) })),
  );
  register("Flash_SetEffectItem", (track = "0", index = "0", time = "0") =>
    update(Number(track), (e) => ({
      ...e,
      items: e.items.map((item, i) => (i === Number(index) ? { ...item, startMs: Number(time) } : item)),
    })),
  );
  register("Flash_SetRecordPos", (track = "0", start = "0", length = "0") =>
    update(Number(track), (e) => ({ ...e, take: { startMs: Number(start), lengthMs: Number(length) } })),
  );
  register("Flash_SetRecordStartPos", () => undefined);
  register("Flash_DeleteRecordItem", (track = "0") => update(Number(track), (e) => ({ ...e, take: undefined })));
  register("Flash_SetDefaultRecordTrackVariation", (track = "0") => (recordTrack.value = Number(track)));
}

// App_SetFx pushes only the effect indicator; the movie keeps the preset it set.
export function setTrackFx(index: number, fx: number): void {
  update(index, (e) => ({ ...e, fx }));
}
