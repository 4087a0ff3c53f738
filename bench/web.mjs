// The page's speed, in headless Chromium: from opening the page to its first
// findings drawn; from a keystroke to the redrawn findings drawn, in a
// VOK.SET of 1,000 lines; and listing a 1,000,000-record index, the module's
// own call (run here, in Node's V8) and from choosing the index in the page
// to its listing shown, against the native `vok-config list` on the same
// file, with the module's memory for 50 and for 1,000,000 records. Prints
// the figures; asserts nothing. The page holds no hook for it.
//
// "Drawn" is the end of the frame that shows them: the page sets the
// check's status once it has put the findings in the document, and a task
// posted from the next frame's callback runs once that frame is done.
//
//   node bench/web.mjs [runs]      (after `cmake --workflow --preset web` and
//                                   the tools or dev build)
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch, openBoard, PAGE } from "../tests/web/support.mjs";
import { HostFile, Programs } from "../web/page/module.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? 5);
// The module as the page holds it: base64 text in the page.
const moduleText = readFileSync(PAGE, "utf8")
  .match(/<script type="application\/wasm;base64" id="module">([^<]*)<\/script>/)[1]
  .trim();
const nativeDir = ["build/tools", "build/dev"]
  .map((d) => join(root, d))
  .find((d) => existsSync(join(d, "vok-config")));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// Run in the page before its own scripts, which hold nothing for it: the
// page has drawn findings when it has set the check's status, which it does
// once it has put them in the document. Marks "findings-drawn" after the
// frame that shows the first findings, and measures "keystroke" from each
// key's event to the end of the first frame that shows findings redrawn
// after it; and "listing-shown", from the files chosen to the index
// listing put in the document.
function watchFindings() {
  // Every task of the main thread longer than 50 ms.
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
  }).observe({ type: "longtask", buffered: true });
  let redrawn = 0;
  // A task posted from a frame's callback runs once that frame is done; at
  // the highest priority, it runs before tasks that the page posted from the
  // same frame (its first script starts the editor's so).
  const afterFrame = (then) =>
    requestAnimationFrame(() => {
      scheduler.postTask(then, { priority: "user-blocking" });
    });
  const drawn = () => {
    if (redrawn++ === 0) afterFrame(() => performance.mark("findings-drawn"));
  };
  let chosen = null;
  addEventListener(
    "change",
    (event) => {
      if (event.target.id === "files") chosen = performance.now();
    },
    { capture: true },
  );
  const listed = () => {
    if (chosen === null) return;
    performance.measure("listing-shown", { start: chosen, end: performance.now() });
    chosen = null;
  };
  // The status and the listing: the whole document is watched until the
  // parser has made both (the first findings are drawn before the listing
  // is parsed), then each of them alone.
  const options = { childList: true, characterData: true, subtree: true };
  const inside = (selector, records) => {
    const element = document.querySelector(selector);
    return element !== null && records.some((record) => element.contains(record.target));
  };
  const watching = new MutationObserver((records) => {
    if (inside("#check-status", records)) drawn();
    if (inside("#listing pre.out", records)) listed();
    const status = document.getElementById("check-status");
    const listing = document.querySelector("#listing pre.out");
    if (!status || !listing) return;
    watching.disconnect();
    new MutationObserver(drawn).observe(status, options);
    new MutationObserver(listed).observe(listing, options);
  });
  watching.observe(document, options);
  addEventListener(
    "keydown",
    (event) => {
      const start = event.timeStamp;
      const before = redrawn;
      const wait = () =>
        afterFrame(() => {
          if (redrawn > before) performance.measure("keystroke", { start, end: performance.now() });
          else wait();
        });
      wait();
    },
    { capture: true },
  );
}

// A fresh profile, the page opened from the disk and watched.
async function openWatched(browser, url = pathToFileURL(PAGE).href) {
  const context = await browser.newContext();
  await context.addInitScript(watchFindings);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("findings-drawn").length > 0);
  return { page, context };
}

