// The board's page: the files the operator opens are the board, as if they
// were its directory; VOK.SET is edited here and checked as it is typed; the
// programs' own code (the module) does every check, compilation, dump,
// listing and conversion. Nothing leaves the page but the downloads.
import { EditorState } from "@codemirror/state";
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { lintGutter, lintKeymap, previousDiagnostic, setDiagnostics } from "@codemirror/lint";
import { decodeFile, decodeOutput, encodeFile } from "./cp437.js";
import { checkRecords, findingText, showCheckStatus, showFindings } from "./findings.js";
import { HostFile } from "./module.js";
import { keywordsOf, startupHelp } from "./startup_help.js";
import { drawTimetable } from "./timetable.js";

const STARTUP = "VOK.SET";
const SYSTEM = "ZIBBA.SYS";
const INDEX = "ZIBBA.IDX";
// The board's file names, from the programs' own table of them.
const BOARD_NAMES = String.fromCharCode(...globalThis.vokBoot.programs.call("names", new Map()).out)
  .split("\n")
  .filter((name) => name !== "");
// Data files larger than this are held by their size alone: check reads no
// byte of them.
const SIZE_ONLY_FROM = 16 << 20;

const $ = (id) => document.getElementById(id);

const state = {
  programs: null,
  // The module's keywords, for completion and hover.
  keywords: null,
  // VOK.SET was typed in since it was opened.
  edited: false,
  // The board's files other than VOK.SET, by their name as spelled.
  files: new Map(),
  // VOK.SET: its name as spelled, and the file as opened (null: none yet).
  startupName: STARTUP,
  startupOriginal: null,
  // Whether the board has a VOK.SET: opened, made from the dump, or typed.
  startupPresent: false,
  // The opening in hand: files are taken in the order opened.
  pending: Promise.resolve(),
};

function boardName(name) {
  const upper = name.replace(/[a-z]/g, (c) => c.toUpperCase());
  return BOARD_NAMES.find((n) => n === upper) ?? null;
}

function findFile(board) {
  for (const [name, file] of state.files) if (boardName(name) === board) return [name, file];
  return [null, null];
}

// ---- the editor, made once the first findings are shown

let view = null;

// The editor's extensions; a file opened starts a new state with them, so
// that undo never reaches back past the file opened.
function editorExtensions() {
  return [
    lineNumbers(),
    lintGutter(),
    history(),
    drawSelection(),
    highlightSpecialChars(),
    highlightActiveLine(),
    EditorState.lineSeparator.of("\n"),
    keymap.of([
      ...defaultKeymap,
      ...historyKeymap,
      ...lintKeymap,
      { key: "Shift-F8", run: previousDiagnostic },
    ]),
    startupHelp(() => state.keywords),
    EditorView.contentAttributes.of({ "aria-label": STARTUP }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) {
        state.startupPresent = true;
        if (!state.edited) {
          state.edited = true;
          showBoardFiles();
        }
        refresh({ typed: true });
      }
    }),
  ];
}

function makeEditor() {
  view = new EditorView({
    parent: $("editor"),
    state: EditorState.create({ doc: "", extensions: editorExtensions() }),
  });
}

function setEditorText(text) {
  view.setState(EditorState.create({ doc: text, extensions: editorExtensions() }));
  state.edited = false;
}

function goToLine(number) {
  const line = view.state.doc.line(Math.min(Math.max(number, 1), view.state.doc.lines));
  view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
  view.focus();
}

// ---- the board as the programs see it

function startupBytes() {
  return encodeFile(view ? view.state.doc.toString() : "", state.startupOriginal);
}

// The board for a call: the opened files, and VOK.SET as edited. Files the
// call writes into are copies.
function board(copies = []) {
  const files = new Map();
  for (const [name, file] of state.files) {
    files.set(name, copies.includes(boardName(name)) ? file.copy() : file);
  }
  if (state.startupPresent) files.set(state.startupName, new HostFile(startupBytes().bytes));
  return files;
}

