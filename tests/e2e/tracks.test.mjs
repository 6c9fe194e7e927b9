// Tracks in the main movie against a real core, as a new user works with
// them: adding a bass track, changing its tone, a track effect preset, mute
// and solo, lyrics from the library saved with the song, and an effect sound
// dragged along its time line onto the snap grid. Every track dialog passes axe.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { launchBrowser, repoRoot, startHost, waitForViewFrame } from "./harness.mjs";

const axe = createRequire(path.join(repoRoot, "skin/movies/package.json"))("@axe-core/playwright");
const AxeBuilder = axe.default ?? axe.AxeBuilder;

let host;
let browser;
let page;
let main;

async function ask(command, prefix) {
  host.send(command);
  return (await host.nextLine(prefix)).slice(prefix.length);
}
const trackList = async () => (await ask("tracks", "tracks ")).split(";");

async function axeFindings() {
  const results = await new AxeBuilder({ page }).analyze();
  return results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`);
}

const headers = () => main.locator("[role=rowheader]");
const dialog = () => main.locator("[role=dialog]");

async function addTrack(kindName, instrument) {
  await main.click("button:text-is('+ Add track')");
  await dialog().waitFor();
  if (instrument) {
    await dialog().locator(`button[aria-label="${kindName}: instruments"]`).click();
    await dialog().locator(`button[aria-label="Add ${instrument}"]`).click();
  } else {
    await dialog().locator(`li.choice:has-text("${kindName}") button.primary`).click();
  }
  await dialog().waitFor({ state: "detached" });
}

before(async () => {
  host = await startHost({ args: ["--song-core"], startTimeoutMs: 60000 });
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(host.url);
  main = await waitForViewFrame(page, "main");
  await main.waitForSelector("#state:text('Connected')");
  // A starting song: piano and bass over four parts.
  host.send("popup-new");
  await host.nextLine("popup ");
  const popup = await waitForViewFrame(page, "popup");
  await popup.locator(".choice button.primary").first().click();
  await page.waitForSelector("body[data-dialogs='0']");
  await main.waitForSelector("[role=grid]");
  await headers().nth(1).waitFor();
});

after(async () => {
  await browser?.close();
  const code = await host?.stop();
  assert.equal(code, 0, "the test program ends cleanly");
});

describe("tracks", () => {
  test("a bass track is added from the instrument chooser and sounds in every cell", async () => {
    // The loaded song's headers name their tones.
    await headers().nth(0).locator(".track-sub:has-text('Bright')").waitFor();
    await headers().nth(1).locator(".track-sub:has-text('Finger')").waitFor();
    await main.click("button:text-is('+ Add track')");
    await dialog().locator("button[aria-label='Bass: instruments']").waitFor();
    assert.deepEqual(await axeFindings(), [], "the kinds of track");
    await dialog().locator("button[aria-label='Bass: instruments']").click();
    await dialog().locator("button[aria-label='Play Bass A']").click();
    assert.deepEqual(await axeFindings(), [], "the instruments of a kind");
    await dialog().locator("button[aria-label='Add Bass A']").click();
    await headers().nth(2).waitFor();
    assert.deepEqual((await trackList()).slice(0, 3).map((t) => t.split(":").slice(0, 3).join(":")),
      ["1:101:1011", "2:201:2011", "2:201:2011"]);
    await main.waitForSelector("[role=gridcell][aria-label^='Bass, part 1:']:not([aria-label$='off']) >> nth=1");
    await headers().nth(2).locator(".track-sub:has-text('Finger')").waitFor();
  });

  test("the new track's tone is changed in its menu and the header names it", async () => {
    await headers().nth(2).locator(".track-name-button").click();
    await dialog().locator("button[aria-label='Play Pick']").waitFor();
    assert.deepEqual(await axeFindings(), [], "the track menu");
    await dialog().locator("button[aria-label='Play Pick']").click();
    await dialog().locator("button[aria-label='Tone: Use Pick']").click();
    await headers().nth(2).locator(".track-sub:has-text('Pick')").waitFor();
    assert.equal((await trackList())[2], "2:201:2012:-1:--");
    // The cells moved to the pick tone's blocks.
    await main.waitForSelector("[role=gridcell][aria-label='Bass, part 1: Pick 1, on']");
  });

  test("a track effect preset is chosen and marked on the header", async () => {
    await headers().nth(0).locator(".track-name-button").click();
    await dialog().locator("select").selectOption({ label: "Vocal" });
    await page.keyboard.press("Escape");
    await dialog().waitFor({ state: "detached" });
    await headers().nth(0).locator(".badge:text-is('FX')").waitFor();
    assert.match((await trackList())[0], /^1:101:1011:2:/);
  });

  test("mute and solo are pressed on a header and the program's answer shows on every track", async () => {
    // Tracks now: the piano (with its preset), the starting bass, the new bass.
    const muteOf = (i) => headers().nth(i).locator("button.mute");
    const soloOf = (i) => headers().nth(i).locator("button.solo");
    const badge = (i, text) => headers().nth(i).locator(`.badge:text-is('${text}')`);
    // The buttons follow the program's pushes, so a pressed state is its answer.
    const states = async () => (await trackList()).slice(0, 3).map((t) => t.split(":")[4]);
    const shows = async (i, mute, solo) => {
      await headers().nth(i).locator(`button.mute[aria-pressed='${mute}']`).waitFor();
      await headers().nth(i).locator(`button.solo[aria-pressed='${solo}']`).waitFor();
      assert.equal(await badge(i, "muted").count(), mute ? 1 : 0, `track ${i} says muted`);
      assert.equal(await badge(i, "solo").count(), solo ? 1 : 0, `track ${i} says solo`);
    };
    for (let i = 0; i < 3; i += 1) await shows(i, false, false);
    assert.deepEqual(await states(), ["--", "--", "--"]);

    await muteOf(1).click();
    await shows(1, true, false);
    await shows(2, false, false);
    assert.deepEqual(await states(), ["--", "M-", "--"]);

    // Solo on the new bass: the others are muted by it, the muted one stays so.
    await soloOf(2).click();
    await shows(2, false, true);
    await shows(0, true, false);
    await shows(1, true, false);
    assert.deepEqual(await states(), ["M-", "M-", "-S"]);
    assert.deepEqual(await axeFindings(), [], "the headers with mute and solo on");

    // Leaving solo gives each track the mute it had before.
    await soloOf(2).click();
    await shows(2, false, false);
    await shows(0, false, false);
    await shows(1, true, false);
    assert.deepEqual(await states(), ["--", "M-", "--"]);
    await muteOf(1).click();
    await shows(1, false, false);
    assert.deepEqual(await states(), ["--", "--", "--"]);
  });

  test("lyrics come from the library, are saved on the lyrics track and in the song text", async () => {
    await addTrack("Lyrics");
    const lane = main.locator(".lane button:has-text('Lyrics of')");
    await lane.click();
    await dialog().locator("select").selectOption({ label: "Love songs" });
    await dialog().locator("button:text-is('Use Starlight')").click();
    await main.waitForFunction(() => document.querySelector("[role=dialog] textarea")?.value.startsWith("Shine on me"));
    assert.deepEqual(await axeFindings(), [], "the lyrics panel");
    await dialog().locator("button:text-is('Save lyrics')").click();
    await dialog().waitFor({ state: "detached" });
    // The panel closes as it sends the lyrics: the core may have them a moment later.
    const saved = /\[GASATRACK1\]\|trackid=15\|trackname=Starlight\|gasa=Shine on me\\nall night long/;
    let text = await ask("song-text", "songtext ");
    for (let i = 0; i < 50 && !saved.test(text); ++i) {
      await page.waitForTimeout(100);
      text = await ask("song-text", "songtext ");
    }
    assert.match(text, saved);
  });

  test("an effect sound is placed and dragged to another bar, landing on the snap grid", async () => {
    await addTrack("Effect");
    await main.locator(".lane button:text-is('Add a sound')").click();
    await dialog().locator("button[aria-label='Nature →']").click();
    await dialog().locator("button[aria-label='Rain →']").click();
    assert.deepEqual(await axeFindings(), [], "the effect sounds");
    await dialog().locator("button:has-text('Place Shower at')").click();
    const item = main.locator(".lane-item").first();
    await item.waitFor();
    assert.equal(await item.getAttribute("data-start"), "0");
    // Drag about one and a half parts to the right.
    const box = await item.boundingBox();
    await page.mouse.move(box.x + 10, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 80, box.y + box.height / 2, { steps: 4 });
    await page.mouse.move(box.x + 10 + 199, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    await main.waitForFunction(() => document.querySelector(".lane-item")?.getAttribute("data-start") !== "0");
    const landed = Number(await item.getAttribute("data-start"));
    // 90 BPM in 4/4 with four steps a bar: bar 2666 ms, step 666 ms.
    const withinBar = landed % 2666;
    assert.ok(landed > 2666, `moved past the first bar (${landed})`);
    assert.equal(withinBar % 666, 0, `on a step (${landed})`);
    // Dropped beyond the song: the sound stays and the lane says why.
    const start = await item.boundingBox();
    await page.mouse.move(start.x + 10, start.y + start.height / 2);
    await page.mouse.down();
    await page.mouse.move(start.x + 3000, start.y + start.height / 2, { steps: 4 });
    await page.mouse.up();
    await main.locator(".lane-status:has-text('outside the song')").waitFor();
    assert.equal(Number(await item.getAttribute("data-start")), landed);
    assert.deepEqual(await axeFindings(), [], "the grid with its track lanes");
  });
});
