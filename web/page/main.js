// The board's page: the files the operator opens are the board, as if they
// were its directory; VOK.SET is edited here and checked as it is typed; the
// programs' own code (the module) does every check, compilation, dump,
// listing and conversion. Nothing leaves the page but the downloads.
import { EditorState, StateEffect, Text } from "@codemirror/state";
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { forceLinting, linter, lintGutter } from "@codemirror/lint";
import { decodeFile, decodeOutput, encodeFile } from "./cp437.js";
import { Drafts } from "./draft.js";
import {
  changedFindings,
  checkRecords,
  findingText,
  showCheckStatus,
  showFindings,
  showFirstFindingsAgain,
} from "./findings.js";
import { HostFile } from "./module.js";
import { LINK_AT_MOST, fileOfFragment, linkTo } from "./link.js";
import { Runner, latestOnly } from "./runner.js";
import { showLongText } from "./long_text.js";
import { keywordsOf, startupHelp } from "./startup_help.js";
import { drawTimetable } from "./timetable.js";
import {
  editorKeymap,
  editorTools,
  followScheme,
  messageWithFixes,
  showKeyboardHelp,
} from "./editor_tools.js";

const STARTUP = "VOK.SET";
const SYSTEM = "ZIBBA.SYS";
const INDEX = "ZIBBA.IDX";
// The board's file names, from the programs' own table of them: the five
// board files, not what a stopped run leaves beside them.
const BOARD_NAMES = namesCall(new Map()).map(([name]) => name);
// Data files larger than this are held by their size alone: check reads no
// byte of them.
const SIZE_ONLY_FROM = 16 << 20;

const $ = (id) => document.getElementById(id);

// The names call of the module over a board: each board file's name with
// the entries of the board that it matches, the one the programs work on
// first.
function namesCall(files) {
  const text = new TextDecoder().decode(globalThis.vokBoot.programs.call("names", files).out);
  return JSON.parse(text)
    .names.filter((row) => row.boardFile)
    .map((row) => [row.name, row.entries]);
}

const state = {
  programs: null,
  // The module's keywords, for completion and hover.
  keywords: null,
  // VOK.SET's text differs from the text opened or last downloaded, which
  // `saved` holds (the editor's document then).
  edited: false,
  saved: null,
  // The board's files other than the VOK.SET in the editor, by their name
  // as spelled: twins of it among them.
  files: new Map(),
  // The VOK.SET in the editor: its name as spelled, and the file as opened
  // (null: none yet).
  startupName: STARTUP,
  startupOriginal: null,
  startupOriginalBytes: null,
  // What became of the draft of the VOK.SET edited: "kept", "refused" by
  // the browser's storage, "none" kept by this browser, or null (not yet).
  draft: null,
  // Whether the board has that VOK.SET: opened, made from the dump, or typed.
  startupPresent: false,
  // What the VOK.SET in the editor was made from, when no file of it was
  // opened: the dump of ZIBBA.SYS, or a draft kept in the browser.
  startupFrom: null,
  // Files of names that no board file has, as chosen, each with the board
  // file it looks like (null: none).
  refused: [],
  // The first VOK.SET when it is plainly no text: why, and its name.
  notText: null,
  // The opening in hand: files are taken in the order opened.
  pending: Promise.resolve(),
  // Files of the last opening that were not taken, as the operator chose:
  // a VOK.SET that was not to replace the one edited here.
  kept: [],
  // The board files that the draft restored was checked with, by name.
  draftFiles: null,
  // How many findings check gives on the board without the VOK.SET made
  // from its dump (null: none made, or not counted yet).
  withoutDump: null,
  // The VOK.SET of the last opening came from the page's link.
  fromLink: null,
};

// The board file that a name is, by the programs' own rule (ASCII letters
// in any case), or null: the module's answer, asked once a name.
const boardNames = new Map();
function boardName(name) {
  if (!boardNames.has(name)) {
    const [match] = namesCall(new Map([[name, new HostFile(new Uint8Array(0))]])).filter(
      ([, entries]) => entries.length > 0,
    );
    boardNames.set(name, match ? match[0] : null);
  }
  return boardNames.get(name);
}

function findFile(board) {
  for (const [name, file] of state.files) if (boardName(name) === board) return [name, file];
  return [null, null];
}

// The board file that a name of another looks like: a browser's second
// download ("VOK (1).SET"), or VOK.SET under another extension ("vok.txt").
function looksLike(name) {
  const upper = name
    .replace(/[a-z]/g, (c) => c.toUpperCase())
    .replace(/ ?\(\d+\)(?=\.[^.]*$|$)/, "");
  if (BOARD_NAMES.includes(upper)) return upper;
  return upper.replace(/\.[^.]*$/, "") === "VOK" ? STARTUP : null;
}