function startupOf1000Lines() {
  const lines = [];
  for (let i = 0; lines.length < 1000; ++i) {
    lines.push(`; block ${i}: the board's settings, given again and again`);
    lines.push(`node ${i % 100}`, `net ${i}`, `time-limit ${30 + (i % 60)}`, `nod ${i}`);
    lines.push(
      `topic t${i % 20} Topic number ${i}`,
      `event ${i % 24}:${String(i % 60).padStart(2, "0")} ${i} A o`,
    );
    lines.push(`modem-string atz e0 v${i % 2}`, "", `message-total ${100 + i}`);
  }
  return Buffer.from(lines.slice(0, 1000).join("\r\n") + "\r\n", "latin1");
}

const dir = mkdtempSync(join(tmpdir(), "vok-bench-"));
const browser = await launch();
try {
  // Opening the page to its first findings drawn; and, as the floor that the
  // browser itself sets, a page of one line, which marks "findings" as soon
  // as it is read, to that line drawn.
  const first = [];
  const blank = [];
  writeFileSync(
    join(dir, "blank.html"),
    '<!doctype html><p id="check-status"></p><section id="listing"><pre class="out"></pre></section>' +
      '<script>document.getElementById("check-status").textContent = "Findings"</script>',
  );
  const drawn = (page) =>
    page.evaluate(() => performance.getEntriesByName("findings-drawn")[0].startTime);
  for (let i = 0; i < runs; ++i) {
    const opened = await openWatched(browser);
    first.push(await drawn(opened.page));
    await opened.context.close();
    const empty = await openWatched(browser, pathToFileURL(join(dir, "blank.html")).href);
    blank.push(await drawn(empty.page));
    await empty.context.close();
  }

  // A keystroke to the redrawn findings drawn: "x" typed and taken back in
  // turn, in the middle of the text, each a change of the findings.
  const big = join(dir, "big");
  spawnSync("mkdir", [big]);
  writeFileSync(join(big, "VOK.SET"), startupOf1000Lines());
  const keystroke = [];
  {
    const { page, context } = await openWatched(browser);
    await page.waitForSelector("body[data-ready=true]");
    await openBoard(page, big);
    await page.getByRole("textbox", { name: "VOK.SET" }).click();
    for (let i = 0; i < runs * 4; ++i) {
      await page.keyboard.press(i % 2 === 0 ? "x" : "Backspace");
      await page.waitForFunction((n) => performance.getEntriesByName("keystroke").length > n, i);
      // A pause, as between an operator's keys, in which the tables follow.
      await page.waitForTimeout(200);
    }
    for (const entry of await page.evaluate(() =>
      performance.getEntriesByName("keystroke").map((e) => e.duration),
    )) {
      keystroke.push(entry);
    }
    await context.close();
  }

  // Heavy startup files: a 5 MB binary file, and 100,000 lines (the 1,000
  // lines above a hundred times): the time from choosing it to its
  // findings and their counts shown, the longest task of the main thread
  // meanwhile and while typing, and a keystroke to its findings drawn.
  const heavy = [];
  const binary = Buffer.alloc(5 << 20);
  for (let i = 0, x = 1; i < binary.length; ++i) {
    x = (x * 1103515245 + 12345) >>> 0;
    binary[i] = x >>> 24;
  }
  const thousand = startupOf1000Lines();
  for (const [label, bytes, typed] of [
    ["a 5 MB binary file as VOK.SET", binary, false],
    ["a VOK.SET of 100,000 lines", Buffer.concat(Array(100).fill(thousand)), true],
  ]) {
    const board = join(dir, `heavy-${heavy.length}`);
    spawnSync("mkdir", [board]);
    writeFileSync(join(board, "VOK.SET"), bytes);
    const { page, context } = await openWatched(browser);
    await page.waitForSelector("body[data-ready=true]");
    await page.evaluate(() => window.longTasks.splice(0));
    const start = process.hrtime.bigint();
    await openBoard(page, board);
    const shown = Number(process.hrtime.bigint() - start) / 1e6;
    const keys = [];
    if (typed) {
      await page.getByRole("textbox", { name: "VOK.SET" }).click();
      const before = await page.evaluate(() => performance.getEntriesByName("keystroke").length);
      for (let i = 0; i < runs * 2; ++i) {
        await page.keyboard.press(i % 2 === 0 ? "x" : "Backspace");
        await page.waitForFunction(
          (n) => performance.getEntriesByName("keystroke").length > n,
          before + i,
        );
        await page.waitForTimeout(300);
      }
      keys.push(
        ...(await page.evaluate((n) => {
          return performance
            .getEntriesByName("keystroke")
            .slice(n)
            .map((e) => e.duration);
        }, before)),
      );
    }
    const longest = Math.max(0, ...(await page.evaluate(() => window.longTasks)));
    heavy.push({ label, shown, longest, keystroke: keys.length > 0 ? median(keys) : null });
    await context.close();
  }

  // Listing 1,000,000 records, and the module's memory.
  const listing = {};
  for (const records of [50, 1000000]) {
    const board = join(dir, `index-${records}`);
    spawnSync("mkdir", [board]);
    spawnSync("python3", [
      join(root, "bench/make_index.py"),
      join(board, "ZIBBA.IDX"),
      String(records),
    ]);
    const page_ms = [];
    const module_ms = [];
    const native_ms = [];
    let memory = 0;
    // The module's own listing, in this program's V8 (the engine of the
    // page's Chromium), timed alone, and its memory after it.
    const programs = Programs.loadNow(moduleText);
    const index = new HostFile(new Uint8Array(readFileSync(join(board, "ZIBBA.IDX"))));
    for (let i = 0; i < runs; ++i) {
      const started = process.hrtime.bigint();
      programs.call("list", new Map([["ZIBBA.IDX", index]]));
      module_ms.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    memory = programs.exports.memory.buffer.byteLength;
    for (let i = 0; i < runs; ++i) {
      const { page, context } = await openWatched(browser);
      await page.waitForSelector("body[data-ready=true]");
      await openBoard(page, board);
      await page.waitForFunction(() => performance.getEntriesByName("listing-shown").length > 0);
      page_ms.push(
        await page.evaluate(() => performance.getEntriesByName("listing-shown")[0].duration),
      );
      await context.close();
      const start = process.hrtime.bigint();
      spawnSync(join(nativeDir, "vok-config"), ["list"], { cwd: board, stdio: "ignore" });
      native_ms.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    listing[records] = {
      page: median(page_ms),
      module: median(module_ms),
      native: median(native_ms),
      memory,
    };
  }

  const big_list = listing[1000000];
  console.log(`runs: ${runs} (medians)`);
  console.log(`| measure | page | target |`);
  console.log(`|---|---|---|`);
  const against = (value, target) => `${value < target ? "met" : "missed"} (under ${target} ms)`;
  console.log(
    `| opening the page to its first findings drawn | ${ms(median(first))} | ${against(median(first), 100)} |`,
  );
  console.log(
    `| (a page of one line to that line drawn: the browser's own part) | ${ms(median(blank))} | |`,
  );
  console.log(
    `| a keystroke to its findings drawn, VOK.SET of 1,000 lines | ${ms(median(keystroke))} | ${against(median(keystroke), 50)} |`,
  );
  console.log("");
  console.log(
    `| a heavy startup file | findings and counts shown | longest main-thread task | keystroke to findings drawn |`,
  );
  console.log(`|---|---|---|---|`);
  for (const { label, shown, longest, keystroke } of heavy) {
    const key =
      keystroke === null ? "(not edited)" : `${ms(keystroke)}, ${against(keystroke, 100)}`;
    console.log(
      `| ${label} | ${ms(shown)}, ${shown < 2000 ? "met" : "missed"} (under 2 s) | ${ms(longest)}, ${against(longest, 200)} | ${key} |`,
    );
  }
  console.log("");
  console.log(`| listing 1,000,000 records | page | native vok-config list | ratio | target |`);
  console.log(`|---|---|---|---|---|`);
  const ratio = (value) => (value / big_list.native).toFixed(2);
  console.log(
    `| the module's listing, against the native one to /dev/null | ${ms(big_list.module)} | ${ms(big_list.native)} | ${ratio(big_list.module)} | ${big_list.module <= 3 * big_list.native ? "met" : "missed"} (at most 3) |`,
  );
  console.log(
    `| the index chosen in the page to its listing shown | ${ms(big_list.page)} | ${ms(big_list.native)} | ${ratio(big_list.page)} | |`,
  );
  console.log("");
  console.log(`| the module's memory | 50 records | 1,000,000 records | difference |`);
  console.log(`|---|---|---|---|`);
  console.log(
    `| after listing the index | ${listing[50].memory / 1024} KiB | ${big_list.memory / 1024} KiB | ${(big_list.memory - listing[50].memory) / 1024} KiB |`,
  );
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
