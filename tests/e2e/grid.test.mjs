// The main movie's grid with a big song (30 parts x 40 tracks, pushed the way
// the program pushes a loaded song) in Chromium: only what is near the
// scroll window is drawn, yet the grid reads as the whole song, scrolling
// leaves no gaps, the keyboard reaches every cell and keeps its focus, and
// the play position moves the playhead without touching the cells.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { AxeBuilder, launchBrowser, startHost, waitForViewFrame } from "./harness.mjs";

const PARTS = 30;
const TRACKS = 40;
const LANE = 5; // an effect track: one lane over every part instead of cells

let host;
let browser;
let page;
let main;

// Pushes a song as the core does when it loads one; resolves once it is in.
async function pushSong(parts, tracks, { lane = -1 } = {}) {
  host.send("push Flash_Clear");
  for (let p = 0; p < parts; ++p) host.send(`push Flash_InsertPart ${p} Part${p + 1} ${["C", "G", "Am", "F"][p % 4]} 1 N`);
  for (let t = 0; t < tracks; ++t)
    host.send(`push Flash_InsertTrackVariation ${t} Track${t + 1} ${t === lane ? "effect" : "general"} ${(t * 40503) & 0xffffff}`);
  for (let t = 0; t < tracks; ++t) {
    if (t === lane) continue;
    for (let p = 0; p < parts; ++p) if ((t + p) % 3) host.send(`push Flash_SetBlockVariation ${t} ${p} B${t + 1}.${p + 1}`);
  }
  host.send("push Flash_SetPartperTime 2000");
  host.send("push Flash_DataLoadEnd");
  await host.nextLine("pushed Flash_DataLoadEnd", 60000);
  await main.waitForFunction(([t, p]) => {
    const grid = document.querySelector("[role=grid]");
    return grid?.getAttribute("aria-rowcount") === String(t + 1) && grid.getAttribute("aria-colcount") === String(p + 1) &&
      !!document.querySelector(`[role=gridcell][data-row="1"][data-col="2"][aria-label*="B1.2"]`);
  }, [tracks, parts]);
}

const nextFrames = () => main.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

const scrollTo = async (where) => {
  await main.evaluate((where) => {
    const box = document.querySelector(".grid-scroll");
    box.scrollTop = where === "end" ? box.scrollHeight : where === "middle" ? (box.scrollHeight - box.clientHeight) / 2 : 0;
    box.scrollLeft = where === "end" ? box.scrollWidth : where === "middle" ? (box.scrollWidth - box.clientWidth) / 2 : 0;
  }, where);
  await nextFrames();
};

// Points over the scroll window's body (below and right of the sticky
// headers) that show no cell or lane: the gaps a user would see.
const gaps = () => main.evaluate(() => {
  const box = document.querySelector(".grid-scroll").getBoundingClientRect();
  const grid = document.querySelector("[role=grid]").getBoundingClientRect();
  const corner = document.querySelector(".corner").getBoundingClientRect();
  const bottom = Math.min(box.bottom, grid.bottom);
  const right = Math.min(box.right, grid.right);
  const found = [];
  for (let y = corner.bottom + 2; y < bottom - 2; y += 21)
    for (let x = corner.right + 2; x < right - 2; x += 33) {
      const hit = document.elementFromPoint(x, y);
      if (!hit?.closest("[role=gridcell], .playhead")) found.push(`${Math.round(x)},${Math.round(y)}`);
    }
  return found;
});

// The focused element's label, and whether it shows whole in the window
// (not under a sticky header, not scrolled away).
const focused = () => main.evaluate(() => {
  const el = document.activeElement;
  const r = el.getBoundingClientRect();
  const box = document.querySelector(".grid-scroll").getBoundingClientRect();
  const corner = document.querySelector(".corner").getBoundingClientRect();
  const top = el.getAttribute("role") === "columnheader" ? box.top : corner.bottom;
  const left = corner.right;
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  const shown = r.top >= top - 1 && r.bottom <= box.bottom + 1 && r.left >= left - 1 && r.right <= box.right + 1 &&
    !!hit && el.contains(hit);
  return { label: el.getAttribute("aria-label") ?? "", shown };
});

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(host.url);
  main = await waitForViewFrame(page, "main");
  await main.waitForSelector(".status-dot[data-state=open]");
  await pushSong(PARTS, TRACKS, { lane: LANE });
});

