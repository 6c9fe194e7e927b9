// Browser half of bench_grid: opens the shell with the one-time URL in
// Debian's Chromium (playwright-core) and measures the main movie with a
// 30-part x 40-track song.
//
// Grid drawn: App_BenchLoad loads the song in the core, whose pushes build
// the grid; the program notes when Flash_DataLoadEnd left (wall clock). The
// page notes the first frame in which the whole grid is on screen: its ARIA
// counts name all 41 rows and 31 columns, and every cell inside the scroll
// window is drawn with its name (the movie draws only the cells in and near
// the window). Reference: the same grid's markup drawn in the same page
// (parsed, styled, laid out, painted).
//
// Playhead: the song plays (repeat on) and the core pushes
// Flash_SetCurrentPos from its playback timer. Phases of equal length
// alternate: the pushes sent (the movie's playhead, ruler and clock run on
// from each push), and withheld (the reference: the same page and grid; the
// movie takes the silence for a stop and its playhead stands). The
// main thread's busy time per phase comes from Chromium's performance
// metrics (TaskDuration); the cost of one push is the busy time the pushes
// add, divided by their number. Long tasks (>= 50 ms) are counted too.
//
//   node grid.mjs <one-time url> [rounds]
import { launchBrowser, waitForViewFrame } from "../../tests/e2e/harness.mjs";

const [url, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText ?? 5);
// Twenty pushes a phase: the page's other work (the load meter's redraw each
// second) varies by a few ms a phase.
const PHASE_MS = 10000;
const TRACKS = 40;
const PARTS = 30;

// In every frame: note when pushes arrive, before the movie handles them,
// and count long tasks.
const instrument = () => {
  const bench = (window.__bench = { loadEnds: 0, positions: 0, longTasks: 0, longTaskMs: 0 });
  const Native = window.EventSource;
  if (!Native) return;
  window.EventSource = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        const text = String(event.data);
        if (text.includes('"Flash_DataLoadEnd"')) bench.loadEnds += 1;
        else if (text.includes('"Flash_SetCurrentPos"')) bench.positions += 1;
      });
    }
  };
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        bench.longTasks += 1;
        bench.longTaskMs += entry.duration;
      }
    }).observe({ type: "longtask" });
  } catch {
    // long tasks not reported by this browser
  }
};

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const spread = (v, digits = 1) => `[${Math.min(...v).toFixed(digits)} .. ${Math.max(...v).toFixed(digits)}]`;

