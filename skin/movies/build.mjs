// Builds every movie in src/movies/<name>.ts into one self-contained HTML
// file <out>/<name>.html (script and the shared style sheet inlined), so a
// movie is one resource that the view can serve from memory.
//
//   node build.mjs [--out DIR]
import { build } from "esbuild";
import { mkdir, readFile, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const outIndex = process.argv.indexOf("--out");
const outDir = outIndex > 0 ? path.resolve(process.argv[outIndex + 1]) : path.join(here, "dist");

const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

async function buildMovie(entry, style) {
  const name = entry.replace(/\.tsx?$/, "");
  const result = await build({
    entryPoints: [path.join(here, "src/movies", entry)],
    jsx: "automatic",
    jsxImportSource: "preact",
    bundle: true,
    write: false,
    format: "iife",
    target: "es2022",
    minify: true,
    legalComments: "none",
  });
  // A "</script" inside the bundle would end the inline script early.
  const script = result.outputFiles[0].text.replace(/<\/script/gi, "<\\/script");
  const title = `RiffBox ${name}`;
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>${style}</style>
</head><body data-movie="${escapeHtml(name)}">
<script>${script}</script>
</body></html>
`;
}

const style = await readFile(path.join(here, "src/theme.css"), "utf8");
const entries = (await readdir(path.join(here, "src/movies"))).filter((f) => /\.tsx?$/.test(f)).sort();
await mkdir(outDir, { recursive: true });
for (const entry of entries) {
  const name = entry.replace(/\.tsx?$/, "");
  await writeFile(path.join(outDir, `${name}.html`), await buildMovie(entry, style));
}
console.log(`built ${entries.length} movies into ${outDir}`);