// Why a startup file is plainly no text, or null: among its first 64 KiB,
// an eighth or more NUL and control bytes (UTF-16 among such files), or
// fewer than half ASCII text and line ends. A NUL or a control byte here
// and there in a text is no reason: the editor shows each as its mark; nor
// is anything in a file of a few lines, which the editor shows at a glance.
const TEXT_BELOW = 512;
function whyNotText(bytes) {
  if (bytes.length < TEXT_BELOW) return null;
  const head = bytes.subarray(0, 1 << 16);
  let control = 0;
  let high = 0;
  for (const byte of head) {
    if (byte >= 0x80) {
      ++high;
    } else if (
      (byte < 0x20 && byte !== 0x09 && byte !== 0x0a && byte !== 0x0d && byte !== 0x1a) ||
      byte === 0x7f
    ) {
      ++control;
    }
  }
  if (control * 8 < head.length && (control + high) * 2 <= head.length) return null;
  const of = head.length < bytes.length ? `its first ${bytesText(head.length)}` : "its bytes";
  return (
    `of ${of}, ${control.toLocaleString("en-US")} are NUL or control bytes` +
    ` and ${high.toLocaleString("en-US")} above 0x7F`
  );
}

// ---- the editor, made once the first findings are shown

let view = null;

// The editor's extensions; a file opened starts a new state with them, so
// that undo never reaches back past the file opened.
function editorExtensions(editable = true) {
  return [
    EditorView.editable.of(editable),
    lineNumbers(),
    boardLinter(),
    lintGutter(),
    history(),
    drawSelection(),
    highlightSpecialChars({ render: controlMark }),
    highlightActiveLine(),
    EditorState.lineSeparator.of("\n"),
    // Text pasted or dropped ends its lines as the file's own lines do: a CR
    // before a line feed goes, and the line takes the file's line end as a
    // typed one does; any other CR is a lone CR, shown as its mark.
    EditorView.clipboardInputFilter.of((text) => text.replace(/\r\n/g, "\n")),
    editorKeymap,
    keymap.of([...defaultKeymap, ...historyKeymap]),
    editorTools(),
    startupHelp(() => state.keywords),
    // Long lines wrap: the editor never scrolls sideways (a phone, a zoomed
    // page), and no line is hidden past its edge.
    EditorView.lineWrapping,
    // Focusable by the keyboard as the scrolling region it is.
    EditorView.contentAttributes.of({ "aria-label": STARTUP, tabindex: "0" }),
    // An edit: the board has VOK.SET; its check starts at once, not after
    // the frame that shows the keystroke (the linter's own timer); the
    // tables follow once the typing pauses. It is edited while its text
    // differs from the text opened or last downloaded: a draft is kept
    // then, and none once the edits are undone.
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      forceLinting(update.view);
      state.startupPresent = true;
      const edited = !update.state.doc.eq(state.saved);
      if (edited !== state.edited) {
        state.edited = edited;
        showBoardFiles();
      }
      if (edited) keepDraftSoon();
      else forgetDraft();
      afterPause({ typed: true });
    }),
  ];
}

// The names of the control bytes, as their marks read: the code as letters,
// which every font has, not a picture that a font may lack.
const CONTROL_NAMES = [
  ..."NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR SO SI".split(" "),
  ..."DLE DC1 DC2 DC3 DC4 NAK SYN ETB CAN EM SUB ESC FS GS RS US".split(" "),
];

// A control byte in the editor as a readable mark: its name (NUL, ESC, CR
// for a lone CR, DEL), its code on hover; another special character as its
// code.
function controlMark(code) {
  const mark = document.createElement("span");
  mark.className = "cm-control";
  const hex = code.toString(16).padStart(2, "0");
  mark.title = code < 0x100 ? `\\x${hex}` : `\\u${hex.padStart(4, "0")}`;
  if (code < 0x20) mark.textContent = CONTROL_NAMES[code];
  else if (code === 0x7f) mark.textContent = "DEL";
  else mark.textContent = mark.title;
  mark.setAttribute("aria-label", mark.title);
  return mark;
}

function makeEditor() {
  view = new EditorView({
    parent: $("editor"),
    state: EditorState.create({ doc: "", extensions: editorExtensions() }),
  });
}

// `text` a string, or the editor's own Text.
function setEditorText(text, editable = true) {
  view.setState(EditorState.create({ doc: text, extensions: editorExtensions(editable) }));
  state.edited = false;
  state.saved = view.state.doc;
}

function goToLine(number) {
  const line = view.state.doc.line(Math.min(Math.max(number, 1), view.state.doc.lines));
  view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
  view.focus();
}

// ---- the board as the programs see it

// The editor's text as VOK.SET's bytes, made once for each text (the
// editor's documents never change; an edit makes a new one).
let encoded = { doc: null, original: null, bytes: null };
function startupBytes() {
  const doc = view ? view.state.doc : null;
  if (encoded.doc !== doc || encoded.original !== state.startupOriginal) {
    encoded = {
      doc,
      original: state.startupOriginal,
      bytes: encodeFile(doc ? doc.toJSON() : [""], state.startupOriginal),
    };
  }
  return encoded.bytes;
}

// The module's calls, off the main thread where the browser allows.
let runner = null;

// VOK.SET as the board has it now, for a call.
function startupNow() {
  return state.startupPresent ? { name: state.startupName, bytes: startupBytes().bytes } : null;
}

// A call of the module over the board: the opened files, and VOK.SET as
// edited. The board files named in `copies` the call may write into (it
// gets copies of them) and gives back as it left them.
function run(name, copies = [], startup = startupNow()) {
  const entries = [...state.files.keys()].filter((n) => copies.includes(boardName(n)));
  return runner.call(name, { startup, copies: entries, back: entries });
}

