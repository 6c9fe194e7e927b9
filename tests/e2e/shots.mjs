// Screenshots of the main movie and the new-song popup at the design size and
// at a small window, in English and some in Korean, for looking at the
// screens by eye; each screen's serious or critical axe-core findings are
// listed (the Korean screens have no browser test of their own for them):
//   RIFFBOX_BUILD_DIR=build/asan node tests/e2e/shots.mjs <output folder>
import path from "node:path";

import { AxeBuilder, launchBrowser, startHost, waitForViewFrame } from "./harness.mjs";

const out = path.resolve(process.argv[2] ?? ".");
const host = await startHost({ args: ["--song-core"], startTimeoutMs: 60000 });
const browser = await launchBrowser();
const page = browser.context.pages()[0] ?? (await browser.context.newPage());
let findings = 0;
try {
  await page.goto(host.url);
  const main = await waitForViewFrame(page, "main");
  await main.waitForSelector("#state:text('Connected')");
  const sizes = [
    ["design", 1280, 760],
    ["small", 820, 520],
  ];
  const shoot = async (name) => {
    for (const [size, width, height] of sizes) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(200);
      await page.screenshot({ path: path.join(out, `${name}-${size}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 760 });
    const { violations } = await new AxeBuilder({ page }).analyze();
    const serious = violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    if (serious.length) findings += serious.length;
    for (const v of serious) console.log(`${name}: axe ${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  };
  host.send("popup-new");
  await host.nextLine("popup ");
  const popup = await waitForViewFrame(page, "popup");
  await popup.waitForSelector(".choice");
  await popup.locator(".choice button.play").first().click();
  await popup.locator(".tempos button").first().waitFor();
  await shoot("popup");
  await popup.locator(".choice button.primary").first().click();
  await page.waitForSelector("body[data-dialogs='0']");
  await main.waitForSelector("[role=grid]");
  await shoot("main");
  await main.locator("[role=gridcell]").nth(4).click();
  await main.waitForSelector("[role=dialog] li.choice");
  await shoot("blocks");
  await page.keyboard.press("Escape");
  await main.locator(".part-head").first().click();
  await shoot("partmenu");
  await main.click("button:text-is('Change chord')");
  await main.waitForSelector("[role=dialog] li.choice");
  await shoot("chords");
  await page.keyboard.press("Escape");
  await main.getByRole("button", { name: "Export", exact: true }).click();
  await main.getByRole("dialog", { name: "Export the song" }).waitFor();
  await shoot("export");
  await page.keyboard.press("Escape");
  await main.click("button.options-button");
  await main.waitForSelector(".shortcut-list kbd");
  await shoot("options");
  await main.getByRole("button", { name: "Measure the delay" }).click();
  await main.getByRole("status").filter({ hasText: "No clicks were heard" }).waitFor({ timeout: 15000 });
  await shoot("options-delay");
  await main.selectOption("#option-language", "0");
  await main.waitForSelector("[role=dialog] h2:text('설정')");
  await shoot("options-korean");
  // The Korean texts are longer or shorter than the English ones: the main
  // screen and its dialogs, to see that nothing is cut off.
  await main.click("[role=dialog] .chooser-head button.primary");
  await main.waitForSelector("[role=toolbar] button[aria-label='재생']");
  await shoot("main-korean");
  await main.getByRole("button", { name: "내보내기", exact: true }).click();
  await main.getByRole("dialog", { name: "곡 내보내기" }).waitFor();
  await shoot("export-korean");
  await page.keyboard.press("Escape");
  await main.click("button:text-is('+ 트랙 추가')");
  await main.waitForSelector("[role=dialog] li.choice");
  await shoot("addtrack-korean");
  await main.locator("[role=dialog] li.choice button:not(.primary)").first().click();
  await main.waitForSelector("[role=dialog] li.choice button.primary");
  await shoot("instruments-korean");
  console.log(`axe: ${findings} serious or critical findings`);
} finally {
  await browser.close();
  await host.stop();
}
if (findings) process.exitCode = 1;
