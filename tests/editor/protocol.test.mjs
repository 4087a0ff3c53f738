// `vok-config lsp` as the built program answers the Language Server Protocol:
// a table of exchanges, each a run of the server with messages in on
// standard input, and the messages it writes back, its standard error and
// its exit code; malformed messages among them, which never end it.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, renameSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { frame, messagesOf, onMessages } from "./lsp_frames.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const native = resolve(process.env.VOK_NATIVE_DIR ?? join(root, "build/dev"));
const vokConfig = join(native, "vok-config");

const board = mkdtempSync(join(tmpdir(), "vok-lsp-"));
after(() => rmSync(board, { recursive: true, force: true }));
writeFileSync(join(board, "ZIBBA.CLR"), "");
const uri = pathToFileURL(join(board, "VOK.SET")).href;

const request = (id, method, params = {}) => ({ jsonrpc: "2.0", id, method, params });
const notify = (method, params = {}) => ({ jsonrpc: "2.0", method, params });
const initialize = (capabilities = {}) => request(1, "initialize", { capabilities });
const open = (text, at = uri) =>
  notify("textDocument/didOpen", {
    textDocument: { uri: at, languageId: "vokset", version: 1, text },
  });
const position = (line, character) => ({ textDocument: { uri }, position: { line, character } });

// Runs the server over the messages; what it wrote, parsed.
function exchange(messages) {
  const input = Buffer.concat(messages.map((m) => (Buffer.isBuffer(m) ? m : frame(m))));
  const run = spawnSync(vokConfig, ["lsp"], {
    input,
    cwd: board,
    timeout: 60000,
    maxBuffer: 1 << 28,
  });
  return { out: messagesOf(run.stdout), stderr: run.stderr.toString(), code: run.status };
}

// Runs the steps against a running server: a list of messages is written,
// then awaited until the answer to its last request has come; a function is
// called in between. Resolves to all that the server wrote, once it ends.
function exchangeWith(server, steps) {
  const out = [];
  let waiting = null;
  onMessages(server.stdout, (message) => {
    out.push(message);
    if (waiting && message.id === waiting.id) waiting.resolve();
  });
  const ended = new Promise((resolve) => server.on("close", resolve));
  return (async () => {
    for (const step of steps) {
      if (typeof step === "function") {
        step();
        continue;
      }
      const last = step.filter((m) => m.id !== undefined).at(-1);
      const answered = last && new Promise((resolve) => (waiting = { id: last.id, resolve }));
      server.stdin.write(Buffer.concat(step.map(frame)));
      if (answered) await answered;
    }
    server.stdin.end();
    await ended;
    return out;
  })();
}

const diagnosticsOf = (message) =>
  message.params.diagnostics.map((d) => [d.range.start.line, d.code]);
const published = (run) => run.out.filter((m) => m.method === "textDocument/publishDiagnostics");
// The codes of the startup file's own findings.
const codesOf = (message) =>
  message.params.diagnostics
    .filter((d) => !/^(data-file|system-file)/.test(d.code))
    .map((d) => d.code);
const range = (line, character, endLine, endCharacter) => ({
  start: { line, character },
  end: { line: endLine, character: endCharacter },
});
const change = (version, contentChanges, at = uri) =>
  notify("textDocument/didChange", { textDocument: { uri: at, version }, contentChanges });
// A request whose answer comes after the findings of every change before it.
const barrier = (id) => request(id, "textDocument/documentSymbol", { textDocument: { uri } });

test("the lifecycle, and the exit code with and without a shutdown", () => {
  const done = exchange([
    initialize(),
    notify("initialized"),
    request(2, "shutdown"),
    notify("exit"),
  ]);
  assert.equal(done.code, 0);
  assert.equal(done.stderr, "");
  assert.equal(done.out.length, 2);
  const capabilities = done.out[0].result.capabilities;
  assert.equal(capabilities.positionEncoding, "utf-16");
  assert.deepEqual(capabilities.textDocumentSync, {
    openClose: true,
    change: 2,
    save: { includeText: false },
  });
  assert.equal(capabilities.hoverProvider, true);
  assert.equal(capabilities.documentSymbolProvider, true);
  assert.deepEqual(done.out[0].result.serverInfo.name, "vok-config");
  assert.deepEqual(done.out[1], { jsonrpc: "2.0", id: 2, result: null });

  assert.equal(exchange([initialize(), notify("exit")]).code, 1);
  assert.equal(exchange([initialize()]).code, 1); // the input ends
  const late = exchange([
    initialize(),
    request(2, "shutdown"),
    request(3, "textDocument/hover", position(0, 0)),
    initialize(),
    notify("exit"),
  ]);
  assert.equal(late.out[2].error.code, -32600);
  assert.equal(late.out[3].error.code, -32600);
  assert.equal(late.code, 0);
});

