// The page in headless Chromium, where Playwright does what the other
// engines' drivers cannot, or what is tested here alone: edits typed with
// selections, a fix offered after an edit, completion and a keyword's full
// help, the browser's own question on leaving, the tables and the
// timetable, long lists of findings. The table of boards, the list of
// findings and the page in use (check's fixes and a keyword's help from the
// editor's tooltips, the file chooser opened by the keyboard, and files
// chosen as the page loads, among it) run in all three engines
// (board_table.mjs, findings_list.mjs, page_in_use.mjs).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  download,
  findings,
  findingsShown,
  launch,
  makeBoard,
  native,
  openBoard,
  openPage,
  removeBoard,
  requestsBeyondPage,
  settled,
} from "./support.mjs";

import { BOARDS, MISTAKES, bytes, lines, nativeFindings } from "./boards.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

test("an edit updates the findings and changes only the line edited", async () => {
  const dir = makeBoard({ "VOK.SET": bytes(MISTAKES) });
  const { page, context, seen } = await openPage(browser);
  try {
    await openBoard(page, dir);
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    await editor.click();
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("Shift+End");
    await page.keyboard.type("node 5 ; was nod");
    // The file ends in a line end: its last line is the empty one after it.
    await page.keyboard.press("Control+End");
    await page.keyboard.type("dial-tries 70000");
    const edited = bytes(MISTAKES.replace("nod 5", "node 5 ; was nod") + "dial-tries 70000");
    const startup = await download(page, "Download VOK.SET");
    assert.deepEqual(startup.bytes, edited);
    const same = makeBoard({ "VOK.SET": edited });
    const check = native("vok-config", ["check"], same);
    removeBoard(same);
    await settled(page);
    const shown = await findings(page);
    assert.deepEqual(shown, lines(check.out));
    assert.ok(shown.some((line) => line.startsWith("VOK.SET:12: warning: 70000 is over 65535")));
    assert.deepEqual(requestsBeyondPage(seen), []);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("a fix offered after an edit moved its value within the line edits the value", async () => {
  const dir = makeBoard({ "VOK.SET": bytes("message-total 70000\n") });
  const { page, context, seen } = await openPage(browser);
  try {
    await openBoard(page, dir);
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    await editor.click();
    // The finding's words stay; its columns and its fix's move.
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("End");
    for (let i = 0; i < 5; ++i) await page.keyboard.press("ArrowLeft");
    await page.keyboard.type("  ");
    await settled(page);
    await editor.getByText("message-total   70000").hover({ position: { x: 150, y: 5 } });
    await page.getByRole("button", { name: "Write 65535, the largest value" }).click();
    assert.deepEqual(
      (await download(page, "Download VOK.SET")).bytes,
      bytes("message-total   65535\n"),
    );
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("keywords complete and document themselves", async () => {
  const dir = makeBoard({ "VOK.SET": bytes("time-limit 45\n") });
  const { page, context, seen } = await openPage(browser);
  try {
    await openBoard(page, dir);
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("message-t");
    await page.getByRole("option", { name: /message-total/ }).click();
    await page.keyboard.type(" 200\nevent 2:30 10 ");
    // After a space, completion opens when asked for.
    await page.keyboard.press("Control+Space");
    await page.getByRole("option", { name: "A" }).first().waitFor();
    assert.equal(await page.getByRole("listbox").getByRole("option").count(), 24);
    await page.keyboard.press("Escape");
    assert.deepEqual(
      (await download(page, "Download VOK.SET")).bytes,
      bytes("time-limit 45\nmessage-total 200\nevent 2:30 10 "),
    );
    await editor.getByText("time-limit 45").hover({ position: { x: 10, y: 5 } });
    const help = page.getByText(/The time limit of a call\./);
    await help.waitFor();
    assert.match(
      await help.textContent(),
      /Default 60\. The keyword counts by its first 9 characters \(time-limi\)\. Stored in ZIBBA\.SYS at byte 14/,
    );
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("undo stops at the file opened, and an edited VOK.SET is marked and asked for on leaving", async () => {
  const text = bytes("node 5\nmessage-total 200\n");
  const dir = makeBoard({ "VOK.SET": text });
  const { page, context, seen } = await openPage(browser);
  try {
    await openBoard(page, dir);
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    await editor.click();
    await page.keyboard.press("Control+z");
    assert.deepEqual((await download(page, "Download VOK.SET")).bytes, text);
    await page
      .getByRole("list", { name: "The board's files" })
      .getByText("VOK.SET, 25 bytes")
      .waitFor();
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("node 6");
    await page.getByText("VOK.SET (edited), 31 bytes").waitFor();
    await page.keyboard.press("Control+z");
    assert.deepEqual((await download(page, "Download VOK.SET")).bytes, text);
    // Undone, VOK.SET is as opened again: typed in once more, it is edited.
    await editor.click();
    await page.keyboard.type("x");
    await page.getByText("VOK.SET (edited), 26 bytes").waitFor();
    // The question taken, the page closes; the context goes only then (a
    // page left open by a question declined, closed with its context, can
    // take headless Chromium down with it).
    const asked = new Promise((resolve) =>
      page.once("dialog", async (dialog) => {
        await dialog.accept();
        resolve(dialog.type());
      }),
    );
    const closed = new Promise((resolve) => page.once("close", resolve));
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, "beforeunload");
    await closed;
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("the tables and the timetable show the record that vok-setup writes", async () => {
  const dir = makeBoard({
    ...BOARDS[2].files(),
    "VOK.SET": bytes(
      "node 5\r\nnode 6\r\nevent 2:30 60 A o\r\nevent 23:05 7 x\r\ntopic news What is new\r\n",
    ),
  });
  const { page, context } = await openPage(browser);
  try {
    await openBoard(page, dir);
    const rows = (name) =>
      page
        .getByRole("table", { name })
        .locator("tbody tr")
        .evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    const settings = await rows("Settings");
    assert.deepEqual(
      settings.find((row) => row[0] === "node"),
      ["node", "6", "0", "line 2"],
    );
    assert.deepEqual(
      settings.find((row) => row[0] === "callers"),
      ["callers", "100", "100", "the default"],
    );
    assert.deepEqual(
      settings.filter((row) => row[0].startsWith("word at offset")).map((row) => [row[1], row[3]]),
      [11, 22, 33, 44, 55, 66].map((value) => [String(value), "the carried record"]),
    );
    assert.deepEqual(await rows("Topics"), [["1", "news", "What is new"]]);
    assert.deepEqual(await rows("Events"), [
      ["1", "2:30", "A", "60", "yes"],
      ["2", "23:05", "X", "7", "no"],
    ]);
    const timetable = page.getByRole("img", { name: "Events timetable" });
    await timetable.waitFor();
    assert.equal(
      await page.locator("#" + (await timetable.getAttribute("aria-describedby"))).textContent(),
      "2 events: 2:30 type A, number 60, o option; 23:05 type X, number 7.",
    );
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

async function openFiles(page, files) {
  const dir = makeBoard(files);
  try {
    await openBoard(page, dir);
  } finally {
    removeBoard(dir);
  }
}

test("a long list of findings shows the first thousand, says so, and the rest on request", async () => {
  // Two findings a line, and the data files' notes: checked on the main
  // thread, and over 256 KiB in the worker, whose findings come to the page
  // a part of 2,000 a message.
  const cases = [
    { lines: 1000, line: "nod 5", total: "2,004" },
    { lines: 2500, line: `nod 5 ; ${"-".repeat(120)}`, total: "5,004" },
  ];
  for (const { lines: count, line, total } of cases) {
    const startup = bytes(`${line}\r\n`.repeat(count));
    const { page, context, seen } = await openPage(browser);
    try {
      await openFiles(page, { "VOK.SET": startup });
      const expected = nativeFindings({ "VOK.SET": startup });
      assert.equal(expected.length.toLocaleString("en-US"), total);
      const shown = (n) => findingsShown(page, n);
      await shown(1000);
      assert.deepEqual(await findings(page), expected.slice(0, 1000));
      const more = page.locator("#findings-more");
      assert.equal(
        await more.locator("span").textContent(),
        `The list shows the first 1,000 of ${total} findings.`,
      );
      for (let n = 2000; n < expected.length; n += 1000) {
        await page.getByRole("button", { name: "Show 1,000 more" }).click();
        await shown(n);
      }
      await page.getByRole("button", { name: "Show the other 4" }).click();
      await shown(expected.length);
      assert.deepEqual(await findings(page), expected);
      assert.equal(await more.isHidden(), true);
      assert.deepEqual(seen.errors, []);
    } finally {
      await context.close();
    }
  }
});

test("edits typed while a long list of findings is still drawn leave it as check finds the board", async () => {
  // Over 256 KiB, so that check runs in the worker: two findings a line.
  const startup = bytes("nod 5\r\n".repeat(40000));
  const { page, context, seen } = await openPage(browser);
  try {
    await openFiles(page, { "VOK.SET": startup });
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    await editor.click();
    // At the start, in the part shown, and past it at the end, one right
    // after the other.
    await page.keyboard.press("Control+Home");
    await page.keyboard.type("node 5 ;");
    await page.keyboard.press("PageDown");
    await page.keyboard.press("PageDown");
    await page.keyboard.press("Home");
    await page.keyboard.type("e");
    await page.keyboard.press("Control+End");
    await page.keyboard.type("nod 7");
    await settled(page);
    // The editor marks the findings near the lines in view: the last line's
    // among them, and, scrolled back to the start, the first lines'.
    const marked = (text) =>
      page.waitForFunction(
        (t) =>
          [...document.querySelectorAll(".cm-content .cm-lintRange-error")].some(
            (mark) => mark.closest(".cm-line").textContent === t,
          ),
        text,
      );
    await marked("nod 7");
    await page.keyboard.press("Control+Home");
    await marked("nod 5");
    const edited = await download(page, "Download VOK.SET");
    const expected = nativeFindings({ "VOK.SET": edited.bytes });
    await findingsShown(page, 1000);
    assert.deepEqual(await findings(page), expected.slice(0, 1000));
    assert.equal(
      await page.locator("#findings-more span").textContent(),
      `The list shows the first 1,000 of ${expected.length.toLocaleString("en-US")} findings.`,
    );
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});
