// Browser tests of the control: libRiffBoxCtrl.so loaded by a small host
// through its exported factory and driven only through its scripting
// interface (as RiffBoxUI does), its views opened in Debian's Chromium, the
// reference service on loopback answering the start-up's version check.
import assert from "node:assert/strict";
import { readdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  launchBrowser,
  makeProgramFolder,
  startControlHost,
  startService,
  testPackDir,
  viewFrame,
  waitForViewFrame,
} from "./harness.mjs";

let service;
let browser;
const folders = [];

before(async () => {
  service = await startService();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await service?.stop();
  for (const folder of folders) await rm(folder, { recursive: true, force: true });
});

// The Korean edition's program folder: the control's own texts and the
// message buttons are Korean here (the other browser tests read English).
async function programFolder(options = {}) {
  const folder = await makeProgramFolder({ servicePort: service.port, language: 0, ...options });
  folders.push(folder);
  return folder;
}

// A control host whose user folders are inside its program folder.
async function controlHost(folder, options = {}) {
  return startControlHost({
    programFolder: folder,
    env: { HOME: folder, XDG_DOCUMENTS_DIR: path.join(folder, "documents"), XDG_CACHE_HOME: path.join(folder, "cache") },
    ...options,
  });
}

async function openShell(host) {
  const page = await browser.context.newPage();
  await page.goto(host.url);
  await page.waitForSelector(".shell-status");
  return page;
}

// Every dialog gets a view id of its own ("message", "message2", ...): the
// frame of an answered one may still be on its way out.
const answeredByPage = new WeakMap();

async function newViewFrame(page, prefix) {
  if (!answeredByPage.has(page)) answeredByPage.set(page, new Set());
  const answered = answeredByPage.get(page);
  const deadline = Date.now() + 10000;
  for (;;) {
    const frame = page.frames().find((f) => {
      const id = new URL(f.url(), "http://x").searchParams.get("view");
      return id?.startsWith(prefix) && !answered.has(id);
    });
    if (frame) return frame;
    if (Date.now() > deadline) throw new Error(`no new frame of view ${prefix}`);
    await page.waitForTimeout(25);
  }
}

async function answer(page, prefix, button) {
  const frame = await newViewFrame(page, prefix);
  answeredByPage.get(page).add(new URL(frame.url()).searchParams.get("view"));
  await frame.waitForSelector("body[data-state=ready]");
  const text = await frame.textContent("#dialog-text");
  await frame.click(`button:text-is('${button}')`);
  return text;
}

async function waitForFrameGone(page, prefix) {
  const deadline = Date.now() + 10000;
  while (viewFrame(page, prefix)) {
    if (Date.now() > deadline) throw new Error(`the ${prefix} frame is still open`);
    await page.waitForTimeout(25);
  }
}

