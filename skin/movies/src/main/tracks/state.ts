// Which track dialog is open, if any.
import { signal } from "@preact/signals";

export type TrackDialog =
  | { kind: "add" }
  | { kind: "menu"; track: number }
  | { kind: "effects"; track: number }
  | { kind: "lyrics"; track: number }
  | null;

export const trackDialog = signal<TrackDialog>(null);
