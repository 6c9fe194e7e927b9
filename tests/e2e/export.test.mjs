// Exporting a song as a new user would, in Chromium against the control
// (libRiffBoxCtrl.so through its scripting interface) and the reference
// service: open a starting song, press Export, keep MP3, name the file in the
// desktop's save-file chooser (a stand-in on the PATH that answers with the
// file the test names and records how it was asked), watch the export dialog
// and check the file with ffprobe; then cancel an export half-way and find no
// file left.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, chmod, mkdir, readdir, readFile, rename, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import {
  dialogFrames,
  launchBrowser,
  makeProgramFolder,
  repoRoot,
  startControlHost,
  startService,
  viewFrame,
  waitForViewFrame,
} from "./harness.mjs";
import { writeShortSong } from "./shortsong.mjs";

const axe = createRequire(path.join(repoRoot, "skin/movies/package.json"))("@axe-core/playwright");
const AxeBuilder = axe.default ?? axe.AxeBuilder;
const run = promisify(execFile);

// The desktop's chooser as zenity is asked: records its arguments, answers
// with $EXPORT_TEST_CHOICE (or cancels when it is empty).
const chooser = `#!/bin/sh
: > "$EXPORT_TEST_ARGS"
for a in "$@"; do printf '%s\\n' "$a" >> "$EXPORT_TEST_ARGS"; done
choice=$(cat "$EXPORT_TEST_CHOICE_FILE" 2>/dev/null)
[ -n "$choice" ] || exit 1
printf '%s\\n' "$choice"
`;

let service;
let folder;
let host;
let browser;
let page;
let main;
let choiceFile;
let argsFile;
let outFolder;

before(async () => {
  service = await startService();
  folder = await makeProgramFolder({ servicePort: service.port });
  const bin = path.join(folder, "fake-bin");
  await mkdir(bin);
  await writeFile(path.join(bin, "zenity"), chooser);
  await chmod(path.join(bin, "zenity"), 0o755);
  choiceFile = path.join(folder, "choice.txt");
  argsFile = path.join(folder, "chooser-args.txt");
  outFolder = path.join(folder, "exports");
  await mkdir(outFolder);
  host = await startControlHost({
    programFolder: folder,
    env: {
      HOME: folder,
      XDG_DOCUMENTS_DIR: path.join(folder, "documents"),
      XDG_CACHE_HOME: path.join(folder, "cache"),
      PATH: `${bin}:${process.env.PATH}`,
      DISPLAY: ":99",
      WAYLAND_DISPLAY: "",
      XDG_CURRENT_DESKTOP: "",
      EXPORT_TEST_ARGS: argsFile,
      EXPORT_TEST_CHOICE_FILE: choiceFile,
    },
  });
  assert.equal(host.failure, undefined);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(host.url);
  host.send("site QLN");
  assert.equal(await host.nextLine("site "), "site ok");
  host.send("load");
  assert.equal(await host.nextLine("load ", 60000), "load ok");
  main = await waitForViewFrame(page, "main");
  await main.waitForSelector("#state:text('Connected')");
  // A starting song, opened the way the launcher hands one over.
  host.send("session web-session-1");
  await host.nextLine("session set");
  const song = await writeShortSong(path.join(folder, "short.rbw"));
  host.send(`rbw ${song}`);
  await host.nextLine("rbw set");
  await main.waitForSelector("[role=grid]", { timeout: 30000 });
});

