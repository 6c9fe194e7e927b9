// Start-up figures of the whole program, as a user meets them: the `riffbox`
// launcher of a build on a fresh home folder (the content pack present, the
// service's data folder new, so every sound package is rendered when first
// asked for), the service on a free port, RiffBoxUI with --no-window, and its
// page in Debian's Chromium through playwright-core.
//
// The first sound is read from the output itself: the sound goes to a WAV
// file (SoundOutput=WavWriter), whose paced writer appends each 10 ms block
// as it is mixed, so the first non-silent sample in the file is the first
// sound a user would hear, seen here within a few milliseconds. (The play
// position push would only say the clock runs, not that anything sounds.)
// Auditions stay silent with a WAV output, so the starting song is loaded
// with its start button and played: the driver presses Play the moment the
// song is on the grid, so the figure is the program's time, not a user's.
//
// Per repetition, two starts on one home folder:
//   popup     launcher start -> the new-song popup on screen with its list
//   address   launcher start -> the program prints its address (reference:
//             the same start without the page)
//   uncached  first start: click on the first sample song -> first sound,
//             with its packages not rendered yet
//   cached    second start: the same click -> first sound (rendered by the
//             service and kept by the program)
//   render    reference: a fresh service over the same pack serves the
//             packages the first start fetched before its first sound, one
//             after another as the program fetches them (first render)
//   refetch   reference: the same packages fetched again (rendered)
// Then the median, the spread (min..max) and the ratios.
//
//   node startup.mjs <build folder> [repetitions]
import { spawn, spawnSync } from "node:child_process";
import { appendFile, copyFile, link, mkdir, mkdtemp, open, readFile, readdir, rm, stat, symlink } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import readline from "node:readline";

const [buildArg, repsArg] = process.argv.slice(2);
if (!buildArg) {
  console.error("usage: node startup.mjs <build folder> [repetitions]");
  process.exit(2);
}
const buildDir = path.resolve(buildArg);
process.env.RIFFBOX_BUILD_DIR = buildDir;
const { launchBrowser, viewFrame } = await import("../../tests/e2e/harness.mjs");
const repetitions = Number(repsArg ?? 5);
const bin = path.join(buildDir, "bin");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A program folder of its own per start: the build's files linked, so the
// launcher's first-start writes (config.ini, the pack's links) stay out of
// the build; the sound goes to `capture`.
async function makeProgramFolder(folder, capture) {
  await mkdir(folder);
  for (const entry of await readdir(bin, { withFileTypes: true })) {
    const from = path.join(bin, entry.name);
    const to = path.join(folder, entry.name);
    if (entry.name === "config.ini") continue;
    if (entry.isFile()) await link(from, to).catch(() => copyFile(from, to));
    else if (entry.isDirectory()) await symlink(from, to);
  }
  const config = (await readFile(path.join(bin, "config.ini"), "latin1")).replace(/^SoundOutput(File)?=.*\r?\n/gm, "");
  await appendFile(path.join(folder, "config.ini"),
    config.replace(/\[OPTIONS\]\r?\n/, `[OPTIONS]\r\nSoundOutput=WavWriter\r\nSoundOutputFile=${capture}\r\n`), "latin1");
}

