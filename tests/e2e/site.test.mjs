// Browser tests of the reference service's web site: sign-up, web login and
// password reset in Debian's Chromium, against a real riffbox-service.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtemp, mkdir, readdir, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { after, before, test } from "node:test";

import { buildDir, launchBrowser } from "./harness.mjs";

let root;
let service;
let origin;
let browser;
let page;

before(async () => {
  root = await mkdtemp(path.join(os.tmpdir(), "riffbox-site-"));
  await mkdir(path.join(root, "pack"));
  await writeFile(path.join(root, "pack/pattern.dat"), "");
  service = spawn(
    path.join(buildDir, "bin/riffbox-service"),
    ["--content", path.join(root, "pack"), "--data", path.join(root, "data"), "--port", "0",
     "--presence-port", "off", "--password-hash", "minimum", "--log-level", "error"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  origin = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("riffbox-service did not start")), 20000);
    readline.createInterface({ input: service.stdout }).on("line", (line) => {
      const match = line.match(/listening on ([\d.]+:\d+)/);
      if (match) {
        clearTimeout(timer);
        resolve(`http://${match[1]}`);
      }
    });
  });
  browser = await launchBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
});

after(async () => {
  await browser?.close();
  service?.kill("SIGTERM");
  await rm(root, { recursive: true, force: true });
});

async function fill(fields) {
  for (const [label, value] of Object.entries(fields)) await page.getByLabel(label, { exact: true }).fill(value);
}

test("a visitor signs up, logs in and sees the launcher's values", async () => {
  await page.goto(`${origin}/signup`);
  await fill({
    "User id (3 to 20 letters, digits, . _ -)": "webuser",
    "Display name": "Web User",
    "E-mail": "web@example.test",
    "Password (at least 8 characters)": "a good password",
    "Password again": "a good password",
  });
  await page.getByRole("button", { name: "Create account" }).click();
  await page.getByRole("heading", { name: "Welcome" }).waitFor();

  await page.goto(`${origin}/login`);
  await fill({ "User id": "webuser", Password: "wrong password" });
  await page.getByRole("button", { name: "Log in" }).click();
  assert.match(await page.getByRole("alert").textContent(), /wrong/);
  await fill({ "User id": "webuser", Password: "a good password" });
  await page.getByRole("button", { name: "Log in" }).click();
  await page.getByText("Logged in as").waitFor();
  assert.match(await page.locator("pre").textContent(), /^USERSEQ:\d+ USERID:webuser WEBSESSION:[0-9a-f]{32}$/);
  const cookies = await browser.context.cookies(origin);
  assert.ok(cookies.find((c) => c.name === "rb_session" && c.httpOnly));

  await page.getByRole("button", { name: "Log out" }).click();
  await page.getByRole("button", { name: "Log in" }).waitFor();
});

test("a forgotten password is reset through the mailed link", async () => {
  await page.goto(`${origin}/reset_password`);
  await fill({ "User id or e-mail": "webuser" });
  await page.getByRole("button", { name: "Send me a reset link" }).click();
  await page.getByText("a reset link is on its way").waitFor();

  const mails = await readdir(path.join(root, "data/mail"));
  assert.equal(mails.length, 1);
  const mail = await readFile(path.join(root, "data/mail", mails[0]), "utf8");
  const link = mail.match(/http:\/\/\S+\/reset_password\?token=[0-9a-f]{64}/)[0];
  await page.goto(link);
  await fill({ "New password (at least 8 characters)": "another password", "New password again": "another password" });
  await page.getByRole("button", { name: "Set password" }).click();
  await page.getByText("Your password is changed").waitFor();

  await page.goto(`${origin}/login`);
  await fill({ "User id": "webuser", Password: "another password" });
  await page.getByRole("button", { name: "Log in" }).click();
  await page.getByText("Logged in as").waitFor();
});
