// Publishing a saved slot as a new user would: sign up and log in on the
// reference site, save a song into a slot, hand the slot to the program the
// way the site's page does (SetExportSlot "EXPORT<slot>"), watch the export
// and upload dialogs, and follow the page the program opens in the browser
// (a stand-in xdg-open on the PATH records it) to a playable MP3 of the
// song's length. Then an upload cancelled half-way: the program's uploads go
// through a proxy on loopback that can hold a body half-way.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { appendFile, chmod, mkdir, readFile, readdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import {
  buildDir,
  dialogFrames,
  launchBrowser,
  makeProgramFolder,
  startControlHost,
  startService,
  viewFrame,
  waitForViewFrame,
} from "./harness.mjs";
import { startHoldingProxy } from "./holdingproxy.mjs";
import { writeShortSong } from "./shortsong.mjs";

const run = promisify(execFile);

let service;
let proxy;
let origin;
let folder;
let host;
let browser;
let page;
let shell;  // the program's window
let main;
let openedFile;
let user;   // { userSeq, appSession }

before(async () => {
  service = await startService();
  proxy = await startHoldingProxy(service.port);
  origin = `http://127.0.0.1:${service.port}`;
  folder = await makeProgramFolder({ servicePort: service.port });
  // Uploads go through the proxy; everything else straight to the service.
  await appendFile(path.join(folder, "config.ini"),
    [`RIFFBOX_EXPORT_URL=127.0.0.1:${proxy.port}`, `RIFFBOX_URL=${origin}`, ""].join("\r\n"));
  const bin = path.join(folder, "fake-bin");
  await mkdir(bin);
  openedFile = path.join(folder, "opened.txt");
  await writeFile(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${openedFile}"\n`);
  await chmod(path.join(bin, "xdg-open"), 0o755);
  host = await startControlHost({
    programFolder: folder,
    env: {
      HOME: folder,
      XDG_DOCUMENTS_DIR: path.join(folder, "documents"),
      XDG_CACHE_HOME: path.join(folder, "cache"),
      PATH: `${bin}:${process.env.PATH}`,
    },
  });
  assert.equal(host.failure, undefined);
  browser = await launchBrowser();
  page = await browser.context.newPage();
});

after(async () => {
  await browser?.close();
  if (host) assert.equal(await host.stop(), 0, "the host ends cleanly");
  await proxy?.stop();
  await service?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const { newFrame, answerMessage } = dialogFrames(() => shell);

async function gateway(fields, file) {
  const form = new FormData();
  for (const [name, value] of Object.entries(fields)) form.append(name, value);
  if (file) form.append("data", new Blob([file]), "song.rbw");
  const reply = await fetch(`${origin}/Gateway.php`, { method: "POST", body: form });
  return (await reply.text()).trim();
}

async function saveSlot(slot, title) {
  const bytes = await readFile(await writeShortSong(path.join(folder, `slot${slot}.rbw`), { title }));
  assert.equal(await gateway({ MODE: "SAVE_SLOT", APP_SESSION_ID: user.appSession, SLOT_NUM: String(slot),
    SLOT_TITLE: title, SLOT_PLAYTIME: "60" }, bytes), "1");
}

// Pages the program opened in the browser so far.
async function openedPages() {
  return (await readFile(openedFile, "utf8").catch(() => "")).split("\n").filter(Boolean);
}

// The user's songs on the site.
async function songsOnTheSite() {
  const html = await (await fetch(`${origin}/user/${user.userSeq}`)).text();
  return [...html.matchAll(/href="\/song\/(\d+)"/g)].map((m) => m[1]);
}

// Hands the slot over; the render's dialog runs to its end message.
async function renderSlot(slot) {
  host.send(`export EXPORT${slot}`);
  await host.nextLine("export set", 30000);
  const render = await newFrame("progress");
  await render.waitForSelector("body[data-state=ready]");
  assert.equal(await answerMessage(), "Finished successfully.");
}

async function nextOpenedPage(count) {
  const deadline = Date.now() + 120000;
  for (;;) {
    const pages = await openedPages();
    if (pages.length > count) return pages[count];
    if (Date.now() > deadline) throw new Error("no page was opened");
    await shell.waitForTimeout(100);
  }
}

test("a saved slot is published and its page plays an MP3 of the song's length", async () => {
  // A new user signs up and logs in on the site.
  await page.goto(`${origin}/signup`);
  const fields = {
    "User id (3 to 20 letters, digits, . _ -)": "newuser",
    "Display name": "New User",
    "E-mail": "new@example.test",
    "Password (at least 8 characters)": "a good password",
    "Password again": "a good password",
  };
  for (const [label, value] of Object.entries(fields)) await page.getByLabel(label, { exact: true }).fill(value);
  await page.getByRole("button", { name: "Create account" }).click();
  await page.getByRole("heading", { name: "Welcome" }).waitFor();
  await page.goto(`${origin}/login`);
  await page.getByLabel("User id", { exact: true }).fill("newuser");
  await page.getByLabel("Password", { exact: true }).fill("a good password");
  await page.getByRole("button", { name: "Log in" }).click();
  await page.getByText("Logged in as").waitFor();
  const [, userSeq, userId, webSession] = (await page.locator("pre").textContent())
    .match(/^USERSEQ:(\d+) USERID:(\S+) WEBSESSION:([0-9a-f]{32})$/);

  // A song saved in slot 1 (as an earlier session of the program did).
  const appSession = await gateway({ MODE: "START", SITE: "KOR" });
  assert.match(await gateway({ MODE: "LAUNCHER_LOGIN", WEB_SESSION_ID: webSession, APP_SESSION_ID: appSession,
    USER_NUM: userSeq, USER_KEY: userId }), /^[^|]/);
  user = { userSeq, appSession };
  await saveSlot(1, "My rock song");

  // The program starts, the launcher logs the user in and hands over the slot.
  shell = await browser.context.newPage();
  await shell.goto(host.url);
  host.send("site QLN");
  assert.equal(await host.nextLine("site "), "site ok");
  host.send("load");
  assert.equal(await host.nextLine("load ", 60000), "load ok");
  main = await waitForViewFrame(shell, "main");
  await main.waitForSelector("#state:text('Connected')");
  host.send(`session ${webSession}`);
  await host.nextLine("session set");
  host.send(`launcher ${userSeq} ${userId}`);
  // A refusal would show a message; once the login is through, the watch
  // stops, so it cannot take the render's end message for its own.
  const watch = { stopped: false };
  const refused = newFrame("message", 30000, watch).then(async (frame) => {
    if (!frame) return "no refusal";
    await frame.waitForSelector("body[data-state=ready]");
    return `refused: ${await frame.textContent("#dialog-text")}`;
  });
  const login = await Promise.race([host.nextLine("launcher ", 30000), refused]);
  watch.stopped = true;
  assert.equal(login, "launcher ok");

  // The render: the export dialog, then its end message; then the upload
  // and the song's page in the browser.
  await renderSlot(1);
  const songSeconds = await (async () => {
    const [m, s] = (await main.getAttribute(".song-facts [role=timer]", "aria-label")).split("/")[1].trim().split(":").map(Number);
    return m * 60 + s;
  })();
  const opened = await nextOpenedPage(0);
  assert.match(opened, new RegExp(`^${origin}/APP/Gateway\\.php\\?MODE=EXPORT&APP_SESSION_ID=\\S+&SONG_NUM=\\d+&EVENT_NUM=0$`));
  await page.goto(opened);
  await page.getByRole("heading", { name: "Your song is published" }).waitFor();
  const src = await page.locator("audio").getAttribute("src");
  const mp3 = await page.request.get(`${origin}${src}`);
  assert.equal(mp3.status(), 200);
  const served = path.join(folder, "served.mp3");
  await writeFile(served, await mp3.body());
  const { stdout } = await run("ffprobe", ["-v", "error", "-show_entries", "format=duration:stream=codec_name",
    "-of", "json", served]);
  const info = JSON.parse(stdout);
  assert.equal(info.streams[0].codec_name, "mp3");
  // The publication starts with the site's short signal sound, then the song.
  const signal = JSON.parse((await run("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "json",
    path.join(buildDir, "bin/cm.dll")])).stdout);
  const expected = songSeconds + Number(signal.format.duration);
  assert.ok(Math.abs(Number(info.format.duration) - expected) < 2,
    `${info.format.duration} s for a ${songSeconds} s song and a ${signal.format.duration} s signal`);
  // The render does not outlive the publication.
  const cache = await readdir(path.join(folder, "cache"), { recursive: true }).catch(() => []);
  assert.deepEqual(cache.filter((f) => /^[0-9a-f-]{36}$/.test(path.basename(f))), []);
  assert.deepEqual(await songsOnTheSite(), [opened.match(/SONG_NUM=(\d+)/)[1]]);
});

test("an upload cancelled half-way publishes nothing, and the next publication works", async (t) => {
  if (!user) return t.skip("needs the publication before it");
  await saveSlot(2, "My second song");
  const songsBefore = await songsOnTheSite();
  const pagesBefore = (await openedPages()).length;

  // The upload stalls with half its body at the service.
  const hold = proxy.holdNextBody();
  await renderSlot(2);
  const upload = await newFrame("progress");
  await upload.waitForSelector("body[data-state=ready]");
  const { bodyBytes, forwarded } = await hold.reached;
  assert.ok(forwarded > 0 && forwarded < bodyBytes, `${forwarded} of ${bodyBytes} bytes at the service`);
  // (The percent counts what the program handed to its socket, which may
  // already be all of it while the rest waits in the socket buffers.)
  await upload.waitForFunction(() => /^Uploading \d+%$/.test(document.querySelector("#progress-text")?.textContent ?? ""));

  // The user cancels: the program says so and the dialog closes.
  await upload.click("#progress-cancel");
  assert.equal(await answerMessage(), "Transfer canceled");
  const uploadId = new URL(upload.url()).searchParams.get("view");
  for (const deadline = Date.now() + 10000; viewFrame(shell, uploadId);) {
    if (Date.now() > deadline) throw new Error("the upload dialog stayed open");
    await shell.waitForTimeout(25);
  }
  // The program hangs up; the service is left with half a song.
  hold.discardRest();
  await hold.ended;
  assert.deepEqual(await songsOnTheSite(), songsBefore, "no new song on the site");
  assert.equal(await gateway({ MODE: "EXPORT_CHECK", APP_SESSION_ID: user.appSession, SLOT_NUM: "2" }), "0");
  assert.equal((await openedPages()).length, pagesBefore, "no song page was opened");
  const cache = await readdir(path.join(folder, "cache"), { recursive: true }).catch(() => []);
  assert.deepEqual(cache.filter((f) => /^[0-9a-f-]{36}$/.test(path.basename(f))), [], "no render left");

  // The program stays usable: the same slot is published on the next try.
  await renderSlot(2);
  const opened = await nextOpenedPage(pagesBefore);
  const songId = opened.match(/SONG_NUM=(\d+)/)[1];
  assert.deepEqual((await songsOnTheSite()).sort(), [...songsBefore, songId].sort());
  await page.goto(opened);
  await page.getByRole("heading", { name: "Your song is published" }).waitFor();
});