// The capture file as it grows: finds the first sample above `threshold`
// written after a given byte offset.
class Capture {
  constructor(file) {
    this.file = file;
    this.dataStart = undefined;
    this.frameBytes = 4;
    this.float = false;
  }
  async size() {
    return (await stat(this.file).catch(() => ({ size: 0 }))).size;
  }
  async header() {
    if (this.dataStart !== undefined) return true;
    const bytes = await readFile(this.file).catch(() => Buffer.alloc(0));
    let at = 12;
    while (at + 8 <= bytes.length) {
      const id = bytes.toString("ascii", at, at + 4);
      const size = bytes.readUInt32LE(at + 4);
      if (id === "fmt ") {
        const channels = bytes.readUInt16LE(at + 10);
        const bits = bytes.readUInt16LE(at + 22);
        this.float = bits === 32;
        this.frameBytes = channels * bits / 8;
      }
      if (id === "data") {
        this.dataStart = at + 8;
        return true;
      }
      at += 8 + size + (size % 2);
    }
    return false;
  }
  // Aligned to a whole frame inside the data chunk.
  align(offset) {
    const from = Math.max(offset, this.dataStart);
    return this.dataStart + Math.floor((from - this.dataStart) / this.frameBytes) * this.frameBytes;
  }
  peakOf(buffer) {
    let peak = 0;
    const step = this.float ? 4 : 2;
    for (let i = 0; i + step <= buffer.length; i += step)
      peak = Math.max(peak, this.float ? Math.abs(buffer.readFloatLE(i)) : Math.abs(buffer.readInt16LE(i)) / 32768);
    return peak;
  }
  // Polls until a sample above threshold appears past `from`; returns the
  // time it was seen (performance.now()).
  async waitForSound(from, timeoutMs, threshold = 0.001) {
    const deadline = performance.now() + timeoutMs;
    const fd = await open(this.file, "r");
    try {
      let at = this.align(from);
      for (;;) {
        const end = await this.size();
        const usable = this.align(end);
        if (usable > at) {
          const buffer = Buffer.alloc(usable - at);
          await fd.read(buffer, 0, buffer.length, at);
          if (this.peakOf(buffer) > threshold) return performance.now();
          at = usable;
        }
        if (performance.now() > deadline) throw new Error(`no sound within ${timeoutMs} ms`);
        await sleep(2);
      }
    } finally {
      await fd.close();
    }
  }
  // Waits until the newest `quietMs` of the capture are silent.
  async waitForSilence(quietMs, timeoutMs, threshold = 0.001) {
    const deadline = performance.now() + timeoutMs;
    const fd = await open(this.file, "r");
    const span = Math.round((44100 * quietMs) / 1000) * this.frameBytes;
    try {
      for (;;) {
        const end = this.align(await this.size());
        if (end - this.dataStart >= span) {
          const buffer = Buffer.alloc(span);
          await fd.read(buffer, 0, span, end - span);
          if (this.peakOf(buffer) <= threshold) return;
        }
        if (performance.now() > deadline) throw new Error(`the output did not fall silent within ${timeoutMs} ms`);
        await sleep(20);
      }
    } finally {
      await fd.close();
    }
  }
}

function startLauncher(root, env) {
  const home = path.join(root, "home");
  const started = performance.now();
  const child = spawn(path.join(root, "program", "riffbox"), ["--no-window"], {
    detached: true,  // its own process group: whatever is left over can be ended together
    stdio: ["ignore", "pipe", "pipe"],
    env: {
      ...process.env,
      HOME: home,
      XDG_RUNTIME_DIR: path.join(root, "run"),
      XDG_DATA_HOME: path.join(home, ".local/share"),
      XDG_CONFIG_HOME: path.join(home, ".config"),
      XDG_CACHE_HOME: path.join(home, ".cache"),
      XDG_STATE_HOME: path.join(home, ".local/state"),
      XDG_DOCUMENTS_DIR: path.join(home, "Documents"),
      RIFFBOX_SERVICE_PORT: "0",
      ...env,
    },
  });
  let errors = "";
  child.stderr.on("data", (chunk) => { errors += chunk; });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  const address = new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).on("line", (line) => {
      if (line.startsWith("RiffBox: http")) resolve({ url: line.slice("RiffBox: ".length), at: performance.now() });
    });
    exited.then((code) => reject(new Error(`the program ended (${code}) before it showed its page:\n${errors}`)));
  });
  return {
    started,
    address,
    errors: () => errors,
    async stop() {
      try { process.kill(child.pid, "SIGTERM"); } catch { /* already gone */ }
      const timer = setTimeout(() => { try { process.kill(-child.pid, "SIGKILL"); } catch { /* gone */ } }, 15000);
      const code = await exited;
      clearTimeout(timer);
      try { process.kill(-child.pid, "SIGKILL"); } catch { /* nothing left */ }
      return code;
    },
  };
}

