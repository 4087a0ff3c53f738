// The picture of Neovim's inlay hints in docs/editors.md: Neovim 0.7 with
// `vok-config lsp` on a startup file whose values setup stores otherwise than
// they are written. Neovim runs embedded; this script is its screen (the
// msgpack-RPC UI protocol, its line grid), drawn as a page and photographed
// in headless Chromium.
//
//   node scripts/neovim_screenshot.mjs    (after the dev build)
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "../tests/web/support.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const vokConfig = join(
  resolve(process.env.VOK_NATIVE_DIR ?? join(root, "build/dev")),
  "vok-config",
);
const COLUMNS = 64;
const ROWS = 11;

// msgpack, as much of it as the UI protocol uses.
function encode(value) {
  if (value === null || value === undefined) return Buffer.from([0xc0]);
  if (value === true || value === false) return Buffer.from([value ? 0xc3 : 0xc2]);
  if (typeof value === "number") {
    if (value >= 0 && value < 128) return Buffer.from([value]);
    const b = Buffer.alloc(5);
    b[0] = 0xd2;
    b.writeInt32BE(value, 1);
    return b;
  }
  if (typeof value === "string") {
    const text = Buffer.from(value);
    const head = Buffer.alloc(5);
    head[0] = 0xdb;
    head.writeUInt32BE(text.length, 1);
    return Buffer.concat([head, text]);
  }
  const entries = Array.isArray(value) ? value : Object.entries(value).flat();
  const head = Buffer.alloc(5);
  head[0] = Array.isArray(value) ? 0xdd : 0xdf;
  head.writeUInt32BE(Array.isArray(value) ? value.length : entries.length / 2, 1);
  return Buffer.concat([head, ...entries.map(encode)]);
}

// One value at `at` of the buffer: [value, next offset], or null if cut.
function decode(b, at) {
  if (at >= b.length) return null;
  const t = b[at];
  const sized = (n, size, read) => (at + 1 + size + n > b.length ? null : read());
  const seq = (count, from, map) => {
    const out = [];
    for (let i = 0; i < count * (map ? 2 : 1); i++) {
      const item = decode(b, from);
      if (item === null) return null;
      out.push(item[0]);
      from = item[1];
    }
    if (!map) return [out, from];
    const object = {};
    for (let i = 0; i < out.length; i += 2) object[out[i]] = out[i + 1];
    return [object, from];
  };
  const str = (length, from) =>
    from + length > b.length ? null : [b.toString("utf8", from, from + length), from + length];
  if (t < 0x80) return [t, at + 1];
  if (t >= 0xe0) return [t - 0x100, at + 1];
  if ((t & 0xf0) === 0x80) return seq(t & 0x0f, at + 1, true);
  if ((t & 0xf0) === 0x90) return seq(t & 0x0f, at + 1, false);
  if ((t & 0xe0) === 0xa0) return str(t & 0x1f, at + 1);
  if (at + 9 > b.length && t !== 0xc0 && t !== 0xc2 && t !== 0xc3) return null;
  switch (t) {
    case 0xc0:
      return [null, at + 1];
    case 0xc2:
      return [false, at + 1];
    case 0xc3:
      return [true, at + 1];
    case 0xc4:
    case 0xd9:
      return str(b[at + 1], at + 2);
    case 0xc5:
    case 0xda:
      return str(b.readUInt16BE(at + 1), at + 3);
    case 0xc6:
    case 0xdb:
      return str(b.readUInt32BE(at + 1), at + 5);
    case 0xca:
      return [b.readFloatBE(at + 1), at + 5];
    case 0xcb:
      return [b.readDoubleBE(at + 1), at + 9];
    case 0xcc:
      return [b[at + 1], at + 2];
    case 0xcd:
      return [b.readUInt16BE(at + 1), at + 3];
    case 0xce:
      return [b.readUInt32BE(at + 1), at + 5];
    case 0xcf:
      return [Number(b.readBigUInt64BE(at + 1)), at + 9];
    case 0xd0:
      return [b.readInt8(at + 1), at + 2];
    case 0xd1:
      return [b.readInt16BE(at + 1), at + 3];
    case 0xd2:
      return [b.readInt32BE(at + 1), at + 5];
    case 0xd3:
      return [Number(b.readBigInt64BE(at + 1)), at + 9];
    case 0xd4:
      return [null, at + 3];
    case 0xd5:
      return [null, at + 4];
    case 0xd6:
      return [null, at + 6];
    case 0xd7:
      return [null, at + 10];
    case 0xc7:
      return sized(b[at + 1], 2, () => [null, at + 3 + b[at + 1]]);
    case 0xdc:
      return seq(b.readUInt16BE(at + 1), at + 3, false);
    case 0xdd:
      return seq(b.readUInt32BE(at + 1), at + 5, false);
    case 0xde:
      return seq(b.readUInt16BE(at + 1), at + 3, true);
    case 0xdf:
      return seq(b.readUInt32BE(at + 1), at + 5, true);
    default:
      throw new Error(`msgpack type 0x${t.toString(16)}`);
  }
}