test("malformed messages are answered, and the server goes on", () => {
  const run = exchange([
    request(9, "textDocument/hover", position(0, 0)), // before initialize
    initialize(),
    frame("{not json"),
    frame("[1, 2]"),
    frame('{"jsonrpc":"2.0","id":{"x":1},"method":"shutdown"}'),
    request(10, "initialize", { capabilities: {} }), // a second one
    { id: 11, method: "shutdown" }, // no "jsonrpc": "2.0"
    { jsonrpc: "1.0", method: "exit" },
    request(4, "no/such/method"),
    notify("no/such/notification"),
    Buffer.from("Content-Type: text/plain\r\n\r\n"), // no length: refused
    request(5, "textDocument/hover", position(0, 0)), // no such document
    request(6, "shutdown"),
    notify("exit"),
  ]);
  const answers = run.out.map((m) => [m.id ?? null, m.error?.code ?? "result"]);
  assert.deepEqual(answers, [
    [9, -32002],
    [1, "result"],
    [null, -32700],
    [null, -32600],
    [null, -32600],
    [10, -32600],
    [11, -32600],
    [null, -32600],
    [4, -32601],
    [5, -32602],
    [6, "result"],
  ]);
  assert.equal(run.stderr, "vok-config lsp: refused a message without a Content-Length\n");
  assert.equal(run.code, 0);

  // A length past 64 MiB is refused, read past and told; the open document
  // is not checked as if its copy were the editor's until a whole text comes.
  const huge = exchange([
    initialize(),
    open("nod 5\n"),
    request(2, "textDocument/hover", position(0, 0)),
    Buffer.from("Content-Length: 70000000\r\n\r\n"),
    Buffer.alloc(70000000, 32),
    request(3, "textDocument/hover", position(0, 0)),
    change(3, [{ range: range(0, 0, 0, 0), text: "x" }]),
    request(4, "textDocument/hover", position(0, 0)),
    change(4, [{ text: "nod 6\n" }]),
    request(5, "shutdown"),
  ]);
  assert.equal(huge.stderr, "vok-config lsp: refused a message of more than 64 MiB\n");
  const shown = huge.out.filter((m) => m.method === "window/showMessage");
  assert.equal(shown.length, 1);
  assert.equal(shown[0].params.type, 1);
  assert.match(shown[0].params.message, /more than 64 MiB was refused/);
  assert.deepEqual(
    published(huge).map((m) => [m.params.version, codesOf(m)]),
    [
      [1, ["not-a-command", "unknown-keyword"]],
      [1, [undefined]],
      [3, [undefined]],
      [4, ["not-a-command", "unknown-keyword"]],
    ],
  );
});

test("documents: diagnostics on open, after full and incremental changes, and none after close", () => {
  const run = exchange([
    initialize(),
    open("nod 5\nmessage-total 70000\n"),
    barrier(10),
    notify("textDocument/didChange", {
      textDocument: { uri, version: 2 },
      contentChanges: [
        { range: { start: { line: 0, character: 3 }, end: { line: 0, character: 3 } }, text: "e" },
      ],
    }),
    barrier(11),
    notify("textDocument/didChange", {
      textDocument: { uri, version: 3 },
      contentChanges: [{ text: "node=5\n" }],
    }),
    barrier(12),
    notify("textDocument/didSave", { textDocument: { uri } }),
    barrier(13),
    notify("textDocument/didClose", { textDocument: { uri } }),
    request(2, "shutdown"),
    notify("exit"),
  ]);
  const published = run.out.filter((m) => m.method === "textDocument/publishDiagnostics");
  assert.equal(published.length, 5);
  const own = (m) => diagnosticsOf(m).filter(([, code]) => !/^(data-file|system-file)/.test(code));
  assert.deepEqual(own(published[0]), [
    [0, "not-a-command"],
    [0, "unknown-keyword"],
    [1, "number-wraps"],
  ]);
  assert.deepEqual(own(published[1]), [[1, "number-wraps"]]);
  assert.deepEqual(own(published[2]), [
    [0, "incomplete-command"],
    [0, "equals-separator"],
  ]);
  assert.deepEqual(own(published[3]), own(published[2]));
  assert.deepEqual(published[4].params, { uri, diagnostics: [] });
  // A finding of another file stands on line 1 and names it.
  assert.ok(
    published[0].params.diagnostics.some(
      (d) => d.range.start.line === 0 && d.message.startsWith("ZIBBA.CLR: "),
    ),
  );
});

