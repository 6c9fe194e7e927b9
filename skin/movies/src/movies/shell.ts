// The shell page: the content of the program's window. The main view fills
// it; every dialog view is an overlay frame sized and rounded from its shape
// record and placed over the main view (or, for the desktop rule, centred
// and 20 px above centre). A frame that dims the main view covers it with a
// backdrop that takes the mouse, and makes it inert, so the keyboard cannot
// reach it either. The shell never closes a dialog itself: keys such as
// Enter go to the dialog's movie, and only the program ends a dialog.
import { installInputFilter, kSessionHeader, sessionToken, withSession } from "../protocol";

interface Frame {
  id: string;
  kind: "main" | "dialog";
  src: string;
  label: string;
  width?: number;
  height?: number;
  region?: [number, number, number, number];
  corner?: [number, number];
  dims?: boolean;
  placement?: "parent" | "desktop";
}

interface Snapshot {
  seq: number;
  frames: Frame[];
}

const kDesktopLift = 20;

document.title = "RiffBox";
const stage = document.createElement("div");
stage.id = "stage";
stage.className = "shell-stage";
const status = document.createElement("p");
status.className = "shell-status dim";
status.setAttribute("role", "status");
status.textContent = "Starting…";
const backdrop = document.createElement("div");
backdrop.className = "shell-backdrop";
backdrop.hidden = true;
backdrop.setAttribute("aria-hidden", "true");
stage.append(status, backdrop);
document.body.append(stage);
document.body.classList.add("shell");

const frames = new Map<string, { wrapper: HTMLElement; iframe: HTMLIFrameElement; frame: Frame }>();
let appliedSeq = -1;

function clipFor(frame: Frame): string {
  const [left, top, right, bottom] = frame.region ?? [0, 0, frame.width ?? 0, frame.height ?? 0];
  const [cw, ch] = frame.corner ?? [0, 0];
  const w = frame.width ?? 0;
  const h = frame.height ?? 0;
  return `inset(${top}px ${Math.max(0, w - right)}px ${Math.max(0, h - bottom)}px ${left}px round ${cw / 2}px / ${ch / 2}px)`;
}

function place(entry: { wrapper: HTMLElement; frame: Frame }): void {
  const { wrapper, frame } = entry;
  if (frame.kind !== "dialog") return;
  const w = frame.width ?? 0;
  const h = frame.height ?? 0;
  const lift = frame.placement === "desktop" ? kDesktopLift : 0;
  const left = Math.max(0, Math.round((window.innerWidth - w) / 2));
  const top = Math.max(0, Math.round((window.innerHeight - h) / 2) - lift);
  wrapper.style.left = `${left}px`;
  wrapper.style.top = `${top}px`;
}

function createFrame(frame: Frame): { wrapper: HTMLElement; iframe: HTMLIFrameElement; frame: Frame } {
  const wrapper = document.createElement("div");
  wrapper.className = frame.kind === "main" ? "shell-main" : "shell-dialog";
  wrapper.dataset.view = frame.id;
  const iframe = document.createElement("iframe");
  iframe.title = frame.label;
  iframe.name = frame.id;
  iframe.src = withSession(frame.src);
  // The movies' own right-click filter also covers a frame whose movie has
  // not run yet.
  iframe.addEventListener("load", () => {
    try {
      if (iframe.contentWindow) installInputFilter(iframe.contentWindow);
    } catch {
      // a frame of another origin cannot be reached; ours never is one
    }
  });
  wrapper.append(iframe);
  if (frame.kind === "dialog") {
    wrapper.setAttribute("role", "dialog");
    wrapper.setAttribute("aria-label", frame.label);
    if (frame.dims) wrapper.setAttribute("aria-modal", "true");
  }
  return { wrapper, iframe, frame };
}

function update(entry: { wrapper: HTMLElement; iframe: HTMLIFrameElement; frame: Frame }, frame: Frame): void {
  entry.frame = frame;
  const src = withSession(frame.src);
  if (entry.iframe.getAttribute("src") !== src) entry.iframe.src = src;
  entry.iframe.title = frame.label;
  if (frame.kind === "dialog") {
    entry.iframe.style.width = `${frame.width}px`;
    entry.iframe.style.height = `${frame.height}px`;
    entry.wrapper.style.width = `${frame.width}px`;
    entry.wrapper.style.height = `${frame.height}px`;
    entry.wrapper.style.clipPath = clipFor(frame);
    place(entry);
  }
}

function apply(snapshot: Snapshot): void {
  if (snapshot.seq < appliedSeq) return;
  appliedSeq = snapshot.seq;
  const wanted = new Set(snapshot.frames.map((f) => f.id));
  let closedAny = false;
  for (const [id, entry] of frames) {
    if (!wanted.has(id)) {
      entry.wrapper.remove();
      frames.delete(id);
      closedAny = true;
    }
  }
  let newest: HTMLIFrameElement | undefined;
  snapshot.frames.forEach((frame, index) => {
    let entry = frames.get(frame.id);
    if (!entry) {
      entry = createFrame(frame);
      frames.set(frame.id, entry);
      stage.append(entry.wrapper);
      if (frame.kind === "dialog") newest = entry.iframe;
    }
    update(entry, frame);
    entry.wrapper.style.zIndex = String(10 + index * 2);
  });
  // The backdrop sits just below the topmost frame that dims the main view.
  const dimming = snapshot.frames.filter((f) => f.kind === "dialog" && f.dims);
  const top = dimming[dimming.length - 1];
  backdrop.hidden = !top;
  if (top) backdrop.style.zIndex = String(9 + snapshot.frames.indexOf(top) * 2);
  for (const [, entry] of frames) {
    const below = top !== undefined && snapshot.frames.indexOf(entry.frame) < snapshot.frames.indexOf(top);
    entry.wrapper.inert = below;
    if (below) entry.wrapper.setAttribute("aria-hidden", "true");
    else entry.wrapper.removeAttribute("aria-hidden");
  }
  const main = snapshot.frames.find((f) => f.kind === "main");
  status.hidden = main !== undefined;
  document.body.dataset.dialogs = String(snapshot.frames.filter((f) => f.kind === "dialog").length);
  // Focus follows the newest dialog, and returns to what is on top on close.
  if (newest) {
    focusFrame(newest);
  } else if (closedAny) {
    const last = snapshot.frames[snapshot.frames.length - 1];
    const entry = last ? frames.get(last.id) : undefined;
    if (entry) focusFrame(entry.iframe);
  }
}

function focusFrame(iframe: HTMLIFrameElement): void {
  iframe.focus();
  iframe.addEventListener("load", () => iframe.focus(), { once: true });
}

window.addEventListener("resize", () => {
  for (const [, entry] of frames) place(entry);
});

async function start(): Promise<void> {
  sessionToken();  // takes the secret out of the address bar first
  const source = new EventSource(withSession("/view/shell/events"));
  source.onmessage = (event: MessageEvent<string>) => {
    try {
      apply(JSON.parse(event.data) as Snapshot);
    } catch (error) {
      console.error("shell: bad frames snapshot", error);
    }
  };
  source.onerror = () => {
    if (frames.size === 0) status.textContent = "Waiting for the program…";
  };
  const response = await fetch("/view/shell/state", { headers: { [kSessionHeader]: sessionToken() } });
  if (response.ok) apply((await response.json()) as Snapshot);
}

void start();
