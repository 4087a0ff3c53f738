// The JSON of `vok-config check --format=json` against its schema, with ajv:
// the documents over the random startup files of the end-to-end test and the
// random boards of check's promise, both of which compare them with the text,
// and the schema's codes against the program's table as vok-config(1) lists
// them.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import Ajv2020 from "ajv/dist/2020.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const native = resolve(process.env.VOK_NATIVE_DIR ?? join(root, "build/dev"));
const schema = JSON.parse(readFileSync(join(root, "man/vok-config-check.schema.json"), "utf8"));

test("every document of the random boards meets the schema", () => {
  const documents = mkdtempSync(join(tmpdir(), "vok-json-"));
  try {
    // The random startup files of the end-to-end test, and the random boards
    // of check's promise (data files, leftovers, disks that fill).
    const env = { ...process.env, VOK_JSON_DOCUMENTS: documents };
    execFileSync(
      join(native, "tests/e2e_tests"),
      ["--gtest_filter=CheckJsonEndToEnd.HoldsWhatTheTextShowsAndItsFixesWork"],
      { env, stdio: "pipe" },
    );
    execFileSync(
      join(native, "tests/unit_tests"),
      ["--gtest_filter=BoardCheckTest.WhenCheckPassesSetupLeavesABoardThatPasses"],
      { env, stdio: "pipe" },
    );
    const validate = new Ajv2020({ allErrors: true, strict: true }).compile(schema);
    const names = readdirSync(documents);
    assert.ok(names.length >= 1750, `${names.length} documents`);
    const codes = new Set();
    for (const name of names) {
      const document = JSON.parse(readFileSync(join(documents, name), "utf8"));
      assert.ok(validate(document), `${name}: ${JSON.stringify(validate.errors)}`);
      for (const finding of document.findings) codes.add(finding.code);
    }
    // The boards reach many kinds of finding, not a few.
    assert.ok(codes.size >= 30, [...codes].join(" "));
  } finally {
    rmSync(documents, { recursive: true, force: true });
  }
});

test("a document that breaks the schema is refused", () => {
  const validate = new Ajv2020({ strict: true }).compile(schema);
  const good = {
    program: "vok-config",
    version: "1.0.0",
    directory: ".",
    findings: [],
    counts: { error: 0, warning: 0, note: 0 },
    exit_code: 0,
  };
  assert.ok(validate(good));
  for (const bad of [
    { ...good, exit_code: 2 },
    { ...good, extra: 1 },
    { ...good, directory: "caf\u00e9" },
    {
      ...good,
      findings: [
        {
          file: "VOK.SET",
          line: 1,
          first_column: 0,
          last_column: 0,
          severity: "error",
          code: "no-such-code",
          message: "m",
          fixes: [],
        },
      ],
    },
  ]) {
    assert.equal(validate(bad), false, JSON.stringify(bad));
  }
});

test("the schema's codes are vok-config(1)'s, in its order", () => {
  const page = readFileSync(join(root, "man/vok-config.1"), "latin1");
  const listed = [...page.matchAll(/^\.It Li ([a-z0-9-]+)$/gm)].map((m) => m[1]);
  assert.deepEqual(schema.$defs.code.enum, listed);
});
