// The program's language (0 Korean, 1 English, 2 Japanese) as a signal: texts
// read through localised() follow it, so a switch redraws every text of the
// movie. The program names the language at start (App_GetLanguageID) and
// after a switch (Flash_SetLanguageID); until it answers the movie is English.
import { signal } from "@preact/signals";

import { invokeString, register } from "../protocol";

export const enum Language {
  Korean = 0,
  English = 1,
  Japanese = 2,
}

export const language = signal<Language>(Language.English);

const htmlLang = ["ko", "en", "ja"];

export function setLanguage(value: string | number): void {
  const n = Number(value);
  const next = n === 0 || n === 2 ? n : Language.English;
  language.value = next;
  document.documentElement.lang = htmlLang[next] ?? "en";
}

// Registers Flash_SetLanguageID and asks the program for its language.
export function startLanguage(): void {
  register("Flash_SetLanguageID", (id = "1") => setLanguage(id));
  void invokeString("App_GetLanguageID")
    .then((id) => {
      if (id !== "") setLanguage(id);
    })
    .catch(() => undefined);
}

// A table of texts whose values come from the table of the current language,
// English where that table has no entry.
export function localised<T extends object>(english: T, others: { kor: Partial<T>; jpn: Partial<T> }): T {
  return new Proxy(english, {
    get(target, key, receiver) {
      const current = language.value;
      const table = current === Language.Korean ? others.kor : current === Language.Japanese ? others.jpn : undefined;
      if (table && key in table) return (table as Record<PropertyKey, unknown>)[key];
      return Reflect.get(target, key, receiver);
    },
  });
}
