// The main movie. For now a first screen: it shows whether the channel to the
// program is up and lists the pushes it receives, so the whole path from the
// program to the page can be seen working.
import { connect, register } from "../protocol";

const root = document.createElement("main");
root.className = "panel";
root.style.margin = "24px";
root.innerHTML = `
  <h1>RiffBox</h1>
  <p><span class="status-dot" id="dot" data-state="connecting"></span><span id="state" aria-live="polite">Connecting…</span></p>
  <h2 class="dim">Messages from the program</h2>
  <ol id="pushes" aria-label="Messages from the program"></ol>`;
document.body.append(root);

const stateLabels = { connecting: "Connecting…", open: "Connected", lost: "Connection lost" } as const;
const dot = root.querySelector<HTMLElement>("#dot")!;
const state = root.querySelector<HTMLElement>("#state")!;
const pushes = root.querySelector<HTMLOListElement>("#pushes")!;

function logPush(name: string, args: string[]): void {
  const item = document.createElement("li");
  item.textContent = `${name}(${args.join(", ")})`;
  pushes.prepend(item);
  while (pushes.children.length > 50) pushes.lastElementChild?.remove();
}

// Every push the program may send is shown until the full main screen exists.
const shownPushes = ["Flash_SetCurrentPos", "Flash_MusicPlay", "Flash_MusicStop", "Flash_ShowMessage"];
for (const name of shownPushes) register(name, (...args) => logPush(name, args));

connect((s) => {
  dot.dataset.state = s;
  state.textContent = stateLabels[s];
});