function run(name, copies) {
  return state.programs.call(name, board(copies));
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
        return { from: line.from + edit.first_column - 1, to: line.from + edit.end_column - 1,
          insert: edit.text };
      });
      editor.dispatch({ changes });
    },
  };
}

function showBoardFindings() {
  const { unmapped } = startupBytes();
  const result = run("check_records");
  const findings = checkRecords(result.out).findings;
  for (const { line, ch } of unmapped) {
    findings.unshift({ file: state.startupName, line, first_column: 0, last_column: 0,
      severity: "error", code: "not-in-code-page",
      message: `"${ch}" is not in code page 437; the board's files have no byte for it`, fixes: [] });
  }
  // A keystroke that changes no finding redraws none: the editor carries the
  // marks along with the text.
  const shown = `${state.startupName}\n${findings.map(findingText).join("\n")}`;
  if (shown === state.shownFindings) return result;
  state.shownFindings = shown;
  showFindings($("findings"), findings, state.startupName, goToLine);
  const diagnostics = [];
  for (const finding of findings) {
    if (finding.file !== state.startupName || finding.line === 0) continue;
    if (!view || finding.line > view.state.doc.lines) continue;
    const line = view.state.doc.line(finding.line);
    // A finding about part of the line marks that part.
    const part = finding.first_column > 0 && finding.last_column <= line.length;
    diagnostics.push({
      from: part ? line.from + finding.first_column - 1 : line.from,
      to: part ? line.from + finding.last_column : line.to,
      severity: finding.severity === "note" ? "info" : finding.severity,
      message: findingText(finding),
      source: finding.code,
      actions: finding.fixes.map(lintAction),
    });
  }
  if (view) view.dispatch(setDiagnostics(view.state, diagnostics));
  // A character without a byte is an error of the board's startup file too.
  showCheckStatus($("check-status"), unmapped.length > 0 ? 1 : result.code);
  return result;
}

function cell(row, text, header = false) {
  const td = document.createElement(header ? "th" : "td");
  if (header) td.scope = "row";
  td.textContent = text;
  row.append(td);
}

function fillTable(id, rows) {
  const body = $(id).tBodies[0];
  body.replaceChildren();
  for (const values of rows) {
    const row = document.createElement("tr");
    values.forEach((value, i) => cell(row, value, i === 0));
    body.append(row);
  }
}

// Texts from the module come as one character per byte.
const shown = (text) => decodeOutput(Uint8Array.from(text, (c) => c.charCodeAt(0)));
const time = (event) => `${event.hour}:${String(event.minute).padStart(2, "0")}`;

