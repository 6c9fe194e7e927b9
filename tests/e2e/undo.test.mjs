// Undo and redo in Chromium against the control-side test program with a
// real core: a part deleted by mistake comes back with Ctrl+Z, on the grid
// and in the core's song with its blocks loaded for playback; redo takes it
// away again, and the buttons name the step they would take.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { AxeBuilder, openSongCore, waitForViewFrame } from "./harness.mjs";

let session;
let host;
let browser;
let page;
let main;

before(async () => {
  session = await openSongCore();
  ({ host, browser, page, main } = session);
});

after(async () => {
  assert.equal(await session?.stop(), 0, "the test program ends cleanly");
});

async function song() {
  host.send("song");
  return (await host.nextLine("song ")).slice(5);
}

// Waits until the core's song matches `pattern`; its last description.
async function songMatching(pattern, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = "";
  while (Date.now() < end) {
    last = await song();
    if (pattern.test(last)) return last;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.fail(`the song never matched ${pattern}: ${last}`);
}

const undoBar = () => main.locator("[role=group][aria-label='Undo history']");
const partHeaders = () => main.locator("[role=columnheader].part-head");
const partCount = (n) => main.waitForFunction((count) => document.querySelectorAll(".part-head").length === count, n);
// Blocks on the grid, and how many of them the players hold with a sound.
const blocksOn = (description) =>
  description.match(/blocks=(\S*)/)[1].split(/[;,]/).filter((id) => id !== "" && id !== "0").length;
const playable = (description) => Number(description.match(/playable=(\d+)/)[1]);

test("a deleted part comes back with Ctrl+Z and goes again with Ctrl+Shift+Z", async () => {
  assert.equal(await undoBar().locator("button").first().isDisabled(), true, "nothing to undo before a song");
  host.send("popup-new");
  assert.equal(await host.nextLine("popup "), "popup opened");
  const popup = await waitForViewFrame(page, "popup");
  await popup.locator(".choice button.primary").first().click();
  await page.waitForSelector("body[data-dialogs='0']");
  await main.waitForSelector("[role=grid]");
  const parts = await partHeaders().count();
  assert.ok(parts >= 3, "the starting song has parts to delete");
  const original = await song();
  assert.ok(playable(original) > 0, "the song's blocks are with the players");
  assert.equal(await undoBar().locator("button[aria-label='Undo']").isDisabled(), true, "a new song has no history");

  await partHeaders().nth(2).click();
  await main.click("button:text-is('Delete')");
  const message = await waitForViewFrame(page, "message");
  await message.waitForSelector("body[data-state=ready]");
  await message.click("button:text-is('Yes')");
  await page.waitForSelector("body[data-dialogs='0']");
  await partCount(parts - 1);
  await undoBar().locator("button[aria-label='Undo: delete part 3']").waitFor();

  await main.locator("h1").click();
  await page.keyboard.press("Control+z");
  await partCount(parts);
  const restored = await songMatching(new RegExp(`^parts=${parts} `));
  assert.equal(restored, original, "the song is as before, every block back with the players");
  assert.ok(playable(restored) >= blocksOn(original));
  await undoBar().locator("button[aria-label='Redo: delete part 3']").waitFor();
  assert.equal(await undoBar().locator("button[aria-label='Undo']").isDisabled(), true);

  await page.keyboard.press("Control+Shift+z");
  await partCount(parts - 1);
  await songMatching(new RegExp(`^parts=${parts - 1} `));
  await page.keyboard.press("Control+y");  // nothing left to redo
  await page.keyboard.press("Control+z");
  await partCount(parts);
});

test("Ctrl+Z in a text field stays the field's own", async () => {
  await partHeaders().nth(0).click();
  const field = main.locator("form.rename input");
  await field.fill("Intro");
  const before = await song();
  await field.press("Control+z");
  await page.waitForTimeout(300);
  assert.equal(await song(), before, "the song did not change");
  assert.equal(await partHeaders().count() > 0, true);
  await page.keyboard.press("Escape");
});

test("the undo buttons pass axe", async () => {
  const results = await new AxeBuilder({ page }).analyze();
  const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
  assert.deepEqual(serious.map((v) => v.id), []);
});