test("positions count UTF-16 units, or UTF-8 bytes where the client offers them", () => {
  const text = "modem-string \u00e9\u20ac\n"; // the euro sign is not in code page 437
  for (const [capabilities, encoding, range] of [
    [{}, "utf-16", [14, 15]],
    [{ general: { positionEncodings: ["utf-8", "utf-16"] } }, "utf-8", [15, 18]],
  ]) {
    const run = exchange([
      initialize(capabilities),
      open(text),
      request(2, "shutdown"),
      notify("exit"),
    ]);
    assert.equal(run.out[0].result.capabilities.positionEncoding, encoding);
    const lacking = run.out[1].params.diagnostics.find((d) => d.code === "not-in-code-page");
    assert.deepEqual([lacking.range.start.character, lacking.range.end.character], range, encoding);
    assert.equal(lacking.severity, 1);
    assert.match(lacking.message, /U\+20AC/);
  }
});

test("positions far along a line of a megabyte stand on the character they name", () => {
  // A character beyond the code page every eleventh, among others of one and two bytes.
  let line = "topic a ";
  for (let i = 0; line.length < 1 << 20; ++i) {
    line += i % 11 === 0 ? "\u{1F600}" : i % 7 ? "x" : "\u00e9";
  }
  const faces = line.split("\u{1F600}").length - 1;
  const bytes = Buffer.from(line);
  for (const [capabilities, slice] of [
    [{}, (from, to) => line.slice(from, to)],
    [
      { general: { positionEncodings: ["utf-8"] } },
      (from, to) => bytes.subarray(from, to).toString(),
    ],
  ]) {
    const run = exchange([
      initialize(capabilities),
      open(`zone 2\n${line}\n`),
      request(2, "shutdown"),
      notify("exit"),
    ]);
    const lacking = run.out[1].params.diagnostics.filter((d) => d.code === "not-in-code-page");
    assert.equal(lacking.length, faces);
    for (const d of lacking) {
      assert.equal(d.range.start.line, 1);
      assert.equal(slice(d.range.start.character, d.range.end.character), "\u{1F600}");
    }
  }
});

test("hover, completion, quick fixes and the outline", () => {
  const run = exchange([
    initialize(),
    open("nod 5\ntime-limit 45\nevent 2:30 10 \ntopic games Games\nmessage-total 70000\n"),
    request(2, "textDocument/hover", position(1, 3)),
    request(3, "textDocument/hover", position(1, 12)), // on the value
    request(4, "textDocument/completion", position(1, 0)),
    request(5, "textDocument/completion", position(2, 14)), // the event's type
    request(6, "textDocument/codeAction", {
      textDocument: { uri },
      range: { start: { line: 4, character: 0 }, end: { line: 4, character: 0 } },
      context: { diagnostics: [] },
    }),
    request(7, "textDocument/documentSymbol", { textDocument: { uri } }),
    request(8, "shutdown"),
    notify("exit"),
  ]);
  const result = (id) => run.out.find((m) => m.id === id).result;
  assert.match(result(2).contents.value, /^\*\*time-limit\*\*/);
  assert.deepEqual(result(2).range, {
    start: { line: 1, character: 0 },
    end: { line: 1, character: 10 },
  });
  // On the value: what it stores, its default and its range.
  assert.match(result(3).contents.value, /^\*\*time-limit\*\* stores `45`\. Default 60; /);
  assert.deepEqual(result(3).range, {
    start: { line: 1, character: 11 },
    end: { line: 1, character: 13 },
  });
  assert.equal(result(4).items.length, 17);
  assert.deepEqual(
    result(5).items.map((i) => i.label),
    [..."ABCDEFGHIJKLMNOPQRSTUVWX"],
  );
  assert.deepEqual(
    result(6).map((a) => [a.title, a.edit.changes[uri][0].newText]),
    [
      ["Write 4464, which vok-setup stores", "4464"],
      ["Write 65535, the largest value", "65535"],
    ],
  );
  assert.deepEqual(result(6)[0].edit.changes[uri][0].range, {
    start: { line: 4, character: 14 },
    end: { line: 4, character: 19 },
  });
  assert.deepEqual(
    result(7).map((group) => [group.name, group.children.map((c) => c.name)]),
    [
      ["settings", ["time-limit", "message-total"]],
      ["topics", ["games"]],
      ["events", ["event 2:30 10"]],
    ],
  );
});

