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
const shownPushes = [
  "Flash_SetCurrentPos",
  "Flash_MusicPlay",
  "Flash_MusicStop",
  "Flash_SetTitleText",
  "Flash_SetTempoText",
  "Flash_SetKeyText",
  "Flash_SetGenreText",
  "Flash_SetTotalTime",
  "Flash_Clear",
  "Flash_ListenerOn",
  "Flash_DataLoadEnd",
  "Flash_PreplayLoad",
  "Flash_PreplayPlay",
  "Flash_PreplayStop",
];
for (const name of shownPushes) register(name, (...args) => logPush(name, args));

// The per-second meters are shown apart, so they do not push the list away.
const meters = document.createElement("p");
meters.className = "dim";
meters.setAttribute("aria-label", "Processor load");
root.querySelector("h2")!.before(meters);
register("Flash_CPUUsage", (sound, machine) => {
  meters.textContent = `Sound ${(Number(sound) / 10).toFixed(1)} % · Computer ${Number(machine)} %`;
});
register("Flash_NULL", () => undefined);

connect((s) => {
  dot.dataset.state = s;
  state.textContent = stateLabels[s];
});