// The popup's first starting song, once its list is on screen.
async function waitForPopupList(page, timeoutMs) {
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    const popup = viewFrame(page, "popup");
    if (popup) {
      const visible = await popup.locator(".choices .choice button.play").first().isVisible().catch(() => false);
      if (visible) return { popup, at: performance.now() };
    }
    if (viewFrame(page, "message")) throw new Error("the program showed a message instead of the new-song popup");
    if (performance.now() > deadline) throw new Error("the new-song popup never showed its list");
    await sleep(5);
  }
}

// The package requests the service logged after line `from` of its access log.
async function packageRequests(accessLog, from) {
  const lines = (await readFile(accessLog, "utf8").catch(() => "")).split("\n").filter(Boolean).slice(from);
  return lines
    .map((line) => line.split(" "))
    .filter((f) => f[2] === "GET" && f[4] === "200")
    .map((f) => f[3]);
}

async function lineCount(file) {
  return (await readFile(file, "utf8").catch(() => "")).split("\n").filter(Boolean).length;
}

// Fetches `paths` from a fresh service over the same pack, one after
// another as the program's downloads do; returns the wall time of the first
// round (each package rendered) and of a second (rendered already).
async function serviceReference(pack, paths) {
  const data = await mkdtemp(path.join(os.tmpdir(), "riffbox-bench-service-"));
  const child = spawn(path.join(bin, "riffbox-service"),
    ["--content", pack, "--data", data, "--bind", "127.0.0.1", "--port", "0", "--log-level", "error"],
    { stdio: ["ignore", "pipe", "ignore"] });
  try {
    const port = await new Promise((resolve, reject) => {
      readline.createInterface({ input: child.stdout }).on("line", (line) => {
        const m = /listening on .*:(\d+)/.exec(line);
        if (m) resolve(Number(m[1]));
      });
      child.on("exit", () => reject(new Error("the reference service ended")));
    });
    const round = async () => {
      const start = performance.now();
      for (const p of paths) {
        const response = await fetch(`http://127.0.0.1:${port}${p}`);
        if (!response.ok) throw new Error(`${p}: HTTP ${response.status}`);
        await response.arrayBuffer();
      }
      return performance.now() - start;
    };
    const render = await round();
    const refetch = await round();
    return { render, refetch };
  } finally {
    child.kill("SIGTERM");
    await new Promise((r) => child.on("exit", r));
    await rm(data, { recursive: true, force: true });
  }
}

// Clicks the first sample song's start button (sample songs load as listed,
// so both starts of a repetition get the same song and its packages).
async function clickStartingSong(popup) {
  await popup.locator("#tab-sample").click();
  const start = popup.locator(".choices .choice button.primary").first();
  await start.waitFor({ timeout: 30000 });
  const button = await start.elementHandle();
  const at = performance.now();
  await button.evaluate((b) => b.click());
  return at;
}

// Presses Play the moment the song is on the grid (the button enabled and
// the song's length known); returns when it pressed.
async function playWhenLoaded(page, timeoutMs) {
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    const main = viewFrame(page, "main");
    if (main) {
      const pressed = await main.evaluate(() => {
        const play = document.querySelector(".transport .play");
        const time = document.querySelector(".song-header [role=timer]")?.getAttribute("aria-label") ?? "";
        if (!play || play.disabled || / 0:00$/.test(time) || !document.querySelector("[role=rowheader]")) return false;
        play.click();
        return true;
      }).catch(() => false);
      if (pressed) return performance.now();
    }
    if (performance.now() > deadline) throw new Error("the starting song never reached the grid");
    await sleep(5);
  }
}