test("a document of 100,000 lines, and a board whose directory cannot be entered", () => {
  const long = "node 5\n".repeat(100000);
  const elsewhere = pathToFileURL(join(board, "no-such-directory", "VOK.SET")).href;
  const run = exchange([
    initialize(),
    open(long),
    open("node 5\n", elsewhere),
    request(2, "shutdown"),
    notify("exit"),
  ]);
  assert.equal(run.code, 0);
  const [big, lost] = run.out.filter((m) => m.method === "textDocument/publishDiagnostics");
  // Line 3 on gives node again.
  assert.equal(big.params.diagnostics.filter((d) => d.code === "given-again").length, 99999);
  assert.deepEqual(
    lost.params.diagnostics.map((d) => [d.code, d.severity]),
    [["board-unreadable", 1]],
  );
  assert.match(lost.params.diagnostics[0].message, /cannot be entered: no such directory$/);
});

test("after a header that cannot be read, the next Content-Length is a message again", () => {
  const body = (id) => JSON.stringify(request(id, "no/such/method"));
  const run = exchange([
    initialize(),
    Buffer.from(`Content-Length: ${body(2).length}\n\n${body(2)}`), // LF alone
    Buffer.from(`\r\n\r\nContent-Length: \t${body(3).length} \r\n\r\n${body(3)}`), // blanks
    Buffer.from(`Content-Length: -5\r\n\r\n${body(90)}`),
    frame(request(4, "no/such/method")),
    Buffer.from(`Content-Length: five\r\n\r\n${body(91)}`),
    frame(request(5, "no/such/method")),
    Buffer.from(`Content-Length: ${body(92).length - 3}\r\n\r\n${body(92)}`), // short
    frame(request(6, "no/such/method")),
    Buffer.from(`Content-Type: text/plain\r\n\r\n${body(93)}`),
    frame(request(7, "no/such/method")),
    request(8, "shutdown"),
    notify("exit"),
  ]);
  assert.deepEqual(
    run.out.map((m) => [m.id ?? null, m.error?.code ?? "result"]),
    [
      [1, "result"],
      [2, -32601],
      [3, -32601],
      [4, -32601],
      [5, -32601],
      [null, -32700],
      [6, -32601],
      [7, -32601],
      [8, "result"],
    ],
  );
  assert.equal(
    run.stderr,
    [
      "a header whose Content-Length is no length",
      "a header whose Content-Length is no length",
      "bytes that are no message",
      "a message without a Content-Length",
    ]
      .map((why) => `vok-config lsp: refused ${why}\n`)
      .join(""),
  );
  assert.equal(run.code, 0);
});

// The text with the protocol's edits made (ASCII: a character is a byte).
function applied(text, edits) {
  const lines = text.split("\n");
  const sorted = [...edits].sort(
    (a, b) =>
      b.range.start.line - a.range.start.line || b.range.start.character - a.range.start.character,
  );
  for (const { range, newText } of sorted) {
    assert.equal(range.start.line, range.end.line);
    const line = lines[range.start.line];
    lines[range.start.line] =
      line.slice(0, range.start.character) + newText + line.slice(range.end.character);
  }
  return lines.join("\n");
}

test("formatting, the fix-all, and completion that replaces the whole word", () => {
  const text =
    "zone 2\nnet\t104\nnode 5 6\nmessage-topics 5 ; total\r\nnod 1\n; a comment\n* shown\ntime-l\nnode \n";
  const run = exchange([
    initialize(),
    open(text),
    request(2, "textDocument/formatting", {
      textDocument: { uri },
      options: { tabSize: 8, insertSpaces: true },
    }),
    request(3, "textDocument/codeAction", {
      textDocument: { uri },
      range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
      context: { diagnostics: [], only: ["source.fixAll"] },
    }),
    request(4, "textDocument/codeAction", {
      textDocument: { uri },
      range: { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } },
      context: { diagnostics: [] },
    }),
    request(5, "textDocument/completion", position(7, 6)), // time-l
    request(6, "textDocument/completion", position(5, 4)), // in the comment
    request(7, "textDocument/completion", position(6, 4)), // on the shown line
    request(8, "textDocument/completion", position(3, 20)), // after the semicolon
    request(9, "textDocument/completion", position(8, 5)), // node's value
    request(10, "shutdown"),
    notify("exit"),
  ]);
  assert.equal(run.code, 0);
  const result = (id) => run.out.find((m) => m.id === id).result;
  assert.equal(
    applied(text, result(2)),
    "zone           2\nnet            104\nnode           5 6\nmessage-topics 5 ; total\r\nnod 1\n" +
      "; a comment\n* shown\ntime-l\nnode \n",
  );
  // The fix-all is what vok-config check --fix makes of the file.
  const fixes = result(3);
  assert.deepEqual(
    fixes.map((a) => a.kind),
    ["source.fixAll"],
  );
  assert.equal(
    applied(text, fixes[0].edit.changes[uri]),
    "zone 2\nnet\t104\nnode 5\nmessage-total 5 ; total\r\nnod 1\n; a comment\n* shown\ntime-l\nnode \n",
  );
  // Without `only`, the quick fixes alone.
  assert.deepEqual(
    result(4).map((a) => [a.kind, a.title]),
    [["quickfix", "Remove the ignored words"]],
  );
  const timeLimit = result(5).items.find((i) => i.label === "time-limit");
  assert.deepEqual(timeLimit.textEdit, {
    range: { start: { line: 7, character: 0 }, end: { line: 7, character: 6 } },
    newText: "time-limit",
  });
  assert.ok(result(5).items.every((i) => i.textEdit.range.start.character === 0));
  assert.deepEqual(result(6).items, []);
  assert.deepEqual(result(7).items, []);
  assert.deepEqual(result(8).items, []);
  assert.deepEqual(
    result(9).items.map((i) => [i.label, i.detail]),
    [
      ["0", "the default"],
      ["on", "stores 1"],
      ["off", "stores 0"],
    ],
  );
});

