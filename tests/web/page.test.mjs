// The page in headless Chromium, as an operator uses it: edits that update
// the findings as the native programs give them, files added to and taken
// from the board, what is kept and asked before anything typed is lost, the
// tables and the timetable, a phone's width, the keyboard alone; no request
// and no error. The table of boards runs in all three engines
// (board_table.mjs).
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import {
  download,
  findings,
  findingsShown,
  launch,
  makeBoard,
  native,
  openBoard,
  openPage,
  PAGE,
  removeBoard,
  requestsBeyondPage,
  settled,
} from "./support.mjs";

import { BOARDS, EXAMPLE, MISTAKES, bytes, lines, record } from "./boards.mjs";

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

test("check's fixes are the editor's lint actions", async () => {
  const dir = makeBoard({ "VOK.SET": bytes("message-total 70000\nnod 5\n") });
  const { page, context, seen } = await openPage(browser);
  try {
    await openBoard(page, dir);
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    // A finding's tooltip, on the text it marks, offers its fixes.
    await editor.getByText("nod 5").hover({ position: { x: 8, y: 5 } });
    await page.getByRole("button", { name: "Write node" }).click();
    await editor.getByText("message-total 70000").hover({ position: { x: 130, y: 5 } });
    await page.getByRole("button", { name: "Write 65535, the largest value" }).click();
    const fixed = bytes("message-total 65535\nnode 5\n");
    assert.deepEqual((await download(page, "Download VOK.SET")).bytes, fixed);
    const same = makeBoard({ "VOK.SET": fixed });
    const check = native("vok-config", ["check"], same);
    removeBoard(same);
    await settled(page);
    assert.deepEqual(await findings(page), lines(check.out));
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

test("a file chosen again is read again, and a file of another name is refused", async () => {
  const first = makeBoard({ "VOK.SET": bytes("node 5\n") });
  const { page, context, seen } = await openPage(browser);
  try {
    await openBoard(page, first);
    // The same name, changed on the disk since.
    writeFileSync(join(first, "VOK.SET"), "nod 5\n");
    await openBoard(page, first);
    assert.ok((await findings(page)).includes('VOK.SET:1: error: Not a command: "nod 5"'));
    const other = makeBoard({ "VOK (1).SET": bytes("node 5\n") });
    await openBoard(page, other);
    removeBoard(other);
    await page.getByText(/Not taken, as no board file has that name: VOK \(1\)\.SET/).waitFor();
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(first);
  }
});

test("a character that code page 437 lacks fails the check's status", async () => {
  const dir = makeBoard({ "VOK.SET": bytes("node 5\n") });
  const { page, context } = await openPage(browser);
  try {
    await openBoard(page, dir);
    await page.getByRole("textbox", { name: "VOK.SET" }).click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("modem-string \u20ac");
    await page.getByText("vok-config check finds errors.").waitFor();
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("the findings are a list, in a dark colour scheme too", async () => {
  const dir = makeBoard({ "VOK.SET": bytes("nod 5\n") });
  const context = await browser.newContext({ colorScheme: "dark" });
  const page = await context.newPage();
  try {
    await page.goto(pathToFileURL(PAGE).href);
    await page.waitForSelector("body[data-ready=true]");
    await openBoard(page, dir);
    assert.equal(await page.getByRole("list", { name: "Findings" }).getAttribute("role"), "list");
    const colours = await page.evaluate(() => {
      const body = getComputedStyle(document.body);
      return [body.backgroundColor, body.color];
    });
    assert.deepEqual(colours, ["rgb(27, 27, 27)", "rgb(232, 232, 232)"]);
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
    await page.keyboard.type("x");
    const asked = new Promise((resolve) =>
      page.once("dialog", (dialog) => {
        resolve(dialog.type());
        dialog.dismiss();
      }),
    );
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, "beforeunload");
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("a phone's width: one column, nothing wider than the screen", async () => {
  const dir = makeBoard({ "VOK.SET": EXAMPLE });
  const context = await browser.newContext({ viewport: { width: 375, height: 667 } });
  const page = await context.newPage();
  try {
    await page.goto(pathToFileURL(PAGE).href);
    await page.waitForSelector("body[data-ready=true]");
    await openBoard(page, dir);
    const widths = await page.evaluate(() => [
      document.documentElement.scrollWidth,
      window.innerWidth,
    ]);
    assert.ok(
      widths[0] <= widths[1],
      `the page is ${widths[0]} px wide on a screen of ${widths[1]}`,
    );
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("the keyboard alone reaches every control", async () => {
  const dir = makeBoard({
    "VOK.SET": bytes("nod 5\r\nmessage-total 1\r\n"),
    "ZIBBA.IDX": record("2a", [88, 1, 25, 14, 5], 1),
  });
  const { page, context, seen } = await openPage(browser);
  try {
    // Waited for from the start, so that the browser hands the chooser to
    // the test whenever it opens.
    const chooserOpened = page.waitForEvent("filechooser", { timeout: 60000 });
    await openBoard(page, dir);
    // The focused control by its label, or its text less the icon.
    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        if (el.getAttribute("aria-label")) return el.getAttribute("aria-label");
        if (el.tagName === "INPUT") return el.id;
        return el.textContent.replace(/^[^\x20-\x7e]+/, "");
      });
    const reached = [];
    for (let i = 0; i < 12; ++i) {
      // In the editor, Tab may be typed: Escape first lets it move on.
      if ((await focused()) === "VOK.SET") await page.keyboard.press("Escape");
      await page.keyboard.press("Tab");
      reached.push(await focused());
    }
    for (const control of [
      "files",
      "VOK.SET",
      'VOK.SET:1: error: Not a command: "nod 5"',
      "Download ZIBBA.SYS",
      "Download VOK.SET",
      "Download converted ZIBBA.IDX",
    ]) {
      assert.ok(reached.includes(control), `${control} among ${JSON.stringify(reached)}`);
    }

    // Enter on a finding takes the editor to its line.
    await page.getByRole("button", { name: /Not a command/ }).focus();
    await page.keyboard.press("Enter");
    assert.equal(await focused(), "VOK.SET");

    // Space opens the file chooser; Enter starts a download.
    await page.locator("#files").focus();
    await page.keyboard.press("Space");
    const chooser = await chooserOpened;
    assert.equal(chooser.isMultiple(), true);
    await page.getByRole("button", { name: "Download VOK.SET" }).focus();
    const [file] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
    assert.equal(file.suggestedFilename(), "VOK.SET");
    assert.deepEqual(requestsBeyondPage(seen), []);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
    removeBoard(dir);
  }
});

test("files opened as the page loads are taken", async () => {
  const dir = makeBoard(BOARDS[4].files());
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(pathToFileURL(PAGE).href, { waitUntil: "commit" });
    await page
      .getByLabel("Board files")
      .setInputFiles(["VOK.SET", "ZIBBA.DAT", "ZIBBA.IDX"].map((n) => join(dir, n)));
    await page.waitForSelector('body[data-opened="1"]');
    assert.deepEqual(await findings(page), lines(native("vok-config", ["check"], dir).out));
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

// The findings of native check on a board of these files.
function nativeFindings(files) {
  const dir = makeBoard(files);
  try {
    return lines(native("vok-config", ["check"], dir).out);
  } finally {
    removeBoard(dir);
  }
}

async function openFiles(page, files) {
  const dir = makeBoard(files);
  try {
    await openBoard(page, dir);
  } finally {
    removeBoard(dir);
  }
}

// The board's files as listed, each with its size.
const listed = (page) =>
  page
    .getByRole("list", { name: "The board's files" })
    .getByRole("listitem")
    .evaluateAll((items) => items.map((item) => item.firstChild.textContent.trim()));

test("files opened are added to the board, each replacing only its own name, and a control takes one out", async () => {
  const { page, context, seen } = await openPage(browser);
  try {
    const startup = bytes("message-total 3\r\nnode 5\r\n");
    const index = Buffer.concat([1, 2, 3].map((i) => record("2a", [88, 1, i, 14, 5], i)));
    await openFiles(page, { "VOK.SET": startup });
    await openFiles(page, { "ZIBBA.IDX": index });
    assert.deepEqual(await listed(page), ["VOK.SET, 25 bytes", "ZIBBA.IDX, 360 bytes"]);
    assert.deepEqual(
      await findings(page),
      nativeFindings({ "VOK.SET": startup, "ZIBBA.IDX": index }),
    );

    // A twin is added beside it, and check says so, as in a directory.
    const twin = bytes("nod 6\r\n");
    await openFiles(page, { "vok.set": twin });
    assert.deepEqual(
      await findings(page),
      nativeFindings({ "VOK.SET": startup, "ZIBBA.IDX": index, "vok.set": twin }),
    );

    // Replacing the edited VOK.SET asks: declined, the edits stay; taken,
    // the file opened is in the editor.
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("net 7");
    const answers = [];
    page.on("dialog", (dialog) => {
      answers.push(dialog.message());
      return answers.length === 1 ? dialog.dismiss() : dialog.accept();
    });
    const replacement = bytes("node 9\r\n");
    await openFiles(page, { "VOK.SET": replacement });
    assert.deepEqual(
      (await download(page, "Download VOK.SET")).bytes,
      Buffer.concat([startup, bytes("net 7")]),
    );
    await openFiles(page, { "VOK.SET": replacement });
    assert.deepEqual(
      answers,
      Array(2).fill("Replace VOK.SET as edited here? The edits made to it are lost."),
    );
    assert.deepEqual((await download(page, "Download VOK.SET")).bytes, replacement);

    await page.getByRole("button", { name: "Remove ZIBBA.IDX", exact: true }).click();
    await page.getByRole("button", { name: "Remove vok.set", exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll("#board li").length === 1);
    assert.deepEqual(await findings(page), nativeFindings({ "VOK.SET": replacement }));
    assert.equal(
      await page.getByRole("button", { name: "Download converted ZIBBA.IDX" }).isDisabled(),
      true,
    );
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test("a file named as a browser's second download is offered as the board file it looks like", async () => {
  const { page, context, seen } = await openPage(browser);
  try {
    const startup = bytes("nod 5\r\n");
    // The file is read when taken: it stays on the disk till then.
    const dir = makeBoard({ "VOK (1).SET": startup, "notes.txt": bytes("x") });
    try {
      await openBoard(page, dir);
      assert.equal(await page.getByRole("button", { name: /^Take notes/ }).count(), 0);
      await page.getByRole("button", { name: "Take VOK (1).SET as VOK.SET" }).click();
      await page.waitForSelector('body[data-opened="2"]');
    } finally {
      removeBoard(dir);
    }
    assert.deepEqual(await listed(page), ["VOK.SET, 7 bytes"]);
    assert.deepEqual(await findings(page), nativeFindings({ "VOK.SET": startup }));
    await openFiles(page, { "vok.txt": startup });
    await page.getByRole("button", { name: "Take vok.txt as VOK.SET" }).waitFor();
    // A letter beyond ASCII is no letter of a board file's name, whatever
    // its low byte ("\u0156" ends in 0x56, "V").
    await openFiles(page, { "\u0156OK.SET": startup });
    await page.getByText(/Not taken, as no board file has that name: \u0156OK\.SET/).waitFor();
    assert.deepEqual(await listed(page), ["VOK.SET, 7 bytes"]);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test("a draft of VOK.SET survives the page and is offered back", async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  try {
    const first = await context.newPage();
    await first.goto(pathToFileURL(PAGE).href);
    await first.waitForSelector("body[data-ready=true]");
    const startup = bytes("node 5\r\nnet 3\n");
    await openFiles(first, { "VOK.SET": startup });
    await first.getByRole("textbox", { name: "VOK.SET" }).click();
    await first.keyboard.press("Control+End");
    await first.keyboard.type("callers 20");
    await first.waitForFunction(() => localStorage.getItem("vok-page-draft") !== null);
    await first.close();

    const again = await context.newPage();
    await again.goto(pathToFileURL(PAGE).href);
    await again.waitForSelector("body[data-ready=true]");
    await again
      .getByText("A draft of VOK.SET edited on this page before is kept in this browser.")
      .waitFor();
    await again.getByRole("button", { name: "Restore the draft" }).click();
    await again.getByText("VOK.SET (edited), 24 bytes").waitFor();
    // The lines it kept keep their own ends.
    assert.deepEqual(
      (await download(again, "Download VOK.SET")).bytes,
      bytes("node 5\r\nnet 3\ncallers 20"),
    );
    // Taking the edited file out asks first; then the draft goes too.
    again.once("dialog", (dialog) => dialog.accept());
    await again.getByRole("button", { name: "Remove VOK.SET" }).click();
    await again.waitForFunction(() => localStorage.getItem("vok-page-draft") === null);
  } finally {
    await context.close();
  }
});

test("a VOK.SET that is plainly no text is said to be so, and checked as it is", async () => {
  const { page, context, seen } = await openPage(browser);
  try {
    const binary = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 37) & 0xff));
    await openFiles(page, { "VOK.SET": binary });
    await page.getByText("VOK.SET is plainly not text (it holds NUL bytes)").waitFor();
    assert.equal(await page.getByRole("textbox", { name: "VOK.SET" }).textContent(), "");
    assert.deepEqual(await findings(page), nativeFindings({ "VOK.SET": binary }));
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test("control bytes show as readable marks, and come back as they were", async () => {
  const { page, context, seen } = await openPage(browser);
  try {
    const startup = bytes("modem-string AT\x1bZ\x07\r\n");
    await openFiles(page, { "VOK.SET": startup });
    const editor = page.getByRole("textbox", { name: "VOK.SET" });
    assert.equal(await editor.textContent(), "modem-string AT\u241bZ\u2407");
    assert.deepEqual((await download(page, "Download VOK.SET")).bytes, startup);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test("the timetable's labels never overlap, are the body text's size, and have a legend; a changed setting is marked and goes to its line", async () => {
  // 35 events within six hours, at a phone's width and at a desktop's.
  const events = Array.from(
    { length: 35 },
    (_, i) =>
      `event ${6 + Math.floor((i * 10) / 60)}:${String((i * 10) % 60).padStart(2, "0")} ${i + 1} ${"ABC"[i % 3]}${i % 4 === 0 ? " o" : ""}`,
  );
  const startup = bytes(`node 6\r\n${events.join("\r\n")}\r\n`);
  for (const viewport of [
    { width: 375, height: 667 },
    { width: 1280, height: 800 },
  ]) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    try {
      await page.goto(pathToFileURL(PAGE).href);
      await page.waitForSelector("body[data-ready=true]");
      await openFiles(page, { "VOK.SET": startup });
      const labels = await page.evaluate(() => {
        const body = parseFloat(getComputedStyle(document.body).fontSize);
        const picture = document.getElementById("timetable");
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
          pageWidth: document.documentElement.scrollWidth,
        };
      });
      assert.ok(labels.pageWidth <= viewport.width, `the page is ${labels.pageWidth} px wide`);
      const boxes = labels.boxes;
      assert.equal(boxes.length, 35 + (viewport.width < 600 ? 5 : 9));
      for (const box of boxes) assert.ok(box.size >= labels.body, `${box.text}: ${box.size} px`);
      for (let i = 0; i < boxes.length; ++i) {
        for (let j = i + 1; j < boxes.length; ++j) {
          const [a, b] = [boxes[i], boxes[j]];
          const apart =
            a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
          assert.ok(apart, `"${a.text}" and "${b.text}" overlap`);
        }
      }
      assert.match(
        await page.locator(".legend").textContent(),
        /an event\s+an event with the o option/,
      );
    } finally {
      await context.close();
    }
  }

  const { page, context } = await openPage(browser);
  try {
    await openFiles(page, { "VOK.SET": bytes("node 6\r\ncallers 100\r\nnet 3\r\n") });
    const row = (keyword) =>
      page
        .getByRole("table", { name: "Settings" })
        .getByRole("row")
        .filter({ has: page.getByRole("rowheader", { name: keyword, exact: true }) });
    assert.equal(await row("node").locator("mark").textContent(), "6");
    // A value its line sets to the default is not marked.
    assert.equal(await row("callers").locator("mark").count(), 0);
    await row("net").getByRole("button", { name: "line 3" }).click();
    assert.equal(
      await page.evaluate(() => document.activeElement.closest(".cm-editor") !== null),
      true,
    );
    assert.equal(await page.locator(".cm-activeLine").textContent(), "net 3");
    await page.getByText("vok-config check passes this board.").waitFor();
  } finally {
    await context.close();
  }
});

const AXE = readFileSync(
  new URL("../../node_modules/axe-core/axe.min.js", import.meta.url),
  "utf8",
);

// What axe-core finds on the page: every violation, and every check of
// serious or critical impact that it could not decide.
async function axeFindings(page) {
  // axe cannot tell the colours behind text out of view: the window is
  // made as tall as the page, at the same width.
  const { width } = page.viewportSize();
  await page.setViewportSize({
    width,
    height: await page.evaluate(() => document.documentElement.scrollHeight),
  });
  await page.evaluate(AXE);
  const found = await page.evaluate(() =>
    axe.run(document, { resultTypes: ["violations", "incomplete"] }),
  );
  const said = (kind) => (rule) =>
    `${kind} ${rule.id}: ${rule.nodes.map((n) => n.target.join(" ")).join(", ")}`;
  return [
    ...found.violations.map(said("violation")),
    ...found.incomplete
      .filter((rule) => ["serious", "critical"].includes(rule.impact))
      .map(said("undecided")),
  ];
}

test("axe-core finds nothing in any state of the page, and a long listing is drawn as it is scrolled", async () => {
  const index = Buffer.alloc(120 * 1000000);
  for (let i = 0; i < 1000000; ++i)
    index.writeUInt16LE(
      ((8 + (i % 20)) << 9) | ((1 + (i % 12)) << 5) | (1 + (i % 28)),
      i * 120 + 108,
    );
  const states = [
    { name: "the empty page", files: null },
    { name: "the example", files: { "VOK.SET": EXAMPLE } },
    { name: "errors", files: BOARDS[6].files() },
    {
      name: "mistakes at a phone's width",
      files: { "VOK.SET": bytes(MISTAKES) },
      options: { viewport: { width: 320, height: 640 } },
    },
    {
      name: "the example in the dark",
      files: { "VOK.SET": EXAMPLE },
      options: { colorScheme: "dark" },
    },
    {
      name: "a 1,000,000-record index",
      files: { "VOK.SET": bytes("message-total 65535\r\n"), "ZIBBA.IDX": index },
    },
  ];
  for (const state of states) {
    const context = await browser.newContext(state.options ?? {});
    const page = await context.newPage();
    try {
      await page.goto(pathToFileURL(PAGE).href);
      await page.waitForSelector("body[data-ready=true]");
      if (state.files) await openFiles(page, state.files);
      // Nothing scrolls sideways, at a phone's 320 CSS px (400 % zoom of
      // 1280) as at any width.
      const widths = await page.evaluate(() => [
        document.documentElement.scrollWidth,
        window.innerWidth,
      ]);
      assert.ok(widths[0] <= widths[1], `${state.name}: ${widths[0]} px on ${widths[1]}`);
      assert.deepEqual(await axeFindings(page), [], state.name);
      if (state.name.includes("index")) {
        // The listing's last lines, scrolled to, are the native program's.
        const dir = makeBoard(state.files);
        const listed = lines(native("vok-config", ["list"], dir).out);
        removeBoard(dir);
        const box = page.getByRole("region", { name: "Index listing" }).locator("pre.out");
        await box.focus();
        await page.keyboard.press("End");
        // Drawn when scrolled to: the slice of lines at the end.
        await page.waitForFunction(
          (end) => {
            const slice = document.querySelector("#listing pre.out .slice");
            return (
              slice && slice.textContent.endsWith(end) && slice.textContent.length > end.length * 2
            );
          },
          `${listed.slice(-20).join("\n")}\n`,
        );
        const shown = (await box.locator(".slice").textContent()).replace(/\n$/, "").split("\n");
        assert.deepEqual(shown.slice(-50), listed.slice(-50));
      }
    } finally {
      await context.close();
    }
  }
});

test("a long list of findings shows the first thousand, says so, and the rest on request", async () => {
  // Two findings a line, and the data files' notes.
  const startup = bytes("nod 5\r\n".repeat(1000));
  const { page, context, seen } = await openPage(browser);
  try {
    await openFiles(page, { "VOK.SET": startup });
    const expected = nativeFindings({ "VOK.SET": startup });
    assert.equal(expected.length, 2004);
    const shown = (n) => findingsShown(page, n);
    await shown(1000);
    assert.deepEqual(await findings(page), expected.slice(0, 1000));
    const more = page.locator("#findings-more");
    assert.equal(
      await more.locator("span").textContent(),
      "The list shows the first 1,000 of 2,004 findings.",
    );
    await page.getByRole("button", { name: "Show 1,000 more" }).click();
    await shown(2000);
    await page.getByRole("button", { name: "Show the other 4" }).click();
    await shown(2004);
    assert.deepEqual(await findings(page), expected);
    assert.equal(await more.isHidden(), true);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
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
