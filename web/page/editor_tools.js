// The editor's everyday tools and its looks: CodeMirror's own search and
// replace and go to line, every key of the editor in one table (the keymap
// and the keyboard help that lists it are made from it), the editor in the
// reader's colour scheme, and its panels' words that a screen reader reads
// as they are shown.
import { Compartment } from "@codemirror/state";
import { EditorView, ViewPlugin, keymap } from "@codemirror/view";
import { nextDiagnostic, openLintPanel, previousDiagnostic } from "@codemirror/lint";
import {
  closeSearchPanel,
  findNext,
  findPrevious,
  gotoLine,
  openSearchPanel,
  search,
  selectNextOccurrence,
  selectSelectionMatches,
} from "@codemirror/search";

// Each key of the editor: as CodeMirror names it, as the help shows it, what
// it does, and the command (none where another part of the editor binds it:
// completion's keys, undo's, Tab's); the search's keys work in its panel too.
const SEARCH = "editor search-panel";
const KEYS = [
  {
    key: "Mod-f",
    shown: "Ctrl+F",
    does: "Search, and replace",
    run: openSearchPanel,
    scope: SEARCH,
  },
  {
    key: "F3",
    shown: "F3, or Enter in the search",
    does: "Next match",
    run: findNext,
    scope: SEARCH,
  },
  { key: "Shift-F3", shown: "Shift+F3", does: "Previous match", run: findPrevious, scope: SEARCH },
  { key: "Mod-g", shown: "Ctrl+G", does: "Next match", run: findNext, scope: SEARCH },
  {
    key: "Mod-Shift-g",
    shown: "Ctrl+Shift+G",
    does: "Previous match",
    run: findPrevious,
    scope: SEARCH,
  },
  {
    key: "Mod-Shift-l",
    shown: "Ctrl+Shift+L",
    does: "Select every match of the selection",
    run: selectSelectionMatches,
  },
  {
    key: "Mod-d",
    shown: "Ctrl+D",
    does: "Select the next match of the selection too",
    run: selectNextOccurrence,
  },
  { key: "Mod-Alt-g", shown: "Ctrl+Alt+G", does: "Go to line", run: gotoLine },
  { key: "F8", shown: "F8", does: "Next finding", run: nextDiagnostic },
  { key: "Shift-F8", shown: "Shift+F8", does: "Previous finding", run: previousDiagnostic },
  {
    key: "Mod-Shift-m",
    shown: "Ctrl+Shift+M",
    does: "The list of findings; in it, a fix's underlined letter takes the fix",
    run: openLintPanel,
  },
  { shown: "Ctrl+Space", does: "Complete a keyword, an event's type or its o option" },
  { shown: "Enter in the completion", does: "Take the completion chosen" },
  { shown: "Ctrl+Z", does: "Undo" },
  { shown: "Ctrl+Y or Ctrl+Shift+Z", does: "Redo" },
  {
    key: "Escape",
    shown: "Escape",
    does: "Close the completion, the search, or the list of findings",
    run: closeSearchPanel,
    scope: SEARCH,
  },
  { shown: "Escape, then Tab", does: "Leave the editor for the next control" },
];

export const editorKeymap = keymap.of(
  KEYS.filter((k) => k.run).map(({ key, run, scope }) => ({
    key,
    run,
    scope,
    preventDefault: key !== "Escape",
  })),
);

// The keyboard help: the table of every key, in the element given.
export function showKeyboardHelp(table) {
  const body = table.tBodies[0];
  body.replaceChildren();
  for (const { shown, does } of KEYS) {
    const row = document.createElement("tr");
    const key = document.createElement("th");
    key.scope = "row";
    key.textContent = shown;
    const what = document.createElement("td");
    what.textContent = does;
    row.append(key, what);
    body.append(row);
  }
}

// The editor in the page's colour scheme: CodeMirror's own dark colours
// (its tooltips', panels' and lists') while the reader's system prefers
// dark, its light ones otherwise.
const darkScheme = window.matchMedia("(prefers-color-scheme: dark)");
const scheme = new Compartment();
const schemeNow = () => EditorView.darkTheme.of(darkScheme.matches);
export function followScheme(view) {
  darkScheme.addEventListener("change", () =>
    view().dispatch({ effects: scheme.reconfigure(schemeNow()) }),
  );
}

// A panel's close button shows "×" where its name says "close": it shows
// the word it is named by. The list of completions, where it scrolls, is a
// box that the keyboard reaches (its options are chosen from the editor,
// which keeps the focus).
const panelWords = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.update({ view });
    }
    update({ view }) {
      for (const button of view.dom.querySelectorAll(
        ".cm-panels button[name=close], .cm-panels .cm-dialog-close",
      )) {
        if (button.textContent === "×") button.textContent = "Close";
      }
      const list = view.dom.querySelector(".cm-tooltip-autocomplete > ul");
      if (list && !list.hasAttribute("tabindex")) list.tabIndex = 0;
    }
  },
);

export function editorTools() {
  return [search({ top: true }), scheme.of(schemeNow()), panelWords];
}

// The letters that the list of findings gives a finding's fixes, as its own
// code gives them: each the first letter of the fix's title that no fix
// before it took.
function fixKeys(titles) {
  const taken = [];
  return titles.map((title) => {
    const letter = [...title].find(
      (c) => /[a-zA-Z]/.test(c) && !taken.some((t) => t.toLowerCase() === c.toLowerCase()),
    );
    taken.push(letter ?? "");
    return letter ?? "";
  });
}

// A finding's message in the editor: in the list of findings, followed by
// its fixes and the letter that takes each (the list shows them as text:
// an item of a list box holds no buttons); in a tooltip, the fixes are its
// buttons.
export function messageWithFixes(message, titles) {
  return () => {
    const text = document.createElement("span");
    text.textContent = message;
    if (titles.length === 0) return text;
    const keys = fixKeys(titles);
    const fixes = document.createElement("span");
    fixes.className = "fix-keys";
    fixes.textContent = `Fixes by their key: ${titles
      .map((title, i) => (keys[i] ? `${keys[i].toLowerCase()}, ${title}` : title))
      .join("; ")}.`;
    text.append(fixes);
    return text;
  };
}