test("inlay hints where setup stores otherwise than is written", () => {
  const text =
    "message-total 70000\nzone on\ntopic GeneralTalk Talk\nmodem-string atz\nnode 5\n" +
    "message-topics 5\nevent 2.30 60 A\nnod 5\n; zone 1\n";
  const run = exchange([
    initialize(),
    open(text),
    request(2, "textDocument/inlayHint", {
      textDocument: { uri },
      range: { start: { line: 0, character: 0 }, end: { line: 9, character: 0 } },
    }),
    request(3, "textDocument/inlayHint", {
      textDocument: { uri },
      range: { start: { line: 1, character: 0 }, end: { line: 1, character: 0 } },
    }),
    request(4, "shutdown"),
    notify("exit"),
  ]);
  const result = (id) => run.out.find((m) => m.id === id).result;
  assert.deepEqual(
    result(2).map((h) => [h.position.line, h.position.character, h.label]),
    [
      [0, 19, "\u2192 4464"],
      [1, 7, "\u2192 0"],
      [2, 17, "\u2192 generalt"],
      [3, 16, '\u2192 "ATZ"'],
      [5, 14, "\u2192 message-total"],
      [6, 10, "\u2192 2:00"],
    ],
  );
  assert.match(result(2)[0].tooltip.value, /^\*\*message-total\*\* stores `4464`\. Default 50;/);
  assert.deepEqual(
    result(3).map((h) => h.label),
    ["\u2192 0"],
  );
});

test("semantic tokens: keywords, numbers, times, texts, comments, shown lines, ignored words", () => {
  const text =
    "node 5 6 ; c\n* shown ; x\nevent 2:30 60 A o\ntopic tech Computers\nmodem-string atz\nnod 5\n";
  const run = exchange([
    initialize(),
    open(text),
    request(2, "textDocument/semanticTokens/full", { textDocument: { uri } }),
    request(3, "shutdown"),
    notify("exit"),
  ]);
  const { legend } = run.out[0].result.capabilities.semanticTokensProvider;
  const { data } = run.out.find((m) => m.id === 2).result;
  const tokens = [];
  for (let i = 0, line = 0, start = 0; i < data.length; i += 5) {
    line += data[i];
    start = data[i] === 0 ? start + data[i + 1] : data[i + 1];
    const type = legend.tokenTypes[data[i + 3]];
    const modifiers = legend.tokenModifiers.filter((_, bit) => data[i + 4] & (1 << bit));
    tokens.push([line, start, data[i + 2], [type, ...modifiers].join(".")]);
  }
  assert.deepEqual(tokens, [
    [0, 0, 4, "keyword"],
    [0, 5, 1, "number"],
    [0, 7, 1, "comment.deprecated"],
    [0, 9, 3, "comment"],
    [1, 0, 7, "macro"],
    [1, 8, 3, "comment"],
    [2, 0, 5, "keyword"],
    [2, 6, 4, "number"],
    [2, 11, 2, "number"],
    [2, 14, 3, "enumMember"],
    [3, 0, 5, "keyword"],
    [3, 6, 4, "string"],
    [3, 11, 9, "string"],
    [4, 0, 12, "keyword"],
    [4, 13, 3, "string"],
  ]);
});

