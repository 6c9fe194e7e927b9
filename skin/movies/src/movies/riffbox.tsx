// The main movie (skin movie 0).
import { render } from "preact";

import { App } from "../main/App";
import { connection } from "../main/connection";
import { connect, invoke } from "../protocol";
import { registerExportPushes } from "../store/export";
import { startLanguage } from "../i18n/language";
import { startShortcuts } from "../main/mixer/shortcuts";
import { registerMixerPushes } from "../store/mixer";
import { registerAccountPushes } from "../store/account";
import { registerSongPushes } from "../store/song";
import { registerTrackPushes } from "../store/tracks";
import { registerUndoPushes } from "../store/undo";

registerSongPushes();
registerTrackPushes();
registerExportPushes();
registerUndoPushes();
registerMixerPushes();
registerAccountPushes();
const root = document.createElement("div");
root.id = "app";
document.body.append(root);
render(<App />, root);
// Once the push stream is up the movie tells the program it is ready: the
// song the program holds from start-up opens now (none: the new-song popup),
// so no push of it is missed.
let reportedReady = false;
connect((state) => {
  connection.value = state;
  if (state === "open" && !reportedReady) {
    reportedReady = true;
    startLanguage();
    startShortcuts();
    void invoke("App_FlashInitEnd").catch(() => undefined);
  }
});
