// The page as an operator uses it, in one browser engine: files added to
// and taken from the board (chosen as the page loads among them), what is
// asked and kept before anything typed is lost, what the page says of files
// it cannot take, a character that code page 437 lacks, control bytes,
// undo, the keyboard alone (the file chooser opened by Space among it), F8,
// a phone's width, the timetable, the settings, a dark colour scheme, and
// axe-core in every state of the page.
// Each engine runs these alike; where its driver cannot do a thing
// (WebKitWebDriver answers no question of the page's, tells no file chooser,
// and sizes MiniBrowser's window no narrower than its toolbar), the test
// says so and checks what it can.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { BOARDS, EXAMPLE, MISTAKES, bytes, lines, nativeFindings, record } from "./boards.mjs";
import { describeInEngine } from "./engines.mjs";
import { findingTexts, makeBoard, native, removeBoard } from "./support.mjs";

// Opens the files, each written to a directory of its own for the while.
export async function openFiles(tab, files) {
  const dir = makeBoard(files);
  try {
    await tab.openFiles(Object.keys(files).map((name) => join(dir, name)));
  } finally {
    removeBoard(dir);
  }
}

export const shownFindings = async (tab) =>
  tab.on(await tab.find("list", "Findings"), findingTexts);

// The board's files as listed, each with its size.
export const listed = async (tab) =>
  tab.on(await tab.find("list", "The board's files"), (list) =>
    [...list.querySelectorAll("li")].map((item) => item.firstChild.textContent.trim()),
  );

export const text = (tab, id) => tab.evaluate((i) => document.getElementById(i).textContent, id);

// Waits until no call of the module is under way: what an edit changes is
// drawn by then.
export const settled = (tab) => tab.waitUntil(() => document.body.dataset.busy === "false");

// Run in the page: window.vokDrafts() answers the drafts the page keeps in
// the browser's storage, each { tab, name, text }.
function DRAFTS() {
  window.vokDrafts = () =>
    new Promise((resolve, reject) => {
      const opening = indexedDB.open("vok-page");
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const database = opening.result;
        if (!database.objectStoreNames.contains("drafts")) {
          resolve([]);
          return;
        }
        const all = database.transaction("drafts").objectStore("drafts").getAll();
        all.onerror = () => reject(all.error);
        all.onsuccess = () => {
          resolve(all.result.map(({ tab, name, text }) => ({ tab, name, text })));
          database.close();
        };
      };
    });
  return true;
}

// Waits until `fn(arg)`, run in the page with window.vokDrafts, is true.
export async function untilDrafts(tab, fn, arg) {
  await tab.evaluate(DRAFTS);
  await tab.waitUntil(fn, arg, 60000);
}

// The drafts the page offers, once it has looked for them.
async function draftsOffered(tab) {
  await tab.waitUntil(() => document.body.dataset.drafts === "offered");
  return tab.evaluate(() =>
    [...document.querySelectorAll("#drafts li .draft-text")].map((t) => t.textContent),
  );
}

// Whether leaving the page asks first: the page's own handler says so to
// the browser.
const leavingAsks = (tab) =>
  tab.evaluate(() => {
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    return leaving.defaultPrevented;
  });

// A 32-bit FNV-1a digest of bytes, here and in the page alike.
function fnv(data) {
  let hash = 0x811c9dc5;
  for (const byte of data) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash;
}

// The name, size and digest (fnv) of what a button downloads, the bytes
// digested in the page.
async function downloadDigest(tab, button) {
  const count = await tab.evaluate(() => window.vokTest.downloads.length);
  await tab.click(await tab.find("button", button));
  return tab.evaluate(async (n) => {
    while (window.vokTest.downloads.length <= n) await new Promise((r) => setTimeout(r, 10));
    const { name, blob } = window.vokTest.downloads[n];
    const data = new Uint8Array(await blob.arrayBuffer());
    let hash = 0x811c9dc5;
    for (const byte of data) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
    return { name, size: data.length, digest: hash };
  }, count);
}

// Nothing scrolls sideways: the page is no wider than its window.
export async function widths(tab) {
  return tab.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
}

export const AXE = readFileSync(
  new URL("../../node_modules/axe-core/axe.min.js", import.meta.url),
  "utf8",
);

// What axe-core finds on the page: every violation, and every check of
// serious or critical impact that it could not decide.
export async function axeFindings(tab) {
  // axe cannot tell the colours behind text out of view: the window is
  // made as tall as the page, at the same width.
  const { width } = await tab.viewport();
  await tab.setViewport({
    width,
    height: await tab.evaluate(() => document.documentElement.scrollHeight),
  });
  await tab.runScript(AXE);
  const found = await tab.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations", "incomplete"] });
    // Each element, and for one undecided why axe could not tell.
    const said = (kind) => (rule) =>
      `${kind} ${rule.id}: ${rule.nodes
        .map((n) => n.target.join(" ") + (kind === "undecided" ? ` (${n.any[0]?.message})` : ""))
        .join(", ")}`;
    return [
      ...result.violations.map(said("violation")),
      ...result.incomplete
        .filter((rule) => ["serious", "critical"].includes(rule.impact))
        .map(said("undecided")),
    ];
  });
  return found;
}

