// The page's speed, in headless Chromium and Firefox: from opening the page to its first
// findings drawn; from a keystroke to the redrawn findings drawn, in a
// VOK.SET of 1,000 lines; the same in heavy startup files, with a line end
// typed too; and listing a 1,000,000-record index, the module's
// own call (run here, in Node's V8) and from choosing the index in the page
// to its listing shown, against the native `vok-config list` on the same
// file, with the module's memory for 50 and for 1,000,000 records. Prints
// the figures; asserts nothing. The page holds no hook for it.
//
// "Drawn" is the end of the frame that shows them: the page sets the
// check's status once it has put the findings in the document, and a task
// posted from the next frame's callback runs once that frame is done.
//
// Each engine is driven as the page's tests drive it (tests/web/engines.mjs).
//
//   node bench/web.mjs [runs] [engine...]   (after `cmake --workflow --preset
//                                            web` and the tools or dev build;
//                                            chromium and firefox by default)
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startEngine } from "../tests/web/engines.mjs";
import { PAGE } from "../tests/web/support.mjs";
import { HostFile, Programs } from "../web/page/module.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? 5);
const engines = process.argv.length > 3 ? process.argv.slice(3) : ["chromium", "firefox"];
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
  // Every task of the main thread longer than 50 ms: the engine's long-task
  // entries where it has them (Chromium); else (Firefox) the stalls of a
  // timer due every 10 ms, less its period.
  window.longTasks = [];
  if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: "longtask", buffered: true });
  } else {
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      if (now - last - 10 > 50) window.longTasks.push(now - last - 10);
      last = now;
    }, 10);
  }
  let redrawn = 0;
  // A task posted from a frame's callback runs once that frame is done; at
  // the highest priority, it runs before tasks that the page posted from the
  // same frame (its first script starts the editor's so). Without the
  // scheduler, a message to itself.
  const soon = (then) => {
    if (globalThis.scheduler?.postTask) {
      scheduler.postTask(then, { priority: "user-blocking" });
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = then;
    channel.port2.postMessage(null);
  };
  const afterFrame = (then) => requestAnimationFrame(() => soon(then));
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
      // The key's own character drawn: the end of the first frame after
      // the editor's text changed.
      const content = document.querySelector(".cm-content");
      if (!content) return;
      const typed = new MutationObserver(() => {
        typed.disconnect();
        afterFrame(() => performance.measure("key-shown", { start, end: performance.now() }));
      });
      typed.observe(content, options);
    },
    { capture: true },
  );
}

// A fresh tab, the page opened from the disk and watched.
async function openWatched(engine, url = pathToFileURL(PAGE).href) {
  const tab = await engine.tab();
  // A desktop's window, where the editor and the findings stand side by side.
  await tab.setViewport({ width: 1280, height: 800 });
  await tab.beforeEachPage(watchFindings);
  await tab.visit(url);
  await tab.waitUntil(() => performance.getEntriesByName("findings-drawn").length > 0);
  return tab;
}