after(async () => {
  await browser?.close();
  assert.equal(await host?.stop(), 0, "the test program ends cleanly");
});

describe("a big song's grid", () => {
  test("draws the window's share of the cells and reads as the whole song", async () => {
    const facts = await main.evaluate(() => {
      const grid = document.querySelector("[role=grid]");
      const rows = [...grid.querySelectorAll("[role=row]")];
      const cells = [...grid.querySelectorAll("[role=gridcell]:not(.lane)")];
      return {
        cells: cells.length,
        size: [grid.offsetWidth, grid.offsetHeight],
        // Every row and cell says where it stands in the whole grid.
        rowIndexes: rows.every((r) => Number(r.getAttribute("aria-rowindex")) >= 1),
        cellIndexes: cells.every((c) => c.getAttribute("aria-colindex") === String(Number(c.dataset.col) + 1) &&
          c.closest("[role=row]").getAttribute("aria-rowindex") === String(Number(c.dataset.row) + 1)),
        misplaced: [...grid.querySelectorAll(".part-head")].flatMap((h) => {
          const below = grid.querySelector(`[role=gridcell][data-col="${h.dataset.col}"]`);
          const a = h.getBoundingClientRect();
          const b = below?.getBoundingClientRect();
          return b && (Math.abs(a.left - b.left) > 0.5 || Math.abs(a.width - b.width) > 0.5) ? [h.dataset.col] : [];
        }).concat(rows.slice(1).flatMap((r) => {
          const head = r.querySelector("[role=rowheader]").getBoundingClientRect();
          const cell = r.querySelector("[role=gridcell]")?.getBoundingClientRect();
          return cell && (Math.abs(head.top - cell.top) > 0.5 || Math.abs(head.height - cell.height) > 0.5)
            ? [`row ${r.getAttribute("aria-rowindex")}`] : [];
        })),
      };
    });
    assert.ok(facts.cells > 0 && facts.cells < (TRACKS - 1) * PARTS / 2, `${facts.cells} cells drawn`);
    assert.ok(facts.rowIndexes && facts.cellIndexes, "rows and cells carry their indexes");
    assert.deepEqual(facts.misplaced, [], "headers line up with their cells");
    // The scroll area has the whole grid's size: 30 columns and 40 rows.
    const one = await main.evaluate(() => {
      const c = document.querySelector("[role=gridcell][data-row='1'][data-col='1']").getBoundingClientRect();
      const corner = document.querySelector(".corner").getBoundingClientRect();
      return [c.width, c.height, corner.width, corner.height];
    });
    assert.deepEqual(facts.size, [one[2] + PARTS * one[0], one[3] + TRACKS * one[1]]);
    assert.deepEqual(await gaps(), []);
    const results = await new AxeBuilder({ page }).analyze();
    assert.deepEqual(results.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(" | ")}`), []);
  });

  test("scrolling draws what comes into view, with no gaps", async () => {
    for (const where of ["middle", "end", "start"]) {
      await scrollTo(where);
      assert.deepEqual(await gaps(), [], `gaps at the ${where}`);
    }
    await scrollTo("end");
    assert.ok(await main.locator("[role=gridcell][aria-label='Track40, part 30: B40.30, on']").isVisible());
  });

  test("the keyboard reaches every corner, each cell shown and focused", async () => {
    await scrollTo("start");
    await main.locator("[role=columnheader][data-col='1']").focus();
    const steps = [
      ["Control+End", "Track40, part 30: B40.30, on"],
      ["ArrowUp", "Track39, part 30: B39.30, on"],
      ["Home", "Track39, part 1: B39.1, on"],
      ["Control+Home", "Part 1, chord C: options"],
      ["End", "Part 30, chord G: options"],
      ["ArrowDown", "Track1, part 30: B1.30, on"],
    ];
    for (const [key, label] of steps) {
      await page.keyboard.press(key);
      await nextFrames();
      assert.deepEqual(await focused(), { label, shown: true }, `after ${key}`);
    }
    // Page Down moves by what the window shows, Page Up comes back.
    await page.keyboard.press("Home");
    for (const key of ["PageDown", "PageDown"]) await page.keyboard.press(key);
    await nextFrames();
    const down = await focused();
    const row = await main.evaluate(() => Number(document.activeElement.dataset.row));
    assert.ok(down.shown && row > 4 && row < TRACKS, `${row}: ${down.label}`);
    for (const key of ["PageUp", "PageUp"]) await page.keyboard.press(key);
    await nextFrames();
    assert.equal((await focused()).label, "Track1, part 1: no block, off");
    // Down the whole song: the effect track's lane takes the cursor too.
    for (let t = 1; t < TRACKS; ++t) {
      await page.keyboard.press("ArrowDown");
      if (t === LANE) assert.equal(await main.evaluate(() => document.activeElement.classList.contains("lane")), true);
    }
    await nextFrames();
    assert.deepEqual(await focused(), { label: "Track40, part 1: no block, off", shown: true });
  });

  test("the focused cell keeps the focus when scrolled out of the window", async () => {
    await page.keyboard.press("Control+End");
    await scrollTo("start");
    assert.equal((await focused()).label, "Track40, part 30: B40.30, on");
    await page.keyboard.press("ArrowLeft");
    await nextFrames();
    assert.deepEqual(await focused(), { label: "Track40, part 29: B40.29, on", shown: true });
    // A track's own controls too: the mute button of the last track.
    await main.locator("button[aria-label='Mute Track40']").focus();
    const label = (await focused()).label;
    await scrollTo("start");
    assert.equal((await focused()).label, label);
  });

  test("Tab goes through every track's controls", async () => {
    await scrollTo("start");
    await main.locator("[role=columnheader][data-col='1']").focus();
    await page.keyboard.press("Control+Home");
    const seen = new Set();
    for (let i = 0; i < TRACKS * 6; ++i) {
      await page.keyboard.press("Tab");
      const where = await main.evaluate(() => {
        const row = document.activeElement?.closest("[role=row]");
        return row ? Number(row.getAttribute("aria-rowindex")) : -1;
      });
      if (where < 0) break;
      seen.add(where);
    }
    assert.equal(seen.size, TRACKS, `rows reached: ${[...seen].join(" ")}`);
  });

  test("a play position push moves the playhead and the clock, and touches no cell", async () => {
    await scrollTo("start");
    await main.evaluate(() => {
      window.gridChanges = [];
      new MutationObserver((list) => {
        for (const m of list) {
          const el = m.target.nodeType === 1 ? m.target : m.target.parentElement;
          if (el.closest("[role=grid]")) window.gridChanges.push(`${m.type} ${el.className} ${m.attributeName ?? ""}`.trim());
        }
      }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const before = await main.evaluate(() => document.querySelector(".playhead").style.transform);
    for (const ms of [1000, 3000, 5000]) host.send(`push Flash_SetCurrentPos ${ms}`);
    await host.nextLine("pushed Flash_SetCurrentPos");
    await main.waitForFunction(() => document.querySelector(".song-facts [role=timer]").getAttribute("aria-label").startsWith("0:05"));
    await nextFrames();
    const changes = await main.evaluate(() => [...new Set(window.gridChanges)]);
    assert.deepEqual(changes, ["attributes playhead style"]);
    assert.notEqual(await main.evaluate(() => document.querySelector(".playhead").style.transform), before);
    assert.equal(await main.getAttribute(".ruler-bar", "aria-valuenow"), "5000");
  });

  test("a smaller song after a scrolled big one is drawn whole", async () => {
    await page.keyboard.press("Control+End");
    await nextFrames();
    await pushSong(3, 2);
    assert.equal(await main.locator("[role=gridcell]").count(), 6);
    assert.deepEqual(await gaps(), []);
  });
});
