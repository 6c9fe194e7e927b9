// Screenshots of the export entry and the export dialog at the design size
// and at a small window, for looking at the screens by eye:
//   RIFFBOX_BUILD_DIR=build/asan node tests/e2e/exportshots.mjs <output folder>
import { chmod, mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";

import { launchBrowser, makeProgramFolder, startControlHost, startService, waitForViewFrame } from "./harness.mjs";
import { writeShortSong } from "./shortsong.mjs";

const out = path.resolve(process.argv[2] ?? ".");
const service = await startService();
const folder = await makeProgramFolder({ servicePort: service.port });
const bin = path.join(folder, "fake-bin");
await mkdir(bin);
// The chooser answers at once with a file in the program folder.
await writeFile(path.join(bin, "zenity"), `#!/bin/sh\nprintf '%s\\n' "${folder}/shot.mp3"\n`);
await chmod(path.join(bin, "zenity"), 0o755);
const host = await startControlHost({
  programFolder: folder,
  env: { HOME: folder, XDG_DOCUMENTS_DIR: path.join(folder, "documents"), XDG_CACHE_HOME: path.join(folder, "cache"),
    PATH: `${bin}:${process.env.PATH}`, DISPLAY: ":99" },
});
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(host.url);
  host.send("site QLN");
  await host.nextLine("site ");
  host.send("load");
  await host.nextLine("load ", 60000);
  const main = await waitForViewFrame(page, "main");
  await main.waitForSelector("#state:text('Connected')");
  host.send("session shots");
  await host.nextLine("session set");
  host.send(`rbw ${await writeShortSong(path.join(folder, "short.rbw"))}`);
  await main.waitForSelector("[role=grid]", { timeout: 30000 });
  const shoot = async (name) => {
    for (const [size, width, height] of [["design", 1280, 760], ["small", 820, 520]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(out, `${name}-${size}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 760 });
  };
  await main.getByRole("button", { name: "Export", exact: true }).click();
  await main.getByRole("dialog", { name: "Export the song" }).waitFor();
  await shoot("export-panel");
  await main.getByRole("button", { name: "Choose file and export…" }).click();
  const progress = await waitForViewFrame(page, "progress", 30000);
  await progress.waitForFunction(() => Number(document.body.dataset.progress) >= 5, null, { timeout: 60000 });
  await shoot("export-progress");
} finally {
  await browser.close();
  await host.stop();
  await service.stop();
  await rm(folder, { recursive: true, force: true });
}