// ---- what the page shows

// A fix of check's as the editor's lint action: its edits, each the bytes of
// a line from a first column up to an end column (from 1), made at once.
function lintAction(fix) {
  return {
    name: fix.title,
    apply(editor) {
      const changes = fix.edits.map((edit) => {
        const line = editor.state.doc.line(edit.line);
        return {
          from: line.from + edit.first_column - 1,
          to: line.from + edit.end_column - 1,
          insert: edit.text,
        };
      });
      editor.dispatch({ changes });
    },
  };
}

// Check's findings as the page holds them: those of the latest check, their
// version (the feed's), how many of them at each end no change has touched
// since the list was last given findings, and whether the list was given
// more than check's (a character that code page 437 lacks).
const checked = {
  version: null,
  findings: [],
  since: { head: Infinity, tail: Infinity },
  unmapped: false,
};

// The check of the board as it stands when the check starts; while one
// runs, the next waits, and a check that the text has changed since is not
// drawn. Every check's findings are taken in, drawn or not, as they come as
// changes to the ones before.
const checkLatest = latestOnly(async () => {
  const { bytes, unmapped } = startupBytes();
  const startup = state.startupPresent ? { name: state.startupName, bytes } : null;
  const result = await runner.call("check_change", { startup, feed: checked.version });
  const next = changedFindings(checked.findings, result.change, checked.since);
  checked.version = result.change.version;
  checked.findings = next.findings;
  checked.since = { head: next.head, tail: next.tail };
  return { result, unmapped };
});

// The editor's marks are CodeMirror's linter's: at each edit, and when the
// board's other files change, it asks for them; they are check's findings
// on the startup file's lines, drawn in the list as they come.
const filesChanged = StateEffect.define();

// Many findings are marked after the frame that shows the list: the list's
// layout and the editor's then stay apart, each its own task.
const afterNextFrame = () =>
  new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));

function boardLinter() {
  const source = async (editor) => {
    await checkBoardNow();
    if (startupFindings.length > MARKED_AROUND_VIEW) await afterNextFrame();
    return marksNearView(editor);
  };
  return linter(source, {
    delay: 0,
    needsRefresh: (update) =>
      update.transactions.some((tr) => tr.effects.some((e) => e.is(filesChanged))) ||
      marksAway(update),
  });
}

// The check of the board as it is now (VOK.SET as in the editor, the other
// files as opened), drawn in the list: one check for each state of the
// board, however often it is asked for.
let boardVersion = 0;
let lastCheck = { doc: null, board: -1, drawn: null };
function checkBoardNow() {
  const doc = view.state.doc;
  if (lastCheck.doc !== doc || lastCheck.board !== boardVersion) {
    lastCheck = { doc, board: boardVersion, drawn: showBoardFindings() };
  }
  return lastCheck.drawn;
}

// The startup file's findings on its lines, as last drawn: what the editor
// marks. Above this many, the editor marks the findings of the lines near
// those in view, and follows as it is scrolled: marking tens of thousands
// at each keystroke would take longer than the keystroke's check.
let startupFindings = [];
const MARKED_AROUND_VIEW = 2000;
const MARKED_MARGIN = 2000;
let marked = null;

function marksNearView(editor) {
  const { doc } = editor.state;
  let from = 1;
  let to = doc.lines;
  if (startupFindings.length > MARKED_AROUND_VIEW) {
    const { viewport } = editor;
    from = Math.max(1, doc.lineAt(viewport.from).number - MARKED_MARGIN);
    to = doc.lineAt(viewport.to).number + MARKED_MARGIN;
  }
  marked = startupFindings.length > MARKED_AROUND_VIEW ? { from, to } : null;
  const diagnostics = [];
  for (const finding of startupFindings) {
    if (finding.line < from || finding.line > to || finding.line > doc.lines) continue;
    const line = doc.line(finding.line);
    // A finding about part of the line marks that part.
    const part = finding.first_column > 0 && finding.last_column <= line.length;
    diagnostics.push({
      from: part ? line.from + finding.first_column - 1 : line.from,
      to: part ? line.from + finding.last_column : line.to,
      severity: finding.severity === "note" ? "info" : finding.severity,
      message: findingText(finding),
      renderMessage: messageWithFixes(
        findingText(finding),
        finding.fixes.map((fix) => fix.title),
      ),
      source: finding.code,
      actions: finding.fixes.map(lintAction),
    });
  }
  return diagnostics;
}

// The editor scrolled near the edge of the lines marked: the marks follow.
function marksAway(update) {
  if (!marked || !update.viewportChanged) return false;
  const top = update.state.doc.lineAt(update.view.viewport.from).number;
  const bottom = update.state.doc.lineAt(update.view.viewport.to).number;
  if (top - marked.from > MARKED_MARGIN / 4 && marked.to - bottom > MARKED_MARGIN / 4) return false;
  return !(marked.from === 1 && marked.to >= update.state.doc.lines);
}

