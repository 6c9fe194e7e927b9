// Browser half of the UI round-trip benchmark: opens the shell with the
// one-time URL in Debian's Chromium and times, inside the page, a UI request
// answered with a 100-row table (POST /view/main/invoke, decoded into rows)
// against the reference: the same bytes fetched as a static reply of the
// same server (GET /view/bench/movie), decoded the same way. The two kinds
// alternate so both see the same machine. Prints one line per kind:
//   invoke <ms> <ms> ...
//   static <ms> <ms> ...
//
//   node roundtrip.mjs <one-time url> <samples>
import { launchBrowser } from "../../tests/e2e/harness.mjs";

const [url, samplesText] = process.argv.slice(2);
const samples = Number(samplesText ?? 300);
const browser = await launchBrowser();
try {
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(url);
  const result = await page.evaluate(async (count) => {
    const session = { "X-RiffBox-Session": sessionStorage.getItem("riffbox.session") ?? "" };
    const request =
      '<invoke name="App_GetBenchTable" returntype="xml"><arguments><string>rock &amp; roll</string></arguments></invoke>';
    const decode = (text) => {
      const doc = new DOMParser().parseFromString(text, "application/xml");
      return Array.from(doc.documentElement.children).map((row) =>
        Array.from(row.querySelectorAll(":scope > array > property > string")).map((s) => s.textContent ?? ""),
      );
    };
    const invoke = async () => {
      const r = await fetch("/view/main/invoke", { method: "POST", body: request, headers: session });
      return decode(await r.text());
    };
    const fetchStatic = async () => {
      const r = await fetch("/view/bench/movie", { headers: session });
      return decode(await r.text());
    };
    const time = async (fn) => {
      const start = performance.now();
      const rows = await fn();
      if (rows.length !== 100) throw new Error(`expected 100 rows, got ${rows.length}`);
      return performance.now() - start;
    };
    for (let i = 0; i < 30; i++) {
      await time(invoke);
      await time(fetchStatic);
    }
    const out = { invoke: [], static: [] };
    for (let i = 0; i < count; i++) {
      out.invoke.push(await time(invoke));
      out.static.push(await time(fetchStatic));
    }
    return out;
  }, samples);
  console.log(`invoke ${result.invoke.map((v) => v.toFixed(4)).join(" ")}`);
  console.log(`static ${result.static.map((v) => v.toFixed(4)).join(" ")}`);
} finally {
  await browser.close();
}
