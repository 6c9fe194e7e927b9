// The song header's tempo, the mixer strip's load meter, the tips option and
// the grid's block names across a language switch, in Chromium against the
// test program with a real core (no-sound output), as a new user would use
// them; the core's own state is read back through the host's "mixer" command.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { AxeBuilder, openSongCore, waitForViewFrame } from "./harness.mjs";

let song;
let page;
let main;

before(async () => {
  song = await openSongCore();
  ({ page, main } = song);
  await page.setViewportSize({ width: 1280, height: 760 });
  song.host.send("popup-new");
  assert.equal(await song.host.nextLine("popup "), "popup opened");
  const popup = await waitForViewFrame(page, "popup");
  await popup.locator(".choice button.primary").first().click();
  await page.waitForSelector("body[data-dialogs='0']");
  await main.waitForSelector("[role=grid]");
});

after(async () => {
  const code = await song?.stop();
  assert.equal(code, 0, "the test program ends cleanly");
});

async function coreState() {
  song.host.send("mixer");
  const line = await song.host.nextLine("mixer ");
  const [fields] = line.split(" title=");
  const state = {};
  for (const [, name, value] of fields.matchAll(/(\w+)=(\S*)/g)) state[name] = value;
  return state;
}

async function until(check, what) {
  for (let i = 0; i < 50; ++i) {
    const state = await coreState();
    if (check(state)) return state;
    await page.waitForTimeout(100);
  }
  assert.fail(`the core never reached: ${what} (last: ${JSON.stringify(await coreState())})`);
}

async function axeFindings() {
  const results = await new AxeBuilder({ page }).analyze();
  return results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`);
}

const openOptions = async () => {
  await main.click("button.options-button");
  await main.waitForSelector("[role=dialog][aria-labelledby=options-title]");
};
const closeOptions = async () => {
  await main.click("[role=dialog] .chooser-head button.primary");
  await main.waitForSelector("[role=dialog][aria-labelledby=options-title]", { state: "detached" });
};

describe("the song header", () => {
  test("the tempo changes among the genre's tempos and the song's times follow", async () => {
    const select = main.locator("select[aria-label='Tempo: Change the tempo']");
    await select.waitFor();
    assert.equal(await select.locator("option:checked").textContent(), "90 BPM");
    assert.deepEqual(await select.locator("option").allTextContents(), ["90 BPM", "110 BPM"]);
    const totalBefore = await main.getAttribute(".song-facts [role=timer]", "aria-label");

    await select.selectOption({ label: "110 BPM" });
    await until((s) => s.tempo === "3" && s.bpm === "110", "110 BPM");
    await main.waitForSelector("select.tempo-select option:checked:text('110 BPM')", { state: "attached" });
    await main.waitForFunction((before) => document.querySelector(".song-facts [role=timer]")?.getAttribute("aria-label") !== before, totalBefore);

    // Back by keyboard: the chooser is a plain list.
    await select.focus();
    await page.keyboard.press("ArrowUp");
    await until((s) => s.tempo === "2" && s.bpm === "90", "90 BPM again");
    await main.waitForSelector("select.tempo-select option:checked:text('90 BPM')", { state: "attached" });
    assert.equal(await main.getAttribute(".song-facts [role=timer]", "aria-label"), totalBefore);
    assert.deepEqual(await axeFindings(), []);
  });
});

describe("the load meter", () => {
  test("shows the program's reading once playing", async () => {
    const meter = main.locator("#cpu-meter");
    await main.click("[role=toolbar] button[aria-label='Play']");
    await main.waitForSelector("#cpu-meter[data-reading=yes]", { timeout: 10000 });
    const value = await meter.evaluate((m) => m.value);
    assert.ok(value >= 0 && value <= 100, `a percentage: ${value}`);
    assert.equal(await main.textContent(".cpu-meter output"), `${value}%`);
    assert.match(await meter.getAttribute("aria-valuetext"), /^Computer \d+%, sound [\d.]+%$/);
    assert.equal(await main.textContent("label[for=cpu-meter]"), "Load");
    await main.click("[role=toolbar] button[aria-label='Stop']");
  });
});

describe("the tips option", () => {
  const hoverPlay = async () => {
    await page.mouse.move(0, 0);
    await main.hover("[role=toolbar] button[aria-label='Play']");
  };

  test("is kept by the program and shows what a control is", async () => {
    await hoverPlay();
    await page.waitForTimeout(800);
    assert.equal(await main.locator(".tip-balloon").count(), 0, "no tips while the option is off");

    await openOptions();
    const box = main.locator("#option-tips");
    assert.equal(await box.isChecked(), false);
    await box.check();
    await until((s) => s.tips === "1", "tips on");
    assert.deepEqual(await axeFindings(), []);
    await closeOptions();

    await hoverPlay();
    await main.waitForSelector(".tip-balloon[role=tooltip]:text-is('Play')");
    assert.deepEqual(await axeFindings(), []);
    // Keyboard users get the tip of the control they move to.
    await main.focus("#song-volume");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    await main.waitForSelector(".tip-balloon:text-is('Song volume')");
    await page.keyboard.press("Escape");
    await main.waitForSelector(".tip-balloon", { state: "detached" });

    await openOptions();
    assert.equal(await box.isChecked(), true, "the program's value is shown");
    await box.uncheck();
    await until((s) => s.tips === "0", "tips off");
    await closeOptions();
    await hoverPlay();
    await page.waitForTimeout(800);
    assert.equal(await main.locator(".tip-balloon").count(), 0);
  });
});

describe("the grid after a language switch", () => {
  test("block names follow the new language without a reload", async () => {
    const names = () => main.locator(".cell.on .cell-name").allTextContents();
    assert.ok((await names()).includes("Block 1"), `English names first: ${await names()}`);

    await openOptions();
    await main.selectOption("#option-language", "0");
    await main.waitForSelector("[role=dialog] h2:text('설정')");
    await closeOptions();
    await main.waitForSelector(".cell.on .cell-name:text-is('블록1')");
    const korean = await names();
    assert.ok(!korean.some((name) => /[A-Za-z]/.test(name)), `English block names left: ${korean}`);
    assert.ok(
      (await main.locator(".cell.on").first().getAttribute("aria-label")).includes("블록"),
      "the cell's accessible name follows too",
    );

    await openOptions();
    await main.selectOption("#option-language", "2");
    await main.waitForSelector("[role=dialog] h2:text('設定')");
    await closeOptions();
    await main.waitForSelector(".cell.on .cell-name:text-is('ブロック1')");

    await openOptions();
    await main.selectOption("#option-language", "1");
    await main.waitForSelector("[role=dialog] h2:text('Options')");
    await closeOptions();
    await main.waitForSelector(".cell.on .cell-name:text-is('Block 1')");
    const english = (await names()).join(" ");
    assert.equal(english.match(/[\u3040-\u30ff\uac00-\ud7af]/), null, `other-language names left: ${english}`);
  });
});
