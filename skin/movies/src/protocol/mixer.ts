// Typed wrappers of the mixer, song information and option requests.
import { invoke, invokeNumber, invokeRaw, invokeString, invokeTable } from "../protocol";
import { parseTempoChoices, type TempoChoice } from "./app";

export interface Choice {
  id: string;
  name: string;
}

export const mixer = {
  setMasterVolume: (volume: number) => invoke("App_SetMasterVolume", volume),
  userMasterVolume: () => invokeNumber("App_GetMainMasterVolume"),
  setUserMasterVolume: (volume: number) => invoke("App_SetMainMasterVolume", volume),
  masterPreset: () => invokeString("App_GetMainDSP"),
  async masterPresets(): Promise<Choice[]> {
    const rows = await invokeTable("App_GetMainDSPList");
    return rows.map(([id = "", name = ""]) => ({ id, name }));
  },
  setMasterPreset: (id: string) => invoke("App_SetMainDSP", id),
  fadeOut: async () => Number(await invokeString("App_GetFadeOutID")) || 0,
  setFadeOut: (bars: number) => invokeNumber("App_SetFadeOut", bars),

  setTitle: (title: string) => invoke("App_SetTitleText", title),
  async genres(): Promise<Choice[]> {
    const rows = await invokeTable("App_GetChangeGenreList");
    return rows.map(([name = "", id = ""]) => ({ id, name }));
  },
  setGenre: (id: string) => invoke("App_SetGenre", id),
  // The tempos the song's genre offers, found by its name among the genres
  // of the song's tempo (the program answers by list position); undefined
  // when that list does not hold the genre.
  async tempoChoices(genreName: string): Promise<TempoChoice[] | undefined> {
    const rows = await invokeTable("App_GetChangeGenreList");
    const at = rows.findIndex(([name]) => name === genreName);
    if (at < 0) return undefined;
    return parseTempoChoices(await invokeString("App_GetTempoList", at)).tempos;
  },
  changeTempo: (tempoId: string) => invoke("App_ChangeTempo", tempoId),
  seek: (part: number, timeMs: number) => invoke("App_SetCurrentPos", part, timeMs),
  record: () => invoke("App_MusicRecord"),
  popupNew: () => invoke("App_PopupNew"),
  popupLoad: () => invoke("App_PopupLoad"),
  popupSave: () => invoke("App_PopupSave"),

  languageId: async () => Number(await invokeString("App_GetLanguageID")) || 0,
  setLanguage: (id: number) => invoke("App_SetLanguage", id),
  defaultFolder: () => invokeString("App_GetDefaultFolder"),
  changeDefaultFolder: () => invoke("App_ChangeDefaultFolder"),
  previewVolume: () => invokeNumber("App_GetPrePlayVolume"),
  // 0..100 on the movie's scale; the program keeps ten times that.
  setPreviewVolume: (percent: number) => invoke("App_SetPrePlayVolume", percent),
  snap: async () => Number(await invokeString("App_GetEffectTrackSnap")) || 0,
  setSnap: (snap: number) => invokeNumber("App_SetEffectTrackSnap", snap),
  recordingOffset: () => invokeNumber("App_GetRecordingOffset"),
  setRecordingOffset: (ms: number) => invoke("App_SetRecordingOffset", ms),
  // Clicks played and listened for; false when the program cannot now (it
  // plays or records). The result comes as Flash_SetRecordLatency.
  measureDelay: async () => (await invokeNumber("App_MeasureRecordingDelay")) === 1,
  shortcutList: () => invokeRaw("App_GetShortcutList"),
  tipsOn: async () => (await invokeNumber("App_GetUseBalloonTip")) === 1,
  setTips: (on: boolean) => invoke("App_SetUseBalloonTip", on ? 1 : 0),
};