describe("a started control", () => {
  let folder;
  let host;
  let page;

  before(async () => {
    // The sound output cannot open (a WAV capture without a file), so the
    // start-up stops at its message while the loading dialog is shown.
    folder = await programFolder({ soundOutput: "wavwriter", looseMovies: true });
    host = await controlHost(folder);
    assert.equal(host.failure, undefined);
    page = await openShell(host);
  });

  after(async () => {
    await page?.close();
    assert.equal(await host?.stop(), 0, "the host ends cleanly");
  });

  test("start: the loading dialog with its progress, then the main movie", async () => {
    host.send("site QLN");
    assert.equal(await host.nextLine("site "), "site ok");
    host.send("load");
    const loading = await waitForViewFrame(page, "loading");
    await loading.waitForSelector("body[data-progress='20']");
    assert.equal(await loading.getAttribute(".progress", "data-style"), "picture", "the QLN edition's stepped bar");
    // The failed sound output is reported once, over the loading dialog.
    const text = await answer(page, "message", "확인");
    assert.match(text, /1013/);
    assert.equal(await host.nextLine("load ", 30000), "load ok");
    assert.equal(await host.nextLine("shape "), "shape 1280 760", "the host window takes the main window's shape");
    await waitForFrameGone(page, "loading");
    const main = await waitForViewFrame(page, "main");
    // The program folder's language is Korean: the movie speaks it.
    await main.waitForSelector("#state:text('연결됨')");
    assert.equal(await main.evaluate(() => document.documentElement.lang), "ko");
  });

  test("the main movie's readiness opens the new-song popup; while it is open the main view is mouse-dead", async () => {
    const main = await waitForViewFrame(page, "main");
    const popup = await waitForViewFrame(page, "popup");
    await popup.waitForSelector("body[data-state=ready]");
    await main.evaluate(() => {
      window.clicks = 0;
      document.addEventListener("click", () => window.clicks++, true);
    });
    await page.mouse.click(30, 30);
    await page.mouse.click(640, 740);
    assert.equal(await main.evaluate(() => window.clicks), 0, "no click reached the main movie");
    // The popup still reacts, and once it is closed the main view hears again.
    await popup.click("button:text-is('확인')");
    await waitForFrameGone(page, "popup");
    await page.mouse.click(30, 30);
    assert.equal(await main.evaluate(() => window.clicks), 1, "the main view takes clicks again");
  });

  test("the login dialog speaks the program's language", async () => {
    const main = await waitForViewFrame(page, "main");
    await main.getByRole("button", { name: "로그인", exact: true }).click();
    const login = await waitForViewFrame(page, "login");
    await login.waitForSelector("body[data-state=ready]");
    await login.getByRole("heading", { name: "RiffBox 로그인" }).waitFor();
    assert.equal(await login.evaluate(() => document.documentElement.lang), "ko");
    await login.getByRole("button", { name: "취소", exact: true }).click();
    await waitForFrameGone(page, "login");
  });

  test("RiffBoxClose answered No leaves the program running and posts nothing", async () => {
    host.send("close");
    assert.equal(await answer(page, "message", "아니요"), "프로그램을 종료하시겠습니까?");
    await host.nextLine("close returned");
    assert.deepEqual(host.takeLines("host "), []);
  });

  test("a message is centred over the host window, or 20 px above centre while the window is hidden", async () => {
    const placed = async (visible) => {
      host.send(`visible ${visible}`);
      await host.nextLine("visible ");
      host.send("close");
      const frame = await newViewFrame(page, "message");
      await frame.waitForSelector("body[data-state=ready]");
      const box = await page.locator(`.shell-dialog[data-view='${frame.name()}']`).boundingBox();
      await answer(page, "message", "아니요");
      await host.nextLine("close returned");
      return [Math.round(box.x), Math.round(box.y)];
    };
    assert.deepEqual(await placed(0), [(1280 - 440) / 2, (760 - 240) / 2 - 20]);
    assert.deepEqual(await placed(1), [(1280 - 440) / 2, (760 - 240) / 2]);
  });

  test("Escape in a multi-line field of a dialog cancels it; Enter does not close it", async () => {
    host.send("close");
    const frame = await newViewFrame(page, "message");
    await frame.waitForSelector("body[data-state=ready]");
    await frame.evaluate(() => {
      const note = document.createElement("textarea");
      note.setAttribute("aria-label", "Note");
      document.querySelector(".dialog-face").append(note);
      note.focus();
    });
    await page.keyboard.press("Enter");
    await page.waitForTimeout(300);
    assert.ok(viewFrame(page, frame.name()), "Enter left the dialog open");
    await page.keyboard.press("Escape");
    await host.nextLine("close returned");
    answeredByPage.get(page)?.add(frame.name());
    assert.deepEqual(host.takeLines("host "), [], "a cancelled question closes nothing");
  });

  test("RiffBoxClose answered Yes with an empty song posts 11024 to the host at once", async () => {
    host.send("close");
    await answer(page, "message", "예");
    assert.equal(await host.nextLine("host "), "host 11024 0");
    await host.nextLine("close returned");
  });

  test("a song opened by the host is saved on Yes to the save-changes question before 11024", async () => {
    host.send("session web-session-1");
    await host.nextLine("session set");
    const song = path.join(testPackDir, "rbw", (await readdir(path.join(testPackDir, "rbw")))[0]);
    host.send(`rbw ${song}`);
    await host.nextLine("rbw set");
    const main = await waitForViewFrame(page, "main");
    // The loaded song's facts (genre, tempo, key) reach the main movie's header.
    await main.waitForFunction(() =>
      [...document.querySelectorAll(".song-facts dd")].slice(0, 3).some((d) => d.textContent !== "–"));
    host.send("close");
    await answer(page, "message", "예");
    assert.equal(await answer(page, "message", "예"), "변경된 내용을 저장 하시 겠습니까?");
    assert.equal(await host.nextLine("host "), "host 11024 0");
    await host.nextLine("close returned");
    const saved = await readdir(path.join(folder, "documents", "RiffBox"));
    assert.equal(saved.filter((f) => f.endsWith(".rbw")).length, 1, "the song was written as a new song file");
  });

  test("a song opened by a host that has no login shows message 1004 first", async () => {
    // A fresh control without a session.
    const other = await controlHost(await programFolder({ looseMovies: true }));
    const otherPage = await openShell(other);
    other.send("site QLN");
    await other.nextLine("site ok");
    other.send("rbw /nonexistent/song.rbw");
    const text = await answer(otherPage, "message", "확인");
    assert.match(text, /서비스에 연결할 수 없습니다/);
    await other.nextLine("rbw set");
    await otherPage.close();
    assert.equal(await other.stop(), 0);
  });
});