const board = mkdtempSync(join(tmpdir(), "vok-hints-"));
writeFileSync(
  join(board, "VOK.SET"),
  "; values as written, and what vok-setup stores\n" +
    "node          5\n" +
    "zone          on\n" +
    "message-total 70000\n" +
    "time-limit    45min\n" +
    "k-limit       0x10\n" +
    "message-topics 200\n" +
    "event 2.30 60 A\n" +
    "modem-string  atz e0 v0\n",
);
// The board as setup made it from this file: no finding of its other files.
spawnSync(join(dirname(vokConfig), "setup"), [], { cwd: board });

const nvim = spawn("nvim", ["--embed", "-u", "NONE", "-i", "NONE", "-n"], {
  env: { ...process.env, VOK_CONFIG: vokConfig, VOK_BOARD: board },
});
const grid = Array.from({ length: ROWS }, () => Array.from({ length: COLUMNS }, () => [" ", 0]));
const highlights = { 0: {} };
let colors = { fg: 0xd0d0d0, bg: 0x1c1c1c };
const waiting = new Map();
let nextId = 0;
let input = Buffer.alloc(0);
let flushes = 0;

nvim.stdout.on("data", (chunk) => {
  input = Buffer.concat([input, chunk]);
  for (;;) {
    const message = decode(input, 0);
    if (message === null) break;
    input = input.subarray(message[1]);
    const [kind, ...rest] = message[0];
    if (kind === 1) {
      const [id, error, result] = rest;
      waiting.get(id)?.(error ? Promise.reject(new Error(JSON.stringify(error))) : result);
      waiting.delete(id);
    } else if (kind === 2 && rest[0] === "redraw") {
      for (const [event, ...calls] of rest[1]) {
        for (const args of calls) {
          if (event === "default_colors_set") colors = { fg: args[0], bg: args[1] };
          if (event === "hl_attr_define") highlights[args[0]] = args[1];
          if (event === "grid_clear")
            for (const row of grid) row.fill(null).forEach((_, i) => (row[i] = [" ", 0]));
          if (event === "grid_line") {
            const [, row, first, cells] = args;
            let column = first;
            let hl = 0;
            for (const [text, id, repeat] of cells) {
              if (id !== undefined) hl = id;
              for (let n = 0; n < (repeat ?? 1); n++) grid[row][column++] = [text, hl];
            }
          }
          if (event === "flush") flushes++;
        }
      }
    }
  }
});
const call = (method, ...params) =>
  new Promise((resolve) => {
    const id = nextId++;
    waiting.set(id, resolve);
    nvim.stdin.write(encode([0, id, method, params]));
  });

try {
  await call("nvim_ui_attach", COLUMNS, ROWS, { ext_linegrid: true, rgb: true });
  await call("nvim_command", `luafile ${join(root, "scripts/neovim_hints.lua")}`);
  const drawn = await call("nvim_get_var", "vok_drawn");
  if (!(drawn > 0)) throw new Error("no inlay hints drawn");
  await call("nvim_command", "redraw!");
  const settled = flushes;
  await call("nvim_eval", "1");
  if (flushes <= settled) await new Promise((r) => setTimeout(r, 200));

  const hex = (n) => `#${n.toString(16).padStart(6, "0")}`;
  const escape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
  const rows = grid
    .map((row) =>
      row
        .map(([text, id]) => {
          const h = highlights[id] ?? {};
          const fg = h.foreground ?? colors.fg;
          const bg = h.background ?? colors.bg;
          const [f, b] = h.reverse ? [bg, fg] : [fg, bg];
          const style = [`color:${hex(f)}`, `background:${hex(b)}`];
          if (h.italic) style.push("font-style:italic");
          if (h.bold) style.push("font-weight:bold");
          if (h.undercurl || h.underline)
            style.push(
              `text-decoration:underline ${h.undercurl ? "wavy" : ""} ${hex(h.special ?? f)}`,
            );
          return `<span style="${style.join(";")}">${escape(text === "" ? " " : text)}</span>`;
        })
        .join(""),
    )
    .join("\n");
  const page = `<!doctype html><meta charset="utf-8"><body style="margin:0;background:${hex(colors.bg)}"><pre style="margin:12px;font:15px/1.35 'DejaVu Sans Mono',monospace">${rows}</pre>`;
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport: { width: 600, height: 232 } });
    const tab = await context.newPage();
    await tab.setContent(page);
    await tab.screenshot({ path: join(root, "docs/neovim-inlay-hints.png") });
  } finally {
    await browser.close();
  }
} finally {
  nvim.kill();
  rmSync(board, { recursive: true, force: true });
}
