// The mixer's and the options' state, fed by the program's pushes and the
// replies of the reads the screens make when they open.
import { signal } from "@preact/signals";

import { register } from "../protocol";

// The song's master volume (0..1000), as the song carries it.
export const songVolume = signal(1000);
// The user's own master volume over every song (0..1000).
export const userVolume = signal(1000);
export const masterPreset = signal("");
export const fadeOutBars = signal(0);
export const recordingStarted = signal(0);
export const optionsOpen = signal(false);
// The program's load figures (every two seconds): its sound system's share
// and the whole machine's, in percent; undefined until the first arrives.
export const cpuUsage = signal<{ sound: number; machine: number } | undefined>(undefined);
// Whether controls explain themselves in a tip (the tips option).
export const tipsOn = signal(false);
// The recording delay measurement: running, its offset to use, or nothing
// heard; "busy" when the program could not start it.
export type DelayMeasurement =
  | { state: "idle" | "running" | "busy" | "unheard" }
  | { state: "found"; offset: number };
export const delayMeasurement = signal<DelayMeasurement>({ state: "idle" });

export function registerMixerPushes(): void {
  register("Flash_SetMasterVolume", (volume = "1000") => (songVolume.value = Number(volume) || 0));
  register("Flash_SetFadeOut", (bars = "0") => (fadeOutBars.value = Number(bars) || 0));
  register("Flash_MusicRecord", () => (recordingStarted.value = performance.now()));
  register("Flash_SetRecordLatency", (found = "0", offset = "0") => {
    delayMeasurement.value = found === "1" ? { state: "found", offset: Number(offset) || 0 } : { state: "unheard" };
  });
  register("Flash_CPUUsage", (sound = "0", machine = "0") => {
    // The sound system's share comes in tenths of a percent.
    const percent = (value: number) => Math.max(0, Math.min(100, Number.isFinite(value) ? value : 0));
    cpuUsage.value = { sound: percent(Number(sound) / 10), machine: percent(Number(machine)) };
  });
}
