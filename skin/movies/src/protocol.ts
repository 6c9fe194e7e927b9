// The movie side of the UI channel.
//
// Requests: the movie POSTs an <invoke> XML text to /view/<id>/invoke and the
// response body is the control's reply (<string>, <number>, a table as nested
// <array>/<property>, or empty).
// Pushes: the control sends <invoke name="Flash_*"> texts over the server-sent
// event stream /view/<id>/events; the movie runs the registered function with
// the decoded arguments (every argument arrives as text, array members
// flattened in document order) and reports a missing or failing function to
// /view/<id>/callresult so the control can log it.

export type Reply = string | number | string[][] | undefined;
export type PushHandler = (...args: string[]) => unknown;

const handlers = new Map<string, PushHandler>();
let viewId = new URLSearchParams(location.search).get("view") ?? "main";

// The session secret: the control hands it to the shell page in the address
// fragment of its one-time URL (never sent anywhere), the shell gives it to
// its frames in their address, and every request carries it. Unlike a
// cookie, no other port of this machine ever sees it. Kept in the tab's
// session storage (per origin, so per port) so a reload keeps the session.
const kSessionKey = "riffbox.session";
export const kSessionHeader = "X-RiffBox-Session";
let session: string | undefined;

export function sessionToken(): string {
  if (session !== undefined) return session;
  const fromHash = new URLSearchParams(location.hash.slice(1)).get("session");
  const fromQuery = new URLSearchParams(location.search).get("session");
  let token = fromHash ?? fromQuery ?? "";
  try {
    if (token) sessionStorage.setItem(kSessionKey, token);
    else token = sessionStorage.getItem(kSessionKey) ?? "";
  } catch {
    // storage refused: the address still carries it
  }
  if (fromHash) history.replaceState(null, "", location.pathname + location.search);
  session = token;
  return token;
}

// A same-origin address with the session in its query, for what cannot send
// a header: frames and event streams.
// Between the pushes of one event of a batched stream; never inside a push
// (the control sends C0 controls escaped).
const kBatchSeparator = "\x1e";

export function withSession(path: string): string {
  return `${path}${path.includes("?") ? "&" : "?"}session=${encodeURIComponent(sessionToken())}`;
}

// Control characters cannot stand in XML 1.0, so the control sends each C0
// control (other than tab and line feed) as U+E000 + its code, and a literal
// U+E000..U+E020 behind the escape U+E020; this restores the original text.
export function restoreControls(text: string): string {
  if (!/[\uE000-\uE020]/.test(text)) return text;
  let out = "";
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code === 0xe020 && i + 1 < text.length) out += text[++i];
    else if (code >= 0xe000 && code < 0xe020) out += String.fromCharCode(code - 0xe000);
    else out += text[i];
  }
  return out;
}

export function setViewId(id: string): void {
  viewId = id;
}

export function currentViewId(): string {
  return viewId;
}

export function escapeXml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&apos;");
}

export function buildInvoke(name: string, args: ReadonlyArray<string | number>): string {
  const parts = args.map((a) =>
    typeof a === "number" ? `<number>${Math.trunc(a)}</number>` : `<string>${escapeXml(a)}</string>`,
  );
  return `<invoke name="${escapeXml(name)}" returntype="xml"><arguments>${parts.join("")}</arguments></invoke>`;
}

function parseXml(text: string): Document | undefined {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  if (doc.getElementsByTagName("parsererror").length > 0) return undefined;
  return doc;
}

// Decodes one reply text: a table when it is an <array> of rows.
export function decodeReply(text: string): Reply {
  const trimmed = text.trim();
  if (trimmed === "" || trimmed === "<undefined/>") return undefined;
  const doc = parseXml(trimmed);
  if (!doc) return undefined;
  const root = doc.documentElement;
  switch (root.tagName) {
    case "string":
      return restoreControls(root.textContent ?? "");
    case "number":
      return Number(root.textContent ?? "0");
    case "array":
      return Array.from(root.children).map((row) =>
        Array.from(row.querySelectorAll(":scope > array > property > string")).map((s) =>
          restoreControls(s.textContent ?? ""),
        ),
      );
    default:
      return undefined;
  }
}

// The form the control writes every push in: flat <string> and <number>
// arguments, texts with only the five named entities.
const plainInvoke = /^<invoke name="([^"<&\s]+)" returntype="[^"<&\s]*"><arguments>((?:<(?:string|number)>[^<]*<\/(?:string|number)>)*)<\/arguments><\/invoke>$/;
const plainArgument = /<(string|number)>([^<]*)<\/(string|number)>/g;
// What an XML parser would refuse or rewrite (a bare CR, characters XML
// forbids, "]]>", other references): left to the parser.
const parserNeeded = /[\0-\x08\x0b-\x1f\ufffe\uffff]|]]>|&(?!(?:amp|lt|gt|quot|apos);)|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
const namedEntities: Record<string, string> = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'" };
const unescapeXml = (text: string) => (text.includes("&") ? text.replace(/&(?:amp|lt|gt|quot|apos);/g, (e) => namedEntities[e]!) : text);

// A push in the plain form decoded without an XML parser: a song load sends
// a push per part, track and cell, and parsing each as a document took most
// of the load's time. Undefined when the text needs the parser.
function decodePlainInvoke(text: string): { name: string; args: string[] } | undefined {
  const match = plainInvoke.exec(text);
  if (!match || parserNeeded.test(text)) return undefined;
  const args: string[] = [];
  for (const [, open, body, close] of match[2]!.matchAll(plainArgument)) {
    if (open !== close) return undefined;
    const value = restoreControls(unescapeXml(body!));
    args.push(value === "null" ? "" : value);
  }
  return { name: match[1]!, args };
}

