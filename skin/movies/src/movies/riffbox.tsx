// The main movie (skin movie 0).
import { options, render } from "preact";

import { App } from "../main/App";
import { connection } from "../main/connection";
import { connect, invoke } from "../protocol";
import { registerExportPushes } from "../store/export";
import { startLanguage } from "../i18n/language";
import { startShortcuts } from "../main/mixer/shortcuts";
import { startTips } from "../main/mixer/Tips";
import { registerMixerPushes } from "../store/mixer";
import { registerAccountPushes } from "../store/account";
import { startPlayMotion } from "../store/playMotion";
import { registerSongPushes } from "../store/song";
import { registerTrackPushes } from "../store/tracks";
import { registerUndoPushes } from "../store/undo";

registerSongPushes();
registerTrackPushes();
registerExportPushes();
registerUndoPushes();
registerMixerPushes();
registerAccountPushes();
startPlayMotion();
const root = document.createElement("div");
root.id = "app";
document.body.append(root);
render(<App />, root);
// Once the push stream is up the movie tells the program it is ready: the
// song the program holds from start-up opens now (none: the new-song popup),
// so no push of it is missed.
let reportedReady = false;
const source = connect((state) => {
  connection.value = state;
  if (state === "open" && !reportedReady) {
    reportedReady = true;
    startLanguage();
    startShortcuts();
    startTips();
    void invoke("App_FlashInitEnd").catch(() => undefined);
  }
});

// What pushes change is redrawn once per frame, not once per push: a song
// load sends a push per part, track and cell (thousands for a big song), and
// redrawing the grid for each kept the page busy for seconds. The user's own
// input still redraws at once (a handler reads the state of the last
// redraw), and a frame that is not shown gets no animation frames, so a
// timer stands in for them there.
const nextFrame = (flush: () => void) => {
  let pending = true;
  const run = () => {
    if (!pending) return;
    pending = false;
    flush();
  };
  requestAnimationFrame(run);
  setTimeout(run, 100);
};
const dispatch = source.onmessage;
source.onmessage = function (this: EventSource, event: MessageEvent) {
  options.debounceRendering = nextFrame;
  try {
    dispatch?.call(this, event);
  } finally {
    options.debounceRendering = undefined;
  }
};
