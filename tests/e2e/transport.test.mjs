// The transport bar in Chromium against the control-side test program with a
// real core (no-sound output): a new user starts a song, plays it and sees
// the time run, pauses it with Space, goes back to the start, stops it, and
// switches repeat on and off.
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

const bar = () => main.locator("[role=toolbar][aria-label=Transport]");
const button = (label) => bar().locator(`button[aria-label="${label}"]`);
// The song time as shown: "m:ss" of the position.
const shownPosition = async () => (await main.getAttribute(".song-facts [role=timer]", "aria-label")).split("/")[0].trim();
const positionIsNot = (text) =>
  main.waitForFunction((t) => document.querySelector(".song-facts [role=timer]")?.getAttribute("aria-label")?.split("/")[0]?.trim() !== t,
    text, { timeout: 10000 });

test("with no song the transport cannot play", async () => {
  await main.waitForSelector(".grid-empty");
  assert.equal(await button("Play").isDisabled(), true);
  assert.equal(await button("Stop").isDisabled(), true);
});

test("a started song plays, pauses, goes back to the start and stops", async () => {
  host.send("popup-new");
  assert.equal(await host.nextLine("popup "), "popup opened");
  const popup = await waitForViewFrame(page, "popup");
  await popup.locator(".choice button.primary").first().click();
  await page.waitForSelector("body[data-dialogs='0']");
  await main.waitForSelector("[role=grid]");
  assert.equal(await shownPosition(), "0:00");

  await button("Play").click();
  await button("Pause").waitFor();
  await positionIsNot("0:00");

  // Space on the page (not on a control) pauses; the time then stands still.
  await main.locator("h1").click();
  await page.keyboard.press("Space");
  await button("Play").waitFor();
  const paused = await shownPosition();
  await page.waitForTimeout(1200);
  assert.equal(await shownPosition(), paused, "the time stands while paused");

  await button("Back to start").click();
  await main.waitForFunction(() => document.querySelector(".song-facts [role=timer]")?.getAttribute("aria-label")?.startsWith("0:00"));

  // Space on a focused button presses that button; on the page it plays.
  await main.locator("h1").click();
  await page.keyboard.press("Space");
  await button("Pause").waitFor();
  await positionIsNot("0:00");
  await button("Stop").click();
  await main.waitForFunction(() => document.querySelector(".song-facts [role=timer]")?.getAttribute("aria-label")?.startsWith("0:00"));
  await button("Play").waitFor();
  await page.waitForTimeout(800);
  assert.equal(await shownPosition(), "0:00", "a stopped song stays at its start");
});

// What the page shows without asking the program: the playhead's place as
// drawn (animations included) and the running clock's digits.
const drawn = () =>
  main.evaluate(() => {
    const x = new DOMMatrix(getComputedStyle(document.querySelector(".playhead")).transform).m41;
    const clock = document.querySelector(".song-facts .running-clock");
    let text = "";
    for (const node of clock.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) {
        text += node.textContent;
        continue;
      }
      const strip = node.querySelector(".wheel-strip");
      const line = parseFloat(getComputedStyle(strip).lineHeight);
      const index = Math.round(-new DOMMatrix(getComputedStyle(strip).transform).m42 / line);
      text += strip.textContent.split("\n")[index] ?? "?";
    }
    const running = document.getAnimations().filter((a) => a.playState === "running").length;
    return { x, clock: text.trim(), running };
  });
const seconds = (clock) => clock.split(":").reduce((sum, part) => sum * 60 + Number(part), 0);

test("the playhead and the clock run between the program's reports and stand when paused", async () => {
  await button("Play").click();
  await button("Pause").waitFor();
  await positionIsNot("0:00");
  // The animation that carries the playhead, kept to see that reports which
  // agree with it leave it running.
  await main.evaluate(() => (window.playheadRun = document.querySelector(".playhead").getAnimations()[0]));
  const samples = [];
  for (let i = 0; i < 12; ++i) {
    samples.push(await drawn());
    await page.waitForTimeout(100);
  }
  const xs = samples.map((s) => s.x);
  assert.ok(xs.every((x, i) => i === 0 || x >= xs[i - 1]) && xs.at(-1) > xs[0], `the playhead moves on: ${xs.join(" ")}`);
  // It moved while two or three reports came, all of which left its animation be.
  assert.equal(await main.evaluate(() => document.querySelector(".playhead").getAnimations()[0] === window.playheadRun), true,
    "the reports agreed with the running playhead and left it");
  const label = (await shownPosition()).trim();
  const last = samples.at(-1).clock;
  assert.ok(Math.abs(seconds(last) - seconds(label)) <= 1, `the digits (${last}) show the time (${label})`);

  await button("Pause").click();
  await button("Play").waitFor();
  const paused = await drawn();
  await page.waitForTimeout(700);
  const later = await drawn();
  assert.equal(later.running, 0, "nothing runs while paused");
  assert.equal(later.x, paused.x, "the playhead stands");
  assert.equal(later.clock, (await shownPosition()).trim(), "the digits show the paused time");

  await button("Stop").click();
  await main.waitForFunction(() => document.querySelector(".song-facts [role=timer]")?.getAttribute("aria-label")?.startsWith("0:00"));
  assert.equal((await drawn()).clock, "0:00");
});

test("repeat is switched by the program's answer and the bar passes axe", async () => {
  const repeat = button("Repeat");
  assert.equal(await repeat.getAttribute("aria-pressed"), "false");
  await repeat.click();
  await main.waitForSelector("[role=toolbar] button[aria-label=Repeat][aria-pressed=true]");
  await repeat.click();
  await main.waitForSelector("[role=toolbar] button[aria-label=Repeat][aria-pressed=false]");
  const results = await new AxeBuilder({ page }).analyze();
  const findings = results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`);
  assert.deepEqual(findings, []);
});
