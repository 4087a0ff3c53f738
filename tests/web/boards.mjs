// The boards of the page's tests: each a set of files that the page must
// see as the native programs do; and the small helpers that build them.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { decodeOutput } from "../../web/page/cp437.js";
import { makeBoard, native, removeBoard } from "./support.mjs";

export const EXAMPLE = readFileSync(new URL("../../examples/VOK.SET", import.meta.url));
export const bytes = (text) => Buffer.from(text, "latin1");

// A 120-byte index record with its date and time in the 2a layout (year,
// month, day, hour and minute bytes) or the 2b one (packed words, mark 0).
export function record(layout, [year, month, day, hour, minute], seed) {
  const r = Buffer.alloc(120);
  for (let i = 0; i < 108; ++i) r[i] = (seed * 31 + i * 7) & 0xff;
  if (layout === "2a") {
    r.set([year, month, day, hour, minute, 0], 108);
  } else {
    r.writeUInt16LE(((year - 80) << 9) | (month << 5) | day, 108);
    r.writeUInt16LE((hour << 11) | (minute << 5), 110);
  }
  for (let i = 114; i < 120; ++i) r[i] = (seed + i) & 0xff;
  return r;
}

// The ZIBBA.SYS that native setup writes for the startup file, with the
// carried words (offsets 0, 2, 4, 6, 18, 20) set as given.
export function systemFile(startup, carried = null) {
  const dir = makeBoard({ "VOK.SET": bytes(startup) });
  native("setup", [], dir);
  const sys = readFileSync(join(dir, "ZIBBA.SYS"));
  removeBoard(dir);
  if (carried) {
    [0, 2, 4, 6, 18, 20].forEach((offset, i) => sys.writeUInt16LE(carried[i], offset));
  }
  return sys;
}

export const MISTAKES =
  "nod 5\r\n" +
  "time-limit 115200\r\n" +
  "message-topics 75\r\n" +
  "node\r\n" +
  `modem-string ${"AT".repeat(45)}\r\n` +
  "event 25:00 60 A\r\n" +
  "event 2.30 60 A\r\n" +
  "event 12:00 15 B o\r\n" +
  "topic averyverylongname A description that is much longer than its field\r\n" +
  "callers 1,000\r\n" +
  "zone on\r\n";

export const BOARDS = [
  { name: "the example", files: () => ({ "VOK.SET": EXAMPLE }) },
  { name: "a board with mistakes", files: () => ({ "VOK.SET": bytes(MISTAKES) }) },
  {
    name: "an old ZIBBA.SYS with carried words",
    files: () => ({
      "VOK.SET": bytes("node 5\r\nnet 3\r\ntopic news What is new\r\n"),
      "ZIBBA.SYS": systemFile("node 7\r\nnet 3\r\ncallers 20\r\n", [11, 22, 33, 44, 55, 66]),
    }),
  },
  {
    name: "bytes above 0x7F, a lone CR and mixed line ends, names in lower case",
    files: () => ({
      "vok.set": bytes(
        "; caf\x82 \xdb\xdb\xb0\r\n" +
          "modem-string atz\x82 e0\r\n" +
          "topic caf\x82 Caf\x82 \xe1 la carte\n" +
          "node 5\rnet 7\r\n" +
          "* shown \xc9\xcd\xbb\n" +
          "file-prefix b\x94rd",
      ),
      "zibba.sys": systemFile("node 1\r\n"),
    }),
  },
  {
    name: "a 2a index",
    files: () => ({
      "VOK.SET": bytes("message-total 3\r\nmessage-size 64\r\nnod 1\r\n"),
      "ZIBBA.IDX": Buffer.concat([
        record("2a", [88, 1, 25, 14, 5], 1),
        record("2a", [87, 12, 31, 23, 59], 2),
        record("2a", [99, 9, 9, 0, 1], 3),
      ]),
      "ZIBBA.DAT": Buffer.alloc(3 * 64, 0x1a),
    }),
  },
  {
    name: "a mixed index with a trailing piece",
    files: () => ({
      "zibba.idx": Buffer.concat([
        record("2a", [88, 1, 25, 14, 5], 1),
        record("2b", [88, 2, 29, 9, 30], 2),
        record("2a", [90, 6, 1, 12, 7], 3),
        record("2b", [80, 1, 1, 0, 0], 4),
        Buffer.from([1, 2, 3, 4, 5, 6, 7]),
      ]),
    }),
  },
  {
    name: "a board check fails",
    files: () => ({
      "VOK.SET": bytes("message-total 200\r\n"),
      "ZIBBA.SYS": systemFile("message-total 100\r\n"),
      "ZIBBA.IDX": Buffer.alloc(100 * 120),
      "ZIBBA.CLR": Buffer.alloc(5),
    }),
  },
  {
    name: "a ZIBBA.SYS alone",
    files: () => ({ "ZIBBA.SYS": systemFile(EXAMPLE.toString("latin1")) }),
  },
  {
    name: "VOK.SET and its twin vok.set",
    files: () => ({
      "VOK.SET": bytes("node 5\r\n"),
      "vok.set": bytes("nod 6\r\n"),
      "zibba.clr": Buffer.alloc(140 * 100),
    }),
  },
  {
    name: "a NUL in a line of VOK.SET",
    files: () => ({ "VOK.SET": bytes("zone 2\r\nnet 104\0 junk\r\nnode 5\r\n") }),
  },
  {
    name: "every control byte among the settings, with an old ZIBBA.SYS",
    files: () => ({
      "VOK.SET": bytes(
        Array.from(
          { length: 33 },
          (_, i) =>
            `${["node", "net", "zone", "modem-string", "; x"][i % 5]} ${i}${String.fromCharCode(i < 32 ? i : 0x7f)}${i % 3 === 0 ? "\0" : ""}`,
        ).join("\r\n") + "\r\n",
      ),
      "ZIBBA.SYS": systemFile("node 7\r\n", [1, 2, 3, 4, 5, 6]),
    }),
  },
];

export function lines(output) {
  const text = decodeOutput(output);
  return text === "" ? [] : text.replace(/\n$/, "").split("\n");
}

export function fileNamed(files, name) {
  return Object.keys(files).find((n) => n.toUpperCase() === name) ?? null;
}

// The findings of native check on a board of these files.
export function nativeFindings(files) {
  const dir = makeBoard(files);
  try {
    return lines(native("vok-config", ["check"], dir).out);
  } finally {
    removeBoard(dir);
  }
}
