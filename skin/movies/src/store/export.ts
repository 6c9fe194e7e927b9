// The export entry's state: whether its panel is open, what the user chose,
// and how the last export ended (from Flash_ExportEnded).
import { signal } from "@preact/signals";

import type { ExportFormat } from "../protocol/exportApp";
import { register } from "../protocol";

export type ExportEnd = "done" | "cancelled" | "failed" | "nofile" | "nochooser";

export const exportPanelOpen = signal(false);
export const exportFormat = signal<ExportFormat>("mp3");
export const exportNormalise = signal(true);
// "idle" until an export starts; "running" from the request until its end.
export const exportRun = signal<{ state: "idle" | "running" | ExportEnd; path: string }>({ state: "idle", path: "" });

export function registerExportPushes(): void {
  register("Flash_ExportEnded", (state, path) => {
    const known: ExportEnd[] = ["done", "cancelled", "failed", "nofile", "nochooser"];
    const end = known.includes(state as ExportEnd) ? (state as ExportEnd) : "failed";
    exportRun.value = { state: end, path: path ?? "" };
  });
}
