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
const shownPosition = async () => (await main.textContent(".song-facts .time")).split("/")[0].trim();
const positionIsNot = (text) =>
  main.waitForFunction((t) => document.querySelector(".song-facts .time")?.textContent?.split("/")[0]?.trim() !== t,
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
  await main.waitForFunction(() => document.querySelector(".song-facts .time")?.textContent?.startsWith("0:00"));

  // Space on a focused button presses that button; on the page it plays.
  await main.locator("h1").click();
  await page.keyboard.press("Space");
  await button("Pause").waitFor();
  await positionIsNot("0:00");
  await button("Stop").click();
  await main.waitForFunction(() => document.querySelector(".song-facts .time")?.textContent?.startsWith("0:00"));
  await button("Play").waitFor();
  await page.waitForTimeout(800);
  assert.equal(await shownPosition(), "0:00", "a stopped song stays at its start");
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