async function showBoardFindings() {
  const done = await checkLatest();
  if (!done) return;
  const { result, unmapped } = done;
  let findings = checked.findings;
  // The list knows what changed where it was given exactly check's findings.
  let known = !checked.unmapped && unmapped.length === 0 ? checked.since : null;
  if (unmapped.length > 0) {
    findings = findings.slice();
    // Among the startup file's findings in line order: before the first of a
    // later line.
    for (const { line, ch } of unmapped) {
      const at = findings.findIndex((f) => f.file === state.startupName && f.line > line);
      findings.splice(at < 0 ? findings.length : at, 0, {
        file: state.startupName,
        line,
        first_column: 0,
        last_column: 0,
        severity: "error",
        code: "not-in-code-page",
        message: `"${ch}" is not in code page 437; the board's files have no byte for it`,
        fixes: [],
      });
    }
    known = null;
  }
  const drawn = showFindings($("findings"), findings, state.startupName, goToLine, known);
  checked.since = { head: Infinity, tail: Infinity };
  checked.unmapped = unmapped.length > 0;
  // A keystroke that changes no finding redraws none.
  if (drawn) startupFindings = findings.filter((f) => f.file === state.startupName && f.line > 0);
  // A character without a byte is an error of the board's startup file too.
  showCheckStatus($("check-status"), unmapped.length > 0 ? 1 : result.code, findings);
}

function cell(row, text, header = false) {
  const td = document.createElement(header ? "th" : "td");
  if (header) td.scope = "row";
  td.textContent = text;
  row.append(td);
}

function fillTable(id, rows) {
  // A table without rows is no table: its headers would head nothing.
  $(id).hidden = rows.length === 0;
  const body = $(id).tBodies[0];
  body.replaceChildren();
  for (const values of rows) {
    const row = document.createElement("tr");
    values.forEach((value, i) => cell(row, value, i === 0));
    body.append(row);
  }
  labelCells($(id));
}

// Each cell named by its column's header, which a narrow window shows
// before it, where the table's cells stack.
function labelCells(table) {
  const heads = [...table.tHead.rows[0].cells].map((head) => head.textContent);
  for (const row of table.tBodies[0].rows) {
    [...row.cells].forEach((c, i) => {
      c.dataset.label = heads[i];
    });
  }
}

// The settings: a value that differs from its default is marked, and
// "line N" goes to the line that gives it.
function showSettings(settings) {
  const body = $("settings").tBodies[0];
  body.replaceChildren();
  for (const setting of settings) {
    const value = typeof setting.value === "string" ? shown(setting.value) : String(setting.value);
    const byDefault =
      typeof setting.default === "string" ? shown(setting.default) : String(setting.default);
    const row = document.createElement("tr");
    cell(row, shown(setting.keyword), true);
    cell(row, value);
    if (value !== byDefault) {
      const mark = document.createElement("mark");
      mark.textContent = value;
      mark.title = "differs from the default";
      row.lastChild.replaceChildren(mark);
    }
    cell(row, byDefault);
    cell(row, setting.source);
    const line = /^line (\d+)$/.exec(setting.source);
    if (line) {
      const go = document.createElement("button");
      go.type = "button";
      go.textContent = setting.source;
      go.addEventListener("click", () => goToLine(Number(line[1])));
      row.lastChild.replaceChildren(go);
    }
    body.append(row);
  }
  labelCells($("settings"));
}

// Texts from the module come as one character per byte.
const shown = (text) => decodeOutput(Uint8Array.from(text, (c) => c.charCodeAt(0)));
const time = (event) => `${event.hour}:${String(event.minute).padStart(2, "0")}`;

const tablesLatest = latestOnly(() => run("tables"));
const recordLatest = latestOnly(() => run("record"));
const compileLatest = latestOnly(() => run("compile", [SYSTEM]));

async function showTables() {
  showRecordCompared();
  const result = await tablesLatest();
  if (!result) return;
  const tables = JSON.parse(new TextDecoder().decode(result.out));
  showSettings(tables.settings);
  fillTable(
    "topics",
    tables.topics.map((t) => [String(t.slot), shown(t.name), shown(t.description)]),
  );
  fillTable(
    "events",
    tables.events.map((e) => [
      String(e.slot),
      time(e),
      shown(e.type),
      String(e.number),
      e.o ? "yes" : "no",
    ]),
  );
  drawTimetable($("timetable"), $("timetable-text"), tables.events, shown);
  const made = tables.files.filter((f) => !f.present);
  $("data-files").textContent =
    made.length === 0
      ? "Every data file is there; vok-setup makes none."
      : "The page makes no data file. Run vok-setup where the board is, and it makes " +
        made.map((f) => `${f.name} (${f.size} bytes)`).join(", ") +
        ", if the rest of the board stays as it is here.";
}

