// A new user's first minutes, end to end: the `riffbox` launcher on a fresh
// home folder builds the content pack, starts the reference service and the
// program; the program's page in Chromium offers the new-song popup, a genre
// makes a song, play moves the clock and stop brings it back; a terminate
// request to the launcher quits, and nothing is left running. Nothing here is
// stood in for: launcher, service, program, control and movies are the built
// ones.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import net from "node:net";
import { appendFile, chmod, copyFile, link, mkdir, mkdtemp, readFile, readdir, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { after, before, test } from "node:test";

import { buildDir, launchBrowser, viewFrame, waitForViewFrame } from "./harness.mjs";

let root;
let program;
let browser;

// The program folder is the build's, linked file by file, so the launcher's
// first-start writes (config.ini, the pack's links) stay out of the build.
// The test's ears: the sound goes to a WAV file instead of a sound card.
async function makeInstalledProgram(folder, capture) {
  const bin = path.join(buildDir, "bin");
  await mkdir(folder);
  for (const entry of await readdir(bin, { withFileTypes: true })) {
    const from = path.join(bin, entry.name);
    const to = path.join(folder, entry.name);
    if (entry.name === "config.ini") await copyFile(from, to);
    else if (entry.isFile()) await link(from, to).catch(() => copyFile(from, to));
  }
  const config = (await readFile(path.join(folder, "config.ini"), "latin1")).replace(/^SoundOutput(File)?=.*\r?\n/gm, "");
  await rm(path.join(folder, "config.ini"));
  await appendFile(path.join(folder, "config.ini"),
    config.replace(/\[OPTIONS\]\r?\n/, `[OPTIONS]\r\nSoundOutput=WavWriter\r\nSoundOutputFile=${capture}\r\n`), "latin1");
}

// The loudest sample of a 16-bit or float WAV file, 0..1.
async function peakOf(file) {
  const bytes = await readFile(file);
  let at = 12;
  let bits = 16;
  let peak = 0;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString("ascii", at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === "fmt ") bits = bytes.readUInt16LE(at + 22);
    if (id === "data") {
      // The program is still writing: the chunk's size may not be filled in yet.
      const end = size === 0 || at + 8 + size > bytes.length ? bytes.length : at + 8 + size;
      for (let i = at + 8; i + bits / 8 <= end; i += bits / 8)
        peak = Math.max(peak, bits === 32 ? Math.abs(bytes.readFloatLE(i)) : Math.abs(bytes.readInt16LE(i)) / 32768);
      break;
    }
    at += 8 + size + (size % 2);
  }
  return peak;
}

function startProgram() {
  const home = path.join(root, "home");
  const child = spawn(path.join(root, "program", "riffbox"), ["--no-window"], {
    detached: true,  // its own process group: the launcher, the service and the program stop together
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
      RIFFBOX_CONTENT: path.join(root, "content"),
      RIFFBOX_SERVICE_PORT: "0",
      ASAN_OPTIONS: `${process.env.ASAN_OPTIONS ?? ""}:detect_leaks=0`,
    },
  });
  let errors = "";
  child.stderr.on("data", (chunk) => { errors += chunk; });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const address = new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).on("line", (line) => {
      if (line.startsWith("RiffBox: http")) resolve(line.slice("RiffBox: ".length));
    });
    exited.then((code) => reject(new Error(`the program ended (${code}) before it showed its page:\n${errors}`)));
  });
  return {
    address,
    errors: () => errors,
    // What a user of --no-window does to quit: a terminate request to the
    // launcher (Ctrl-C, `kill`). The exit code, or "timeout".
    async quit(timeoutMs) {
      process.kill(child.pid, "SIGTERM");
      const timer = new Promise((resolve) => setTimeout(() => resolve("timeout"), timeoutMs));
      return Promise.race([exited, timer]);
    },
    // Whether anything the launcher started is still running.
    leftovers() {
      try {
        process.kill(-child.pid, 0);
        return true;
      } catch {
        return false;
      }
    },
    async stop() {
      try { process.kill(-child.pid, "SIGTERM"); } catch { /* already gone */ }
      const timer = setTimeout(() => { try { process.kill(-child.pid, "SIGKILL"); } catch { /* gone */ } }, 15000);
      await exited;
      clearTimeout(timer);
    },
  };
}