// One start of the program in `dir` (its home kept between starts): the
// popup, then a starting song from its click to the first sound.
async function oneStart(dir, pack, browser, capture) {
  const page = await browser.context.newPage();
  const program = startLauncher(dir, { RIFFBOX_CONTENT: pack });
  const result = {};
  try {
    const { url, at: addressAt } = await program.address;
    result.address = addressAt - program.started;
    await page.goto(url);
    const { popup, at: popupAt } = await waitForPopupList(page, 60000);
    result.popup = popupAt - program.started;

    const sound = new Capture(capture);
    while (!(await sound.header())) await sleep(5);
    const accessLog = path.join(dir, "home/.local/share/RiffBox/service/access.log");
    const logFrom = await lineCount(accessLog);
    const from = await sound.size();
    const clicked = await clickStartingSong(popup);
    result.load = (await playWhenLoaded(page, 60000)) - clicked;
    result.sound = (await sound.waitForSound(from, 60000)) - clicked;
    await sleep(300);  // downloads that end after the first sound
    result.paths = await packageRequests(accessLog, logFrom);
  } catch (failure) {
    failure.message += `\n(program output: ${program.errors().slice(-2000)})`;
    throw failure;
  } finally {
    await page.close();
    result.exit = await program.stop();
  }
  return result;
}

// A repetition: a first start on a fresh home (nothing rendered, nothing
// cached), a second on the same home, and the service reference.
async function repetition(root, pack, browser, n) {
  const dir = path.join(root, `run${n}`);
  await mkdir(dir);
  const capture = path.join(dir, "capture.wav");
  await makeProgramFolder(path.join(dir, "program"), capture);
  await mkdir(path.join(dir, "run"), { mode: 0o700 });
  const first = await oneStart(dir, pack, browser, capture);
  await rm(capture, { force: true });
  const second = await oneStart(dir, pack, browser, capture);
  if (first.paths.length === 0) throw new Error("the starting song asked the service for nothing");
  const reference = await serviceReference(pack, first.paths);
  if (!process.env.RIFFBOX_KEEP_BENCH) await rm(dir, { recursive: true, force: true });
  return {
    popup: first.popup, address: first.address, popupAgain: second.popup, addressAgain: second.address,
    uncached: first.sound, loadUncached: first.load, cached: second.sound, loadCached: second.load,
    packages: first.paths.length, packagesAgain: second.paths.length, exit: [first.exit, second.exit],
    ...reference,
  };
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const ms = (v) => `${v.toFixed(0)} ms`;

const root = await mkdtemp(path.join(os.tmpdir(), "riffbox-bench-startup-"));
const browser = await launchBrowser();
try {
  const pack = path.join(root, "content");
  const built = spawnSync(path.join(bin, "riffbox-contentgen"), ["--out", pack, "--no-prerender"], { stdio: ["ignore", "ignore", "inherit"] });
  if (built.status !== 0) throw new Error("the content pack could not be built");

  const runs = [];
  for (let n = 1; n <= repetitions; ++n) {
    const r = await repetition(root, pack, browser, n);
    runs.push(r);
    console.log(`run ${n}: popup ${ms(r.popup)} (address ${ms(r.address)}; second start ${ms(r.popupAgain)}), ` +
      `click->sound uncached ${ms(r.uncached)} (on the grid ${ms(r.loadUncached)}; service render ${ms(r.render)} ` +
      `for ${r.packages} packages), cached ${ms(r.cached)} (on the grid ${ms(r.loadCached)}; service refetch ` +
      `${ms(r.refetch)}; ${r.packagesAgain} requests), exit codes ${r.exit.join(",")}`);
  }
  const figure = (name, key, refKey, target) => {
    const values = runs.map((r) => r[key]);
    const refs = runs.map((r) => r[refKey]);
    const ratios = runs.map((r) => r[key] / r[refKey]);
    const m = median(values);
    console.log(`${name}: median ${ms(m)} [${ms(Math.min(...values))} .. ${ms(Math.max(...values))}] ` +
      `target < ${ms(target)} ${m < target ? "met" : "MISSED"}; reference ${refKey} median ${ms(median(refs))}; ` +
      `ratio median ${median(ratios).toFixed(2)} [${Math.min(...ratios).toFixed(2)} .. ${Math.max(...ratios).toFixed(2)}]`);
  };
  console.log(`== ${repetitions} starts`);
  figure("start -> new-song popup", "popup", "address", 3000);
  figure("click -> first sound, uncached", "uncached", "render", 1500);
  figure("click -> first sound, cached", "cached", "refetch", 300);
} finally {
  await browser.close();
  if (!process.env.RIFFBOX_KEEP_BENCH) await rm(root, { recursive: true, force: true });
}