after(async () => {
  await browser?.close();
  if (host) assert.equal(await host.stop(), 0, "the host ends cleanly");
  await service?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const { newFrame, answerMessage } = dialogFrames(() => page);

// The program folder's language is English: so are the dialog's close
// button and the panel's texts.
const closeLabel = /^Close$/;

async function exportAs(formatLabel, file, { normalise = true } = {}) {
  await writeFile(choiceFile, file);
  await main.getByRole("button", { name: "Export", exact: true }).click();
  const dialog = main.getByRole("dialog", { name: "Export the song" });
  await dialog.getByRole("radio", { name: formatLabel }).check();
  const loudness = dialog.getByRole("checkbox", { name: "Even out the loudness (recommended)" });
  if ((await loudness.isChecked()) !== normalise) await loudness.click();
  await dialog.getByRole("button", { name: "Choose file and export…" }).click();
  return dialog;
}

const songSeconds = async () => {
  const [m, s] = (await main.getAttribute(".song-facts [role=timer]", "aria-label")).split("/")[1].trim().split(":").map(Number);
  return m * 60 + s;
};

async function probe(file) {
  const { stdout } = await run("ffprobe", ["-v", "error", "-show_entries",
    "format=duration,bit_rate:format_tags:stream=codec_name,sample_rate,channels", "-of", "json", file]);
  return JSON.parse(stdout);
}

test("a song exported to MP3 is a 128 kbit/s MP3 of the song's length with its title", async () => {
  const file = path.join(outFolder, "my first song.mp3");
  const dialog = await exportAs("MP3 (plays everywhere)", file);
  // The chooser starts in the user's folder with the song's name proposed.
  const progress = await newFrame("progress");
  await progress.waitForSelector("body[data-state=ready]");
  const args = (await readFile(argsFile, "utf8")).trim().split("\n");
  assert.deepEqual(args.slice(0, 3), ["--file-selection", "--save", "--confirm-overwrite"]);
  const proposed = args.find((a) => a.startsWith("--filename=")).slice("--filename=".length);
  assert.equal(path.dirname(proposed), path.join(folder, "documents", "RiffBox"));
  assert.match(path.basename(proposed), /\.mp3$/);
  // While it renders the dialog shows the step, "<label> <n>%" and the estimated size.
  await progress.waitForFunction(() => /\d+%$/.test(document.querySelector("#progress-text")?.textContent ?? ""));
  assert.match(await progress.textContent("#progress-detail"), /^About [\d.]+ (MB|kB)/);
  assert.ok(await progress.evaluate(() => document.querySelector("#progress-cancel").getBoundingClientRect().bottom <=
    window.innerHeight), "Cancel is in sight without scrolling");

  assert.equal(await answerMessage(), "Finished successfully.");
  await dialog.getByRole("status").filter({ hasText: "Saved" }).waitFor();
  assert.equal(await dialog.getByRole("status").textContent(), `Saved ${file}`);

  const info = await probe(file);
  assert.equal(info.streams[0].codec_name, "mp3");
  assert.equal(info.streams[0].sample_rate, "44100");
  assert.equal(info.streams[0].channels, 2);
  assert.ok(Math.abs(Number(info.format.bit_rate) - 128000) < 4000, `bit rate ${info.format.bit_rate}`);
  const seconds = await songSeconds();
  assert.ok(Math.abs(Number(info.format.duration) - seconds) < 1.5, `${info.format.duration} s for a ${seconds} s song`);
  const tags = Object.fromEntries(Object.entries(info.format.tags ?? {}).map(([k, v]) => [k.toLowerCase(), v]));
  assert.ok(tags.title, "the song's title is tagged");
  assert.equal(tags.title, await main.textContent(".song-header h1"));
  await dialog.getByRole("button", { name: closeLabel }).click();
});

test("a cancelled export leaves no file, not even a partial one, and keeps the file it was to replace", async () => {
  const file = path.join(outFolder, "cancelled.wav");
  const kept = path.join(outFolder, "kept.wav");
  await writeFile(kept, "the user's earlier file");
  const before = new Set(await readdir(outFolder));
  const dialog = await exportAs("WAV (uncompressed, largest)", file, { normalise: false });
  const progress = await newFrame("progress");
  await progress.waitForSelector("body[data-state=ready]");
  await progress.click("#progress-cancel");
  assert.equal(await answerMessage(), "Cancelled.");
  await dialog.getByRole("status").filter({ hasText: "cancelled" }).waitFor();
  const left = (await readdir(outFolder)).filter((f) => !before.has(f));
  assert.deepEqual(left, [], "nothing new in the folder");
  await dialog.getByRole("button", { name: closeLabel }).click();

  // Cancelled over an existing file (the chooser asked to replace it): the file stays as it was.
  const again = await exportAs("WAV (uncompressed, largest)", kept, { normalise: false });
  const second = await newFrame("progress");
  await second.waitForSelector("body[data-state=ready]");
  await second.click("#progress-cancel");
  assert.equal(await answerMessage(), "Cancelled.");
  await again.getByRole("status").filter({ hasText: "cancelled" }).waitFor();
  assert.equal(await readFile(kept, "utf8"), "the user's earlier file");
  assert.deepEqual((await readdir(outFolder)).filter((f) => !before.has(f)), []);
  await again.getByRole("button", { name: closeLabel }).click();
});

test("a cancelled chooser exports nothing and says so", async () => {
  const dialog = await exportAs("FLAC (lossless)", "");
  await dialog.getByRole("status").filter({ hasText: "No file was chosen" }).waitFor();
  assert.equal(viewFrame(page, "progress"), undefined);
  await dialog.getByRole("button", { name: closeLabel }).click();
});

// Only the stand-in chooser is on the PATH of the program; a real one on this
// machine would be found instead of none.
const realChooser = async () => {
  for (const dir of (process.env.PATH ?? "").split(":").filter(Boolean)) {
    for (const name of ["zenity", "kdialog"]) {
      if (await access(path.join(dir, name)).then(() => true, () => false)) return path.join(dir, name);
    }
  }
  return null;
};

test("without a file chooser on the desktop the export says what to install", async (t) => {
  const installed = await realChooser();
  if (installed) return t.skip(`${installed} is installed here`);
  const standIn = path.join(folder, "fake-bin", "zenity");
  await rename(standIn, `${standIn}.off`);
  try {
    const dialog = await exportAs("MP3 (plays everywhere)", path.join(outFolder, "never.mp3"));
    const status = dialog.getByRole("status");
    await status.filter({ hasText: "no file chooser is installed" }).waitFor();
    assert.match(await status.textContent(), /Install the zenity package/);
    assert.equal(viewFrame(page, "progress"), undefined);
    assert.equal(await access(path.join(outFolder, "never.mp3")).then(() => true, () => false), false);
    await dialog.getByRole("button", { name: closeLabel }).click();
  } finally {
    await rename(`${standIn}.off`, standIn);
  }
});

test("the export panel has no serious accessibility findings", async () => {
  await main.getByRole("button", { name: "Export", exact: true }).click();
  await main.getByRole("dialog", { name: "Export the song" }).waitFor();
  const results = await new AxeBuilder({ page }).analyze();
  const findings = results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`);
  assert.deepEqual(findings, []);
  await main.getByRole("dialog", { name: "Export the song" }).getByRole("button", { name: closeLabel }).click();
});