const browser = await launchBrowser();
try {
  await browser.context.addInitScript(instrument);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  // A script error in the movie would only show as a timeout.
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  await page.goto(url);
  const main = await waitForViewFrame(page, "main", 20000);
  // Connected, in whatever language the program speaks.
  await main.waitForSelector(".status-dot[data-state=open]", { timeout: 20000 });

  const invoke = (name, ...args) =>
    main.evaluate(async ([name, args]) => {
      const body = `<invoke name="${name}" returntype="xml"><arguments>${args.map((a) => `<string>${a}</string>`).join("")}</arguments></invoke>`;
      const response = await fetch(`/view/${new URLSearchParams(location.search).get("view")}/invoke`, {
        method: "POST",
        body,
        headers: { "X-RiffBox-Session": sessionStorage.getItem("riffbox.session") ?? "" },
      });
      return new DOMParser().parseFromString(await response.text(), "application/xml").documentElement.textContent;
    }, [name, args]);

  // Resolves with the wall-clock time of the first frame after the call in
  // which the whole song is on the grid and Flash_DataLoadEnd has arrived.
  const drawnAfterLoad = (loadEndsBefore) =>
    main.evaluate(([tracks, parts, loadEndsBefore]) => new Promise((resolve, reject) => {
      const deadline = performance.now() + 60000;
      const complete = () => {
        if (window.__bench.loadEnds <= loadEndsBefore) return false;
        const grid = document.querySelector("[role=grid]");
        if (!grid || grid.getAttribute("aria-rowcount") !== String(tracks + 1)) return false;
        if (grid.getAttribute("aria-colcount") !== String(parts + 1)) return false;
        // Every cell whose box meets the scroll window (below and right of
        // the sticky headers) is drawn and named.
        const view = grid.parentElement.getBoundingClientRect();
        const head = grid.querySelector(".corner").getBoundingClientRect();
        const first = grid.querySelector("[role=gridcell][data-row='1'][data-col='1']");
        if (!first) return false;
        const box = first.getBoundingClientRect();
        const rows = Math.min(tracks, Math.ceil((view.bottom - head.bottom) / box.height));
        const cols = Math.min(parts, Math.ceil((view.right - head.right) / box.width));
        for (let r = 1; r <= rows; ++r) {
          for (let c = 1; c <= cols; ++c) {
            const cell = grid.querySelector(`[role=gridcell][data-row='${r}'][data-col='${c}']`);
            if (!cell?.getAttribute("aria-label")) return false;
          }
        }
        return true;
      };
      const frame = () => {
        if (performance.now() > deadline) return reject(new Error("the grid was never complete"));
        // Checked in a frame's callbacks: the frame that follows paints it.
        if (complete()) setTimeout(() => resolve(performance.timeOrigin + performance.now()), 0);
        else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }), [TRACKS, PARTS, loadEndsBefore]);

  // With RIFFBOX_BENCH_SHOTS=<folder>: the loaded grid at its start, scrolled
  // to its middle, and at its far corner reached with the keyboard; in the
  // bench's window and in a small one.
  const screenshots = async (folder) => {
    const settle = () => main.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const scroll = (where) => main.evaluate((where) => {
      const box = document.querySelector(".grid-scroll");
      box.scrollTop = where === "middle" ? box.scrollHeight / 2 - box.clientHeight / 2 : 0;
      box.scrollLeft = where === "middle" ? box.scrollWidth / 2 - box.clientWidth / 2 : 0;
    }, where);
    const size = page.viewportSize();
    for (const [suffix, viewport] of [["", size], ["-small", { width: 820, height: 600 }]]) {
      await page.setViewportSize(viewport);
      await scroll("start");
      await settle();
      await page.screenshot({ path: `${folder}/grid${suffix}-start.png` });
      await scroll("middle");
      await settle();
      await page.screenshot({ path: `${folder}/grid${suffix}-middle.png` });
      await scroll("start");
      await main.locator("[role=grid] [tabindex='0']").focus();
      await page.keyboard.press("End");
      for (let i = 0; i < TRACKS; ++i) await page.keyboard.press("ArrowDown");
      await settle();
      await page.screenshot({ path: `${folder}/grid${suffix}-corner.png` });
      // Back to the first part's header, so the later rounds start as the first.
      await page.keyboard.press("Control+Home");
      await settle();
    }
    await page.setViewportSize(size);
    await settle();
  };

  // The reference: the drawn grid's markup drawn again in its place.
  const referenceDraw = () =>
    main.evaluate(() => new Promise((resolve) => {
      const grid = document.querySelector("[role=grid]");
      const markup = grid.outerHTML;
      const holder = grid.parentElement;
      grid.style.display = "none";
      requestAnimationFrame(() => setTimeout(() => {
        const copy = document.createElement("div");
        const start = performance.now();
        copy.innerHTML = markup;
        holder.appendChild(copy);
        requestAnimationFrame(() => setTimeout(() => {
          const drawn = performance.now() - start;
          copy.remove();
          grid.style.display = "";
          resolve(drawn);
        }, 0));
      }, 0));
    }));

  // With RIFFBOX_BENCH_PROFILE set, where the main thread's time went
  // (thread time of Chromium's trace events), for the first load and the
  // first playback phase.
  const profiling = !!process.env.RIFFBOX_BENCH_PROFILE;
  const tracer = profiling ? await browser.context.newCDPSession(page) : undefined;
  const startTrace = async () => {
    if (!tracer) return undefined;
    const events = [];
    tracer.on("Tracing.dataCollected", (e) => events.push(...e.value));
    await tracer.send("Tracing.start", {
      categories: "devtools.timeline,disabled-by-default-devtools.timeline,disabled-by-default-devtools.timeline.invalidationTracking,disabled-by-default-devtools.timeline.stack,blink,v8",
      transferMode: "ReportEvents",
    });
    return events;
  };
  const endTrace = async (events, label) => {
    if (!tracer) return;
    const done = new Promise((resolve) => tracer.once("Tracing.tracingComplete", resolve));
    await tracer.send("Tracing.end");
    await done;
    tracer.removeAllListeners("Tracing.dataCollected");
    const threads = new Map();
    for (const e of events) if (e.name === "RunTask" && e.ph === "X") threads.set(e.tid, (threads.get(e.tid) ?? 0) + 1);
    const names = new Set(events.filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => e.tid));
    const mainTid = [...threads.entries()].filter(([tid]) => names.has(tid)).sort((a, b) => b[1] - a[1])[0]?.[0];
    const sums = new Map();
    const counts = new Map();
    // What made style or layout dirty, and from which script.
    const causes = new Map();
    const count = (map, key) => map.set(key, (map.get(key) ?? 0) + 1);
    for (const e of events) {
      if (e.tid !== mainTid) continue;
      if (/InvalidationTracking/.test(e.name)) {
        const d = e.args?.data ?? {};
        const from = d.stackTrace?.slice(0, 3).map((f) => `${f.functionName}:${f.columnNumber}`).join("<");
        count(causes, `${e.name.replace("InvalidationTracking", "")}: ${d.reason ?? ""} ${d.nodeName ?? ""}${from ? ` from ${from}` : ""}`);
      }
      const forcedBy = e.args?.beginData?.stackTrace;
      if (forcedBy?.length && (e.name === "Layout" || e.name === "UpdateLayoutTree"))
        count(causes, `forced ${e.name} from ${forcedBy.slice(0, 4).map((f) => `${f.functionName}:${f.columnNumber}`).join("<")}`);
      if (e.ph !== "X") continue;
      sums.set(e.name, (sums.get(e.name) ?? 0) + (e.tdur ?? e.dur ?? 0) / 1000);
      count(counts, e.name);
    }
    const top = [...sums.entries()].sort((a, b) => b[1] - a[1]).slice(0, 24);
    console.log(`profile ${label}: ${top.map(([name, t]) => `${name}=${t.toFixed(1)}/${counts.get(name)}`).join(" ")}`);
    const sources = new Map();
    const mainX = events.filter((e) => e.tid === mainTid && e.ph === "X").sort((a, b) => a.ts - b.ts);
    for (let i = 0; i < mainX.length; ++i) {
      const e = mainX[i];
      if (e.name !== "RunTask") continue;
      const child = mainX.slice(i + 1, i + 4).find((c) => c.ts < e.ts + e.dur && c.name !== "RunTask");
      const key = child?.name ?? "(none)";
      const [n, t] = sources.get(key) ?? [0, 0];
      sources.set(key, [n + 1, t + (e.tdur ?? 0) / 1000]);
    }
    console.log(`  tasks: ${[...sources.entries()].sort((a, b) => b[1][0] - a[1][0]).slice(0, 12).map(([k, [n, t]]) => `${k} x${n} ${t.toFixed(1)}ms`).join("; ")}`);
    const dirty = [...causes.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12);
    console.log(`  made dirty by (count): ${dirty.map(([cause, n]) => `${cause} x${n}`).join("; ") || "nothing"}`);
  };

  // Main-thread time as thread time (not wall time): what the page itself
  // spent, whatever else the machine runs.
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  const threadMs = async () =>
    ((await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration")?.value ?? 0) * 1000;

  const draws = [];
  const loads = [];
  const loadThreads = [];
  const references = [];
  for (let round = 0; round < rounds; ++round) {
    const trace = round === 0 ? await startTrace() : undefined;
    const before = await main.evaluate(() => window.__bench.loadEnds);
    const thread0 = await threadMs();
    const drawn = drawnAfterLoad(before);
    const reply = await invoke("App_BenchLoad");
    const [startMs, loadEndMs] = String(reply).split(" ").map(Number);
    if (!Number.isFinite(loadEndMs) || loadEndMs === 0) throw new Error(`the song did not load: ${reply}`);
    const drawnAt = await drawn;
    loadThreads.push((await threadMs()) - thread0);
    if (trace) await endTrace(trace, "of one load (ms of thread time/count)");
    draws.push(drawnAt - loadEndMs);
    if (round === 0) {
      const drawnCells = await main.evaluate(() => document.querySelectorAll("[role=gridcell]").length);
      console.log(`cells drawn after the load: ${drawnCells} of ${TRACKS * PARTS} (the rest are off screen)`);
      if (process.env.RIFFBOX_BENCH_SHOTS) await screenshots(process.env.RIFFBOX_BENCH_SHOTS);
    }
    loads.push(drawnAt - startMs);
    await page.waitForTimeout(300);
    references.push(await referenceDraw());
  }
  const ratios = draws.map((d, i) => d / references[i]);
  console.log(`grid drawn after Flash_DataLoadEnd: median ${median(draws).toFixed(1)} ms ${spread(draws)} ` +
    `target < 100 ms ${median(draws) < 100 ? "met" : "MISSED"} (${rounds} loads)`);
  console.log(`  whole load (request to grid drawn): median ${median(loads).toFixed(1)} ms ${spread(loads)}; ` +
    `main-thread time of it ${median(loadThreads).toFixed(1)} ms ${spread(loadThreads)}`);
  console.log(`  reference (same grid drawn from its markup): median ${median(references).toFixed(1)} ms ` +
    `${spread(references)}; ratio median ${median(ratios).toFixed(2)} ${spread(ratios, 2)}`);

  // Playback with repeat, so the song never ends during the phases.
  const busy = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const get = (name) => (metrics.find((m) => m.name === name)?.value ?? 0) * 1000;
    return {
      task: get("TaskDuration"),
      script: get("ScriptDuration"),
      style: get("RecalcStyleDuration"),
      layout: get("LayoutDuration"),
    };
  };
  await main.locator(".transport .play").click();
  const repeatButton = main.locator(".transport button[aria-pressed]").last();
  if ((await repeatButton.count()) && (await repeatButton.getAttribute("aria-pressed")) !== "true") await repeatButton.click();
  await page.waitForTimeout(1500);

  const phase = async (withPlayhead) => {
    await invoke("App_BenchPlayhead", withPlayhead ? "ON" : "OFF");
    await page.waitForTimeout(200);
    const counts0 = await main.evaluate(() => ({ ...window.__bench }));
    const b0 = await busy();
    await page.waitForTimeout(PHASE_MS);
    const b1 = await busy();
    const counts1 = await main.evaluate(() => ({ ...window.__bench }));
    return {
      task: b1.task - b0.task,
      script: b1.script - b0.script,
      style: b1.style - b0.style,
      layout: b1.layout - b0.layout,
      pushes: counts1.positions - counts0.positions,
      longTasks: counts1.longTasks - counts0.longTasks,
    };
  };
  const perPush = [];
  const rawPerPush = [];
  const withBusy = [];
  const withoutBusy = [];
  let pushes = 0;
  let longTasks = 0;
  let parts = { script: 0, style: 0, layout: 0 };
  for (let round = 0; round < rounds; ++round) {
    const trace = round === 0 ? await startTrace() : undefined;
    const on = await phase(true);
    if (trace) await endTrace(trace, `of ${on.pushes} playhead pushes (ms of thread time/count)`);
    const offTrace = round === 0 ? await startTrace() : undefined;
    const off = await phase(false);
    if (offTrace) await endTrace(offTrace, "of the same time without them (ms of thread time/count)");
    if (on.pushes === 0) throw new Error("no playhead push arrived during playback");
    perPush.push((on.task - off.task) / on.pushes);
    rawPerPush.push(on.task / on.pushes);
    withBusy.push(on.task);
    withoutBusy.push(off.task);
    pushes += on.pushes;
    longTasks += on.longTasks + off.longTasks;
    parts = { script: parts.script + on.script, style: parts.style + on.style, layout: parts.layout + on.layout };
  }
  await invoke("App_BenchPlayhead", "ON");
  await main.locator(".transport .transport-button").nth(2).click();  // stop

  const m = median(perPush);
  console.log(`playhead push main-thread time: median ${m.toFixed(3)} ms ${spread(perPush, 3)} target < 2 ms ` +
    `${m < 2 ? "met" : "MISSED"} (${pushes} pushes over ${rounds} phases of ${PHASE_MS / 1000} s)`);
  const sum = (v) => v.reduce((a, b) => a + b, 0);
  console.log(`  over all phases together: ${((sum(withBusy) - sum(withoutBusy)) / pushes).toFixed(3)} ms a push`);
  console.log(`  all busy time per push, reference not subtracted: median ${median(rawPerPush).toFixed(3)} ms ` +
    `${spread(rawPerPush, 3)}; of it script ${(parts.script / pushes).toFixed(3)} ms, style ` +
    `${(parts.style / pushes).toFixed(3)} ms, layout ${(parts.layout / pushes).toFixed(3)} ms`);
  console.log(`  main thread busy per phase: with the playhead median ${median(withBusy).toFixed(1)} ms, ` +
    `reference without it ${median(withoutBusy).toFixed(1)} ms; ratio ` +
    `${(median(withBusy) / Math.max(median(withoutBusy), 0.001)).toFixed(2)}; long tasks ${longTasks}`);
} finally {
  await browser.close();
}
