// Every App_* request the movies make must be a command of the program's
// command tables, and every Flash_* function they register must be one the
// program pushes, so that a misspelt name fails here and not in front of a
// user. Reads the sources; needs no build.
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";

import { repoRoot } from "./harness.mjs";

async function filesUnder(dir, pattern) {
  const found = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...(await filesUnder(full, pattern)));
    else if (pattern.test(entry.name)) found.push(full);
  }
  return found;
}

async function namesIn(files, regex) {
  const names = new Map();  // name -> first file using it
  for (const file of files) {
    const text = await readFile(file, "utf8");
    for (const match of text.matchAll(regex)) if (!names.has(match[1])) names.set(match[1], path.relative(repoRoot, file));
  }
  return names;
}

const movieSources = await filesUnder(path.join(repoRoot, "skin/movies/src"), /\.tsx?$/);
// The command families, and the control's own dialogs' command objects.
const bridgeSources = (
  await Promise.all(["bridge", "control"].map((dir) => filesUnder(path.join(repoRoot, dir), /\.cpp$/)))
).flat();
const programSources = (
  await Promise.all(["bridge", "engine", "control"].map((dir) => filesUnder(path.join(repoRoot, dir), /\.(cpp|h)$/)))
).flat();

// Requests a movie already makes whose command is still being built (the
// movie copes with no answer). A name leaves this list when its command lands.
const awaited = new Set([]);

test("every App_* request of the movies is in the program's command tables", async () => {
  const requested = await namesIn(movieSources, /"(App_\w+)"/g);
  const commands = await namesIn(bridgeSources, /commands_\.Add\("(App_\w+)"/g);
  assert.ok(commands.size > 20, "the command tables were found");
  assert.ok(requested.size > 20, "the movies' requests were found");
  const unknown = [...requested]
    .filter(([name]) => !commands.has(name) && !awaited.has(name))
    .map(([name, file]) => `${name} (${file})`);
  assert.deepEqual(unknown, []);
  const landed = [...awaited].filter((name) => commands.has(name));
  assert.deepEqual(landed, [], "a command that has landed leaves the awaited list");
});

test("every Flash_* function the movies register is one the program pushes", async () => {
  const registered = await namesIn(movieSources, /register\("(Flash_\w+)"/g);
  const pushed = await namesIn(programSources, /"(Flash_\w+)"/g);
  assert.ok(registered.size > 10, "the movies' functions were found");
  const unknown = [...registered].filter(([name]) => !pushed.has(name)).map(([name, file]) => `${name} (${file})`);
  assert.deepEqual(unknown, []);
});
