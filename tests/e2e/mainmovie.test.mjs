// The main movie and the new-song popup in Chromium, against the control-side
// test program with a real core over the content test fixture: a new user
// starts a song from the popup, then works on its parts and cells with the
// mouse and with the keyboard alone.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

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

// The core's own view of the song.
async function song() {
  host.send("song");
  return (await host.nextLine("song ")).slice(5);
}

async function axeFindings() {
  const results = await new AxeBuilder({ page }).analyze();
  return results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`);
}

async function answerMessage(button) {
  const frame = await waitForViewFrame(page, "message");
  await frame.waitForSelector("body[data-state=ready]");
  const text = await frame.textContent(".dialog-text");
  await frame.click(`button:text-is('${button}')`);
  await page.waitForSelector("body[data-dialogs='0']");
  return text;
}

const cell = (name) => main.locator(`[role=gridcell][aria-label^="${name}"]`);
const partHeaders = () => main.locator("[role=columnheader].part-head");
// The song's parts as the grid counts them: a long song's headers are not
// all drawn at once.
const partCount = async () => Number(await main.getAttribute("[role=grid]", "aria-colcount")) - 1;
const waitForParts = (n) =>
  main.waitForFunction((n) => document.querySelector("[role=grid]")?.getAttribute("aria-colcount") === String(n + 1), n);

describe("starting a song", () => {
  test("the empty main movie and the new-song popup pass axe", async () => {
    await main.waitForSelector(".grid-empty");
    host.send("popup-new");
    assert.equal(await host.nextLine("popup "), "popup opened");
    const popup = await waitForViewFrame(page, "popup");
    await popup.waitForSelector("[role=tab][aria-selected=true]");
    await popup.waitForSelector(".choice");
    assert.deepEqual(await axeFindings(), []);
  });

  test("a genre is auditioned, shows its tempos, and starts a song in one click", async () => {
    const popup = await waitForViewFrame(page, "popup");
    const first = popup.locator(".choice").first();
    const genre = (await first.locator(".choice-name").textContent()).trim();
    await first.locator("button.play").click();
    await first.locator(".tempos button:text('BPM')").first().waitFor();
    await popup.click(`button[aria-label="Start with ${genre}"]`);
    await page.waitForSelector("body[data-dialogs='0']");
    await main.waitForSelector("[role=grid]");
    assert.equal(await partHeaders().count(), 4);
    assert.equal(await main.locator("[role=rowheader]").count(), 2);
    assert.match(await song(), /^parts=4 codes=1,1,5,1 /);
    // The grid reads as the song: every cell names its track, part, block and state.
    assert.equal(await cell("Bass, part 1:").getAttribute("aria-label"), "Bass, part 1: Bass 1, on");
    assert.equal(await cell("Piano, part 3:").getAttribute("aria-label"), "Piano, part 3: no block, off");
    // A song without a title gets the catalogue's placeholder.
    assert.notEqual((await main.textContent("h1")).trim(), "RiffBox");
    assert.deepEqual(await axeFindings(), []);
  });
});

describe("working on the song", () => {
  test("a part's chord is changed from the suggestions", async () => {
    await partHeaders().nth(1).click();
    await main.click("button:text-is('Change chord')");
    await main.click("[role=radio]:text-is('Recommended')");
    await main.locator("button[aria-label='Use G']").click();
    await main.waitForSelector("[role=columnheader][aria-label^='Part 2, chord G']");
    assert.match(await song(), /codes=1,5,5,1 /);
    // Bass 2 of C became bass 2 of G in that part.
    assert.equal(await cell("Bass, part 2:").getAttribute("aria-label"), "Bass, part 2: Bass 2, on");
  });

  test("another block is picked for a cell from the blocks that fit it", async () => {
    await cell("Bass, part 1:").click();
    const chooser = main.locator("[role=dialog]");
    await chooser.locator("button[aria-label='Play Bass 3']").click();
    assert.equal(await chooser.locator("li.choice").count(), 4, "off and the three bass blocks of C");
    await chooser.locator("button[aria-label='Use Bass 3']").click();
    await main.waitForSelector("[role=gridcell][aria-label='Bass, part 1: Bass 3, on']");
    assert.match(await song(), /blocks=[^;]*;20003,/);
  });

  test("parts are duplicated, moved and deleted (after the question)", async () => {
    await partHeaders().nth(0).click();
    await main.click("button:text-is('Duplicate')");
    await main.waitForFunction(() => document.querySelectorAll(".part-head").length === 5);
    assert.match(await song(), /codes=1,1,5,5,1 /);

    await partHeaders().nth(2).click();
    await main.click("button:text-is('Move right')");
    await main.waitForSelector("[role=columnheader]:nth-child(4)[aria-label^='Part 3, chord G']");
    assert.match(await song(), /codes=1,1,5,5,1 /);
    await partHeaders().nth(0).click();
    await main.click("button:text-is('Move right')");
    await main.waitForFunction(() => document.querySelectorAll(".part-head")[1]?.textContent?.startsWith("C"));

    await partHeaders().nth(4).click();
    await main.click("button:text-is('Delete')");
    assert.match(await answerMessage("No"), /delete/i);
    assert.equal(await partHeaders().count(), 5);
    await partHeaders().nth(4).click();
    await main.click("button:text-is('Delete')");
    await answerMessage("Yes");
    await main.waitForFunction(() => document.querySelectorAll(".part-head").length === 4);
    assert.match(await song(), /^parts=4 /);
  });

  test("the part limit stops a 31st part with the program's message", async () => {
    for (let count = await partCount(); count < 30; count++) {
      await partHeaders().nth(0).click();
      await main.click("button:text-is('Insert a part after')");
      await waitForParts(count + 1);
    }
    await partHeaders().nth(0).click();
    await main.click("button:text-is('Insert a part after')");
    assert.match(await answerMessage("OK"), /maximum number of parts/);
    assert.equal(await partCount(), 30);
    assert.match(await song(), /^parts=30 /);
  });

  test("the grid is worked with the keyboard alone", async () => {
    await cell("Piano, part 1:").focus();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowRight");
    assert.match(await main.evaluate(() => document.activeElement?.getAttribute("aria-label")), /^Bass, part 2: /);
    await page.keyboard.press("Enter");
    await main.waitForSelector("[role=dialog] li.choice");
    // The chooser takes the focus: Tab reaches "Use Bass 2", Enter picks it.
    for (let i = 0; i < 12; i++) {
      if ((await main.evaluate(() => document.activeElement?.getAttribute("aria-label"))) === "Use Bass 2") break;
      await page.keyboard.press("Tab");
    }
    await page.keyboard.press("Enter");
    await main.waitForSelector("[role=gridcell][aria-label='Bass, part 2: Bass 2, on']");
    assert.equal(await main.locator("[role=dialog]").count(), 0);
    // Escape closes a chooser without a change.
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await main.waitForSelector("[role=dialog]");
    await page.keyboard.press("Escape");
    await main.locator("[role=dialog]").waitFor({ state: "detached", timeout: 2000 });
    assert.deepEqual(await axeFindings(), []);
  });
});
