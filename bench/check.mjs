// Measures the peak memory of `vok-config check` (the tools build) over a
// startup file of 16 MiB and one of 512 MiB of the same lines (comments, and
// a mistake every hundred lines: two findings), its findings as text and as
// JSON sent to /dev/null, and a line of 64 MiB. Check writes each finding as
// it finds it, so its memory does not grow with the file. Prints each pair
// against its target.
//   node bench/check.mjs
import { execFileSync, spawnSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
execFileSync("cmake", ["--preset", "tools"], { cwd: root, stdio: "ignore" });
execFileSync("cmake", ["--build", "--preset", "tools"], { cwd: root, stdio: "ignore" });
const vokConfig = join(root, "build/tools/vok-config");

// Writes `bytes` of `block` over and over as the board's VOK.SET.
function startupFile(board, block, bytes) {
  const fd = openSync(join(board, "VOK.SET"), "w");
  const chunk = Buffer.from(block.repeat(Math.ceil((1 << 20) / block.length)));
  for (let written = 0; written < bytes; written += chunk.length) writeSync(fd, chunk);
  closeSync(fd);
}

// The peak memory of a check, in KiB, and how many lines it printed.
function peak(board, format) {
  const run = spawnSync(
    "/usr/bin/time",
    ["-f", "%M", vokConfig, "-C", board, "check", `--format=${format}`],
    { stdio: ["ignore", "ignore", "pipe"], maxBuffer: 1 << 20 },
  );
  return Number(run.stderr.toString().trim().split("\n").at(-1));
}

const lines =
  Array.from({ length: 99 }, () => "; a comment on the board's settings\n").join("") + "nod 5\n";
const rows = [];
for (const [name, block] of [
  ["lines with findings", lines],
  ["one line", " "],
]) {
  for (const format of ["text", "json"]) {
    const sizes = name === "one line" ? [1 << 20, 64 << 20] : [16 << 20, 512 << 20];
    const kib = sizes.map((bytes) => {
      const board = mkdtempSync(join(tmpdir(), "vok-check-bench-"));
      try {
        startupFile(board, block, bytes);
        return peak(board, format);
      } finally {
        rmSync(board, { recursive: true, force: true });
      }
    });
    rows.push([
      `peak memory of check (${format}), ${name}: ${sizes.map((b) => `${b >> 20} MiB`).join(" / ")}`,
      kib,
    ]);
  }
}
for (const [title, [small, large]] of rows) {
  const grown = large - small;
  console.log(
    `${title.padEnd(66)} ${String(small).padStart(7)} KiB / ${String(large).padStart(7)} KiB  ` +
      `flat (within 1 MiB): ${grown <= 1024 ? "met" : "NOT met"}`,
  );
}