// Each field of ZIBBA.SYS as the disk has it beside the one vok-setup
// writes, those that change marked; none where no ZIBBA.SYS was opened.
async function showRecordCompared() {
  const result = await recordLatest();
  if (!result) return;
  const { stored, fields } = JSON.parse(new TextDecoder().decode(result.out));
  const none = $("compared-none");
  none.hidden = stored;
  none.textContent = stored
    ? ""
    : "No ZIBBA.SYS was opened, so none on the disk to compare: vok-setup writes a new one.";
  fillTable(
    "compared",
    fields.map((f) => [
      f.field,
      String(f.offset),
      shown(f.disk),
      shown(f.setup) + (f.changed && f.disk === f.setup ? " (other bytes behind it)" : ""),
      f.changed ? "yes" : "",
    ]),
  );
  const rows = $("compared").tBodies[0].rows;
  fields.forEach((f, i) => {
    if (!f.changed) return;
    for (const cell of [rows[i].cells[2], rows[i].cells[3]]) {
      const mark = document.createElement("mark");
      mark.textContent = cell.textContent;
      cell.replaceChildren(mark);
    }
  });
}

function showStreams(id, result) {
  const region = $(id);
  showLongText(region.querySelector(".out"), result.out);
  region.querySelector(".err").textContent = decodeOutput(result.err);
}

// The findings follow each keystroke at once; the tables and what setup
// prints follow once the typing pauses, so that a keystroke waits for check
// alone. Opening files shows the findings and the tables at once.
const PAUSE_MS = 150;
let pauseTimer = 0;
function afterPause({ typed }) {
  clearTimeout(pauseTimer);
  pauseTimer = setTimeout(async () => {
    if (typed) {
      showTables();
      showBoardFiles();
    }
    const compiled = await compileLatest();
    if (compiled) showStreams("setup-messages", compiled);
  }, PAUSE_MS);
}

// The findings and the tables of the board as its files now are, drawn.
function refresh() {
  view.dispatch({ effects: filesChanged.of(null) });
  forceLinting(view);
  afterPause({ typed: false });
  return Promise.all([checkBoardNow(), showTables()]);
}

const nf = (n) => n.toLocaleString("en-US");
const bytesText = (n) => (n === 1 ? "1 byte" : `${n.toLocaleString("en-US")} bytes`);

// An edited VOK.SET whose draft is not kept says so beside its name.
const EDITED_MARKS = {
  refused: " (edited; no draft is kept: the browser's storage refused it)",
  none: " (edited; no draft is kept: this browser keeps none for this page)",
};

// The board's files, each with its size and a control that takes it out of
// the board; then what was not taken, and why.
function showBoardFiles() {
  const list = $("board");
  list.replaceChildren();
  const entries = [...state.files].map(([name, file]) => [name, file.size, ""]);
  if (state.startupPresent) {
    const mark = state.edited
      ? (EDITED_MARKS[state.draft] ?? " (edited)")
      : state.startupFrom
        ? ` (${state.startupFrom})`
        : "";
    entries.push([state.startupName, startupBytes().bytes.length, mark]);
  }
  entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  for (const [name, size, mark] of entries) {
    const item = document.createElement("li");
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Remove";
    remove.setAttribute("aria-label", `Remove ${name}`);
    remove.addEventListener("click", () => removeFile(name));
    item.append(`${name}${mark}, ${bytesText(size)} `, remove);
    list.append(item);
  }
  // An empty list is none: the line below says so.
  list.hidden = entries.length === 0;
  const said = [];
  if (entries.length === 0) said.push("No file opened yet.");
  if (state.notText) {
    said.push(
      `${state.notText.name} is plainly not text (${state.notText.why}): check takes it ` +
        "as it is, its findings are below, and it downloads as it is; the editor shows it " +
        "when asked.",
    );
  }
  if (state.fromLink) {
    said.push(
      `${state.fromLink} came from the link this page was opened by; nothing was uploaded.`,
    );
  }
  for (const name of state.kept) {
    said.push(`${name} opened was not taken: the ${name} edited here stays, as asked.`);
  }
  const missing = (state.draftFiles ?? []).filter((name) => !state.files.has(name));
  if (missing.length > 0) {
    said.push(
      `The draft of ${state.startupName} came back without the files it was checked with ` +
        `(${missing.join(", ")}): its findings are of this board, not of that one, ` +
        "until they are opened too.",
    );
  }
  // A file of another name is no board file, and says so.
  if (state.refused.length > 0) {
    said.push(
      `Not taken, as no board file has that name: ${state.refused.map((r) => r.file.name).join(", ")} ` +
        `(the board's files are ${BOARD_NAMES.slice(0, -1).join(", ")} and ${BOARD_NAMES.at(-1)}; rename it).`,
    );
  }
  const status = $("board-files");
  status.replaceChildren(said.join(" "));
  if (state.notText) {
    const edit = document.createElement("button");
    edit.type = "button";
    edit.textContent = "Edit it anyway";
    edit.addEventListener("click", editAnyway);
    status.append(" ", edit);
  }
  for (const { file, as } of state.refused) {
    if (!as) continue;
    const take = document.createElement("button");
    take.type = "button";
    take.textContent = `Take ${file.name} as ${as}`;
    take.addEventListener("click", () => {
      state.refused = state.refused.filter((r) => r.file !== file);
      queueOpen([new File([file], as)]);
    });
    status.append(" ", take);
  }
  $("download-index").disabled = findFile(INDEX)[0] === null;
  showWhatIsChecked();
  showLink();
}

