// A short song for the export and publishing tests: the first parts of a
// starting song of the test pack, under a title of its own, written as a
// song file with riffbox-songtool (so a render under the sanitizers takes
// seconds, not minutes).
import { execFile } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";

import { buildDir, testPackDir } from "./harness.mjs";

const run = promisify(execFile);

export async function writeShortSong(outFile, { from = "rock_140_2.rbw", parts = 3, title = "Short Rock" } = {}) {
  const tool = path.join(buildDir, "bin/riffbox-songtool");
  const { stdout } = await run(tool, ["decode", path.join(testPackDir, "rbw", from)]);
  const lines = stdout.split(/\r?\n/).flatMap((line) => {
    const code = line.match(/^code(?:id|text|type)(\d+)=/);
    if (code) return Number(code[1]) <= parts ? [line] : [];
    if (/^(songids|songmastervolume|songvolume)=/.test(line)) {
      const [key, list] = line.split("=");
      return [`${key}=${list.split(",").slice(0, parts).join(",")}`];
    }
    if (line.startsWith("title=")) return [`title=${title}`];
    return [line];
  });
  const text = `${outFile}.txt`;
  await writeFile(text, lines.join("\r\n"));
  await run(tool, ["encode", text, outFile]);
  return outFile;
}
