// Shared set-up of the browser tests and the UI round-trip benchmark: starts
// the control-side test program, reads its one-time URL, and drives Debian's
// Chromium through playwright-core (never a downloaded browser).
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
const requireFromMovies = createRequire(path.join(repoRoot, "skin/movies/package.json"));
const { chromium } = requireFromMovies("playwright-core");

export const chromiumPath = process.env.RIFFBOX_CHROMIUM ?? "/usr/bin/chromium";
export const buildDir = path.resolve(repoRoot, process.env.RIFFBOX_BUILD_DIR ?? "build/asan");

// The control-side program: send(line) and nextLine(prefix) talk to it.
// `args`: further options of the program (e.g. "--song-core").
export async function startHost({ site = "QLN", args = [], startTimeoutMs = 10000 } = {}) {
  const program = path.join(buildDir, "bin/view_test_host");
  const child = spawn(program, [path.join(buildDir, "movies"), site, ...args], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = [];
  const waiters = [];
  readline.createInterface({ input: child.stdout }).on("line", (line) => {
    const i = waiters.findIndex((w) => line.startsWith(w.prefix));
    if (i >= 0) waiters.splice(i, 1)[0].resolve(line);
    else lines.push(line);
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const nextLine = (prefix, timeoutMs = 10000) => {
    const i = lines.findIndex((l) => l.startsWith(prefix));
    if (i >= 0) return Promise.resolve(lines.splice(i, 1)[0]);
    return new Promise((resolve, reject) => {
      const waiter = { prefix, resolve };
      waiters.push(waiter);
      setTimeout(() => {
        const at = waiters.indexOf(waiter);
        if (at >= 0) {
          waiters.splice(at, 1);
          reject(new Error(`no "${prefix}" line from the test program within ${timeoutMs} ms`));
        }
      }, timeoutMs);
    });
  };
  const url = (await nextLine("url ", startTimeoutMs)).slice(4);
  await nextLine("ready");
  return {
    url,
    origin: new URL(url).origin,
    send: (line) => child.stdin.write(`${line}\n`),
    nextLine,
    async stop() {
      child.stdin.end("quit\n");
      const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
      const code = await exited;
      clearTimeout(timer);
      return code;
    },
  };
}

export async function launchBrowser() {
  const profile = await mkdtemp(path.join(os.tmpdir(), "riffbox-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 1280, height: 760 },
  });
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// The frame that shows a view (by the id in its ?view= parameter).
export function viewFrame(page, prefix) {
  return page.frames().find((f) => {
    try {
      return new URL(f.url()).searchParams.get("view")?.startsWith(prefix);
    } catch {
      return false;  // a frame that has no address yet
    }
  });
}

export async function waitForViewFrame(page, prefix, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const frame = viewFrame(page, prefix);
    if (frame) return frame;
    if (Date.now() > deadline) throw new Error(`no frame of view ${prefix}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