test("a change whose range is not in the text is refused whole and said, never half-applied", () => {
  const run = exchange([
    initialize(),
    open("nod 5\n"),
    barrier(2),
    // The first change is right, the second reversed: neither is applied.
    change(2, [
      { range: range(0, 0, 0, 3), text: "node" },
      { range: range(0, 4, 0, 2), text: "x" },
    ]),
    barrier(3),
    change(3, [{ range: range(0, 3, 0, 3), text: "e" }]), // on a copy that is lost
    barrier(4),
    change(4, [{ range: range(7, 0, 7, 1), text: "x" }]), // past the last line
    change(5, [{ text: "nod 5\n" }]), // a whole text: the editor's again
    change(6, [{ range: range(1, 0, 1, 0), text: "nod 6\n" }]), // the end of the text
    barrier(5),
  ]);
  const logged = run.out.filter((m) => m.method === "window/logMessage");
  assert.equal(logged.length, 1);
  assert.match(logged[0].params.message, /was refused whole/);
  assert.deepEqual(
    published(run).map((m) => [m.params.version, codesOf(m)]),
    [
      [1, ["not-a-command", "unknown-keyword"]],
      [2, [undefined]],
      [3, [undefined]],
      [6, ["not-a-command", "unknown-keyword", "not-a-command", "unknown-keyword"]],
    ],
  );
});

test("diagnostics carry the version; changes that wait behind a check are checked once", () => {
  const changes = Array.from({ length: 10 }, (_, i) =>
    change(i + 2, [{ range: range(0, 0, 0, 1), text: i % 2 === 0 ? "N" : "n" }]),
  );
  const run = exchange([initialize(), open("nod 5\n"), ...changes, barrier(2)]);
  const versions = published(run).map((m) => m.params.version);
  // However the input came in, each check was of a later version, and the
  // last of the last one.
  assert.ok(versions.length <= 11);
  assert.deepEqual(
    versions,
    [...versions].sort((a, b) => a - b),
  );
  assert.equal(versions.at(-1), 11);
  assert.equal(new Set(versions).size, versions.length);
});

test("file: URIs in any spelling are the board's; another scheme is a startup file alone", () => {
  const path = join(board, "VOK.SET");
  const forms = [`file:${path}`, `FILE://${path}`, `file://localhost${path}`];
  for (const form of forms) {
    const run = exchange([initialize(), open("nod 5\n", form), request(2, "shutdown")]);
    const [diagnostics] = published(run);
    assert.ok(
      diagnostics.params.diagnostics.some((d) => d.message.startsWith("ZIBBA.CLR: ")),
      form,
    );
  }
  const run = exchange([initialize(), open("nod 5\nnode=5\n", "untitled:Untitled-1"), barrier(2)]);
  assert.deepEqual(
    published(run)[0].params.diagnostics.map((d) => [d.range.start.line, d.code]),
    [
      [0, "not-a-command"],
      [0, "unknown-keyword"],
      [1, "incomplete-command"],
      [1, "equals-separator"],
    ],
  );
});

test("lone CR line ends are lines, for findings and for changes", () => {
  const run = exchange([
    initialize(),
    open("node 5\rnod 5\rnet 70000\r"),
    barrier(2),
    change(2, [{ range: range(2, 0, 2, 3), text: "xyz" }]),
    barrier(3),
  ]);
  const [first, second] = published(run).map((m) =>
    m.params.diagnostics
      .filter((d) => d.message.indexOf(": ") < 0 || !/^ZIBBA/.test(d.message))
      .map((d) => [d.code, d.range]),
  );
  assert.deepEqual(first, [
    ["number-read-as", range(0, 5, 1, 3)],
    ["words-ignored", range(1, 4, 2, 9)],
    ["lone-carriage-return", range(0, 0, 2, 9)],
  ]);
  assert.match(
    published(run)[1].params.diagnostics.find((d) => d.code === "words-ignored").message,
    /"5xyz 70000"/,
  );
  assert.equal(second.length, 3);
});

// Check's findings of a directory, each as [line in the editor, code].
function checkFindings(directory) {
  const run = spawnSync(vokConfig, ["-C", directory, "check", "--format=json"]);
  return JSON.parse(run.stdout.toString()).findings.map((f) => [
    f.file === "VOK.SET" && f.line > 0 ? f.line - 1 : 0,
    f.code,
  ]);
}

