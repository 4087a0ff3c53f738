// Measures `vok-config lsp` (the tools build): for a startup file of 1,000
// lines and one of 100,000, the time from a one-character change reaching
// the server to its diagnostics coming back, median of the runs, and the
// server's peak memory after each; the same keystroke at 1,000 lines beside
// a ZIBBA.DAT of 4 GiB (a sparse file), and beside one of 512 MiB all Ctrl-Z
// without an index, which check reads whole to tell that setup loses nothing
// (once: what it told is kept while its size and time stay); and ten changes
// sent at once to a startup file of 10,000 lines with a finding on most, to
// the diagnostics of the last, against one such change. Prints each against
// its target.
//   node bench/lsp.mjs [runs]
import { spawn, execFileSync } from "node:child_process";
import {
  closeSync,
  mkdtempSync,
  openSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { frame, onMessages } from "../tests/editor/lsp_frames.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
execFileSync("cmake", ["--preset", "tools"], { cwd: root, stdio: "ignore" });
execFileSync("cmake", ["--build", "--preset", "tools"], { cwd: root, stdio: "ignore" });
const server = join(root, "build/tools/vok-config");
const runs = Number(process.argv[2] ?? 20);

// A startup file of `lines` lines: its settings, then comments and shown
// lines, one mistake among them ("clean"); or every kind of line over and
// over, a finding on most ("findings": a setting given again, a keyword
// that is none).
function startupFile(lines, kind) {
  const head = [
    "node 5",
    "message-total 200",
    "event 2:30 10 A",
    "topic games Games",
    "modem-string atz",
    "max-baud 2400",
    "nod 5",
  ];
  if (kind === "findings") {
    return Array.from({ length: lines }, (_, i) => head[i % head.length]).join("\n") + "\n";
  }
  const rest = Array.from({ length: lines - head.length }, (_, i) =>
    i % 2 === 0 ? "; a comment on the board's settings" : "* a line that vok-setup shows",
  );
  return [...head, ...rest].join("\n") + "\n";
}

async function measure(lines, kind = "clean", { dataBytes = 0, fill = false, queued = 0 } = {}) {
  const board = mkdtempSync(join(tmpdir(), "vok-lsp-bench-"));
  if (dataBytes > 0 && !fill) {
    writeFileSync(join(board, "ZIBBA.DAT"), "");
    truncateSync(join(board, "ZIBBA.DAT"), dataBytes);
  } else if (dataBytes > 0) {
    // All Ctrl-Z, as setup makes it; without an index, check reads it whole.
    const fd = openSync(join(board, "ZIBBA.DAT"), "w");
    const chunk = Buffer.alloc(1 << 24, 0x1a);
    for (let written = 0; written < dataBytes; written += chunk.length) writeSync(fd, chunk);
    closeSync(fd);
  }
  const child = spawn(server, ["lsp"], { cwd: board, stdio: ["pipe", "pipe", "inherit"] });
  let waiting = null;
  onMessages(child.stdout, (message) => {
    if (
      message.method === "textDocument/publishDiagnostics" &&
      waiting &&
      (waiting.version === undefined || message.params.version === waiting.version)
    ) {
      const { resolve } = waiting;
      waiting = null;
      resolve();
    }
  });
  const send = (message) => child.stdin.write(frame(message));
  const published = (version) =>
    new Promise((resolve) => {
      waiting = { resolve, version };
    });
  const uri = pathToFileURL(join(board, "VOK.SET")).href;
  send({ jsonrpc: "2.0", id: 1, method: "initialize", params: { capabilities: {} } });
  let next = published();
  send({
    jsonrpc: "2.0",
    method: "textDocument/didOpen",
    params: {
      textDocument: { uri, languageId: "vokset", version: 1, text: startupFile(lines, kind) },
    },
  });
  await next;
  let version = 1;
  const keystroke = () => {
    version += 1;
    const line = Math.floor(lines / 2);
    return {
      jsonrpc: "2.0",
      method: "textDocument/didChange",
      params: {
        textDocument: { uri, version },
        contentChanges: [
          {
            range: { start: { line, character: 0 }, end: { line, character: 1 } },
            text: version % 2 === 0 ? "N" : "n",
          },
        ],
      },
    };
  };
  const times = [];
  for (let i = 0; i < runs; ++i) {
    next = published();
    const start = process.hrtime.bigint();
    send(keystroke());
    await next;
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  // Changes that come while a check runs wait behind it, and are checked once.
  const batches = [];
  for (let i = 0; i < (queued > 0 ? runs : 0); ++i) {
    const changes = Array.from({ length: queued }, keystroke);
    next = published(version);
    const start = process.hrtime.bigint();
    child.stdin.write(Buffer.concat(changes.map(frame)));
    await next;
    batches.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const peak = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"))[1];
  send({ jsonrpc: "2.0", id: 2, method: "shutdown" });
  send({ jsonrpc: "2.0", method: "exit" });
  await new Promise((resolve) => child.on("exit", resolve));
  rmSync(board, { recursive: true, force: true });
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return { median: median(times), queued: median(batches), peak: Number(peak) };
}

const small = await measure(1000);
const beside = await measure(1000, "clean", { dataBytes: 4 * 2 ** 30 });
const filled = await measure(1000, "clean", { dataBytes: 2 ** 29, fill: true });
const large = await measure(100000);
const heavy = await measure(100000, "findings");
const queued = await measure(10000, "findings", { queued: 10 });
const row = (title, value, target) =>
  console.log(
    `${title.padEnd(58)} ${value.toFixed(1).padStart(8)} ms  target ${target} ms  ${value <= target ? "met" : "NOT met"}`,
  );
row("a change to its diagnostics, VOK.SET of 1,000 lines", small.median, 20);
row("the same, beside a ZIBBA.DAT of 4 GiB (sparse)", beside.median, 20);
row("the same, beside one of 512 MiB of Ctrl-Z and no index", filled.median, 20);
row("a change to its diagnostics, VOK.SET of 100,000 lines", large.median, 500);
console.log(
  `${"(100,000 lines with a finding on most lines)".padEnd(58)} ${heavy.median.toFixed(1).padStart(8)} ms`,
);
console.log(
  `${"peak memory, 1,000 lines / 100,000 lines".padEnd(58)} ${small.peak} KiB / ${large.peak} KiB`,
);
const ratio = queued.queued / queued.median;
console.log(
  `${"ten changes at once to their diagnostics, 10,000 lines, findings".padEnd(58)} ${queued.queued.toFixed(1).padStart(8)} ms  ` +
    `${ratio.toFixed(2)} x one change (${queued.median.toFixed(1)} ms)  target 2 x  ${ratio <= 2 ? "met" : "NOT met"}`,
);
