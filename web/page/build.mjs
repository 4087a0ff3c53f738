// Makes the page: the script bundled by esbuild with the editor, the module
// inline as base64 (a browser fetches no .wasm from file://), the worker's
// script as text, and a Content-Security-Policy that allows those scripts
// and nothing to fetch.
//
//   node web/page/build.mjs vok.wasm build/web/index.html
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));
const [wasm, out] = process.argv.slice(2);
if (!wasm || !out) {
  console.error("usage: node build.mjs MODULE.wasm OUT.html");
  process.exit(2);
}
async function bundle(entry) {
  const built = await build({
    entryPoints: [join(here, entry)],
    bundle: true,
    format: "iife",
    // VOK_NO_MINIFY=1 keeps the functions' names, for a profile of the page.
    minify: !process.env.VOK_NO_MINIFY,
    charset: "utf8",
    legalComments: "none",
    target: "es2022",
    write: false,
  });
  // "</script" cannot stand inside an inline script.
  return built.outputFiles[0].text.replaceAll("</script", "<\\/script");
}
const hash = (script) => `'sha256-${createHash("sha256").update(script).digest("base64")}'`;
// The first script shows the first findings; the editor's, held as text,
// is started by the first once they are painted (its hash lets it run).
const boot = await bundle("boot.js");
const script = await bundle("main.js");
// The worker's script, text that the editor's script starts a worker of.
const worker = await bundle("worker.js");
const page = readFileSync(join(here, "index.html"), "utf8")
  .replace("%SCRIPT_HASH%", () => `${hash(boot)} ${hash(script)}`)
  .replace("%STYLE%", () => readFileSync(join(here, "style.css"), "utf8"))
  .replace("%MODULE%", () => readFileSync(wasm).toString("base64"))
  .replace("%BOOT%", () => boot)
  .replace("%SCRIPT%", () => script)
  .replace("%WORKER%", () => worker);
mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, page);