test("a file on disk is checked as its bytes, decoded or edited, as check reads them", () => {
  const latin1 = (bytes) => Buffer.from(bytes, "latin1");
  const cases = [
    // Editors strip the mark before they send the text.
    ["a byte-order mark", latin1("\xEF\xBB\xBFnode 5\n"), "node 5\n"],
    // Neovim reads bytes that are no UTF-8 as Latin-1.
    [
      "code page 437",
      latin1("topic caf\x82 Caf\x82 au lait\n"),
      "topic caf\u0082 Caf\u0082 au lait\n",
    ],
    [
      "UTF-8",
      Buffer.from("topic cafe Café au lait crème brûlé\n"),
      "topic cafe Café au lait crème brûlé\n",
    ],
  ];
  for (const [name, bytes, text] of cases) {
    const here = mkdtempSync(join(board, "encoding-"));
    const edited = mkdtempSync(join(board, "edited-"));
    writeFileSync(join(here, "VOK.SET"), bytes);
    // The same file with a line typed at its end, as the editor saves it.
    writeFileSync(join(edited, "VOK.SET"), Buffer.concat([bytes, Buffer.from("nod 5\n")]));
    const at = pathToFileURL(join(here, "VOK.SET")).href;
    const run = exchange([
      initialize(),
      open(text, at),
      request(2, "textDocument/documentSymbol", { textDocument: { uri: at } }),
      change(2, [{ range: range(1, 0, 1, 0), text: "nod 5\n" }], at),
      request(3, "textDocument/documentSymbol", { textDocument: { uri: at } }),
    ]);
    const [unmodified, typed] = published(run).map((m) =>
      m.params.diagnostics.map((d) => [d.range.start.line, d.code]),
    );
    assert.deepEqual(unmodified, checkFindings(here), name);
    assert.deepEqual(typed, checkFindings(edited), `${name}, edited`);
  }
});

test("a startup file beside its twin in another case: setup reads the one the twin warning names", () => {
  const here = mkdtempSync(join(board, "twins-"));
  writeFileSync(join(here, "VOK.SET"), "node 5\n");
  writeFileSync(join(here, "vok.set"), "nod 5\n");
  const lower = pathToFileURL(join(here, "vok.set")).href;
  const upper = pathToFileURL(join(here, "VOK.SET")).href;
  const run = exchange([initialize(), open("nod 5\n", lower), open("node 5\n", upper), barrier(2)]);
  const of = (at) => published(run).find((m) => m.params.uri === at);
  const [twin, read] = [of(lower), of(upper)];
  assert.deepEqual(
    twin.params.diagnostics.map((d) => [d.range.start.line, d.code, d.severity]),
    [[0, "case-twin", 2]],
  );
  assert.match(twin.params.diagnostics[0].message, /^differs from VOK\.SET only in case/);
  const named = read.params.diagnostics.find((d) => d.code === "case-twin");
  assert.match(named.message, /^vok\.set: differs from VOK\.SET only in case/);
});

// The server as a client meets it, one message at a time: `next(test)`
// waits for the first message from the server that passes the test.
function live() {
  const server = spawn(vokConfig, ["lsp"], { cwd: board, stdio: ["pipe", "pipe", "pipe"] });
  const messages = [];
  const waiting = [];
  const serve = () => {
    for (const wait of [...waiting]) {
      const found = messages.findIndex(wait.test);
      if (found >= 0) {
        waiting.splice(waiting.indexOf(wait), 1);
        wait.resolve(messages.splice(found, 1)[0]);
      }
    }
  };
  onMessages(server.stdout, (message) => {
    messages.push(message);
    serve();
  });
  return {
    send: (message) => server.stdin.write(frame(message)),
    next: (test) =>
      new Promise((resolve) => {
        waiting.push({ test, resolve });
        serve();
      }),
    done: () =>
      new Promise((resolve) => {
        server.on("exit", resolve);
        server.stdin.write(frame(request(99, "shutdown")));
        server.stdin.end(frame(notify("exit")));
      }),
  };
}

