// The page's module on its own, in Node: what it keeps of a board from one
// call to the next is held in the board's value that each call is handed,
// so that two boards over one module never see each other's findings.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { HostFile, Programs } from "../../web/page/module.js";
import { bytes } from "./boards.mjs";
import { PAGE } from "./support.mjs";

const MODULE = readFileSync(PAGE, "utf8")
  .match(/<script type="application\/wasm;base64" id="module">([^<]*)<\/script>/)[1]
  .trim();

const startup = (text) => new Map([["VOK.SET", new HostFile(bytes(text))]]);

test("two boards over one module keep their directories and their findings apart", () => {
  const programs = Programs.loadNow(MODULE);
  const boards = [programs.board, programs.exports.vok_board()];
  // Check's changes over one board, told as a change to what that board's
  // last call answered.
  const change = (board, text) => {
    programs.board = boards[board];
    const result = programs.call("check_change", startup(text), [0]);
    return JSON.parse(new TextDecoder().decode(result.out));
  };
  const first = change(0, "nod 5\n");
  assert.equal(first.head, 0);
  assert.ok(first.findings.some((f) => f.code === "not-a-command"));
  // The other board's first call answers its findings whole: it has no last
  // answer, whatever the first board's was.
  const other = change(1, "node 5\n");
  assert.deepEqual([other.head, other.tail], [0, 0]);
  assert.ok(!other.findings.some((f) => f.code === "not-a-command"));
  // The first board again, unchanged: every finding as it last answered.
  assert.deepEqual(change(0, "nod 5\n"), { head: first.findings.length, tail: 0, findings: [] });
  assert.deepEqual(change(1, "node 5\n"), { head: other.findings.length, tail: 0, findings: [] });
  programs.exports.vok_board_free(boards[1]);
});
