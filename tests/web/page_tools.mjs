// The page read and used as an editor, in one browser engine: the editor's
// tooltips, its list of fixes, its completion and its search panel open,
// read by axe-core in the light and the dark colour scheme; what the page
// says of what it took a file for, or left; the editor's search, replace
// and go to line, and the keyboard help; the record on disk beside the one
// vok-setup writes; the page on paper; a link that holds VOK.SET.
import assert from "node:assert/strict";
import { test } from "node:test";
import { BOARDS, EXAMPLE, MISTAKES, bytes, nativeFindings, record, systemFile } from "./boards.mjs";
import { describeInEngine } from "./engines.mjs";
import {
  AXE,
  DESKTOP,
  axeFindings,
  openFiles,
  settled,
  shownFindings,
  text,
  untilDrafts,
  widths,
} from "./page_in_use.mjs";

// A board whose first line has a finding with fixes, and whose second is a
// keyword's.
const FIXABLE = { "VOK.SET": bytes("nod 5\nmessage-total 70000\nnode 5\n") };

// The states of the editor that put something over the page: each made on
// the page opened afresh, the window as tall as the page (axe reads what is
// in view).
const EDITOR_STATES = [
  {
    name: "control bytes' marks in the text",
    files: { "VOK.SET": bytes("modem-string AT\x1bZ\x07\r\nnode 5\x0c\r\nnet 3\x00\r\n") },
    async make(tab) {
      await tab.waitUntil(() => document.querySelectorAll("#editor .cm-control").length === 4);
    },
  },
  {
    name: "a keyword's help, by the pointer",
    async make(tab) {
      await tab.hoverText("node 5", 1);
      await tab.waitUntil(() => document.querySelector(".cm-tooltip .keyword-help") !== null);
    },
  },
  {
    name: "a finding's tooltip with its fixes",
    async make(tab) {
      await tab.hoverText("nod 5", 1);
      await tab.waitUntil(
        () => document.querySelector(".cm-tooltip .cm-diagnosticAction") !== null,
      );
    },
  },
  {
    name: "the list of fixes, an item chosen",
    async make(tab) {
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control+Shift", "M");
      await tab.find("listbox", "Diagnostics");
      await tab.press("ArrowDown");
      await tab.waitUntil(() => document.querySelector(".cm-panel [aria-selected]") !== null);
    },
  },
  {
    name: "completion with a keyword's help",
    async make(tab) {
      await tab.typeAtEnd("\nmessage-");
      await tab.waitUntil(() => document.querySelector(".cm-completionInfo") !== null);
    },
  },
  {
    name: "completion of every keyword",
    async make(tab) {
      await tab.typeAtEnd("\n");
      await tab.pressWith("Control", "Space");
      await tab.waitUntil(() => document.querySelector(".cm-completionInfo") !== null);
    },
  },
  {
    name: "the search and replace",
    async make(tab) {
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control", "f");
      await tab.find("textbox", "Find");
    },
  },
  {
    name: "the editor's keys listed",
    async make(tab) {
      await tab.click(await tab.element("details.keys summary"));
      await tab.waitUntil(() => document.querySelector("details.keys").open);
    },
  },
  {
    name: "go to line",
    async make(tab) {
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control+Alt", "g");
      await tab.waitUntil(() => document.querySelector(".cm-goto-line input") !== null);
    },
  },
];

async function axeInEditorStates(tab) {
  const found = {};
  for (const state of EDITOR_STATES) {
    await tab.setViewport(DESKTOP);
    await tab.goto();
    await openFiles(tab, state.files ?? FIXABLE);
    const height = await tab.evaluate(() => document.documentElement.scrollHeight);
    await tab.setViewport({ width: DESKTOP.width, height });
    await state.make(tab);
    found[state.name] = await axeFindings(tab);
  }
  await tab.setViewport(DESKTOP);
  assert.deepEqual(found, Object.fromEntries(EDITOR_STATES.map((s) => [s.name, []])));
}

// Run in the page: each place in the text of the elements that `selector`
// finds where a line breaks inside a word (not after a space or a hyphen),
// as "Keywor|d".
function brokenWords(selector) {
  const broken = [];
  for (const element of document.querySelectorAll(selector)) {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.data;
      let top = null;
      for (let i = 0; i < text.length; ++i) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const box = range.getClientRects()[0];
        if (!box) continue;
        const newLine = top !== null && box.top > top + 1;
        if (newLine && !/[\s-]/.test(text[i - 1]) && !/\s/.test(text[i])) {
          broken.push(`${text.slice(0, i)}|${text.slice(i)}`);
        }
        top = box.top;
      }
    }
  }
  return broken;
}

