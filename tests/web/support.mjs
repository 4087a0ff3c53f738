// What the page's tests share: headless Chromium from the system, the page
// opened from the disk with every request and error recorded, the native
// programs run on the same files, and boards in fresh temporary directories.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const PAGE = resolve(process.env.VOK_PAGE ?? join(root, "build/web/index.html"));
const NATIVE = resolve(process.env.VOK_NATIVE_DIR ?? join(root, "build/dev"));

function chromiumPath() {
  if (process.env.VOK_CHROMIUM) return process.env.VOK_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(dir, "chromium");
    if (dir && existsSync(candidate)) return candidate;
  }
  throw new Error("no chromium on PATH (set VOK_CHROMIUM)");
}

export async function launch() {
  // The machine's network is closed: nothing of the browser's own reaches out.
  return chromium.launch({
    executablePath: chromiumPath(),
    args: [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// A fresh profile for each page, its requests and errors recorded.
export async function openPage(browser) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const seen = { requests: [], errors: [] };
  context.on("request", (request) => seen.requests.push(request.url()));
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") {
      seen.errors.push(message.text());
    }
  });
  page.on("pageerror", (error) => seen.errors.push(error.message));
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForSelector("body[data-ready=true]");
  return { page, context, seen };
}

// The requests other than the page itself and its worker.
export function requestsBeyondPage(seen) {
  return seen.requests.filter((url) => !ownUrl(url));
}

// The page itself, and the worker it starts from its own script's text.
export function ownUrl(url) {
  return url === pathToFileURL(PAGE).href || url.startsWith("blob:null/");
}

export function makeBoard(files) {
  const dir = mkdtempSync(join(tmpdir(), "vok-page-"));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
  return dir;
}

export function copyBoard(dir, replace = {}) {
  const files = {};
  for (const name of readdirSync(dir)) files[name] = readFileSync(join(dir, name));
  return makeBoard({ ...files, ...replace });
}

export function removeBoard(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// A native program run in the directory: exit code and both streams.
export function native(program, args, dir) {
  const run = spawnSync(join(NATIVE, program), args, { cwd: dir, maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  return { code: run.status, out: run.stdout, err: run.stderr };
}

// Opens every file of the directory in the page, and waits until it has
// taken them.
export async function openBoard(page, dir) {
  const opened = Number((await page.locator("body").getAttribute("data-opened")) ?? 0);
  const names = readdirSync(dir).sort();
  await page.getByLabel("Board files").setInputFiles(names.map((name) => join(dir, name)));
  await page.waitForSelector(`body[data-opened="${opened + 1}"]`);
}

// Waits until the list of findings holds `count` items.
export function findingsShown(page, count) {
  return page.waitForFunction((n) => document.querySelectorAll("#findings li").length === n, count);
}

// What a screen reader reads of each finding in the list: its text without
// the parts hidden from it. Run in the page, on the list.
export function findingTexts(list) {
  return [...list.querySelectorAll("li")].map((item) => {
    const copy = item.cloneNode(true);
    for (const hidden of copy.querySelectorAll("[aria-hidden=true]")) hidden.remove();
    return copy.textContent;
  });
}

export async function findings(page) {
  return page.getByRole("list", { name: "Findings" }).evaluate(findingTexts);
}

// The bytes and name of what a button downloads.
export async function download(page, button) {
  const [file] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: button }).click(),
  ]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// A region's two texts: the program's standard output and standard error.
export async function regionText(page, name) {
  const region = page.getByRole("region", { name });
  return {
    out: await region.locator("pre.out").textContent(),
    err: await region.locator("pre.err").textContent(),
  };
}

// Waits until no call of the module is under way: what an edit changes is
// drawn by then.
export async function settled(page) {
  await page.waitForSelector("body[data-busy=false]");
}
