// The editor's help with the startup file, from the module's own tables
// (its "keywords" call): the keywords complete at the start of a line, and an
// event's type and its o option where they go; a keyword documents itself
// on hover: what it sets, its value and default, the characters that count,
// where ZIBBA.SYS stores it.
import { autocompletion } from "@codemirror/autocomplete";
import { hoverTooltip } from "@codemirror/view";
import { decodeOutput } from "./cp437.js";

// The module's document of the keywords.
export function keywordsOf(programs) {
  return JSON.parse(decodeOutput(programs.call("keywords", new Map()).out));
}

// The words of a line as vok-setup splits them: where each starts and ends.
function words(text, delimiters) {
  const found = [];
  for (let at = 0; at < text.length;) {
    if (delimiters.includes(text[at])) {
      ++at;
      continue;
    }
    const from = at;
    while (at < text.length && !delimiters.includes(text[at])) ++at;
    found.push({ from, to: at, text: text.slice(from, at) });
  }
  return found;
}

// The keyword that a line's first word names, as vok-setup finds it.
function keywordOf(docs, word) {
  const key = word.text.slice(0, docs.key_length).toLowerCase();
  return docs.keywords.find((keyword) => keyword.key === key);
}

// The hover text without its Markdown marks.
const plain = (text) => text.replaceAll("**", "").replaceAll("*", "").replaceAll("`", "");

// Completion and hover over the keywords that `docs()` gives, once the module
// has given them.
export function startupHelp(docs) {
  const complete = (context) => {
    const table = docs();
    if (!table) return null;
    const line = context.state.doc.lineAt(context.pos);
    const before = line.text.slice(0, context.pos - line.from);
    const found = words(before, table.delimiters);
    const inWord = before.length > 0 && !table.delimiters.includes(before[before.length - 1]);
    const index = inWord ? found.length - 1 : found.length;
    const from = inWord ? line.from + found[found.length - 1].from : context.pos;
    if (index === 0) {
      return {
        from,
        options: table.keywords.map((keyword) => ({
          label: keyword.name,
          type: "keyword",
          detail: keyword.sets,
          info: plain(keyword.hover),
        })),
      };
    }
    const keyword = keywordOf(table, found[0]);
    if (keyword?.kind !== "event" || index < 3) return null;
    if (index === 3) {
      return {
        from,
        options: [..."ABCDEFGHIJKLMNOPQRSTUVWX"].map((type) => ({
          label: type,
          detail: "event type",
        })),
      };
    }
    return { from, options: [{ label: "o", detail: "the event's o option" }] };
  };
  const hover = hoverTooltip((view, pos) => {
    const table = docs();
    if (!table) return null;
    const line = view.state.doc.lineAt(pos);
    const first = words(line.text, table.delimiters)[0];
    if (!first || pos < line.from + first.from || pos > line.from + first.to) return null;
    const keyword = keywordOf(table, first);
    if (!keyword) return null;
    return {
      pos: line.from + first.from,
      end: line.from + first.to,
      create() {
        const dom = document.createElement("div");
        dom.className = "keyword-help";
        dom.textContent = plain(keyword.hover);
        return { dom };
      },
    };
  });
  // No icons: CodeMirror's are characters that the reader's fonts may lack.
  return [autocompletion({ override: [complete], icons: false }), hover];
}
