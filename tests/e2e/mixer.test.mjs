// The mixer strip, the song header's editors, the time ruler and the options
// screen in Chromium against the test program with a real core (no-sound
// output), as a new user would use them; the core's own state is read back
// through the host's "mixer" command.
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

before(async () => {
  host = await startHost({ args: ["--song-core"], startTimeoutMs: 60000 });
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width: 1280, height: 760 });
  await page.goto(host.url);
  main = await waitForViewFrame(page, "main");
  await main.waitForSelector("#state:text('Connected')");
  host.send("popup-new");
  assert.equal(await host.nextLine("popup "), "popup opened");
  const popup = await waitForViewFrame(page, "popup");
  await popup.locator(".choice button.primary").first().click();
  await page.waitForSelector("body[data-dialogs='0']");
  await main.waitForSelector("[role=grid]");
});

after(async () => {
  await browser?.close();
  const code = await host?.stop();
  assert.equal(code, 0, "the test program ends cleanly");
});

// The core's state: { volume, user, preset, fade, position, language, ... }.
async function coreState() {
  host.send("mixer");
  const line = await host.nextLine("mixer ");
  const [fields, title = ""] = line.split(" title=");
  const state = { title };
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

async function answerMessage(button) {
  const frame = await waitForViewFrame(page, "message");
  await frame.waitForSelector("body[data-state=ready]");
  const text = await frame.textContent(".dialog-text");
  await frame.click(`button:text-is('${button}')`);
  await page.waitForSelector("body[data-dialogs='0']");
  return text;
}

// Every text a user sees or hears from a screen reader in the main view.
const visibleTexts = () =>
  main.evaluate(() => {
    const texts = [document.body.innerText];
    for (const el of document.querySelectorAll("[aria-label], [aria-valuetext]")) {
      if (el.closest("[hidden]")) continue;
      texts.push(el.getAttribute("aria-label") ?? "", el.getAttribute("aria-valuetext") ?? "");
    }
    return texts.join("\n");
  });

describe("the mixer strip", () => {
  test("volumes, master effect and fade-out reach the core", async () => {
    await main.locator("#song-volume").fill("400");
    await until((s) => s.volume === "400", "song volume 400");
    await main.locator("#user-volume").fill("650");
    await until((s) => s.user === "650", "user volume 650");

    assert.equal(await main.textContent(".effect-lamp"), "Effect off");
    await main.selectOption("#master-effect", { label: "Room" });
    await until((s) => s.preset === "1", "master preset 1");
    await main.waitForSelector(".effect-lamp[data-on=true]:text('Effect on')");
    await main.selectOption("#master-effect", { label: "No effect" });
    await main.waitForSelector(".effect-lamp[data-on=false]");

    await main.selectOption("#fade-out", { label: "2 bars" });
    await until((s) => s.fade === "2", "fade-out of 2 bars");
    assert.equal(await main.locator("#fade-out").inputValue(), "2");
  });
});

describe("the time ruler", () => {
  const ruler = () => main.locator(".ruler-bar");
  const total = async () => Number(await ruler().getAttribute("aria-valuemax"));

  test("a click moves the position there and a drag moves it on release", async () => {
    const end = await total();
    assert.ok(end > 0, "the song has a length");
    const box = await ruler().boundingBox();
    await ruler().click({ position: { x: box.width / 2, y: box.height / 2 } });
    let state = await until((s) => Math.abs(Number(s.position) - end / 2) < end * 0.03, "the middle of the song");
    assert.equal(await ruler().getAttribute("aria-valuenow"), state.position);

    await page.mouse.move(box.x + box.width * 0.1, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height / 2, { steps: 4 });
    await page.mouse.move(box.x + box.width * 0.75, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    state = await until((s) => Math.abs(Number(s.position) - end * 0.75) < end * 0.03, "three quarters in");

    // The keyboard: End goes to the end, Home back to the start.
    await ruler().focus();
    await page.keyboard.press("Home");
    await until((s) => s.position === "0", "the start");
    await page.keyboard.press("ArrowRight");
    await until((s) => s.position === "1000", "one second in");
  });
});

describe("the song header", () => {
  test("the title is edited in place", async () => {
    await main.click("button[aria-label='Edit the title']");
    const field = main.locator("input[aria-label='Song title']");
    await field.fill("Rainy Sunday");
    await field.press("Enter");
    await main.waitForSelector("h1:text('Rainy Sunday')");
    await until((s) => s.title === "Rainy Sunday", "the new title");
  });

  test("a genre change is told to the user and shown", async () => {
    const select = main.locator(".genre-select");
    await select.waitFor();
    await select.selectOption({ label: "Ballad" });
    assert.match(await answerMessage("OK"), /instruments/);
    await until((s) => s.genre === "1", "genre 1");
    assert.equal(await select.locator("option:checked").textContent(), "Ballad");
  });
});

describe("the options screen", () => {
  const openOptions = async (label) => {
    await main.click(`button.options-button:text('${label}')`);
    await main.waitForSelector("[role=dialog][aria-labelledby=options-title]");
  };
  const closeOptions = async () => {
    await main.click("[role=dialog] .chooser-head button.primary");
    await main.waitForSelector("[role=dialog][aria-labelledby=options-title]", { state: "detached" });
  };

  test("shows the program's options and keeps changes", async () => {
    await openOptions("Options");
    await main.waitForSelector(".shortcut-list kbd:text('Space')");
    assert.ok((await main.textContent(".option-folder code")).length > 0, "the default folder is shown");
    await main.locator("#option-preview").fill("35");
    await until((s) => s.preview === "350", "preview volume 350");
    await main.locator("#option-offset").fill("2500");
    await main.locator("#option-offset").press("Tab");
    await until((s) => s.offset === "2000", "the offset held at 2000");
    await main.waitForFunction(() => document.querySelector("#option-offset")?.value === "2000");
    assert.deepEqual(await axeFindings(), []);
    await closeOptions();
  });

  test("the delay measurement listens and says when it heard no clicks", async () => {
    await openOptions("Options");
    const measure = main.getByRole("button", { name: "Measure the delay" });
    await measure.click();
    // The program plays clicks for a few seconds; this machine has no microphone.
    await main.getByRole("status").filter({ hasText: "Listening for the clicks" }).waitFor();
    assert.equal(await measure.isDisabled(), true, "one measurement at a time");
    await main.getByRole("status").filter({ hasText: "No clicks were heard" }).waitFor({ timeout: 15000 });
    assert.equal(await measure.isDisabled(), false);
    assert.equal(await main.getByRole("button", { name: "Use it" }).count(), 0, "no offset is offered");
    await until((s) => s.offset === "2000", "the offset is unchanged");
    assert.deepEqual(await axeFindings(), []);
    await closeOptions();
  });

  test("effect snap: the stored steps per bar are the choice shown, and a choice is stored", async () => {
    const snapOptions = () => main.locator("#option-snap option").allTextContents();
    const checkedSnap = () => main.locator("#option-snap option:checked").textContent();
    // The program starts with 4 steps per bar.
    await openOptions("Options");
    await main.waitForSelector("#option-snap option:checked:text-is('1/4 bar')", { state: "attached" });
    assert.deepEqual(await snapOptions(), ["Free", "Bar", "1/2 bar", "1/4 bar", "1/8 bar", "1/16 bar"]);
    await main.selectOption("#option-snap", { label: "Bar" });
    await until((s) => s.snap === "1", "one step per bar");
    await main.selectOption("#option-snap", { label: "Free" });
    await until((s) => s.snap === "0", "no snapping");
    await closeOptions();

    // A value the list lacks, written into the settings by hand, is shown as itself.
    host.send("snap 3");
    await host.nextLine("snap ");
    await openOptions("Options");
    await main.waitForSelector("#option-snap option:checked:text-is('1/3 bar')", { state: "attached" });
    assert.deepEqual(await snapOptions(), ["Free", "Bar", "1/2 bar", "1/3 bar", "1/4 bar", "1/8 bar", "1/16 bar"]);
    await main.selectOption("#option-snap", { label: "1/8 bar" });
    await until((s) => s.snap === "8", "eight steps per bar");
    assert.equal(await checkedSnap(), "1/8 bar");
    await closeOptions();
  });

  test("a language switch changes every text and leaves no other language behind", async () => {
    await openOptions("Options");
    await main.selectOption("#option-language", "0");
    await main.waitForSelector("[role=dialog] h2:text('설정')");
    await until((s) => s.language === "0", "Korean");
    assert.deepEqual(await main.locator("#option-snap option").allTextContents(),
      ["자유", "마디", "1/2 마디", "1/4 마디", "1/8 마디", "1/16 마디"]);
    await closeOptions();
    await main.waitForSelector("[role=toolbar] button[aria-label='재생']");
    await main.waitForSelector(".genre-select option:checked:text('발라드')", { state: "attached" });
    // The track, export and undo texts follow too.
    await main.waitForSelector("button:text-is('+ 트랙 추가')");
    await main.getByRole("button", { name: "내보내기", exact: true }).waitFor();
    await main.getByRole("group", { name: "실행 취소 기록" }).getByRole("button", { name: /^실행 취소/ }).waitFor();
    const korean = await visibleTexts();
    for (const english of ["Play", "Song volume", "Master effect", "Fade-out", "Connected", "Ballad", "Add track",
      "Export", "Undo"])
      assert.ok(!korean.includes(english), `"${english}" is left in the Korean view`);
    assert.deepEqual(await axeFindings(), []);

    await openOptions("설정");
    await main.selectOption("#option-language", "2");
    await main.waitForSelector("[role=dialog] h2:text('設定')");
    await closeOptions();
    await main.waitForSelector("[role=toolbar] button[aria-label='再生']");
    await main.waitForSelector(".genre-select option:checked:text('バラード')", { state: "attached" });
    assert.equal(await main.evaluate(() => document.documentElement.lang), "ja");

    await openOptions("設定");
    await main.selectOption("#option-language", "1");
    await main.waitForSelector("[role=dialog] h2:text('Options')");
    await closeOptions();
    await main.waitForSelector(".genre-select option:checked:text('Ballad')", { state: "attached" });
    const english = await visibleTexts();
    const left = english.match(/[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af\u1100-\u11ff]+/g);
    assert.equal(left, null, `other-language text left in the English view: ${left}`);
  });
});
