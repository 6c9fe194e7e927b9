// The program's keyboard shortcuts (App_GetShortcutList): the list shown in
// the options, and the keys of the transport and the song popups acted on
// when the list names them. Space is the transport bar's own.
import { signal } from "@preact/signals";

import { app } from "../../protocol/app";
import { mixer } from "../../protocol/mixer";
import { parts, totalMs } from "../../store/song";
import { optionsOpen } from "../../store/mixer";
import { open } from "../ui";
import { seekTo } from "./TimeRuler";

export interface Shortcut {
  key: string;
  kor: string;
  eng: string;
  jpn: string;
}

export const shortcuts = signal<Shortcut[]>([]);

export function parseShortcuts(text: string): Shortcut[] {
  if (text.trim() === "") return [];
  const doc = new DOMParser().parseFromString(text, "application/xml");
  if (doc.getElementsByTagName("parsererror").length > 0) return [];
  return Array.from(doc.getElementsByTagName("ShortCut")).map((node) => ({
    key: node.getAttribute("key") ?? "",
    kor: node.getAttribute("kor") ?? "",
    eng: node.getAttribute("eng") ?? "",
    jpn: node.getAttribute("jpn") ?? "",
  })).filter((s) => s.key !== "");
}

const actions: Record<string, () => void> = {
  Home: () => void app.toStart(),
  End: () => seekTo(totalMs.value),
  R: () => void mixer.record(),
  "Ctrl+N": () => void mixer.popupNew(),
  "Ctrl+O": () => void mixer.popupLoad(),
  "Ctrl+S": () => void mixer.popupSave(),
};
const needsSong = new Set(["Home", "End", "R", "Ctrl+S"]);

function keyName(e: KeyboardEvent): string {
  const key = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  return (e.ctrlKey || e.metaKey ? "Ctrl+" : "") + (e.altKey ? "Alt+" : "") + key;
}

const typing = "input, textarea, select, [contenteditable], [role=slider]";

function onKey(e: KeyboardEvent): void {
  if (e.defaultPrevented || e.repeat || open.value !== null || optionsOpen.value) return;
  if (e.target instanceof Element && e.target.closest(typing)) return;
  const name = keyName(e);
  const action = actions[name];
  if (!action || !shortcuts.value.some((s) => s.key === name)) return;
  if (needsSong.has(name) && parts.value.length === 0) return;
  e.preventDefault();
  action();
}

export function startShortcuts(): void {
  document.addEventListener("keydown", onKey);
  void mixer.shortcutList().then((text) => (shortcuts.value = parseShortcuts(text))).catch(() => undefined);
}
