// `vok-config lsp` in a real editor: Neovim from Debian, headless, runs
// tests/editor/neovim_client.lua against the built program over a board with
// mistakes; its diagnostics must be vok-config check's findings for the same
// board (lines, severities, messages), a hover must document the keyword,
// completion must offer the keywords, the first quick fix, applied to the
// buffer, must take its finding away, the fix-all and formatting must give
// the buffer that check --fix and format give the file, and the omnifunc
// must complete "time-l".
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const vokConfig = join(
  resolve(process.env.VOK_NATIVE_DIR ?? join(root, "build/dev")),
  "vok-config",
);

const STARTUP = "nod 5\nmessage-total 70000\ntime-limit 45\nmax-baud 1,200\nmessage-total 100\n";

test("Neovim shows check's findings, a hover, completion, a quick fix, the fix-all and formatting", () => {
  const board = mkdtempSync(join(tmpdir(), "vok-nvim-"));
  try {
    writeFileSync(join(board, "VOK.SET"), STARTUP);
    // A data file of the wrong size: an error about another file, on line 1.
    writeFileSync(join(board, "ZIBBA.CLR"), "");
    const check = JSON.parse(
      spawnSync(vokConfig, ["--format=json", "check"], { cwd: board, encoding: "latin1" }).stdout,
    );
    const results = join(board, "results.json");
    execFileSync(
      "nvim",
      [
        "--headless",
        "-u",
        "NONE",
        "-i",
        "NONE",
        "-n",
        "-c",
        `luafile ${join(here, "neovim_client.lua")}`,
      ],
      {
        env: {
          ...process.env,
          VOK_CONFIG: vokConfig,
          VOK_BOARD: board,
          VOK_RESULTS: results,
          VOK_HOVER_LINE: "2",
        },
        timeout: 60000,
        stdio: "pipe",
      },
    );
    const got = JSON.parse(readFileSync(results, "utf8"));
    assert.equal(got.failure, null);

    // Check's findings as diagnostics: those of VOK.SET on their lines, the
    // others on the first line, naming their file.
    const expected = check.findings.map((f) => ({
      line: f.file === "VOK.SET" && f.line > 0 ? f.line - 1 : 0,
      severity: { error: 1, warning: 2, note: 3 }[f.severity],
      message: f.file === "VOK.SET" ? f.message : `${f.file}: ${f.message}`,
    }));
    const byLine = (a, b) =>
      a.line - b.line || (a.message < b.message ? -1 : a.message > b.message);
    assert.deepEqual(
      got.diagnostics.map(({ line, severity, message }) => ({ line, severity, message })),
      expected.sort(byLine),
    );
    // A finding about part of a line marks that part: "70000" on line 2.
    const wraps = got.diagnostics.find((d) => d.message.startsWith("70000 is over 65535"));
    assert.deepEqual([wraps.col, wraps.end_col], [14, 19]);

    assert.match(got.hover, /^\*\*time-limit\*\*/);
    assert.match(got.hover, /The time limit of a call\./);
    assert.match(got.hover, /Default 60\./);
    assert.match(got.hover, /\(`time-limi`\)/);
    assert.match(got.hover, /at byte 14/);

    assert.equal(got.completion.length, 17);
    for (const keyword of ["time-limit", "node", "event", "topic", "callers"]) {
      assert.ok(got.completion.includes(keyword), keyword);
    }

    assert.equal(got.fix_title, "Write node");
    assert.equal(got.lines[0], "node 5");
    assert.deepEqual(got.lines.slice(1), STARTUP.split("\n").slice(1, -1));
    const fixed = got.after_fix.map((d) => d.message);
    assert.ok(!fixed.some((m) => m.startsWith("Not a command")), fixed.join("\n"));
    assert.ok(
      fixed.some((m) => m.startsWith("ZIBBA.CLR: 0 bytes")),
      fixed.join("\n"),
    );

    // The fix-all: 70000 written as what setup stores, then that line, which
    // line 5 overrides, emptied; the thousands separator taken out.
    assert.equal(got.fix_all_kind, "source.fixAll");
    assert.deepEqual(got.after_fix_all, [
      "node 5",
      "",
      "time-limit 45",
      "max-baud 1200",
      "message-total 100",
    ]);
    assert.deepEqual(got.formatted, [
      "node 5",
      "",
      "time-limit    45",
      "max-baud      1200",
      "message-total 100",
    ]);
    // Neovim's omnifunc starts the word at the server's column, before the
    // hyphen, and so offers time-limit for "time-l".
    assert.deepEqual(got.omnifunc, { start: 1, words: ["time-limit"] });
  } finally {
    rmSync(board, { recursive: true, force: true });
  }
});
