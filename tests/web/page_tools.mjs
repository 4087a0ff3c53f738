// The page read and used as an editor, in one browser engine: the editor's
// tooltips, its list of fixes, its completion and its search panel open,
// read by axe-core in the light and the dark colour scheme; what the page
// says of what it took a file for, or left; the editor's search, replace
// and go to line, and the keyboard help; the record on disk beside the one
// vok-setup writes; the page on paper; a link that holds VOK.SET.
import assert from "node:assert/strict";
import { test } from "node:test";
import { bytes } from "./boards.mjs";
import { describeInEngine } from "./engines.mjs";
import { DESKTOP, axeFindings, openFiles } from "./page_in_use.mjs";

// A board whose first line has a finding with fixes, and whose second is a
// keyword's.
const FIXABLE = { "VOK.SET": bytes("nod 5\nmessage-total 70000\nnode 5\n") };

// The states of the editor that put something over the page: each made on
// the page opened afresh, the window as tall as the page (axe reads what is
// in view).
const EDITOR_STATES = [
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
    await openFiles(tab, FIXABLE);
    const height = await tab.evaluate(() => document.documentElement.scrollHeight);
    await tab.setViewport({ width: DESKTOP.width, height });
    await state.make(tab);
    found[state.name] = await axeFindings(tab);
  }
  await tab.setViewport(DESKTOP);
  assert.deepEqual(found, Object.fromEntries(EDITOR_STATES.map((s) => [s.name, []])));
}

export function pageTools(engineName) {
  describeInEngine(`the page as an editor, in ${engineName}`, engineName, (tabOf) => {
    test("axe-core finds nothing with the editor's tooltips, fix list and completion open", async () => {
      await axeInEditorStates(tabOf());
    });
  });

  describeInEngine(
    `the page as an editor in a dark colour scheme, in ${engineName}`,
    engineName,
    (tabOf) => {
      test("axe-core finds nothing with the editor's tooltips, fix list and completion open", async () => {
        await axeInEditorStates(tabOf());
      });
    },
    { dark: true },
  );
}
