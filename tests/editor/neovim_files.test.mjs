// Files that Neovim reads in an encoding of its own guessing, opened and not
// changed: their diagnostics must be vok-config check's findings of the
// same bytes (lines, severities, messages). A byte-order mark, which Neovim
// strips from the text it sends, and code page 437 bytes, which it reads as
// Latin-1.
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

const cases = [
  ["a byte-order mark", "\xEF\xBB\xBFnode 5\n", "utf-8", true],
  ["code page 437", "node 5\ntopic caf\x82 Caf\x82 au lait\n", "latin1", false],
];

for (const [name, bytes, encoding, bomb] of cases) {
  test(`Neovim: a file with ${name}, unmodified, gives check's findings`, () => {
    const board = mkdtempSync(join(tmpdir(), "vok-nvim-file-"));
    try {
      writeFileSync(join(board, "VOK.SET"), Buffer.from(bytes, "latin1"));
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
          `luafile ${join(here, "neovim_file.lua")}`,
        ],
        {
          env: {
            ...process.env,
            VOK_CONFIG: vokConfig,
            VOK_FILE: join(board, "VOK.SET"),
            VOK_RESULTS: results,
          },
          timeout: 60000,
          stdio: "pipe",
        },
      );
      const got = JSON.parse(readFileSync(results, "utf8"));
      assert.equal(got.failure, null);
      assert.deepEqual([got.encoding, got.bomb], [encoding, bomb]);
      const expected = check.findings.map((f) => ({
        line: f.file === "VOK.SET" && f.line > 0 ? f.line - 1 : 0,
        severity: { error: 1, warning: 2, note: 3 }[f.severity],
        message: f.file === "VOK.SET" ? f.message : `${f.file}: ${f.message}`,
      }));
      const byLine = (a, b) =>
        a.line - b.line || (a.message < b.message ? -1 : a.message > b.message);
      assert.deepEqual(got.diagnostics.sort(byLine), expected.sort(byLine));
      assert.ok(
        check.findings.some((f) => ["byte-order-mark", "outside-ascii"].includes(f.code)),
        name,
      );
    } finally {
      rmSync(board, { recursive: true, force: true });
    }
  });
}