// The same, once the page takes files.
async function openReady(engine) {
  const tab = await openWatched(engine);
  await tab.waitFor("body[data-ready=true]");
  return tab;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Opens every file of the directory in the page, and waits until it has
// taken them.
async function openBoard(tab, board) {
  await tab.openFiles(
    readdirSync(board)
      .sort()
      .map((name) => join(board, name)),
  );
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

// The boards of the measures, made once for every engine.
writeFileSync(
  join(dir, "blank.html"),
  '<!doctype html><p id="check-status"></p><section id="listing"><pre class="out"></pre></section>' +
    '<script>document.getElementById("check-status").textContent = "Findings"</script>',
);
const big = join(dir, "big");
spawnSync("mkdir", [big]);
writeFileSync(join(big, "VOK.SET"), startupOf1000Lines());
const binary = Buffer.alloc(5 << 20);
for (let i = 0, x = 1; i < binary.length; ++i) {
  x = (x * 1103515245 + 12345) >>> 0;
  binary[i] = x >>> 24;
}
// `anyway`: the file that the page says is plainly no text is then put in
// the editor ("Edit it anyway"), and edited.
const HEAVY = [
  ["a 5 MB binary file as VOK.SET", binary, false, false],
  ["the 5 MB binary file, edited anyway", binary, true, true],
  ["a VOK.SET of 100,000 lines", Buffer.concat(Array(100).fill(startupOf1000Lines())), true, false],
].map(([label, bytes, typed, anyway], i) => {
  const board = join(dir, `heavy-${i}`);
  spawnSync("mkdir", [board]);
  writeFileSync(join(board, "VOK.SET"), bytes);
  return { label, board, typed, anyway };
});
const INDEXES = Object.fromEntries(
  [50, 1000000].map((records) => {
    const board = join(dir, `index-${records}`);
    spawnSync("mkdir", [board]);
    spawnSync("python3", [
      join(root, "bench/make_index.py"),
      join(board, "ZIBBA.IDX"),
      String(records),
    ]);
    return [records, board];
  }),
);

// The example VOK.SET beside the 1,000,000-record index.
const withIndex = join(dir, "with-index");
spawnSync("mkdir", [withIndex]);
spawnSync("ln", [join(INDEXES[1000000], "ZIBBA.IDX"), join(withIndex, "ZIBBA.IDX")]);
writeFileSync(join(withIndex, "VOK.SET"), readFileSync(join(root, "examples/VOK.SET")));

const lastMeasure = (tab, name) =>
  tab.evaluate((n) => performance.getEntriesByName(n).at(-1).duration, name);

// Types "x" and takes it back in turn, `count` keys, each a change of the
// findings, with a pause between them as between an operator's keys (in
// which the tables follow): each key's time to its findings drawn.
async function keystrokes(tab, count, gap, keys = ["x", "Backspace"]) {
  // A click on the line in the middle of the text, scrolled to.
  await tab.evaluate(() => {
    const scroller = document.querySelector(".cm-scroller");
    scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
  });
  await pause(200);
  await tab.evaluate(() => {
    const box = document.querySelector(".cm-scroller").getBoundingClientRect();
    const middle = (box.top + box.bottom) / 2;
    const lines = [...document.querySelectorAll(".cm-line")];
    const line = lines.find((l) => l.getBoundingClientRect().bottom > middle) ?? lines[0];
    line.id = "bench-line";
  });
  await tab.click(await tab.element("#bench-line"));
  const before = await tab.evaluate(() => performance.getEntriesByName("keystroke").length);
  for (let i = 0; i < count; ++i) {
    await tab.press(keys[i % 2]);
    await tab.waitUntil((n) => performance.getEntriesByName("keystroke").length > n, before + i);
    await pause(gap);
  }
  await tab.waitUntil((n) => performance.getEntriesByName("key-shown").length >= n, before + count);
  return tab.evaluate(
    (n) => ({
      drawn: performance
        .getEntriesByName("keystroke")
        .slice(n)
        .map((e) => e.duration),
      shown: performance
        .getEntriesByName("key-shown")
        .slice(n)
        .map((e) => e.duration),
    }),
    before,
  );
}

// Every figure of the page in one engine.
async function measure(engine) {
  // Opening the page to its first findings drawn; and, as the floor that the
  // browser itself sets, a page of one line, which marks "findings" as soon
  // as it is read, to that line drawn; then the page opened in that tab, as
  // an address typed in a window already open (a new tab costs Firefox
  // most of its floor).
  const first = [];
  const blank = [];
  const inTab = [];
  const drawn = (tab) =>
    tab.evaluate(() => performance.getEntriesByName("findings-drawn")[0].startTime);
  for (let i = 0; i < runs; ++i) {
    const opened = await openWatched(engine);
    first.push(await drawn(opened));
    await opened.close();
    const empty = await openWatched(engine, pathToFileURL(join(dir, "blank.html")).href);
    blank.push(await drawn(empty));
    // The same tab, sent on to the page.
    await empty.visit(pathToFileURL(PAGE).href);
    await empty.waitUntil(() => performance.getEntriesByName("findings-drawn").length > 0);
    inTab.push(await drawn(empty));
    await empty.close();
  }

  // A keystroke to the redrawn findings drawn, in the middle of the text;
  // and the same with the 1,000,000-record index open beside the example.
  const keystrokesOn = async (board) => {
    const tab = await openReady(engine);
    await openBoard(tab, board);
    const keys = await keystrokes(tab, runs * 4, 200);
    await tab.close();
    return keys.drawn;
  };
  const keystroke = await keystrokesOn(big);
  const keystrokeWithIndex = await keystrokesOn(withIndex);

  // Heavy startup files: a 5 MB binary file, as the page takes it and then
  // in the editor all the same, and 100,000 lines (the 1,000 lines above a
  // hundred times): the time from choosing it (and asking for it in the
  // editor) to its findings and their counts shown, the longest task of the
  // main thread meanwhile and while typing, and a keystroke to its findings
  // drawn.
  const heavy = [];
  for (const { label, board, typed, anyway } of HEAVY) {
    const tab = await openReady(engine);
    await tab.evaluate(() => window.longTasks.splice(0));
    const start = process.hrtime.bigint();
    await openBoard(tab, board);
    if (anyway) {
      // Found by its text in the page, not by the driver's role and name:
      // Firefox's driver looks those up in the accessibility tree, which
      // the engine builds then, in a task of 600 ms or more of the page's
      // main thread that would be counted as the page's own.
      await tab.evaluate(() => {
        const edit = [...document.querySelectorAll("button")].find(
          (button) => button.textContent === "Edit it anyway",
        );
        edit.id = "bench-edit";
      });
      await tab.click(await tab.element("#bench-edit"));
      // The calls over the board start as the editor shows it, and end with
      // the check's findings drawn.
      await tab.waitUntil(
        () => document.querySelector(".cm-control") && document.body.dataset.busy === "false",
      );
    }
    const shown = Number(process.hrtime.bigint() - start) / 1e6;
    if (anyway) {
      await pause(300);
      await tab.waitUntil(() => document.body.dataset.busy === "false");
    }
    const keys = typed ? await keystrokes(tab, runs * 2, 300) : null;
    // A line end typed and taken back: every finding after it moves to
    // another line, and check reads on to the end of the file.
    const lineEnds = typed ? await keystrokes(tab, runs * 2, 300, ["Enter", "Backspace"]) : null;
    const longest = Math.max(0, ...(await tab.evaluate(() => window.longTasks)));
    heavy.push({
      label,
      shown,
      longest,
      keystroke: keys && { drawn: median(keys.drawn), shown: median(keys.shown) },
      lineEnd: lineEnds && median(lineEnds.drawn),
    });
    await tab.close();
  }

  // The 1,000,000-record index chosen in the page to its listing shown.
  const listed = [];
  for (let i = 0; i < runs; ++i) {
    const tab = await openReady(engine);
    await openBoard(tab, INDEXES[1000000]);
    await tab.waitUntil(() => performance.getEntriesByName("listing-shown").length > 0);
    listed.push(await lastMeasure(tab, "listing-shown"));
    await tab.close();
  }
  return {
    first: median(first),
    blank: median(blank),
    inTab: median(inTab),
    keystroke: median(keystroke),
    keystrokeWithIndex: median(keystrokeWithIndex),
    heavy,
    listed: median(listed),
  };
}

// The module's own listing, in this program's V8 (the engine of the page's
// Chromium), timed alone, and its memory after it; the native listing.
function moduleListing(board) {
  const programs = Programs.loadNow(moduleText);
  const index = new HostFile(new Uint8Array(readFileSync(join(board, "ZIBBA.IDX"))));
  const module_ms = [];
  const native_ms = [];
  for (let i = 0; i < runs; ++i) {
    const started = process.hrtime.bigint();
    programs.call("list", new Map([["ZIBBA.IDX", index]]));
    module_ms.push(Number(process.hrtime.bigint() - started) / 1e6);
    const start = process.hrtime.bigint();
    spawnSync(join(nativeDir, "vok-config"), ["list"], { cwd: board, stdio: "ignore" });
    native_ms.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return {
    module: median(module_ms),
    native: median(native_ms),
    memory: programs.exports.memory.buffer.byteLength,
  };
}

try {
  const listing = { 50: moduleListing(INDEXES[50]), 1000000: moduleListing(INDEXES[1000000]) };
  const big_list = listing[1000000];
  const against = (value, target) => `${value < target ? "met" : "missed"} (under ${target} ms)`;
  const ratio = (value) => (value / big_list.native).toFixed(2);
  console.log(`runs: ${runs} (medians)`);
  for (const name of engines) {
    const engine = await startEngine(name);
    let figures;
    try {
      figures = await measure(engine);
    } finally {
      await engine.close();
    }
    console.log("");
    console.log(`${name}:`);
    console.log("");
    console.log(`| measure | page | target |`);
    console.log(`|---|---|---|`);
    console.log(
      `| opening the page to its first findings drawn | ${ms(figures.first)} | ${against(figures.first, 100)} |`,
    );
    console.log(
      `| (a page of one line to that line drawn: the browser's own part) | ${ms(figures.blank)} | |`,
    );
    console.log(
      `| (the same, in a tab that showed that page of one line) | ${ms(figures.inTab)} | |`,
    );
    console.log(
      `| a keystroke to its findings drawn, VOK.SET of 1,000 lines | ${ms(figures.keystroke)} | ${against(figures.keystroke, 50)} |`,
    );
    console.log(
      `| a keystroke to its findings drawn, the example with a 1,000,000-record index | ${ms(figures.keystrokeWithIndex)} | ${against(figures.keystrokeWithIndex, 50)} |`,
    );
    console.log(
      `| the 1,000,000-record index chosen to its listing shown (native list: ${ms(big_list.native)}) | ${ms(figures.listed)} | |`,
    );
    console.log("");
    console.log(
      `| a heavy startup file | findings and counts shown | longest main-thread task | keystroke to its character drawn | keystroke to findings drawn | a line end to findings drawn |`,
    );
    console.log(`|---|---|---|---|---|---|`);
    for (const { label, shown, longest, keystroke, lineEnd } of figures.heavy) {
      const key =
        keystroke === null
          ? "(not edited) | (not edited) | (not edited)"
          : `${ms(keystroke.shown)}, ${against(keystroke.shown, 100)} | ${ms(keystroke.drawn)}, ${against(keystroke.drawn, 100)} | ${ms(lineEnd)}`;
      console.log(
        `| ${label} | ${ms(shown)}, ${shown < 2000 ? "met" : "missed"} (under 2 s) | ${ms(longest)}, ${against(longest, 200)} | ${key} |`,
      );
    }
  }
  console.log("");
  console.log(`| listing 1,000,000 records | module | native vok-config list | ratio | target |`);
  console.log(`|---|---|---|---|---|`);
  console.log(
    `| the module's listing (Node's V8), against the native one to /dev/null | ${ms(big_list.module)} | ${ms(big_list.native)} | ${ratio(big_list.module)} | ${big_list.module <= 3 * big_list.native ? "met" : "missed"} (at most 3) |`,
  );
  console.log("");
  console.log(`| the module's memory | 50 records | 1,000,000 records | difference |`);
  console.log(`|---|---|---|---|`);
  console.log(
    `| after listing the index | ${listing[50].memory / 1024} KiB | ${big_list.memory / 1024} KiB | ${(big_list.memory - listing[50].memory) / 1024} KiB |`,
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
