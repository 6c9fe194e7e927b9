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

// Dialog frames as they open: every dialog gets a view id of its own, and a
// frame once taken is not taken again. `pageOf` gives the program's page
// (it may be opened after this is made). A watch that is stopped gives up
// without taking a frame.
export function dialogFrames(pageOf) {
  const taken = new Set();
  const idOf = (frame) => new URL(frame.url(), "http://x").searchParams.get("view");
  const newFrame = async (prefix, timeoutMs = 120000, watch = { stopped: false }) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      if (watch.stopped) return null;
      const frame = pageOf().frames().find((f) => idOf(f)?.startsWith(prefix) && !taken.has(idOf(f)));
      if (frame) {
        taken.add(idOf(frame));
        return frame;
      }
      if (Date.now() > deadline) throw new Error(`no new ${prefix} frame`);
      await new Promise((r) => setTimeout(r, 25));
    }
  };
  // Answers the next message with OK; its text. A render under the
  // sanitizers on a busy machine can take minutes before it.
  const answerMessage = async () => {
    const frame = await newFrame("message", 300000);
    await frame.waitForSelector("body[data-state=ready]");
    const text = await frame.textContent("#dialog-text");
    await frame.click("button:text-is('OK')");
    return text;
  };
  return { newFrame, answerMessage };
}

// Reads a child's standard output line by line: nextLine(prefix) waits for
// the first line that starts with prefix (lines no one waited for are kept).
function lineReader(stream) {
  const lines = [];
  const waiters = [];
  readline.createInterface({ input: stream }).on("line", (line) => {
    const i = waiters.findIndex((w) => line.startsWith(w.prefix));
    if (i >= 0) waiters.splice(i, 1)[0].resolve(line);
    else lines.push(line);
  });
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
          reject(new Error(`no "${prefix}" line within ${timeoutMs} ms`));
        }
      }, timeoutMs);
    });
  };
  // Lines seen so far that start with prefix, taken out of the buffer.
  const takeLines = (prefix) => {
    const taken = lines.filter((l) => l.startsWith(prefix));
    for (const l of taken) lines.splice(lines.indexOf(l), 1);
    return taken;
  };
  return { nextLine, takeLines };
}

export const testPackDir = path.join(buildDir, "testpack");

// The reference service over the content test pack, on a free loopback port.
export async function startService() {
  const data = await mkdtemp(path.join(os.tmpdir(), "riffbox-service-"));
  const child = spawn(path.join(buildDir, "bin/riffbox-service"),
    ["--content", testPackDir, "--data", data, "--port", "0", "--log-level", "error", "--access-log", "-"],
    { stdio: ["ignore", "pipe", "ignore"] });
  const { nextLine } = lineReader(child.stdout);
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const line = await nextLine("riffbox-service listening on ", 20000);
  const port = Number(line.slice(line.lastIndexOf(":") + 1));
  return {
    port,
    async stop() {
      child.kill("SIGTERM");
      await exited;
      await rm(data, { recursive: true, force: true });
    },
  };
}

// A program folder for the control: settings with the service's address, the
// given sound output and language (0 Korean, 1 English, 2 Japanese), the test
// pack's databases and the built skin packages. With looseMovies the QLN
// movies are read from loose files (the skin's folder mode), and the song
// popups are stood in for by the message movie: the control's rules for
// popups are tested, not the popups' own screens. Remove the folder with rm.
export async function makeProgramFolder({ servicePort, soundOutput = "nosound", looseMovies = false, language = 1 } = {}) {
  const { cp, mkdir, readdir, symlink, writeFile } = await import("node:fs/promises");
  const folder = await mkdtemp(path.join(os.tmpdir(), "riffbox-program-"));
  const bin = path.join(buildDir, "bin");
  for (const name of ["kor_ini", "eng_ini", "jpn_ini", "preference.xml", "ShortCutList.xml", "QLN.rbs", "QLNENG.rbs"])
    await cp(path.join(bin, name), path.join(folder, name), { recursive: true });
  await writeFile(path.join(folder, "config.ini"), [
    "[GENERAL]", "sitearea=0", `language=${language}`, "[OPTIONS]", `SoundOutput=${soundOutput}`,
    `RIFFBOX_DB_URL=127.0.0.1`, `RIFFBOX_PORT=${servicePort ?? 1}`,
    `RIFFBOX_PUMP_URL=127.0.0.1`, `RIFFBOX_PUMP_PORT=${servicePort ?? 1}`,
    `SkinFolderMode=${looseMovies ? 1 : 0}`, ""].join("\r\n"));
  for (const db of ["pattern.dat", "event.dat"])
    await symlink(path.join(testPackDir, db), path.join(folder, db)).catch(() => undefined);
  if (looseMovies) {
    const movies = path.join(folder, "QLN");
    await mkdir(movies);
    const built = await readdir(path.join(buildDir, "movies"));
    for (const name of built) await cp(path.join(buildDir, "movies", name), path.join(movies, name));
    for (const popup of ["popup_new.html", "popup_load.html", "popup_save.html"])
      await cp(path.join(buildDir, "movies", "message.html"), path.join(movies, popup));
  }
  return folder;
}

// The control created through libRiffBoxCtrl.so's factory by a small host
// (control_test_host), driven by its scripting interface: send(line) and
// nextLine(prefix) talk to it. `env` adds to the host's environment.
export async function startControlHost({ programFolder, classId, env = {} }) {
  const program = path.join(buildDir, "bin/control_test_host");
  const args = [path.join(buildDir, "bin/libRiffBoxCtrl.so"), programFolder];
  if (classId) args.push(classId);
  // Autosaved songs stay in the test's folder, never in the user's.
  const stateHome = path.join(programFolder, "state");
  const child = spawn(program, args, {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, XDG_STATE_HOME: stateHome, ...env },
  });
  const { nextLine, takeLines } = lineReader(child.stdout);
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const first = await Promise.race([nextLine("url "), nextLine("create failed"), exited.then((code) => `exit ${code}`)]);
  const result = {
    send: (line) => child.stdin.write(`${line}\n`),
    nextLine,
    takeLines,
    exited,
    async stop() {
      child.stdin.end("quit\n");
      const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
      const code = await exited;
      clearTimeout(timer);
      return code;
    },
  };
  if (!first.startsWith("url ")) return { ...result, failure: first };
  result.url = first.slice(4);
  result.origin = new URL(result.url).origin;
  await nextLine("ready");
  return result;
}

// axe-core's Playwright builder, from the movies' packages.
const axeModule = requireFromMovies("@axe-core/playwright");
export const AxeBuilder = axeModule.default ?? axeModule.AxeBuilder;

// The test program with a real song core, Chromium on its shell page, and
// the main view connected. stop() ends both and returns the program's exit code.
export async function openSongCore() {
  const host = await startHost({ args: ["--song-core"], startTimeoutMs: 60000 });
  const browser = await launchBrowser();
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(host.url);
  const main = await waitForViewFrame(page, "main");
  await main.waitForSelector("#state:text('Connected')");
  return {
    host, browser, page, main,
    async stop() {
      await browser.close();
      return host.stop();
    },
  };
}