// The link that holds VOK.SET as it now is.
function showLink() {
  const share = $("share");
  share.hidden = !state.startupPresent;
  if (share.hidden) return;
  const { bytes, unmapped } = startupBytes();
  const link = unmapped.length === 0 ? linkTo(state.startupName, bytes) : null;
  $("share-link").hidden = link === null;
  if (link) $("share-link").href = link;
  $("share-text").textContent =
    unmapped.length > 0
      ? "No link while VOK.SET has characters that code page 437 lacks."
      : link === null
        ? `No link for a VOK.SET over ${nf(LINK_AT_MOST)} bytes: download it instead.`
        : "";
}

// Beside the findings: where the VOK.SET that check reads is no file of the
// board, what the page took it from, and what to save where.
function showWhatIsChecked() {
  const about = $("check-about");
  const [system] = findFile(SYSTEM);
  about.hidden = !state.startupFrom || !system;
  if (about.hidden) return;
  const count = state.withoutDump;
  const without =
    count === null
      ? ""
      : ` On the files opened alone, with no VOK.SET, vok-config check gives ${
          count === 1 ? "1 finding" : `${nf(count)} findings`
        }.`;
  about.textContent =
    `No VOK.SET was opened: the page made this one from the dump of ${system}, and the ` +
    `findings here are of the board with it.${without} To keep it, download VOK.SET ` +
    `and save it as VOK.SET in the board's directory, beside ${system}; vok-setup there ` +
    "then reads it.";
}

// ---- opening files

async function readFile(file) {
  if (![STARTUP, SYSTEM, INDEX].includes(boardName(file.name)) && file.size > SIZE_ONLY_FROM) {
    return HostFile.sizeOnly(file.size);
  }
  return new HostFile(new Uint8Array(await file.arrayBuffer()));
}

// Replacing a VOK.SET edited here asks first.
function mayReplaceEdits(name) {
  return (
    !state.edited ||
    window.confirm(`Replace ${name} as edited here? The edits made to it are lost.`)
  );
}

// The VOK.SET that the programs take (the first of its twins) in the
// editor, the others among the files; a new first one from the files. The
// VOK.SET that the editor held stays on the board, edits and all.
function placeStartup() {
  const names = new Map([...state.files].map(([name]) => [name, new HostFile(new Uint8Array(0))]));
  if (state.startupPresent) names.set(state.startupName, new HostFile(new Uint8Array(0)));
  const first = namesCall(names).find(([name]) => name === STARTUP)[1][0] ?? null;
  if (first === null || (state.startupPresent && first === state.startupName)) return;
  // A VOK.SET made from a dump is no file of the board until it is edited.
  if (state.startupPresent && (!state.startupFrom || state.edited)) {
    state.files.set(state.startupName, new HostFile(startupBytes().bytes));
  }
  const file = state.files.get(first);
  state.startupName = first;
  state.startupFrom = null;
  state.notText = null;
  state.draftFiles = null;
  const why = whyNotText(file.contents());
  if (why) {
    // Held as it is, for check; the editor shows nothing of it.
    state.notText = { name: first, why };
    state.startupOriginal = null;
    state.startupOriginalBytes = null;
    state.startupPresent = false;
    setEditorText("", false);
    return;
  }
  state.files.delete(first);
  editStartup(file.contents());
}

// The VOK.SET that is plainly no text, in the editor all the same: its
// bytes as they are, each control byte as its mark.
function editAnyway() {
  state.pending = state.pending.then(() => {
    if (!state.notText) return null;
    const { name } = state.notText;
    const file = state.files.get(name);
    state.files.delete(name);
    state.notText = null;
    state.startupName = name;
    editStartup(file.contents());
    return boardChanged();
  });
}

// Bytes as VOK.SET, in the editor. Until it is edited, VOK.SET is these
// bytes, which its text encodes back to: they are not encoded again.
function editStartup(bytes) {
  state.startupOriginalBytes = bytes;
  state.startupOriginal = decodeFile(bytes);
  state.startupPresent = true;
  // The editor's lines are the very strings of the file opened, which each
  // edit's lines are compared with as they are encoded.
  setEditorText(Text.of(state.startupOriginal.lines));
  encoded = {
    doc: view.state.doc,
    original: state.startupOriginal,
    bytes: { bytes, unmapped: [] },
  };
}

// Without a VOK.SET, a system file's dump is the startup file to start from.
async function startFromDump() {
  if (state.startupPresent || state.notText || findFile(SYSTEM)[0] === null) return;
  const dump = await run("dump");
  if (dump.out.length === 0) return;
  state.startupName = STARTUP;
  state.startupFrom = `the dump of ${findFile(SYSTEM)[0]}`;
  editStartup(dump.out);
}

// What the board shows after its files changed: the dump, the listing (made
// once here, not at each keystroke), the findings and the tables.
async function boardChanged() {
  showFirstFindingsAgain($("findings"));
  // The files go to the worker once, before any call over them; from here
  // a check is of the board as it now is (the linter may ask for one while
  // the listing is made).
  runner.setFiles(state.files);
  ++boardVersion;
  await startFromDump();
  // What check gives on the files opened, without the VOK.SET made from the
  // dump: said beside the findings, which are of the board with it.
  state.withoutDump = null;
  if (state.startupFrom) {
    const without = await run("check_records", [], null);
    state.withoutDump = checkRecords(without.out).findings.length;
  }
  const dump = run("dump");
  const listing = await run("list");
  showStreams("listing", listing);
  showStreams("dump", await dump);
  showBoardFiles();
  await refresh();
}

