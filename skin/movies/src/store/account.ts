// Who is logged in, as the program's Flash_SetLoginInfo pushes tell it
// (a single space stands for "nobody").
import { signal } from "@preact/signals";

import { register } from "../protocol";

export const loginInfo = signal<{ userId: string; userName: string }>({ userId: "", userName: "" });

export function registerAccountPushes(): void {
  register("Flash_SetLoginInfo", (userId = "", userName = "") => {
    loginInfo.value = { userId: userId.trim(), userName: userName.trim() };
  });
}