const clock = (main) => main.getAttribute(".song-header [role=timer]", "aria-label");

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), "riffbox-journey-"));
  await makeInstalledProgram(path.join(root, "program"), path.join(root, "capture.wav"));
  await mkdir(path.join(root, "run"));
  await chmod(path.join(root, "run"), 0o700);
  browser = await launchBrowser();
  program = startProgram();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (root && !process.env.RIFFBOX_KEEP_JOURNEY) await rm(root, { recursive: true, force: true });
});

test("a first start makes a song from a genre, plays it and stops", { timeout: 300000 }, async () => {
  const url = await program.address;
  const page = await browser.context.newPage();
  await page.goto(url);
  try {
    await firstSong(page);
  } catch (failure) {
    // What the user saw, for whoever reads the failure.
    await page.screenshot({ path: path.join(buildDir, "journey-failure.png") }).catch(() => undefined);
    throw failure;
  }
  assert.doesNotMatch(program.errors(), /AddressSanitizer|runtime error:/, "the program ran clean");
});

test("quitting ends the program and its service cleanly", { timeout: 60000 }, async () => {
  const config = await readFile(path.join(root, "program", "config.ini"), "latin1");
  const port = Number(/^RIFFBOX_PORT=(\d+)/m.exec(config)?.[1]);
  assert.ok(port > 0, "the launcher wrote its service's port");
  assert.equal(await program.quit(30000), 0, `the launcher ends with the program's exit code 0:\n${program.errors()}`);
  assert.equal(program.leftovers(), false, "no process of the launcher's is left");
  const answered = await new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
    socket.on("error", () => resolve(false));
  });
  assert.equal(answered, false, "the service has stopped");
  assert.doesNotMatch(program.errors(), /AddressSanitizer|runtime error:/, "the program closed clean");
});

async function firstSong(page) {
  // A sound output that cannot start says so first; the program runs silent.
  const deadline = Date.now() + 90000;
  let popup;
  while (!(popup = viewFrame(page, "popup"))) {
    assert.ok(Date.now() < deadline, "the new-song popup never opened");
    const message = viewFrame(page, "message");
    if (message) await message.getByRole("button").first().click({ timeout: 5000 }).catch(() => undefined);
    await page.waitForTimeout(200);
  }

  const choices = popup.locator(".choices .choice");
  await choices.first().waitFor({ timeout: 30000 });
  assert.ok(await choices.count() >= 3, "several genres to start from");
  await choices.first().locator("button.play").click();  // audition
  await choices.first().locator("button.primary").click();

  const main = await waitForViewFrame(page, "main", 10000);
  await main.waitForFunction(() => !/\/ 0:00$/.test(document.querySelector(".song-header [role=timer]")?.getAttribute("aria-label") ?? ""),
    null, { timeout: 60000 });
  assert.ok(await main.getByRole("rowheader").count() >= 2, "the song's tracks are on the grid");
  assert.equal(viewFrame(page, "popup"), undefined, "the popup closed");

  await main.locator(".transport .play").click();
  await main.waitForFunction(() => /^0:0[3-9]/.test(document.querySelector(".song-header [role=timer]")?.getAttribute("aria-label") ?? ""),
    null, { timeout: 30000 });
  await main.locator(".transport .transport-button").nth(2).click();  // stop
  await main.waitForFunction(() => /^0:00 \//.test(document.querySelector(".song-header [role=timer]")?.getAttribute("aria-label") ?? ""),
    null, { timeout: 10000 });
  assert.match(await clock(main), /^0:00 \/ \d+:\d\d$/);
  const peak = await peakOf(path.join(root, "capture.wav"));
  assert.ok(peak > 0.05, `the song was heard (peak ${peak})`);
}
