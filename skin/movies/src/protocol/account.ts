// Typed wrappers of the login, window and load/save requests (the login
// movie, the load and save popups and the main movie's account bar).
import { invoke, invokeNumber, invokeString, invokeTable } from "../protocol";

// App_DoLogin's replies: nothing on success (the program closes the login
// dialog), 0 refused, 2 the service could not be reached.
export type LoginOutcome = "ok" | "refused" | "unreachable";

export interface SlotEntry {
  position: number;
  title: string;
  savedOn: string;
  slotNumber: string;
  playTime: string;
  empty: boolean;
}

const emptyTitles = new Set(["", "(empty)", "(비어있음)", "blank slot"]);

// One row per slot: position, title, then the server's columns (saved date,
// slot number, play time), empty ones left out, so an empty slot's row is
// shorter; the slot number is the only all-digit column.
export function parseSlotRows(rows: string[][]): SlotEntry[] {
  return rows.map(([position = "0", title = "", ...rest]) => {
    const slotNumber = rest.find((c) => /^\d+$/.test(c)) ?? "";
    const savedOn = rest.find((c) => /^\d{4}[.-]\d{2}[.-]\d{2}/.test(c)) ?? "";
    const playTime = rest.find((c) => /^\d+:\d{2}$/.test(c)) ?? "";
    return { position: Number(position), title, savedOn, slotNumber, playTime, empty: emptyTitles.has(title.trim()) };
  });
}

export const account = {
  async login(userId: string, password: string, saveId: boolean, savePassword: boolean): Promise<LoginOutcome> {
    const reply = await invoke("App_DoLogin", userId, password, saveId ? 1 : 0, savePassword ? 1 : 0);
    if (reply === undefined || reply === "") return "ok";
    return Number(reply) === 2 ? "unreachable" : "refused";
  },
  cancelLogin: () => invoke("App_LoginCancel"),
  logout: () => invoke("App_Logout"),
  showLogin: () => invoke("App_ShowLoginWindow"),
  signUp: () => invoke("App_OpenMemberReg"),
  findAccount: () => invoke("App_FindAccount"),
  async savedAccount(): Promise<{ userId: string; password: string }> {
    const [row = []] = await invokeTable("App_GetSavedUserAccount");
    return { userId: (row[0] ?? "").trim(), password: (row[1] ?? "").trim() };
  },
  userId: async () => (await invokeString("App_GetUserID")).trim(),
  userName: async () => (await invokeString("App_GetUserName")).trim(),

  slots: async () => parseSlotRows(await invokeTable("App_GetPrivateSlotInfo")),
  saveSlot: (position: number | "NaN") => invoke("App_SaveSlot", String(position)),
  loadSlot: (position: number) => invoke("App_LoadSlot", String(position)),
  deleteSlot: (position: number) => invoke("App_SlotDelete", position),
  loadedSlot: () => invokeNumber("App_GetLoadedSlotIndex"),
  saveLocal: () => invoke("App_SaveLocal"),
  loadLocal: () => invoke("App_LoadLocal"),
  mayUseLocalFiles: async () => (await invokeNumber("App_IsLocalSave")) === 1,
  async quota(): Promise<{ used: string; total: string } | undefined> {
    const [row] = await invokeTable("App_GetServerUserQuota");
    return row && row.length >= 2 ? { used: row[0], total: row[1] } : undefined;
  },

  openLoad: () => invoke("App_PopupLoad"),
  openSave: () => invoke("App_PopupSave"),
  endPopup: () => invoke("App_SetMessageBoxResult", "CLOSE"),
};