// An index of a million records, whose dates and times vary.
function millionRecords() {
  const index = Buffer.alloc(120 * 1000000);
  for (let i = 0; i < 1000000; ++i)
    index.writeUInt16LE(
      ((8 + (i % 20)) << 9) | ((1 + (i % 12)) << 5) | (1 + (i % 28)),
      i * 120 + 108,
    );
  return index;
}

export const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 375, height: 667 };

export function pageInUse(engineName) {
  describeInEngine(`the page in use, in ${engineName}`, engineName, (tabOf) => {
    test("files opened are added to the board, each replacing only its own name, and a control takes one out", async () => {
      const tab = await tabOf();
      await tab.goto();
      const startup = bytes("message-total 3\r\nnode 5\r\n");
      const index = Buffer.concat([1, 2, 3].map((i) => record("2a", [88, 1, i, 14, 5], i)));
      await openFiles(tab, { "VOK.SET": startup });
      await openFiles(tab, { "ZIBBA.IDX": index });
      assert.deepEqual(await listed(tab), ["VOK.SET, 25 bytes", "ZIBBA.IDX, 360 bytes"]);
      assert.deepEqual(
        await shownFindings(tab),
        nativeFindings({ "VOK.SET": startup, "ZIBBA.IDX": index }),
      );

      // A twin is added beside it, and check says so, as in a directory.
      const twin = bytes("nod 6\r\n");
      await openFiles(tab, { "vok.set": twin });
      assert.deepEqual(
        await shownFindings(tab),
        nativeFindings({ "VOK.SET": startup, "ZIBBA.IDX": index, "vok.set": twin }),
      );

      // Replacing the edited VOK.SET asks: declined, the edits stay; taken,
      // the file opened is in the editor.
      await tab.typeAtEnd("net 7");
      await tab.waitUntil(() => document.getElementById("board").textContent.includes("edited"));
      await tab.answerConfirms([false, true]);
      const replacement = bytes("node 9\r\n");
      await openFiles(tab, { "VOK.SET": replacement });
      // (Read in the editor: downloaded, it would be edited no more.)
      assert.equal(
        await tab.on(await tab.find("textbox", "VOK.SET"), (e) => e.textContent),
        "message-total 3node 5net 7",
      );
      await openFiles(tab, { "VOK.SET": replacement });
      assert.deepEqual(
        await tab.confirmsAsked(),
        Array(2).fill("Replace VOK.SET as edited here? The edits made to it are lost."),
      );
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, replacement);

      await tab.click(await tab.find("button", "Remove ZIBBA.IDX"));
      await tab.click(await tab.find("button", "Remove vok.set"));
      await tab.waitUntil(() => document.querySelectorAll("#board li").length === 1);
      await settled(tab);
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": replacement }));
      const convert = await tab.find("button", "Download converted ZIBBA.IDX");
      assert.equal(await tab.on(convert, (button) => button.disabled), true);
      assert.deepEqual(await tab.errors(), []);
    });

    test("a file chosen again is read again; one of another name is refused, or offered as the board file it looks like", async () => {
      const tab = await tabOf();
      await tab.goto();
      const dir = makeBoard({ "VOK.SET": bytes("node 5\n") });
      try {
        await tab.openFiles([join(dir, "VOK.SET")]);
        // The same name, changed on the disk since.
        writeFileSync(join(dir, "VOK.SET"), "nod 5\n");
        await tab.openFiles([join(dir, "VOK.SET")]);
        assert.ok((await shownFindings(tab)).includes('VOK.SET:1: error: Not a command: "nod 5"'));
      } finally {
        removeBoard(dir);
      }

      const startup = bytes("nod 7\r\n");
      // The file is read when taken: it stays on the disk till then.
      const other = makeBoard({ "VOK (1).SET": startup, "notes.txt": bytes("x") });
      try {
        await tab.openFiles(["VOK (1).SET", "notes.txt"].map((name) => join(other, name)));
        assert.match(
          await text(tab, "board-files"),
          /^Not taken, as no board file has that name: VOK \(1\)\.SET, notes\.txt \(the board's files are VOK\.SET, ZIBBA\.SYS, ZIBBA\.IDX, ZIBBA\.DAT and ZIBBA\.CLR; rename it\)\./,
        );
        const buttons = await tab.evaluate(() =>
          [...document.querySelectorAll("#board-files button")].map((b) => b.textContent),
        );
        assert.deepEqual(buttons, ["Take VOK (1).SET as VOK.SET"]);
        const opened = await tab.opened();
        await tab.click(await tab.find("button", "Take VOK (1).SET as VOK.SET"));
        await tab.waitFor(`body[data-opened="${opened + 1}"]`);
      } finally {
        removeBoard(other);
      }
      assert.deepEqual(await listed(tab), ["VOK.SET, 7 bytes"]);
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": startup }));
      await openFiles(tab, { "vok.txt": startup });
      await tab.find("button", "Take vok.txt as VOK.SET");
      // A letter beyond ASCII is no letter of a board file's name, whatever
      // its low byte ("\u0156" ends in 0x56, "V").
      await openFiles(tab, { "\u0156OK.SET": startup });
      assert.match(
        await text(tab, "board-files"),
        /Not taken, as no board file has that name: \u0156OK\.SET/,
      );
      assert.deepEqual(await listed(tab), ["VOK.SET, 7 bytes"]);
      assert.deepEqual(await tab.errors(), []);
    });

    test("a character that code page 437 lacks fails the check's status and both downloads", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("node 5\n") });
      await tab.typeAtEnd("modem-string \u20ac");
      await tab.waitUntil(() =>
        document.getElementById("check-status").textContent.includes("check finds errors"),
      );
      assert.ok(
        (await shownFindings(tab)).includes(
          'VOK.SET:2: error: "\u20ac" is not in code page 437; the board\'s files have no byte for it',
        ),
      );
      for (const button of ["Download VOK.SET", "Download ZIBBA.SYS"]) {
        await tab.evaluate(() => {
          document.getElementById("download-status").textContent = "";
        });
        await tab.click(await tab.find("button", button));
        await tab.waitUntil(() => document.getElementById("download-status").textContent !== "");
        assert.match(await text(tab, "download-status"), /code page 437 lacks/, button);
      }
      assert.equal(await tab.evaluate(() => window.vokTest.downloads.length), 0);
    });

    test("an edited VOK.SET is marked, asked for on leaving, and kept as a draft that is offered back", async () => {
      const tab = await tabOf();
      await tab.goto();
      const startup = bytes("node 5\r\nnet 3\n");
      await openFiles(tab, { "VOK.SET": startup });
      await tab.typeAtEnd("callers 20");
      await tab.waitUntil(() =>
        document.getElementById("board").textContent.startsWith("VOK.SET (edited), 24 bytes"),
      );
      // Leaving asks: the page's own handler says so to the browser.
      assert.equal(await leavingAsks(tab), true);
      await untilDrafts(
        tab,
        async (text) => (await window.vokDrafts()).some((d) => d.text === text),
        "node 5\nnet 3\ncallers 20",
      );

      // The page opened again: the browser asked first, where its driver
      // tells that (not WebKit's).
      const asked = await tab.timesLeavingAsked();
      await tab.goto();
      if (asked !== null) assert.equal(await tab.timesLeavingAsked(), asked + 1);
      assert.deepEqual(await draftsOffered(tab), [
        "A draft of VOK.SET edited on this page before is kept in this browser.",
      ]);
      await tab.click(await tab.find("button", "Restore the draft"));
      await tab.waitUntil(() =>
        document.getElementById("board").textContent.startsWith("VOK.SET (edited), 24 bytes"),
      );
      // The lines it kept keep their own ends.
      assert.deepEqual(
        (await tab.download("Download VOK.SET")).bytes,
        bytes("node 5\r\nnet 3\ncallers 20"),
      );
      // Downloaded, it is no longer edited: no question on leaving, and no
      // draft kept.
      await tab.waitUntil(() => !document.getElementById("board").textContent.includes("edited"));
      assert.equal(await leavingAsks(tab), false);
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 0, null);
      // Taking the edited file out asks first; then the draft goes too.
      await tab.typeAtEnd("x");
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 1, null);
      await tab.answerConfirms([true]);
      await tab.click(await tab.find("button", "Remove VOK.SET"));
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 0, null);
      assert.equal((await tab.confirmsAsked()).length, 1);
      assert.deepEqual(await tab.errors(), []);
    });

    test("edits undone leave VOK.SET unedited: no mark, no question on leaving, no draft", async () => {
      const tab = await tabOf();
      await tab.goto();
      const startup = bytes("node 5\nnet 3\n");
      await openFiles(tab, { "VOK.SET": startup });
      await tab.typeAtEnd("callers 20");
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 1, null);
      for (let i = 0; i < "callers 20".length; ++i) await tab.press("Backspace");
      await tab.waitUntil(() =>
        document.getElementById("board").textContent.startsWith("VOK.SET, 13 bytes"),
      );
      assert.equal(await leavingAsks(tab), false);
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 0, null);
      // Typed again and undone, as the keyboard undoes.
      await tab.type("x");
      await tab.waitUntil(() => document.getElementById("board").textContent.includes("(edited)"));
      await tab.pressWith("Control", "z");
      await tab.waitUntil(() =>
        document.getElementById("board").textContent.startsWith("VOK.SET, 13 bytes"),
      );
      assert.equal(await leavingAsks(tab), false);
      await tab.goto();
      assert.deepEqual(await draftsOffered(tab), []);
      assert.deepEqual(await tab.errors(), []);
    });

    test("two tabs keep a draft each, apart; the page opened again offers each one left", async (t) => {
      // The first tab closes alone; the second's browser context goes
      // with it after the test.
      const second = await tabOf();
      const first = await second.another();
      if (!first) {
        t.skip("the driver here drives one tab of a browser at a time");
        return;
      }
      try {
        await first.goto();
        await openFiles(first, { "VOK.SET": bytes("node 5\n") });
        await first.typeAtEnd("net 1");
        await second.goto();
        // The first tab is open: its draft is its own, and not offered.
        assert.deepEqual(await draftsOffered(second), []);
        await openFiles(second, { "VOK.SET": bytes("node 7\n") });
        await second.typeAtEnd("net 2");
        const kept = async (tab) => {
          await tab.evaluate(DRAFTS);
          return tab.evaluate(async () => (await window.vokDrafts()).map((d) => d.text).sort());
        };
        await untilDrafts(second, async () => (await window.vokDrafts()).length === 2, null);
        assert.deepEqual(await kept(second), ["node 5\nnet 1", "node 7\nnet 2"]);
        // A file opened in the second tab in place of its edits drops its
        // draft alone.
        await second.answerConfirms([true]);
        await openFiles(second, { "VOK.SET": bytes("node 9\n") });
        await untilDrafts(second, async () => (await window.vokDrafts()).length === 1, null);
        assert.deepEqual(await kept(second), ["node 5\nnet 1"]);
        await second.typeAtEnd("callers 3");
        await untilDrafts(second, async () => (await window.vokDrafts()).length === 2, null);

        // The first tab closed, the second opened again: both drafts are
        // left, and each is offered.
        await first.close();
        await second.goto();
        const offered = await draftsOffered(second);
        assert.equal(offered.length, 2);
        const ofFirst = offered.findIndex((text) => text.includes('line 2 ("net 1")'));
        assert.ok(ofFirst >= 0, JSON.stringify(offered));
        assert.match(
          offered[1 - ofFirst],
          /^Draft \d: .* of 2 lines, first edited on line 2 \("callers 3"\)\.$/,
        );
        await second.click(await second.find("button", `Restore draft ${ofFirst + 1}`));
        await second.waitUntil(() =>
          document.getElementById("board").textContent.includes("(edited)"),
        );
        assert.deepEqual((await second.download("Download VOK.SET")).bytes, bytes("node 5\nnet 1"));
        // The other is still offered, and still kept.
        assert.deepEqual(await kept(second), ["node 9\ncallers 3"]);
        assert.deepEqual(await second.errors(), []);
      } finally {
        await first.close().catch(() => {});
      }
    });

    test("a VOK.SET of 100,000 lines, edited, is kept as a draft and offered back whole", async () => {
      const tab = await tabOf();
      await tab.goto();
      const big = Buffer.from(
        Array.from({ length: 100000 }, (_, i) => `node ${i % 100}\r\n`).join(""),
        "latin1",
      );
      await openFiles(tab, { "VOK.SET": big });
      // The editor of so many lines is taller than the window: focused, and
      // its end reached, from the keyboard.
      await tab.evaluate(() => document.querySelector(".cm-content").focus());
      await tab.pressWith("Control", "End");
      await tab.type("net 3");
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 1, null);
      assert.match(await text(tab, "board"), /^VOK\.SET \(edited\), /);
      await tab.goto();
      assert.equal((await draftsOffered(tab)).length, 1);
      await tab.click(await tab.find("button", "Restore the draft"));
      await tab.waitUntil(() => document.getElementById("board").textContent.includes("(edited)"));
      const edited = Buffer.concat([big, bytes("net 3")]);
      const downloaded = await downloadDigest(tab, "Download VOK.SET");
      assert.deepEqual(downloaded, { name: "VOK.SET", size: edited.length, digest: fnv(edited) });
      assert.deepEqual(await tab.errors(), []);
    });

    test("text pasted takes the file's line end, as lines typed do", async () => {
      const tab = await tabOf();
      await tab.goto();
      for (const [file, pasted, result, shown] of [
        [
          "node 5\n",
          "net 3\r\ncallers 20\r\n",
          "node 5\nnet 3\ncallers 20\n",
          "node 5net 3callers 20",
        ],
        [
          "node 5\r\n",
          "net 3\ncallers 20\n",
          "node 5\r\nnet 3\r\ncallers 20\r\n",
          "node 5net 3callers 20",
        ],
        // A CR without a line feed is a lone CR, as in a file opened.
        [
          "node 5\n",
          "modem-string AT\rZ\n",
          "node 5\nmodem-string AT\rZ\n",
          "node 5modem-string ATCRZ",
        ],
      ]) {
        await openFiles(tab, { "VOK.SET": bytes(file) });
        await tab.click(await tab.find("textbox", "VOK.SET"));
        await tab.pressWith("Control", "End");
        await tab.paste(pasted);
        await tab.waitUntil(
          (text) => document.querySelector(".cm-content").textContent === text,
          shown,
        );
        assert.deepEqual((await tab.download("Download VOK.SET")).bytes, bytes(result), pasted);
        await tab.answerConfirms([true]);
      }
      assert.deepEqual(await tab.errors(), []);
    });

    test("a VOK.SET with NUL and control bytes opens in the editor, each byte a readable mark, and downloads as its bytes", async () => {
      const tab = await tabOf();
      await tab.goto();
      for (const [startup, shown] of [
        ["zone 2\r\nnet 104\0 junk\r\nnode 5\r\n", "zone 2net 104NUL junknode 5"],
        ["modem-string AT\x1bZ\x07\r\n", "modem-string ATESCZBEL"],
        ["node 5\rnet 7\x7f\x01\x1f\n", "node 5CRnet 7DELSOHUS"],
      ]) {
        await openFiles(tab, { "VOK.SET": bytes(startup) });
        const editor = await tab.find("textbox", "VOK.SET");
        assert.equal(await tab.on(editor, (e) => e.textContent), shown);
        const marks = await tab.evaluate(() =>
          [...document.querySelectorAll(".cm-control")].map((m) => [m.textContent, m.title]),
        );
        assert.ok(marks.length > 0 && marks.every(([, code]) => /^\\x[0-9a-f]{2}$/.test(code)));
        assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": bytes(startup) }));
        assert.deepEqual((await tab.download("Download VOK.SET")).bytes, bytes(startup));
        assert.doesNotMatch(await text(tab, "board-files"), /plainly not text/);
      }
      // Edited, the bytes it holds stay as they are.
      await tab.typeAtEnd("net 1");
      assert.deepEqual(
        (await tab.download("Download VOK.SET")).bytes,
        bytes("node 5\rnet 7\x7f\x01\x1f\nnet 1"),
      );
      assert.deepEqual(await tab.errors(), []);
    });

    test("a VOK.SET that is plainly no text is said to be so, with its findings and its bytes, and is edited on one click", async () => {
      const tab = await tabOf();
      await tab.goto();
      const binary = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 37) & 0xff));
      await openFiles(tab, { "VOK.SET": binary });
      assert.match(
        await text(tab, "board-files"),
        /^VOK\.SET is plainly not text \(of its bytes, 464 are NUL or control bytes and 2,048 above 0x7F\): check takes it as it is, its findings are below, and it downloads as it is/,
      );
      const editor = await tab.find("textbox", "VOK.SET");
      assert.equal(await tab.on(editor, (e) => e.textContent), "");
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": binary }));
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, binary);

      const opened = await tab.opened();
      await tab.click(await tab.find("button", "Edit it anyway"));
      await tab.waitUntil(() => document.querySelectorAll(".cm-control").length > 0);
      await settled(tab);
      assert.doesNotMatch(await text(tab, "board-files"), /plainly not text/);
      assert.equal(await tab.opened(), opened);
      assert.deepEqual(await listed(tab), ["VOK.SET, 4,096 bytes"]);
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": binary }));
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, binary);
      // WebKitWebDriver answers no call after a key moves the caret through
      // the code page's glyphs that this machine's fonts lack: typed only
      // in the other engines.
      if (engineName !== "webkit") {
        await tab.typeAtEnd("x");
        assert.deepEqual(
          (await tab.download("Download VOK.SET")).bytes,
          Buffer.concat([binary, bytes("x")]),
        );
      }
      assert.deepEqual(await tab.errors(), []);
    });

    test("a phone's width: one column, nothing wider than the screen; the timetable's labels never overlap, are the body text's size, and have a legend", async () => {
      const tab = await tabOf();
      // 35 events within six hours.
      const events = Array.from(
        { length: 35 },
        (_, i) =>
          `event ${6 + Math.floor((i * 10) / 60)}:${String((i * 10) % 60).padStart(2, "0")} ${i + 1} ${"ABC"[i % 3]}${i % 4 === 0 ? " o" : ""}`,
      );
      const startup = bytes(`node 6\r\n${events.join("\r\n")}\r\n`);
      try {
        for (const size of [PHONE, DESKTOP]) {
          await tab.setViewport(size);
          await tab.goto();
          await openFiles(tab, { "VOK.SET": startup });
          const labels = await tab.evaluate(() => {
            const body = parseFloat(getComputedStyle(document.body).fontSize);
            const picture = document.getElementById("timetable");
            const column = (id) => document.getElementById(id).getBoundingClientRect();
            return {
              body,
              boxes: [...picture.parentElement.querySelectorAll("span")].map((t) => {
                const r = t.getBoundingClientRect();
                return {
                  text: t.textContent,
                  size: parseFloat(getComputedStyle(t).fontSize),
                  left: r.left,
                  right: r.right,
                  top: r.top,
                  bottom: r.bottom,
                };
              }),
              // The editor above the findings, or beside them.
              oneColumn: column("editor").bottom <= column("findings").top,
              legend: document.querySelector(".legend").textContent,
            };
          });
          const [page, window] = await widths(tab);
          assert.ok(page <= window, `the page is ${page} px wide in ${window}`);
          // MiniBrowser's window is no narrower than its toolbar (447 px),
          // still less than two columns take.
          assert.equal(labels.oneColumn, window < 600, `one column at ${window} px`);
          const boxes = labels.boxes;
          assert.equal(boxes.length, 35 + (window < 600 ? 5 : 9));
          for (const box of boxes)
            assert.ok(box.size >= labels.body, `${box.text}: ${box.size} px`);
          for (let i = 0; i < boxes.length; ++i) {
            for (let j = i + 1; j < boxes.length; ++j) {
              const [a, b] = [boxes[i], boxes[j]];
              const apart =
                a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
              assert.ok(apart, `"${a.text}" and "${b.text}" overlap`);
            }
          }
          assert.match(labels.legend, /an event\s+an event with the o option/);
        }
      } finally {
        await tab.setViewport(DESKTOP);
      }
    });

    test("undo stops at the file opened, and never changes its line ends", async () => {
      const tab = await tabOf();
      await tab.goto();
      // Line feeds alone, as a file from a Unix machine has them.
      const text = bytes("node 5\nmessage-total 200\n");
      await openFiles(tab, { "VOK.SET": text });
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control", "z");
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, text);
      assert.deepEqual(await listed(tab), ["VOK.SET, 25 bytes"]);
      await tab.typeAtEnd("node 6");
      await tab.waitUntil(() =>
        document.getElementById("board").textContent.startsWith("VOK.SET (edited), 31 bytes"),
      );
      await tab.pressWith("Control", "z");
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, text);
      assert.deepEqual(await tab.errors(), []);
    });

    test("the keyboard alone reaches every control and every box that scrolls", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, {
        "VOK.SET": bytes("nod 5\r\nmessage-total 1\r\n"),
        "ZIBBA.IDX": record("2a", [88, 1, 25, 14, 5], 1),
      });
      // The focused control by its label, or its text less the icon; a box
      // by the region it is in.
      const focused = () =>
        tab.evaluate(() => {
          const el = document.activeElement;
          if (el.tagName === "PRE")
            return `${el.closest("section").getAttribute("aria-label")} box`;
          if (el.getAttribute("aria-label")) return el.getAttribute("aria-label");
          if (el.tagName === "INPUT") return el.id;
          return el.textContent.replace(/^[^\x20-\x7e]+/, "");
        });
      const controls = [
        "files",
        "Remove VOK.SET",
        "VOK.SET",
        'VOK.SET:1: error: Not a command: "nod 5"',
        "Download ZIBBA.SYS",
        "Download VOK.SET",
        "Download converted ZIBBA.IDX",
        "What vok-setup prints box",
        "Index listing box",
      ];
      await tab.evaluate(() => document.activeElement?.blur());
      // Until each is reached: past the page's last control, the keyboard
      // would leave the page for the browser's own.
      const reached = [];
      for (let i = 0; i < 40 && !controls.every((c) => reached.includes(c)); ++i) {
        // In the editor, Tab may be typed: Escape first lets it move on.
        if ((await focused()) === "VOK.SET") await tab.press("Escape");
        await tab.press("Tab");
        reached.push(await focused());
      }
      for (const control of controls) {
        assert.ok(reached.includes(control), `${control} among ${JSON.stringify(reached)}`);
      }

      // Enter on a finding takes the editor to its line; Enter on a
      // download button downloads.
      await tab.evaluate(() => document.querySelector("#findings button").focus());
      await tab.press("Enter");
      await tab.waitUntil(() => document.activeElement.classList.contains("cm-content"));
      await tab.evaluate(() => document.getElementById("download-set").focus());
      await tab.press("Enter");
      await tab.waitUntil(() => window.vokTest.downloads.length === 1);
      assert.equal(await tab.evaluate(() => window.vokTest.downloads[0].name), "VOK.SET");
      assert.deepEqual(await tab.errors(), []);
    });

    test("files chosen as the page loads are taken", async () => {
      const tab = await tabOf();
      const files = BOARDS[4].files();
      const dir = makeBoard(files);
      try {
        await tab.chooseAsPageLoads(Object.keys(files).map((name) => join(dir, name)));
        await tab.waitFor('body[data-opened="1"]');
        await settled(tab);
        assert.deepEqual(await shownFindings(tab), lines(native("vok-config", ["check"], dir).out));
      } finally {
        removeBoard(dir);
      }
    });

    test("Space on the file control opens the browser's chooser, for several files", async () => {
      const tab = await tabOf();
      await tab.goto();
      await tab.evaluate(() => document.getElementById("files").focus());
      const control = await tab.evaluate(() => {
        const files = document.getElementById("files");
        return {
          file: files.type === "file",
          multiple: files.multiple,
          focused: document.activeElement === files,
        };
      });
      assert.deepEqual(control, { file: true, multiple: true, focused: true });
      // Where the driver tells no chooser (WebKit), the control that has the
      // keyboard's focus is the browser's own, for several files.
      const chooser = await tab.chooserBySpace();
      if (chooser) assert.deepEqual(chooser, { multiple: true });
      assert.deepEqual((await tab.requests()) ?? [], []);
      assert.deepEqual(await tab.errors(), []);
    });

    test("check's fixes are taken by the keyboard from the list of findings that Ctrl-Shift-M opens", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("message-total 70000\nnod 5\n") });
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control", "Home");
      // The list opens; Home chooses its first finding, and a fix's access
      // key takes it.
      await tab.pressWith("Control+Shift", "M");
      await tab.find("listbox", "Diagnostics");
      await tab.press("Home");
      await tab.press("r");
      await tab.waitUntil(
        () => document.querySelector(".cm-line").textContent === "message-total 65535",
      );
      // The finding of the next line, and its fix.
      await tab.waitUntil(() => document.querySelectorAll(".cm-panel [role=option]").length === 2);
      await tab.evaluate(() => document.querySelector(".cm-panel [role=listbox]").focus());
      await tab.press("Home");
      await tab.press("w");
      const fixed = bytes("message-total 65535\nnode 5\n");
      await tab.waitUntil(
        (text) => document.querySelector(".cm-content").textContent === text,
        "message-total 65535node 5",
      );
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, fixed);
      await settled(tab);
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": fixed }));
      assert.deepEqual(await tab.errors(), []);
    });

    test("check's fixes and a keyword's help come in the editor's tooltips, by the pointer", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("message-total 70000\nnod 5\n") });
      // The tooltip of a finding, on the text it marks, offers its fixes:
      // buttons that a screen reader names "Action: Write node." and so on.
      const tooltipButton = async (text) => {
        await tab.waitUntil(
          (t) =>
            [...document.querySelectorAll(".cm-tooltip button")].some((b) => b.textContent === t),
          text,
        );
        return tab.find("button", `Action: ${text}.`);
      };
      await tab.hoverText("nod 5", 1);
      await tab.click(await tooltipButton("Write node"));
      await tab.hoverText("70000", 2);
      await tab.click(await tooltipButton("Write 65535, the largest value"));
      const fixed = bytes("message-total 65535\nnode 5\n");
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, fixed);
      await settled(tab);
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": fixed }));
      // A keyword's own tooltip documents it.
      await tab.hoverText("node 5", 1);
      await tab.waitUntil(() =>
        [...document.querySelectorAll(".cm-tooltip")].some((t) =>
          t.textContent.includes("Stored in ZIBBA.SYS at byte"),
        ),
      );
      assert.deepEqual(await tab.errors(), []);
    });

    test("keywords complete from the keyboard", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("time-limit 45\n") });
      await tab.typeAtEnd("message-t");
      await tab.waitUntil(() =>
        [...document.querySelectorAll("[role=option]")].some((o) =>
          o.textContent.startsWith("message-total"),
        ),
      );
      // Enter takes the option once the list has been up a moment (the
      // editor ignores it for the first 75 ms, against a key meant for the
      // text).
      await new Promise((resolve) => setTimeout(resolve, 150));
      await tab.press("Enter");
      await tab.type(" 200");
      await tab.press("Enter");
      // After an event's number, its types: offered as it is typed, and,
      // once put away, again when asked for.
      const types = (n) =>
        tab.waitUntil(
          (count) => document.querySelectorAll("[role=listbox] [role=option]").length === count,
          n,
        );
      await tab.type("event 2:30 10 ");
      await types(24);
      await tab.press("Escape");
      await types(0);
      await tab.pressWith("Control", "Space");
      await types(24);
      await tab.press("Escape");
      assert.deepEqual(
        (await tab.download("Download VOK.SET")).bytes,
        bytes("time-limit 45\nmessage-total 200\nevent 2:30 10 "),
      );
      assert.deepEqual(await tab.errors(), []);
    });

    test("a keyword completes by the pointer", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("time-limit 45\n") });
      await tab.typeAtEnd("message-t");
      // An option is named by its keyword and what the keyword sets.
      const name = "message-totalThe number of messages.";
      await tab.waitUntil(
        (n) => [...document.querySelectorAll("[role=option]")].some((o) => o.textContent === n),
        name,
      );
      // The editor ignores a click in its first 75 ms, against one meant
      // for the text.
      await new Promise((resolve) => setTimeout(resolve, 150));
      await tab.click(await tab.find("option", name));
      await tab.type(" 200");
      assert.deepEqual(
        (await tab.download("Download VOK.SET")).bytes,
        bytes("time-limit 45\nmessage-total 200"),
      );
      assert.deepEqual(await tab.errors(), []);
    });

    test("F8 and Shift+F8 go to the next and the previous finding in the editor", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("nod 5\r\nnode 3\r\nnod 6\r\nnet 2\r\n") });
      await tab.click(await tab.find("textbox", "VOK.SET"));
      // On the second line, which has no finding.
      await tab.pressWith("Control", "Home");
      await tab.press("ArrowDown");
      const lineAt = () => tab.evaluate(() => document.querySelector(".cm-activeLine").textContent);
      await tab.press("F8");
      await tab.waitUntil(() => document.querySelector(".cm-activeLine").textContent === "nod 6");
      await tab.pressWith("Shift", "F8");
      await tab.waitUntil(() => document.querySelector(".cm-activeLine").textContent === "nod 5");
      assert.equal(await lineAt(), "nod 5");
    });

    test("a changed setting is marked and goes to its line", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("node 6\r\ncallers 100\r\nnet 3\r\n") });
      const marked = await tab.evaluate(() =>
        Object.fromEntries(
          [...document.querySelectorAll("#settings tbody tr")].map((row) => [
            row.cells[0].textContent,
            row.cells[1].querySelector("mark")?.textContent ?? null,
          ]),
        ),
      );
      assert.equal(marked.node, "6");
      // A value its line sets to the default is not marked.
      assert.equal(marked.callers, null);
      await tab.click(await tab.find("button", "line 3"));
      assert.deepEqual(
        await tab.evaluate(() => [
          document.activeElement.closest(".cm-editor") !== null,
          document.querySelector(".cm-activeLine").textContent,
        ]),
        [true, "net 3"],
      );
      assert.match(await text(tab, "check-status"), /^vok-config check passes this board\./);
    });

    test("axe-core finds nothing in any state of the page, and a long listing is drawn as it is scrolled", async () => {
      const tab = await tabOf();
      const index = millionRecords();
      const states = [
        { name: "the empty page", files: null },
        { name: "the example", files: { "VOK.SET": EXAMPLE } },
        { name: "errors", files: BOARDS[6].files() },
        // A phone's 320 CSS px is 400 % zoom of 1280.
        { name: "mistakes at a phone's width", files: { "VOK.SET": bytes(MISTAKES) }, phone: true },
        {
          name: "a 1,000,000-record index",
          files: { "VOK.SET": bytes("message-total 65535\r\n"), "ZIBBA.IDX": index },
          scrolled: true,
        },
      ];
      try {
        for (const state of states) {
          await tab.setViewport(state.phone ? { width: 320, height: 640 } : DESKTOP);
          await tab.goto();
          if (state.files) await openFiles(tab, state.files);
          const [page, window] = await widths(tab);
          assert.ok(page <= window, `${state.name}: ${page} px on ${window}`);
          assert.deepEqual(await axeFindings(tab), [], state.name);
          if (state.scrolled) {
            // The listing's last lines, scrolled to by the keyboard, are the
            // native program's: drawn when scrolled to, the slice at the end.
            const dir = makeBoard(state.files);
            const listing = lines(native("vok-config", ["list"], dir).out);
            removeBoard(dir);
            const box = await tab.find("region", "Index listing");
            await tab.on(box, (region) => region.querySelector("pre.out").focus());
            await tab.press("End");
            const end = `${listing.slice(-20).join("\n")}\n`;
            await tab.waitUntil((last) => {
              const slice = document.querySelector("#listing pre.out .slice");
              return (
                slice &&
                slice.textContent.endsWith(last) &&
                slice.textContent.length > last.length * 2
              );
            }, end);
            const shown = await tab.evaluate(
              () => document.querySelector("#listing pre.out .slice").textContent,
            );
            assert.deepEqual(shown.replace(/\n$/, "").split("\n").slice(-50), listing.slice(-50));
          }
        }
      } finally {
        await tab.setViewport(DESKTOP);
      }
    });
  });

  describeInEngine(
    `the page in a dark colour scheme, in ${engineName}`,
    engineName,
    (tabOf) => {
      test("the findings are a list, the colours dark, and axe-core finds nothing", async () => {
        const tab = await tabOf();
        await tab.setViewport(DESKTOP);
        await tab.goto();
        await openFiles(tab, { "VOK.SET": EXAMPLE });
        const list = await tab.find("list", "Findings");
        assert.equal(await tab.on(list, (e) => e.getAttribute("role")), "list");
        assert.deepEqual(
          await tab.evaluate(() => {
            const body = getComputedStyle(document.body);
            return [body.backgroundColor, body.color];
          }),
          ["rgb(27, 27, 27)", "rgb(232, 232, 232)"],
        );
        assert.deepEqual(await axeFindings(tab), []);
      });
    },
    { dark: true },
  );
}