// Decodes a pushed <invoke>: its name and its arguments, the way the control
// decodes requests ("null" becomes "", booleans give no argument).
export function decodeInvoke(text: string): { name: string; args: string[] } | undefined {
  const plain = decodePlainInvoke(text);
  if (plain) return plain;
  const doc = parseXml(text);
  if (!doc || doc.documentElement.tagName !== "invoke") return undefined;
  const name = doc.documentElement.getAttribute("name");
  if (!name) return undefined;
  const args: string[] = [];
  const walker = doc.createTreeWalker(doc.documentElement, NodeFilter.SHOW_ELEMENT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node as Element;
    if (el.tagName === "string" || el.tagName === "number") {
      const value = restoreControls(el.textContent ?? "");
      args.push(value === "null" ? "" : value);
    }
  }
  return { name, args };
}

// One view's requests run one after another, in the order they were made,
// as the program expects of a view.
let requestQueue: Promise<unknown> = Promise.resolve();

async function sendInvoke(name: string, args: ReadonlyArray<string | number>): Promise<Reply> {
  return decodeReply(await sendInvokeText(name, args));
}

async function sendInvokeText(name: string, args: ReadonlyArray<string | number>): Promise<string> {
  const response = await fetch(`/view/${encodeURIComponent(viewId)}/invoke`, {
    method: "POST",
    headers: { "Content-Type": "application/xml; charset=utf-8", [kSessionHeader]: sessionToken() },
    body: buildInvoke(name, args),
    credentials: "same-origin",
  });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  return response.text();
}

export function invoke(name: string, ...args: Array<string | number>): Promise<Reply> {
  const result = requestQueue.then(() => sendInvoke(name, args));
  requestQueue = result.catch(() => undefined);
  return result;
}

export async function invokeString(name: string, ...args: Array<string | number>): Promise<string> {
  const reply = await invoke(name, ...args);
  return typeof reply === "string" ? reply : reply === undefined ? "" : String(reply);
}

export async function invokeNumber(name: string, ...args: Array<string | number>): Promise<number> {
  const reply = await invoke(name, ...args);
  return typeof reply === "number" ? reply : Number(reply ?? 0) || 0;
}

// The reply's text as sent, for a command that answers with a document of
// its own rather than a value.
export function invokeRaw(name: string, ...args: Array<string | number>): Promise<string> {
  const result = requestQueue.then(() => sendInvokeText(name, args));
  requestQueue = result.catch(() => undefined);
  return result;
}

export async function invokeTable(name: string, ...args: Array<string | number>): Promise<string[][]> {
  const reply = await invoke(name, ...args);
  return Array.isArray(reply) ? reply : [];
}

// Registers a Flash_* function the control may call.
export function register(name: string, handler: PushHandler): void {
  handlers.set(name, handler);
}

function reportCallResult(request: string, ok: boolean): void {
  if (ok) return;
  void fetch(`/view/${encodeURIComponent(viewId)}/callresult`, {
    method: "POST",
    headers: { "Content-Type": "application/xml; charset=utf-8", [kSessionHeader]: sessionToken() },
    body: request,
    credentials: "same-origin",
  }).catch(() => undefined);
}

export function dispatchPush(text: string): boolean {
  const call = decodeInvoke(text);
  const handler = call ? handlers.get(call.name) : undefined;
  if (!call || !handler) {
    reportCallResult(text, false);
    return false;
  }
  try {
    handler(...call.args);
    return true;
  } catch (error) {
    console.error(call.name, error);
    reportCallResult(text, false);
    return false;
  }
}

export type ConnectionState = "connecting" | "open" | "lost";

// Opens the push stream; the browser reconnects by itself after a drop.
export function connect(onState?: (state: ConnectionState) => void): EventSource {
  // batch=1: the pushes waiting at once arrive as one event, split here.
  const source = new EventSource(withSession(`/view/${encodeURIComponent(viewId)}/events?batch=1`));
  onState?.("connecting");
  source.onopen = () => onState?.("open");
  source.onerror = () => onState?.(source.readyState === EventSource.CLOSED ? "lost" : "connecting");
  source.onmessage = (event: MessageEvent<string>) => {
    for (const push of event.data.split(kBatchSeparator)) dispatchPush(push);
  };
  return source;
}

// Right clicks never reach a movie: the button's presses, clicks and the
// context menu stop at the window, before any element sees them. Installed
// by every movie and by the shell page.
export function installInputFilter(target: Window = window): void {
  const swallowRightButton = (event: MouseEvent) => {
    if (event.button !== 2 && event.type !== "contextmenu") return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  for (const type of ["pointerdown", "pointerup", "mousedown", "mouseup", "auxclick", "dblclick", "contextmenu"])
    target.addEventListener(type, swallowRightButton as EventListener, { capture: true });
}

installInputFilter();

// The dialogs' key rule: Escape (and Ctrl+C) in a multi-line text field
// close the dialog with Cancel, when its Cancel button is enabled or it has
// none. `cancelButton` finds the dialog's Cancel button, if any.
export function installDialogKeys(cancelButton: () => HTMLButtonElement | undefined, target: Window = window): void {
  target.addEventListener(
    "keydown",
    (event: KeyboardEvent) => {
      if ((event.target as Element | null)?.tagName !== "TEXTAREA") return;
      const copy = event.ctrlKey && (event.key === "c" || event.key === "C");
      if (event.key !== "Escape" && !copy) return;
      const cancel = cancelButton();
      if (cancel?.disabled) return;
      event.preventDefault();
      void invoke("App_SetMessageBoxResult", "CANCEL").catch(() => undefined);
    },
    { capture: true },
  );
}
