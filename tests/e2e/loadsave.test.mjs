// A new user's songs, in Debian's Chromium against the real control
// (libRiffBoxCtrl.so through control_test_host, its movies from the QLN
// skin package) and the reference service on loopback: sign up on the site,
// log in (a wrong password first), save a song to slot 3, change it, open
// slot 3 again, save it as a file and open that file, refuse a damaged file,
// log out. The desktop's file chooser is a stand-in zenity on the PATH that
// answers with the path written in a file; axe-core checks each new screen.
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, rm, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  AxeBuilder,
  launchBrowser,
  makeProgramFolder,
  repoRoot,
  startControlHost,
  startService,
  viewFrame,
  waitForViewFrame,
} from "./harness.mjs";

let service;
let browser;
let folder;
let host;
let page;
let site;
let main;
const shots = process.env.RIFFBOX_SHOTS;

const chooserAnswer = () => path.join(folder, "chooser-answer.txt");

// Answers with the path in the answer file, or cancels when it is empty.
const fakeZenity = `#!/bin/sh
answer=$(cat "$FAKE_CHOOSER_ANSWER" 2>/dev/null)
[ -n "$answer" ] || exit 1
printf '%s\\n' "$answer"
`;

async function axeFindings(frame) {
  const results = await new AxeBuilder({ page }).include(`iframe[src*="view=${new URL(frame.url()).searchParams.get("view")}"]`).analyze();
  return results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`);
}

async function shoot(name) {
  if (!shots) return;
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

async function waitForFrameGone(prefix) {
  const deadline = Date.now() + 15000;
  while (viewFrame(page, prefix)) {
    if (Date.now() > deadline) {
      await shoot(`still-open-${prefix}`);
      throw new Error(`the ${prefix} frame is still open`);
    }
    await page.waitForTimeout(25);
  }
}

// Answers the next message dialog; returns its text.
async function answerMessage(button) {
  const frame = await waitForViewFrame(page, "message", 30000);
  await frame.waitForSelector("body[data-state=ready]");
  const text = await frame.textContent("#dialog-text");
  await frame.click(`button:text-is('${button}')`);
  // This dialog's own frame: the next message may already be open in another.
  const deadline = Date.now() + 15000;
  while (!frame.isDetached()) {
    if (Date.now() > deadline) throw new Error("the message stayed open after its answer");
    await page.waitForTimeout(25);
  }
  return text;
}

// The song's parts as the grid counts them: a long song's headers are not
// all drawn at once.
const partCount = async () => Number(await main.getAttribute("[role=grid]", "aria-colcount")) - 1;
const waitForParts = (n) =>
  main.waitForFunction((n) => document.querySelector("[role=grid]")?.getAttribute("aria-colcount") === String(n + 1), n);

async function deleteFirstPart() {
  const before = await partCount();
  await main.locator("[role=columnheader].part-head").first().click();
  await main.getByRole("button", { name: "Delete", exact: true }).click();
  await answerMessage("Yes").catch(() => undefined);  // the question, when the program asks one
  await waitForParts(before - 1);
}

// Opens a song popup from the main movie's account bar; the load popup asks
// first whether to keep the song's changes (answered No: it is in a slot or
// a file already).
async function openPopup(button, heading) {
  await main.getByRole("button", { name: button, exact: true }).click();
  if (button === "Open") assert.match(await answerMessage("No"), /save your changes/);
  const popup = await waitForViewFrame(page, "popup");
  await popup.waitForSelector("body[data-state=ready]");
  await popup.getByRole("heading", { name: heading }).waitFor();
  return popup;
}

before(async () => {
  service = await startService();
  browser = await launchBrowser();
  folder = await makeProgramFolder({ servicePort: service.port });
  const bin = path.join(folder, "bin");
  await mkdir(bin);
  await writeFile(path.join(bin, "zenity"), fakeZenity);
  await chmod(path.join(bin, "zenity"), 0o755);
  // Links to the site go to a browser that only notes them.
  await writeFile(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${path.join(folder, "opened.txt")}"\n`);
  await chmod(path.join(bin, "xdg-open"), 0o755);
  await writeFile(chooserAnswer(), "");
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
      FAKE_CHOOSER_ANSWER: chooserAnswer(),
    },
  });
  assert.equal(host.failure, undefined);
  page = await browser.context.newPage();
  site = await browser.context.newPage();
});