// Files opened are added to the board: each replaces only the file of its
// own name as spelled (a name that differs in case is a twin, as in a
// directory).
async function openFiles(list, fromLink = false) {
  const all = [...list];
  state.kept = [];
  state.fromLink = fromLink ? all[0].name : null;
  state.refused = all
    .filter((f) => boardName(f.name) === null)
    .map((file) => ({ file, as: looksLike(file.name) }));
  const chosen = all.filter((f) => boardName(f.name) !== null);
  const read = await Promise.all(chosen.map(async (f) => [f.name, await readFile(f)]));
  for (const [name, file] of read) {
    const editorFile = state.startupPresent && name === state.startupName;
    if (editorFile) {
      if (!mayReplaceEdits(name)) {
        state.kept.push(name);
        continue;
      }
      // The file opened takes the editor's place.
      state.startupPresent = false;
      state.edited = false;
      forgetDraft();
    }
    if (state.notText?.name === name) state.notText = null;
    state.files.set(name, file);
  }
  // A VOK.SET made from a dump gives way to one opened.
  if (state.startupFrom && !state.edited && findFile(STARTUP)[0] !== null) {
    state.startupPresent = false;
  }
  placeStartup();
  await boardChanged();
  document.body.dataset.opened = String(Number(document.body.dataset.opened ?? 0) + 1);
}

function queueOpen(list, fromLink = false) {
  const files = [...list];
  state.pending = state.pending.then(() => openFiles(files, fromLink));
  return state.pending;
}

// The startup file that the page's address holds after its "#", opened.
function openFromLink() {
  const file = fileOfFragment(location.hash);
  if (file && boardName(file.name) === STARTUP) {
    queueOpen([new File([file.bytes], file.name)], true);
  }
}
window.addEventListener("hashchange", openFromLink);

// Takes a file out of the board; an edited VOK.SET asks first.
function removeFile(name) {
  state.pending = state.pending.then(async () => {
    if (state.startupPresent && name === state.startupName) {
      if (!mayReplaceEdits(name)) return;
      state.startupPresent = false;
      state.startupOriginal = null;
      state.startupOriginalBytes = null;
      state.startupFrom = null;
      state.startupName = STARTUP;
      forgetDraft();
      setEditorText("");
    } else {
      state.files.delete(name);
      if (state.notText?.name === name) {
        state.notText = null;
        setEditorText("");
      }
    }
    placeStartup();
    await boardChanged();
  });
}

// ---- the drafts (draft.js): this tab's, kept once the typing pauses, and
// those left by tabs closed, offered

// The drafts of this browser, or null where it keeps none.
const draftsOpened = Drafts.open().then((drafts) => {
  if (drafts) drafts.onRenamed = keepDraftNow;
  return drafts;
});

let draftTimer = 0;
let draftsAsked = 0;

function keepDraftSoon() {
  clearTimeout(draftTimer);
  draftTimer = setTimeout(keepDraftNow, PAUSE_MS);
}

// Keeps the draft of VOK.SET as it is now; says beside the file when it
// cannot be kept.
async function keepDraftNow() {
  clearTimeout(draftTimer);
  if (!state.edited) return;
  const asked = ++draftsAsked;
  const drafts = await draftsOpened;
  if (!state.edited) return;
  const kept = drafts
    ? await drafts.keep(state.startupName, view.state.doc.toString(), state.startupOriginalBytes, [
        ...state.files.keys(),
      ])
    : false;
  if (asked !== draftsAsked) return;
  const draft = kept ? "kept" : drafts ? "refused" : "none";
  if (draft !== state.draft) {
    state.draft = draft;
    showBoardFiles();
  }
}

function forgetDraft() {
  clearTimeout(draftTimer);
  ++draftsAsked;
  state.draft = null;
  state.draftFiles = null;
  draftsOpened.then((drafts) => drafts?.drop());
}

// Where a draft was edited first: the number of its first line that differs
// from the file it was made from, and that line.
function firstEdit(draft) {
  const lines = draft.text.split("\n");
  const before = draft.original ? decodeFile(draft.original).lines : [];
  let at = 0;
  while (at < lines.length && at < before.length && lines[at] === before[at]) ++at;
  return { line: at + 1, text: lines[Math.min(at, lines.length - 1)] };
}

// Each draft left (by this tab before it was reloaded, or by a tab closed)
// offered: restored in the editor, or discarded.
async function offerDrafts() {
  const drafts = await draftsOpened;
  const left = drafts ? await drafts.left() : [];
  const list = $("drafts");
  list.replaceChildren();
  list.hidden = left.length === 0;
  left.forEach((draft, i) => {
    const several = left.length > 1;
    const item = document.createElement("li");
    const text = document.createElement("span");
    text.className = "draft-text";
    let said = `A draft of ${draft.name} edited on this page before is kept in this browser`;
    if (several) {
      const edit = firstEdit(draft);
      const shown = edit.text.length > 40 ? `${edit.text.slice(0, 40)}…` : edit.text;
      said =
        `Draft ${i + 1}: ${said}, of ${draft.text.split("\n").length.toLocaleString("en-US")} ` +
        `lines, first edited on line ${edit.line} ("${shown}")`;
    }
    text.textContent = `${said}.`;
    const button = (label, action) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = several ? `${label} draft ${i + 1}` : `${label} the draft`;
      b.addEventListener("click", () => {
        item.remove();
        list.hidden = list.children.length === 0;
        action();
      });
      return b;
    };
    item.append(
      text,
      " ",
      button("Restore", () => restoreDraft(draft, drafts)),
      " ",
      button("Discard", () => drafts.drop(draft.tab)),
    );
    list.append(item);
  });
  document.body.dataset.drafts = "offered";
}