function showTables() {
  const tables = JSON.parse(new TextDecoder().decode(run("tables").out));
  fillTable(
    "settings",
    tables.settings.map((s) => [
      shown(s.keyword),
      typeof s.value === "string" ? shown(s.value) : String(s.value),
      typeof s.default === "string" ? shown(s.default) : String(s.default),
      s.source,
    ]),
  );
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

function showStreams(id, result) {
  const region = $(id);
  region.querySelector(".out").textContent = decodeOutput(result.out);
  region.querySelector(".err").textContent = decodeOutput(result.err);
}

// The findings follow each keystroke at once; the tables and what setup
// prints follow once the typing pauses, so that a keystroke waits for check
// alone. Opening files shows the tables at once.
const PAUSE_MS = 150;
let pauseTimer = 0;
function refresh({ typed = false } = {}) {
  if (!state.programs) return;
  showBoardFindings();
  performance.mark("findings");
  if (!typed) showTables();
  clearTimeout(pauseTimer);
  pauseTimer = setTimeout(() => {
    if (typed) showTables();
    showStreams("setup-messages", run("compile", [SYSTEM]));
  }, PAUSE_MS);
}

function showBoardFiles() {
  const names = [...state.files.keys()];
  if (state.startupOriginal) names.unshift(state.startupName);
  // VOK.SET as typed is marked so, until a file is opened in its place.
  if (state.edited && names[0] === state.startupName) names[0] += " (edited)";
  let text = names.length === 0 ? "No file opened yet." : `The board: ${names.join(", ")}.`;
  // A file of another name is no board file, and says so.
  if (state.refused?.length > 0) {
    text += ` Not taken, as no board file has that name: ${state.refused.join(", ")} ` +
      "(the board's files are VOK.SET, ZIBBA.SYS, ZIBBA.IDX, ZIBBA.DAT and ZIBBA.CLR; rename it).";
  }
  $("board-files").textContent = text;
  $("download-index").disabled = findFile(INDEX)[0] === null;
}

// ---- opening files

async function readFile(file) {
  if (boardName(file.name) !== INDEX && boardName(file.name) !== SYSTEM &&
      file.size > SIZE_ONLY_FROM) {
    return HostFile.sizeOnly(file.size);
  }
  return new HostFile(new Uint8Array(await file.arrayBuffer()));
}

async function openFiles(list) {
  const chosen = [...list].filter((f) => boardName(f.name) !== null);
  state.refused = [...list].filter((f) => boardName(f.name) === null).map((f) => f.name);
  const read = await Promise.all(chosen.map(async (f) => [f.name, await readFile(f)]));
  state.files = new Map();
  state.shownFindings = null;
  state.startupOriginal = null;
  state.startupName = STARTUP;
  state.startupPresent = false;
  read.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  let startup = null;
  for (const [name, file] of read) {
    if (boardName(name) === STARTUP) {
      // Of two names that differ only in case, the programs take the first.
      if (!startup) {
        startup = file;
        state.startupName = name;
      }
    } else {
      state.files.set(name, file);
    }
  }
  let text = "";
  if (startup) {
    state.startupOriginal = decodeFile(startup.contents());
    text = state.startupOriginal.text;
  } else if (findFile(SYSTEM)[0] !== null) {
    // A system file alone: its dump is the startup file to start from.
    const dump = run("dump");
    if (dump.out.length > 0) {
      state.startupOriginal = decodeFile(dump.out);
      text = state.startupOriginal.text;
    }
  }
  setEditorText(text);
  state.startupPresent = startup !== null || text !== "";
  showStreams("dump", run("dump"));
  performance.mark("list-start");
  const listing = run("list");
  performance.mark("list-run");
  showStreams("listing", listing);
  performance.mark("list-end");
  showBoardFiles();
  refresh();
  // What the benchmark reads: the module's memory stays a few batches.
  document.body.dataset.moduleMemory = String(state.programs.exports.memory.buffer.byteLength);
  document.body.dataset.opened = String(Number(document.body.dataset.opened ?? 0) + 1);
}

function queueOpen(list) {
  const files = [...list];
  state.pending = state.pending.then(() => openFiles(files));
  return state.pending;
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

$("download-sys").addEventListener("click", () => {
  const result = run("compile", [SYSTEM]);
  const entry = [...result.files].find(([name]) => boardName(name) === SYSTEM);
  if (result.code !== 0 || !entry) {
    say("vok-setup would not write ZIBBA.SYS for this board: " + decodeOutput(result.out));
    return;
  }
  download(entry[0], entry[1].contents());
  say(`${entry[0]} downloaded: the file that vok-setup leaves for this board.`);
});

$("download-set").addEventListener("click", () => {
  const { bytes, unmapped } = startupBytes();
  if (unmapped.length > 0) {
    say(`VOK.SET has characters that code page 437 lacks (line ${unmapped[0].line}); ` +
        "change them first.");
    return;
  }
  download(state.startupName, bytes);
  say(`${state.startupName} downloaded as edited.`);
});

$("download-index").addEventListener("click", () => {
  const result = run("convert", [INDEX]);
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
makeEditor();
showBoardFiles();
showStreams("dump", run("dump"));
showStreams("listing", run("list"));
refresh();
const early = globalThis.vokBoot.takeEarlyFiles();
if (early.length === 0 && $("files").files.length > 0) early.push([...$("files").files]);
for (const list of early) queueOpen(list);
document.body.dataset.ready = "true";