describe("SetOption", () => {
  test('"01" creates the trace log; "10" and "1" do not', async () => {
    const folder = await programFolder();
    const host = await controlHost(folder);
    const traces = async () => (await readdir(path.join(folder, "log")).catch(() => [])).length;
    for (const option of ["10", "1"]) {
      host.send(`option ${option}`);
      await host.nextLine("option set");
      assert.equal(await traces(), 0, `option ${option}`);
    }
    host.send("option 01");
    await host.nextLine("option set");
    assert.equal(await traces(), 1);
    assert.equal(await host.stop(), 0);
  });
});

describe("failures", () => {
  test("a missing or damaged skin package: SetServiceSiteName fails and names the file", async () => {
    const folder = await programFolder();
    await rm(path.join(folder, "QLN.rbs"));
    await writeFile(path.join(folder, "QLNENG.rbs"), "not a package");
    const host = await controlHost(folder);
    host.send("site QLN");
    assert.match(await host.nextLine("site "), new RegExp(`^site failed .*${folder}/QLN\\.rbs`));
    host.send("site QLNENG");
    assert.match(await host.nextLine("site "), new RegExp(`^site failed .*${folder}/QLNENG\\.rbs`));
    host.send("site ../QLN");
    assert.match(await host.nextLine("site "), /^site failed .*not a site code/);
    assert.equal(await host.stop(), 0);
  });

  test("both editions load from their packages", async () => {
    const folder = await programFolder();
    const host = await controlHost(folder);
    for (const site of ["QLNENG", "", "QLN"]) {
      host.send(`site ${site}`);
      assert.equal(await host.nextLine("site "), "site ok", `site "${site}"`);
    }
    assert.equal(await host.stop(), 0);
  });

  test("a core that cannot start (no service answers the version check): DoLoad fails", async () => {
    const folder = await makeProgramFolder({ servicePort: 1 });
    folders.push(folder);
    const host = await controlHost(folder);
    host.send("site QLN");
    await host.nextLine("site ok");
    host.send("load");
    assert.match(await host.nextLine("load ", 30000), /^load failed .*version check/);
    assert.equal(await host.nextLine("host "), "host 11025 0", "the host is asked to start the updater");
    assert.equal(await host.stop(), 0);
  });

  test("the factory answers to the class id and the programmatic id only", async () => {
    const folder = await programFolder();
    const byProgId = await controlHost(folder, { classId: "RIFFBOX.RiffBoxCtrl.1" });
    assert.equal(byProgId.failure, undefined);
    assert.equal(await byProgId.stop(), 0);
    const other = await controlHost(folder, { classId: "{00000000-0000-0000-0000-000000000000}" });
    assert.equal(other.failure, "create failed no such control class");
    assert.equal(await other.exited, 1);
  });
});