after(async () => {
  await page?.close();
  await site?.close();
  if (host) assert.equal(await host.stop(), 0, "the host ends cleanly");
  await browser?.close();
  await service?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

describe("a new user's songs", () => {
  test("signs up on the site", async () => {
    await site.goto(`http://127.0.0.1:${service.port}/signup`);
    const fill = async (label, value) => site.getByLabel(label, { exact: true }).fill(value);
    await fill("User id (3 to 20 letters, digits, . _ -)", "newuser");
    await fill("Display name", "New User");
    await fill("E-mail", "new@example.test");
    await fill("Password (at least 8 characters)", "a fine password");
    await fill("Password again", "a fine password");
    await site.getByRole("button", { name: "Create account" }).click();
    await site.getByRole("heading", { name: "Welcome" }).waitFor();
  });

  test("starts the program and a song", async () => {
    host.send("site QLN");
    assert.equal(await host.nextLine("site "), "site ok");
    host.send("load");
    assert.equal(await host.nextLine("load ", 60000), "load ok");
    await page.goto(host.url);
    main = await waitForViewFrame(page, "main", 30000);
    const popup = await waitForViewFrame(page, "popup", 30000);
    await popup.locator(".choice button.primary").first().click();
    await waitForFrameGone("popup");
    await main.waitForFunction(() => document.querySelectorAll("[role=columnheader].part-head").length > 1);
  });

  test("logs in: a wrong password is refused, the right one logs in", async () => {
    await main.getByRole("button", { name: "Log in" }).click();
    const login = await waitForViewFrame(page, "login");
    await login.waitForSelector("body[data-state=ready]");
    assert.deepEqual(await axeFindings(login), []);
    await login.getByLabel("User id", { exact: true }).fill("newuser");
    await login.getByLabel("Password", { exact: true }).fill("not my password");
    await login.getByRole("button", { name: "Log in" }).click();
    await login.getByRole("alert").getByText("wrong").waitFor();
    await shoot("login-refused");
    await login.getByLabel("Password", { exact: true }).fill("a fine password");
    await login.getByRole("button", { name: "Log in" }).click();
    await waitForFrameGone("login");
    await main.getByText("Logged in as New User").waitFor();
  });

  test("saves to slot 3, changes the song, opens slot 3 again", async () => {
    const parts = await partCount();
    const save = await openPopup("Save", "Save the song");
    assert.deepEqual(await axeFindings(save), []);
    await shoot("save-popup");
    await save.getByRole("button", { name: /^Save in slot 3$/ }).click();
    assert.equal(await answerMessage("OK"), "The song has been saved.");
    await save.getByRole("status").getByText("Saved in slot 3.").waitFor();
    const row = save.locator("li.slot").nth(2);
    assert.match(await row.textContent(), /saved \d{4}/);
    await save.getByRole("button", { name: "Close" }).click();
    await waitForFrameGone("popup");

    await deleteFirstPart();
    assert.equal(await partCount(), parts - 1);

    const open = await openPopup("Open", "Open a song");
    assert.deepEqual(await axeFindings(open), []);
    await shoot("load-popup");
    await open.getByRole("button", { name: /^Open slot 3,/ }).click();
    await waitForFrameGone("popup");
    await waitForParts(parts);
  });

  test("saves the song as a file and opens it again; a damaged file is refused", async () => {
    host.send("option 1");  // the launcher's option: this account may keep song files
    await host.nextLine("option set");
    const file = path.join(folder, "documents", "My tune.rbw");
    await writeFile(chooserAnswer(), file);
    const save = await openPopup("Save", "Save the song");
    await save.getByRole("button", { name: "Save as a song file…" }).click();
    await waitForFrameGone("popup");
    assert.ok((await stat(file)).size > 0, "the song file was written");

    const parts = await partCount();
    await deleteFirstPart();
    let open = await openPopup("Open", "Open a song");
    await open.getByRole("button", { name: "Open a song file…" }).click();
    await answerMessage("No");  // opening a file asks about the changes itself
    await waitForFrameGone("popup");
    await waitForParts(parts);

    const damaged = path.join(folder, "documents", "damaged.rbw");
    await writeFile(damaged, "this is not a song");
    await writeFile(chooserAnswer(), damaged);
    open = await openPopup("Open", "Open a song");
    await open.getByRole("button", { name: "Open a song file…" }).click();
    await answerMessage("No");
    assert.match(await answerMessage("OK"), /5001/);
    assert.equal(await partCount(), parts, "the song stays");
    await open.getByRole("button", { name: "Close" }).click();
    await waitForFrameGone("popup");
    assert.equal(await readFile(damaged, "utf8"), "this is not a song");
  });

  test("logs out", async () => {
    await main.getByRole("button", { name: "Log out" }).click();
    await main.getByText("Not logged in").waitFor();
  });
});
