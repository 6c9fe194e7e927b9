// The song as the main movie knows it: signals fed only by the program's
// Flash_* pushes (and the replies that stand in for a push, such as a part
// move). One signal per cell, so a push redraws only the cell it names.
import { batch, signal, type Signal } from "@preact/signals";

import { register } from "../protocol";
import { trackInserted, tracksCleared } from "./tracks";

export interface Part {
  name: string;
  chord: string;
  codeId: string;
  codeType: string;
}

export interface Track {
  name: string;
  kind: string;
  colour: string;
  muted: boolean;
  solo: boolean;
}

export interface Cell {
  block: string; // block name; "" or "0" when off
  end: boolean; // carries the song's special ending
}

export const title = signal("");
export const tempo = signal("");
export const genre = signal("");
export const keyName = signal("");
export const parts = signal<Part[]>([]);
export const tracks = signal<Track[]>([]);
// cells.value[track][part]
export const cells = signal<Signal<Cell>[][]>([]);
export const partLengthMs = signal(0);
export const totalMs = signal(0);
export const positionMs = signal(0);
export const playing = signal(false);
export const repeat = signal(false);
export const previewState = signal<"idle" | "loading" | "playing">("idle");
// performance.now() of the last Flash_DataLoadEnd (0: none yet).
export const loadedAt = signal(0);

export const isOn = (cell: Cell) => cell.block !== "" && cell.block !== "0";

const emptyCell = (): Signal<Cell> => signal<Cell>({ block: "", end: false });

function colourOf(value: string): string {
  const n = Number(value);
  if (!Number.isFinite(n) || value === "") return value || "#8899aa";
  // A stored colour (0x00BBGGRR).
  const r = n & 0xff;
  const g = (n >> 8) & 0xff;
  const b = (n >> 16) & 0xff;
  return `rgb(${r}, ${g}, ${b})`;
}

function rowOfParts(): Signal<Cell>[] {
  return parts.value.map(emptyCell);
}

export function clearSong(): void {
  batch(() => {
    parts.value = [];
    tracks.value = [];
    cells.value = [];
    title.value = "";
    positionMs.value = 0;
    tracksCleared();
  });
}

export function insertPart(index: number, part: Part): void {
  batch(() => {
    const list = parts.value.slice();
    const at = Math.max(0, Math.min(index, list.length));
    list.splice(at, 0, part);
    parts.value = list;
    cells.value = cells.value.map((row) => {
      const copy = row.slice();
      copy.splice(at, 0, emptyCell());
      return copy;
    });
  });
}

export function deletePart(index: number): void {
  if (index < 0 || index >= parts.value.length) return;
  batch(() => {
    parts.value = parts.value.filter((_, i) => i !== index);
    cells.value = cells.value.map((row) => row.filter((_, i) => i !== index));
  });
}

// A part moved before or after the target: the program replies 1 and pushes
// nothing, so the movie moves its copy the way the program did.
export function movePart(from: number, target: number, before: boolean): void {
  const count = parts.value.length;
  if (from < 0 || from >= count || target < 0 || target >= count || from === target) return;
  let to = before ? target : target + 1;
  if (to > from) to -= 1;
  const move = <T,>(list: T[]): T[] => {
    const copy = list.slice();
    const [item] = copy.splice(from, 1);
    copy.splice(to, 0, item!);
    return copy;
  };
  batch(() => {
    parts.value = move(parts.value);
    cells.value = cells.value.map((row) => (row.length === count ? move(row) : row));
  });
}

function cellSignal(track: number, part: number): Signal<Cell> | undefined {
  if (track < 0 || part < 0) return undefined;
  let rows = cells.value;
  if (track >= rows.length || part >= (rows[track]?.length ?? 0)) {
    // A cell beyond what is known (pushes can arrive before their part).
    rows = rows.slice();
    while (rows.length <= track) rows.push(rowOfParts());
    const row = rows[track]!.slice();
    while (row.length <= part) row.push(emptyCell());
    rows[track] = row;
    cells.value = rows;
  }
  return rows[track]![part];
}

// Registers every Flash_* function the main movie offers.
export function registerSongPushes(): void {
  register("Flash_Clear", clearSong);
  register("Flash_SetTitleText", (text = "") => (title.value = text));
  register("Flash_SetTempoText", (text = "") => (tempo.value = text));
  register("Flash_SetGenreText", (text = "") => (genre.value = text));
  register("Flash_SetKeyText", (text = "") => (keyName.value = text));
  register("Flash_InsertPart", (index = "0", name = "", chord = "", codeId = "", codeType = "") =>
    insertPart(Number(index), { name, chord, codeId, codeType }),
  );
  register("Flash_DeletePart", (index = "0") => deletePart(Number(index)));
  register("Flash_SetPart", (index = "0", name = "", chord = "", codeId = "") => {
    const i = Number(index);
    if (i < 0 || i >= parts.value.length) return;
    const list = parts.value.slice();
    list[i] = { ...list[i]!, name, chord, codeId };
    parts.value = list;
  });
  register("Flash_SetBlockVariation", (track = "0", part = "0", block = "", end = "") => {
    const cell = cellSignal(Number(track), Number(part));
    if (cell) cell.value = { block, end: end === "End" };
  });
  register("Flash_InsertTrackVariation", (index = "0", name = "", kind = "", colour = "") => {
    batch(() => {
      const at = Math.max(0, Math.min(Number(index), tracks.value.length));
      const list = tracks.value.slice();
      list.splice(at, 0, { name, kind, colour: colourOf(colour), muted: false, solo: false });
      tracks.value = list;
      const rows = cells.value.slice();
      rows.splice(at, 0, rowOfParts());
      cells.value = rows;
      trackInserted(at);
    });
  });
  register("Flash_TrackDeleteAll", () => {
    batch(() => {
      tracks.value = [];
      cells.value = [];
      tracksCleared();
    });
  });
  const setTrack = (index: string, change: Partial<Track>) => {
    const i = Number(index);
    if (i < 0 || i >= tracks.value.length) return;
    const list = tracks.value.slice();
    list[i] = { ...list[i]!, ...change };
    tracks.value = list;
  };
  register("Flash_SetTrackVariationMute", (index = "0", on = "0") => setTrack(index, { muted: on === "1" }));
  register("Flash_SetTrackVariationSolo", (index = "0", on = "0") => setTrack(index, { solo: on === "1" }));
  register("Flash_SetTrackVariationVolume", () => undefined);
  register("Flash_SetPartperTime", (ms = "0") => (partLengthMs.value = Number(ms)));
  register("Flash_SetTotalTime", (_part = "0", _count = "0", _time = "0", total = "0") => (totalMs.value = Number(total)));
  register("Flash_SetCurrentPos", (position = "0") => (positionMs.value = Number(position)));
  register("Flash_MusicPlay", () => (playing.value = true));
  register("Flash_MusicStop", () => (playing.value = false));
  register("Flash_MusicRepeat", (on = "0") => (repeat.value = on === "1"));
  register("Flash_DataLoadEnd", () => (loadedAt.value = performance.now()));
  register("Flash_PreplayLoad", () => (previewState.value = "loading"));
  register("Flash_PreplayPlay", () => (previewState.value = "playing"));
  register("Flash_PreplayStop", () => (previewState.value = "idle"));
  register("Flash_NULL", () => undefined);
}