export function pageTools(engineName) {
  describeInEngine(`the page as an editor, in ${engineName}`, engineName, (tabOf) => {
    test("axe-core finds nothing with the editor's tooltips, fix list and completion open", async () => {
      await axeInEditorStates(await tabOf());
    });

    test("completion of every keyword in a window too short for it: a list that scrolls, which the keyboard reaches", async () => {
      const tab = await tabOf();
      await tab.setViewport(DESKTOP);
      await tab.goto();
      await openFiles(tab, FIXABLE);
      await tab.typeAtEnd("\n");
      await tab.pressWith("Control", "Space");
      await tab.waitUntil(() => {
        const list = document.querySelector(".cm-tooltip-autocomplete > ul");
        return list !== null && list.scrollHeight > list.clientHeight;
      });
      await tab.runScript(AXE);
      const found = await tab.evaluate(async () => {
        const result = await window.axe.run(document, {
          runOnly: ["scrollable-region-focusable"],
          resultTypes: ["violations"],
        });
        return result.violations.map((rule) => rule.id);
      });
      assert.deepEqual(found, []);
    });

    test("ZIBBA.SYS opened alone: beside the findings, what the page took it for and what to save where", async () => {
      const tab = await tabOf();
      await tab.goto();
      const system = { "ZIBBA.SYS": systemFile(EXAMPLE.toString("latin1")) };
      await openFiles(tab, system);
      await settled(tab);
      const alone = nativeFindings(system);
      assert.ok(alone.length > (await shownFindings(tab)).length);
      assert.equal(
        await text(tab, "check-about"),
        "No VOK.SET was opened: the page made this one from the dump of ZIBBA.SYS, and the " +
          "findings here are of the board with it. On the files opened alone, with no VOK.SET, " +
          `vok-config check gives ${alone.length} findings. To keep it, download VOK.SET and ` +
          "save it as VOK.SET in the board's directory, beside ZIBBA.SYS; vok-setup there then " +
          "reads it.",
      );
      // A VOK.SET opened is the board's own: nothing more to say.
      await openFiles(tab, { "VOK.SET": bytes("node 5\r\n") });
      assert.equal(await tab.evaluate(() => document.getElementById("check-about").hidden), true);
      assert.deepEqual(await tab.errors(), []);
    });

    test("a VOK.SET not taken over the edited one, and a draft back without its files, are said", async () => {
      const tab = await tabOf();
      await tab.goto();
      const index = record("2a", [88, 1, 2, 14, 5], 1);
      await openFiles(tab, { "VOK.SET": bytes("node 5\r\n"), "ZIBBA.IDX": index });
      await tab.typeAtEnd("net 3");
      await tab.waitUntil(() => document.getElementById("board").textContent.includes("edited"));
      await tab.answerConfirms([false]);
      await openFiles(tab, { "VOK.SET": bytes("node 9\r\n") });
      assert.match(
        await text(tab, "board-files"),
        /^VOK\.SET opened was not taken: the VOK\.SET edited here stays, as asked\.$/,
      );
      await untilDrafts(
        tab,
        async (text) => (await window.vokDrafts()).some((d) => d.text.includes(text)),
        "net 3",
      );

      // The page opened again, nothing opened: the draft comes back alone.
      await tab.goto();
      await tab.waitUntil(() => document.body.dataset.drafts === "offered");
      await tab.click(await tab.find("button", "Restore the draft"));
      await tab.waitUntil(() => document.getElementById("board").textContent.includes("edited"));
      assert.equal(
        await text(tab, "board-files"),
        "The draft of VOK.SET came back without the files it was checked with (ZIBBA.IDX): " +
          "its findings are of this board, not of that one, until they are opened too.",
      );
      await openFiles(tab, { "ZIBBA.IDX": index });
      assert.equal(await text(tab, "board-files"), "");
      await tab.answerConfirms([true]);
      await tab.click(await tab.find("button", "Remove VOK.SET"));
      await untilDrafts(tab, async () => (await window.vokDrafts()).length === 0, null);
      assert.deepEqual(await tab.errors(), []);
    });

    test("the record on the disk beside the one vok-setup writes: every field, those check says change marked", async () => {
      const tab = await tabOf();
      await tab.goto();
      const files = {
        ...BOARDS[2].files(),
        "VOK.SET": bytes("node 5\r\nnet 3\r\nmodem-string ATZ\r\ntopic news What is new\r\n"),
      };
      await openFiles(tab, files);
      await settled(tab);
      const rows = await tab.evaluate(() =>
        [...document.querySelectorAll("#compared tbody tr")].map((row) =>
          [...row.cells].map((cell) => [cell.textContent, cell.querySelector("mark") !== null]),
        ),
      );
      const fields = rows.map(([[field]]) => field);
      // Every setting and carried word, in the order of their bytes.
      for (const field of ["node", "net", "modem-string", "file-prefix", "word at offset 20"]) {
        assert.ok(fields.includes(field), `${field} among ${JSON.stringify(fields)}`);
      }
      const offsets = rows.map(([, [offset]]) => Number(offset));
      assert.deepEqual(
        offsets,
        [...offsets].sort((a, b) => a - b),
      );
      // The changed ones are those that check tells as "old -> new", with
      // the same values, marked.
      const changed = rows
        .filter((row) => row[4][0] === "yes")
        .map((row) => {
          assert.ok(row[2][1] && row[3][1], `${row[0][0]} marked`);
          return `${row[0][0]}: ${row[2][0]} -> ${row[3][0]}`;
        });
      const differences = nativeFindings(files)
        .map((line) => /^ZIBBA\.SYS: warning: (.*); run vok-setup$/.exec(line)?.[1])
        .filter((line) => line)
        .map((line) => line.replaceAll('"', ""));
      assert.ok(differences.length >= 3, JSON.stringify(differences));
      assert.deepEqual(changed, differences);

      // Without a ZIBBA.SYS, vok-setup makes a new one: said, no table.
      await tab.click(await tab.find("button", "Remove ZIBBA.SYS"));
      await tab.waitUntil(() => document.getElementById("compared").hidden);
      assert.equal(
        await text(tab, "compared-none"),
        "No ZIBBA.SYS was opened, so none on the disk to compare: vok-setup writes a new one.",
      );
      assert.deepEqual(await tab.errors(), []);
    });

    test("on paper: the startup file whole, the findings and the record, no control", async () => {
      const tab = await tabOf();
      await tab.goto();
      const lines = Array.from({ length: 400 }, (_, i) => (i % 50 === 0 ? `nod ${i}` : `; ${i}`));
      const board = { "VOK.SET": bytes(`${lines.join("\r\n")}\r\n`) };
      await openFiles(tab, board);
      await settled(tab);
      // Where the driver lays no page out for paper (WebKit's), nothing more
      // to see.
      if (!(await tab.printMedia(true))) return;
      try {
        await tab.waitUntil(() => document.querySelectorAll(".cm-line").length === 401);
        const paper = await tab.evaluate(() => {
          const shown = (e) => e.getClientRects().length > 0;
          return {
            controls: [...document.querySelectorAll("button, input, summary")]
              .filter((e) => shown(e) && !e.closest("#findings, #settings"))
              .map((e) => e.outerHTML.slice(0, 60)),
            findings: [...document.querySelectorAll("#findings li")].filter(shown).length,
            record: ["settings", "compared-none"].map((id) => shown(document.getElementById(id))),
            screenOnly: ["dump", "listing", "setup-messages"].map((id) =>
              shown(document.getElementById(id)),
            ),
            // Paper is white, whatever the screen's scheme.
            colour: getComputedStyle(document.body).color,
          };
        });
        assert.deepEqual(paper, {
          controls: [],
          findings: nativeFindings(board).length,
          record: [true, true],
          screenOnly: [false, false, false],
          colour: "rgb(0, 0, 0)",
        });
      } finally {
        await tab.printMedia(false);
      }
    });

    test("a link holds VOK.SET after its #: opened, the page has the file byte for byte, nothing uploaded or fetched", async () => {
      const tab = await tabOf();
      await tab.goto();
      // Every byte a startup file may hold: line ends of both kinds, code
      // page 437's letters, a control byte, the end-of-file mark.
      const startup = Buffer.concat([
        bytes("node 5\r\nmodem-string AT\x1bZ\x82\x8d\nnet 3\r\n"),
        Buffer.from([0x1a]),
      ]);
      await openFiles(tab, { "VOK.SET": startup });
      const link = await tab.on(
        await tab.find("link", "A link that holds this VOK.SET"),
        (a) => a.href,
      );
      const fragment = link.slice(link.indexOf("#"));
      assert.match(fragment, /^#VOK\.SET=[A-Za-z0-9_-]+$/);

      await tab.goto(fragment);
      await tab.waitFor('body[data-opened="1"]');
      assert.deepEqual((await tab.download("Download VOK.SET")).bytes, startup);
      assert.match(
        await text(tab, "board-files"),
        /^VOK\.SET came from the link this page was opened by; nothing was uploaded\.$/,
      );
      assert.deepEqual(await shownFindings(tab), nativeFindings({ "VOK.SET": startup }));
      assert.deepEqual((await tab.requests()) ?? [], []);
      assert.deepEqual(await tab.resources(), []);
      assert.deepEqual(await tab.errors(), []);
    });

    test("at a phone's width the record's tables stack their cells and break no word inside", async () => {
      const tab = await tabOf();
      // MiniBrowser's window is no narrower than its toolbar (447 px): the
      // cells stack there all the same.
      await tab.setViewport({ width: 320, height: 640 });
      try {
        await tab.goto();
        await openFiles(tab, { ...BOARDS[2].files(), "VOK.SET": bytes(MISTAKES) });
        await settled(tab);
        await tab.click(await tab.element("details.keys summary"));
        const [page, window] = await widths(tab);
        assert.ok(page <= window, `the page is ${page} px wide in ${window}`);
        assert.ok(window < 480, `${window} px`);
        assert.deepEqual(
          await tab.evaluate(brokenWords, ".record caption, .record tbody, #keys"),
          [],
        );
        // The cells one under another: a setting's value below its keyword.
        const stacked = await tab.evaluate(() => {
          const row = document.querySelector("#settings tbody tr");
          return (
            row.cells[1].getBoundingClientRect().top >= row.cells[0].getBoundingClientRect().bottom
          );
        });
        assert.equal(stacked, true);
        assert.deepEqual(await tab.errors(), []);
      } finally {
        await tab.setViewport(DESKTOP);
      }
    });

    test("search and replace, go to line, and the keys of the editor listed", async () => {
      const tab = await tabOf();
      await tab.goto();
      await openFiles(tab, { "VOK.SET": bytes("node 5\nnet 3\nnode 6\n") });
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control", "f");
      await tab.type("node");
      await tab.click(await tab.find("textbox", "Replace"));
      await tab.type("zone");
      await tab.click(await tab.find("button", "replace all"));
      assert.deepEqual(
        (await tab.download("Download VOK.SET")).bytes,
        bytes("zone 5\nnet 3\nzone 6\n"),
      );
      await tab.click(await tab.find("textbox", "VOK.SET"));
      await tab.pressWith("Control+Alt", "g");
      await tab.waitUntil(() => document.activeElement?.name === "line");
      await tab.pressWith("Control", "a");
      await tab.type("3");
      await tab.press("Enter");
      await tab.waitUntil(() => document.querySelector(".cm-activeLine")?.textContent === "zone 6");

      // The keys, in a table shown on request: the page's own among them.
      await tab.click(await tab.element("details.keys summary"));
      const keys = await tab.on(
        await tab.find("table", "Keys of the editor, while it has the keyboard's focus"),
        (table) => [...table.tBodies[0].rows].map((row) => row.cells[0].textContent),
      );
      for (const key of [
        "Ctrl+F",
        "Ctrl+Alt+G",
        "F8",
        "Shift+F8",
        "Ctrl+Shift+M",
        "Ctrl+Space",
        "Escape, then Tab",
      ]) {
        assert.ok(keys.includes(key), `${key} among ${JSON.stringify(keys)}`);
      }
      assert.deepEqual(await tab.errors(), []);
    });
  });

  describeInEngine(
    `the page as an editor in a dark colour scheme, in ${engineName}`,
    engineName,
    (tabOf) => {
      test("axe-core finds nothing with the editor's tooltips, fix list and completion open", async () => {
        await axeInEditorStates(await tabOf());
      });
    },
    { dark: true },
  );
}
