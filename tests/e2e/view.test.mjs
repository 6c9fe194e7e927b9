// Browser tests of the view: the shell page opened with the one-time URL in
// Debian's Chromium, against the real control-side program (view shell,
// views, command objects, message and loading dialogs).
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";

import { launchBrowser, startHost, viewFrame, waitForViewFrame } from "./harness.mjs";

let host;
let browser;
let page;

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(host.url);
});

after(async () => {
  await browser?.close();
  const code = await host?.stop();
  assert.equal(code, 0, "the test program ends cleanly");
});

async function openMessage(type, text) {
  host.send(`message ${type} ${text}`);
  const frame = await waitForViewFrame(page, "message");
  await frame.waitForSelector("body[data-state=ready]");
  return frame;
}

async function waitForDialogsClosed() {
  await page.waitForSelector("body[data-dialogs='0']");
}

// A raw request to the view server, outside the browser.
function request({ path, method = "GET", headers = {}, body }) {
  const { port } = new URL(host.url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, path, method, headers }, (res) => {
      let data = "";
      res.on("data", (chunk) => (data += chunk));
      res.on("end", () => resolve({ status: res.statusCode, body: data, headers: res.headers }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

describe("the shell", () => {
  test("opens with the one-time URL and connects the main view", async () => {
    assert.equal(new URL(page.url()).pathname, "/");
    const main = await waitForViewFrame(page, "main");
    await main.waitForSelector("#state:text('Connected')");
    assert.equal(await page.getAttribute(".shell-main iframe", "title"), "RiffBox");
  });

  test("a push from the control updates the main view", async () => {
    const main = await waitForViewFrame(page, "main");
    host.send("push Flash_SetTitleText First_song");
    await host.nextLine("pushed Flash_SetTitleText");
    await main.waitForSelector("h1:text-is('First_song')");
  });

  test("right clicks never reach a movie", async () => {
    const main = await waitForViewFrame(page, "main");
    await main.evaluate(() => {
      window.seen = [];
      for (const type of ["mousedown", "mouseup", "contextmenu", "click"])
        document.body.addEventListener(type, (e) => window.seen.push(`${type}:${e.button}`));
    });
    await main.click("h1", { button: "right" });
    assert.deepEqual(await main.evaluate(() => window.seen), []);
    await main.click("h1");
    assert.deepEqual(await main.evaluate(() => window.seen), ["mousedown:0", "mouseup:0", "click:0"]);
  });
});

describe("the message dialog", () => {
  const cases = [
    { type: 2, button: "Yes", result: 6 },
    { type: 2, button: "No", result: 7 },
    { type: 1, button: "OK", result: 1 },
    { type: 3, button: "OK", result: 1 },
    { type: 5, button: "Cancel", result: 2 },
    { type: 7, button: "Close", result: 8 },
  ];
  for (const c of cases) {
    test(`type ${c.type} answered with ${c.button} gives ${c.result} to the waiting handler`, async () => {
      const frame = await openMessage(c.type, `Question for ${c.button}`);
      assert.equal(await frame.textContent("#dialog-text"), `Question for ${c.button}`);
      await frame.click(`button:text-is('${c.button}')`);
      assert.equal(await host.nextLine("result "), `result ${c.result}`);
      await waitForDialogsClosed();
    });
  }

  test("is placed, sized and rounded from its shape, and dims the main view", async () => {
    await openMessage(2, "Delete the part?");
    const box = await page.locator(".shell-dialog").boundingBox();
    assert.deepEqual([box.width, box.height], [440, 240]);
    // Over the main view (it is shown): centred in the window.
    assert.equal(Math.round(box.x), (1280 - 440) / 2);
    assert.equal(Math.round(box.y), (760 - 240) / 2);
    assert.match(await page.locator(".shell-dialog").evaluate((e) => e.style.clipPath), /round 12px/);
    assert.equal(await page.locator(".shell-main").evaluate((e) => e.inert), true);
    assert.equal(await page.locator(".shell-backdrop").isVisible(), true);
    // A click on the main view lands on the backdrop.
    const hit = await page.evaluate(() => document.elementFromPoint(20, 20)?.className);
    assert.equal(hit, "shell-backdrop");
    const frame = viewFrame(page, "message");
    await frame.click("button:text-is('No')");
    assert.equal(await host.nextLine("result "), "result 7");
    await waitForDialogsClosed();
    assert.equal(await page.locator(".shell-main").evaluate((e) => e.inert), false);
    assert.equal(await page.locator(".shell-backdrop").isVisible(), false);
  });

  test("Enter reaches the movie and does not close it; Tab and Space answer", async () => {
    const frame = await openMessage(1, "Press a key");
    await frame.evaluate(() => {
      window.keys = [];
      window.addEventListener("keydown", (e) => window.keys.push(e.key));
    });
    assert.equal(await frame.evaluate(() => document.activeElement?.className), "dialog-face");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(300);
    assert.deepEqual(await frame.evaluate(() => window.keys), ["Enter"]);
    assert.equal(await page.locator(".shell-dialog").count(), 1);
    // The buttons are reachable by keyboard, with a visible focus ring.
    await page.keyboard.press("Tab");
    assert.equal(await frame.evaluate(() => document.activeElement?.textContent), "OK");
    const outline = await frame.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, "none");
    await page.keyboard.press("Space");
    assert.equal(await host.nextLine("result "), "result 1");
    await waitForDialogsClosed();
  });

  test("a right click on a button does not answer", async () => {
    const frame = await openMessage(1, "Right click me");
    await frame.click("button:text-is('OK')", { button: "right" });
    await page.waitForTimeout(300);
    assert.equal(await page.locator(".shell-dialog").count(), 1);
    await frame.click("button:text-is('OK')");
    assert.equal(await host.nextLine("result "), "result 1");
    await waitForDialogsClosed();
  });

  test("texts are shown as text, never as markup", async () => {
    const frame = await openMessage(1, "<b>bold</b> & <i>more</i>");
    assert.equal(await frame.textContent("#dialog-text"), "<b>bold</b> & <i>more</i>");
    assert.equal(await frame.locator("#dialog-text b").count(), 0);
    await frame.click("button:text-is('OK')");
    await host.nextLine("result ");
    await waitForDialogsClosed();
  });
});

describe("the loading dialog", () => {
  test("shows the progress the control sets, in steps of ten", async () => {
    host.send("loading 30");
    await host.nextLine("loading 30");
    const frame = await waitForViewFrame(page, "loading");
    await frame.waitForSelector("body[data-progress='30']");
    assert.equal(await frame.getAttribute("[role=progressbar]", "aria-valuenow"), "30");
    assert.equal(await frame.locator(".progress-step[data-lit=true]").count(), 3);
    host.send("loading 100");
    await frame.waitForSelector("body[data-progress='100']");
    assert.equal(await frame.locator(".progress-step[data-lit=true]").count(), 10);
    host.send("loading-close");
    await host.nextLine("loading closed");
    await waitForDialogsClosed();
  });
});

describe("the view server", () => {
  // The session secret the shell page took from its one-time address.
  const sessionOf = (target) => target.evaluate(() => sessionStorage.getItem("riffbox.session"));

  test("refuses requests without the session, from a foreign host, origin or site", async () => {
    const { port } = new URL(host.url);
    const session = await sessionOf(page);
    assert.match(session ?? "", /^[0-9a-f]{64}$/, "the shell keeps the session from its address");
    assert.equal(new URL(page.url()).hash, "", "and takes it out of the address bar");
    assert.deepEqual(await browser.context.cookies(host.origin), [], "no cookie: other ports would see it");
    const invoke = '<invoke name="App_GetMessageBoxType" returntype="xml"><arguments></arguments></invoke>';
    const post = (headers) => request({ path: "/view/main/invoke", method: "POST", headers, body: invoke });
    const withSession = (more = {}) => ({ "X-RiffBox-Session": session, ...more });

    assert.equal((await post({})).status, 403, "no session");
    assert.equal((await post({ "X-RiffBox-Session": "00" })).status, 403, "wrong session");
    assert.equal((await post({ Cookie: `rbview=${session}` })).status, 403, "a cookie is no session");
    assert.equal((await post(withSession({ Host: `evil.example:${port}` }))).status, 403, "foreign host");
    assert.equal((await post(withSession({ Origin: "http://evil.example" }))).status, 403, "foreign origin");
    assert.equal((await post(withSession({ "Sec-Fetch-Site": "same-site" }))).status, 403, "another port's page");
    assert.equal((await request({ path: "/view/main/movie" })).status, 403, "movie without session");
    assert.equal((await request({ path: new URL(host.url).pathname + new URL(host.url).search })).status, 403,
      "the one-time URL is spent");
    const same = await post(withSession({ Origin: host.origin }));
    assert.equal(same.status, 200, "the session's own origin");
    assert.equal(same.headers["access-control-allow-origin"], undefined);
  });

  test("a page on another port of this machine learns nothing and steals no push", async () => {
    // What a local program would do: serve a page on its own loopback port,
    // get the user's browser to open it, and look at what the browser sends
    // it, while the page loads the event stream as an image.
    const { port } = new URL(host.url);
    const seen = [];
    const attacker = http.createServer((req, res) => {
      seen.push(req.headers);
      res.setHeader("Content-Type", "text/html");
      res.end(`<img src="http://127.0.0.1:${port}/view/main/events">
        <script>fetch("http://127.0.0.1:${port}/view/main/invoke", {method: "POST", credentials: "include",
          body: "<invoke name='App_GetMessageBoxType'/>"}).catch(() => {});</script>`);
    });
    await new Promise((resolve) => attacker.listen(0, "127.0.0.1", resolve));
    const other = await browser.context.newPage();
    try {
      await other.goto(`http://127.0.0.1:${attacker.address().port}/`);
      await other.waitForTimeout(500);
      const session = await sessionOf(page);
      assert.ok(seen.length > 0);
      for (const headers of seen) {
        assert.equal(headers.cookie, undefined, "no cookie of the view server reaches another port");
        assert.ok(!JSON.stringify(headers).includes(session), "the secret never left");
      }
      // The real page still gets the pushes: the image took no stream over.
      const main = await waitForViewFrame(page, "main");
      host.send("push Flash_SetTitleText After_the_attack");
      await host.nextLine("pushed Flash_SetTitleText");
      await main.waitForSelector("h1:text-is('After_the_attack')", { timeout: 5000 });
    } finally {
      await other.close();
      attacker.close();
    }
  });

  test("texts with control characters reach the page intact", async () => {
    // The list separators U+0007 and U+000E and a bare CR: in a push ...
    const main = await waitForViewFrame(page, "main");
    host.send("push Flash_SetTitleText a\\x07b\\x0Ec\\x0Dd");
    await host.nextLine("pushed Flash_SetTitleText");
    await main.waitForFunction((text) => document.querySelector("h1")?.textContent === text, "a\u0007b\u000ec\rd",
      { timeout: 5000 });
    // ... and in a reply (the message dialog asks for its text).
    const frame = await openMessage(1, "x\u0007y\u000ez\rw");
    assert.equal(await frame.evaluate(() => document.querySelector("#dialog-text").textContent), "x\u0007y\u000ez\rw");
    await frame.click("button:text-is('OK')");
    await host.nextLine("result ");
    await waitForDialogsClosed();
  });

  test("pushed texts keep XML's special characters, tabs and line feeds; a null text arrives empty", async () => {
    const main = await waitForViewFrame(page, "main");
    host.send("push Flash_SetTitleText a&b<c>\"d'e\\x09f\\x0Ag\\x20]]>h");
    await host.nextLine("pushed Flash_SetTitleText");
    await main.waitForFunction((text) => document.querySelector("h1")?.textContent === text, "a&b<c>\"d'e\tf\ng ]]>h",
      { timeout: 5000 });
    host.send("push Flash_SetKeyText null");
    host.send("push Flash_SetKeyText C");
    await main.waitForSelector(".song-facts dd:text-is('C')");
    host.send("push Flash_SetKeyText null");
    await main.waitForSelector(".song-facts dd:text-is('–')");
  });

  test("a page of another origin cannot read a reply", async () => {
    // A page served from elsewhere (here: a data URL) may send, but it has
    // no session and the browser lets it read nothing.
    const other = await browser.context.newPage();
    await other.goto("data:text/html,<p>elsewhere</p>");
    const outcome = await other.evaluate(async (url) => {
      try {
        const r = await fetch(url, { method: "POST", body: "<invoke name='App_GetMessageBoxType'/>" });
        return `status ${r.status}`;
      } catch (e) {
        return "blocked";
      }
    }, `${host.origin}/view/main/invoke`);
    assert.equal(outcome, "blocked");
    await other.close();
  });
});