test("the board's files are watched: setup run beside an open VOK.SET updates its findings", async () => {
  const dir = mkdtempSync(join(tmpdir(), "vok-lsp-watch-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(join(dir, "VOK.SET"), "node 5\n");
  const at = pathToFileURL(join(dir, "VOK.SET")).href;
  const server = live();
  server.send(initialize({ workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } }));
  server.send(notify("initialized"));
  const registration = await server.next((m) => m.method === "client/registerCapability");
  const [watching] = registration.params.registrations;
  assert.equal(watching.method, "workspace/didChangeWatchedFiles");
  assert.ok(
    watching.registerOptions.watchers.some(
      (w) => w.globPattern === "**/[Zz][Ii][Bb][Bb][Aa].[Ss][Yy][Ss]",
    ),
  );
  server.send({ jsonrpc: "2.0", id: registration.id, result: null });
  server.send(open("node 5\n", at));
  const before = await server.next((m) => m.method === "textDocument/publishDiagnostics");
  assert.ok(before.params.diagnostics.some((d) => d.code === "system-file-missing"));
  // Setup runs in the board's directory; the editor tells of the new files.
  assert.equal(spawnSync(join(native, "setup"), [], { cwd: dir }).status, 0);
  server.send(
    notify("workspace/didChangeWatchedFiles", {
      changes: [{ uri: pathToFileURL(join(dir, "ZIBBA.SYS")).href, type: 1 }],
    }),
  );
  const afterSetup = await server.next((m) => m.method === "textDocument/publishDiagnostics");
  assert.deepEqual(afterSetup.params.diagnostics, []);
  await server.done();
});

test("pull diagnostics for a client that asks for them, and none sent unasked", () => {
  const run = exchange([
    initialize({ textDocument: { diagnostic: { dynamicRegistration: false } } }),
    open("nod 5\n"),
    request(2, "textDocument/diagnostic", { textDocument: { uri } }),
    request(3, "shutdown"),
    notify("exit"),
  ]);
  assert.equal(run.code, 0);
  assert.ok(run.out[0].result.capabilities.diagnosticProvider);
  assert.deepEqual(published(run), []);
  const report = run.out.find((m) => m.id === 2).result;
  assert.equal(report.kind, "full");
  assert.deepEqual(
    report.items
      .filter((d) => d.range.start.line === 0 && !d.code.startsWith("data-file"))
      .map((d) => d.code),
    ["not-a-command", "unknown-keyword", "system-file-missing"],
  );
});

test("a board's directory is held from its first check to its last document's close", () => {
  const first = mkdtempSync(join(board, "held-"));
  const moved = `${first}-moved`;
  writeFileSync(join(first, "ZIBBA.CLR"), "");
  const at = pathToFileURL(join(first, "VOK.SET")).href;
  const server = spawn(vokConfig, ["lsp"], { cwd: board });
  const run = exchangeWith(server, [
    [initialize(), open("node 5\n", at), barrier(2)],
    () => renameSync(first, moved),
    // Its files are still the ones named through the directory it opened.
    [change(2, [{ text: "node 6\n" }], at), barrier(3)],
    [notify("textDocument/didClose", { textDocument: { uri: at } })],
    [open("node 5\n", at), barrier(4), request(5, "shutdown"), notify("exit")],
  ]);
  return run.then((out) => {
    const clr = (m) => m.params.diagnostics.some((d) => d.message.startsWith("ZIBBA.CLR: "));
    const [opened, changed, closed, again] = out.filter(
      (m) => m.method === "textDocument/publishDiagnostics",
    );
    assert.ok(clr(opened));
    assert.ok(clr(changed));
    assert.deepEqual(closed.params.diagnostics, []);
    assert.match(again.params.diagnostics[0].message, /cannot be entered: no such directory$/);
  });
});

test("what a data file holds is kept while its size and time are unchanged", async () => {
  // No index: setup makes ZIBBA.DAT anew, which loses nothing where it is
  // all Ctrl-Z; check reads the whole file to tell.
  const here = mkdtempSync(join(board, "kept-"));
  const data = join(here, "ZIBBA.DAT");
  const fill = Buffer.alloc(1 << 20, 0x1a);
  const message = Buffer.from(fill).fill(0x41, fill.length - 1);
  const write = (bytes, seconds) => {
    writeFileSync(data, bytes);
    utimesSync(data, seconds, seconds);
  };
  write(fill, 1000000000);
  const at = pathToFileURL(join(here, "VOK.SET")).href;
  const symbols = (id) => request(id, "textDocument/documentSymbol", { textDocument: { uri: at } });
  const out = await exchangeWith(spawn(vokConfig, ["lsp"], { cwd: board }), [
    [initialize(), open("node 5\n", at), symbols(2)],
    // Other bytes, the size and time as they were: what was learned stands.
    () => write(message, 1000000000),
    [change(2, [{ text: "node 6\n" }], at), symbols(3)],
    // Another time: the file is read again.
    () => write(message, 1000000060),
    [change(3, [{ text: "node 7\n" }], at), symbols(4)],
    [request(5, "shutdown"), notify("exit")],
  ]);
  const codes = out
    .filter((m) => m.method === "textDocument/publishDiagnostics")
    .map((m) =>
      m.params.diagnostics.filter((d) => d.message.startsWith("ZIBBA.DAT: ")).map((d) => d.code),
    );
  assert.deepEqual(codes, [
    ["data-file-made-anew"],
    ["data-file-made-anew"],
    ["messages-would-be-lost"],
  ]);
});