// A draft in the editor, as an edit of the file it was made from; it is
// this tab's draft from then on.
function restoreDraft(draft, drafts) {
  state.pending = state.pending.then(async () => {
    if (state.startupPresent && !mayReplaceEdits(state.startupName)) return null;
    if (state.startupPresent && !state.edited && !state.startupFrom) {
      state.files.set(state.startupName, new HostFile(startupBytes().bytes));
    }
    state.startupName = draft.name;
    state.files.delete(draft.name);
    state.startupOriginalBytes = draft.original ?? null;
    state.startupOriginal = draft.original ? decodeFile(draft.original) : null;
    state.startupPresent = true;
    state.startupFrom = null;
    state.notText = null;
    state.draftFiles = draft.files ?? [];
    setEditorText(state.startupOriginal ? state.startupOriginal.text : "");
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: draft.text } });
    await keepDraftNow();
    if (draft.tab !== drafts.tab) await drafts.drop(draft.tab);
    return boardChanged();
  });
}

// Leaving or reloading the page with VOK.SET edited asks first.
window.addEventListener("beforeunload", (event) => {
  if (!state.edited) return;
  event.preventDefault();
  event.returnValue = "";
});

$("files").addEventListener("change", (event) => {
  queueOpen(event.target.files);
  // The same file chosen again, changed or not, is read again.
  event.target.value = "";
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  queueOpen(event.dataTransfer.files);
});

// ---- downloads

function download(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function say(text) {
  $("download-status").textContent = text;
}

// A character of VOK.SET that code page 437 lacks has no byte in either
// download: both are refused, saying where. True when one was.
function refusedForUnmapped() {
  const { unmapped } = startupBytes();
  if (!state.startupPresent || unmapped.length === 0) return false;
  say(
    `VOK.SET has characters that code page 437 lacks (line ${unmapped[0].line}); ` +
      "change them first.",
  );
  return true;
}

$("download-sys").addEventListener("click", async () => {
  if (refusedForUnmapped()) return;
  const result = await run("compile", [SYSTEM]);
  const entry = [...result.files].find(([name]) => boardName(name) === SYSTEM);
  if (result.code !== 0 || !entry) {
    say("vok-setup would not write ZIBBA.SYS for this board: " + decodeOutput(result.out));
    return;
  }
  download(entry[0], entry[1].contents());
  say(`${entry[0]} downloaded: the file that vok-setup leaves for this board.`);
});

$("download-set").addEventListener("click", () => {
  // A VOK.SET that is plainly no text downloads as it was opened.
  if (state.notText) {
    const { name } = state.notText;
    download(name, state.files.get(name).contents());
    say(`${name} downloaded as it was opened.`);
    return;
  }
  if (refusedForUnmapped()) return;
  download(state.startupName, startupBytes().bytes);
  say(`${state.startupName} downloaded as edited.`);
  // What was downloaded is saved: no longer edited, nor made from anything.
  state.saved = view.state.doc;
  state.startupFrom = null;
  if (state.edited) {
    state.edited = false;
    forgetDraft();
  }
  showBoardFiles();
});

$("download-index").addEventListener("click", async () => {
  const result = await run("convert", [INDEX]);
  const entry = [...result.files].find(([name]) => boardName(name) === INDEX);
  if (result.code !== 0 || !entry) {
    say("vok-idxconv could not convert the index: " + decodeOutput(result.out));
    return;
  }
  download(entry[0], entry[1].contents());
  say(`${entry[0]} downloaded, converted to the 2b layout.`);
});

// ---- start: the first script has the module, the first findings, and the
// files opened before this script ran (the chooser's files, should they have
// come before even that script did).

state.programs = globalThis.vokBoot.programs;
state.keywords = keywordsOf(state.programs);
runner = new Runner(state.programs, $("worker-script").textContent);
// Whether a call of the module is under way (tests wait for none), and
// where the calls run.
runner.onBusy = (busy) => {
  document.body.dataset.busy = String(busy);
  document.body.dataset.runs = runner.worker ? "worker" : "page";
};
document.body.dataset.busy = "false";
makeEditor();
followScheme(() => view);
showKeyboardHelp($("keys"));
showBoardFiles();
state.pending = boardChanged();
offerDrafts();
const early = globalThis.vokBoot.takeEarlyFiles();
if (early.length === 0 && $("files").files.length > 0) early.push([...$("files").files]);
for (const list of early) queueOpen(list);
openFromLink();
document.body.dataset.ready = "true";
