// The page's table of boards in one browser engine: each board opened in
// the page, whose findings, ZIBBA.SYS, VOK.SET, dump, listing and converted
// index must be byte for byte those of the native programs on the same
// files, with no request and no error.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { decodeOutput } from "../../web/page/cp437.js";
import { BOARDS, fileNamed, lines } from "./boards.mjs";
import { describeInEngine } from "./engines.mjs";
import { copyBoard, findingTexts, makeBoard, native, removeBoard } from "./support.mjs";

function streams(region) {
  return {
    out: region.querySelector("pre.out").textContent,
    err: region.querySelector("pre.err").textContent,
  };
}

export function boardTable(engineName) {
  describeInEngine(
    `each board as the native programs see it, in ${engineName}`,
    engineName,
    (tabOf) => {
      for (const board of BOARDS) {
        test(board.name, async () => {
          const tab = await tabOf();
          const files = board.files();
          const dir = makeBoard(files);
          try {
            await tab.goto();
            await tab.openFiles(
              readdirSync(dir)
                .sort()
                .map((name) => join(dir, name)),
            );
            const startupName = fileNamed(files, "VOK.SET");
            const indexName = fileNamed(files, "ZIBBA.IDX");
            const systemName = fileNamed(files, "ZIBBA.SYS");

            // VOK.SET unedited is the file's bytes; a ZIBBA.SYS alone gives its dump.
            const startup = await tab.download("Download VOK.SET");
            const dumped = native("vok-config", ["dump"], dir);
            if (startupName) {
              assert.equal(startup.name, startupName);
              assert.deepEqual(startup.bytes, files[startupName]);
            } else if (systemName) {
              assert.equal(startup.name, "VOK.SET");
              assert.deepEqual(startup.bytes, dumped.out);
            }
            // The native board: the same files, with VOK.SET as the page has it.
            const same =
              startupName || !systemName
                ? copyBoard(dir)
                : copyBoard(dir, { "VOK.SET": startup.bytes });
            try {
              const check = native("vok-config", ["check"], same);
              assert.deepEqual(
                await tab.on(await tab.find("list", "Findings"), findingTexts),
                lines(check.out),
              );
              assert.deepEqual(
                await tab.on(await tab.find("region", "ZIBBA.SYS as a startup file"), streams),
                {
                  out: decodeOutput(dumped.out),
                  err: decodeOutput(dumped.err),
                },
              );
              const listed = native("vok-config", ["list"], dir);
              assert.deepEqual(await tab.on(await tab.find("region", "Index listing"), streams), {
                out: decodeOutput(listed.out),
                err: decodeOutput(listed.err),
              });

              const sys = await tab.download("Download ZIBBA.SYS");
              assert.equal(native("setup", [], same).code, 0);
              assert.equal(sys.name, systemName ?? "ZIBBA.SYS");
              assert.deepEqual(sys.bytes, readFileSync(join(same, systemName ?? "ZIBBA.SYS")));

              const convert = await tab.find("button", "Download converted ZIBBA.IDX");
              if (indexName) {
                const converted = await tab.download("Download converted ZIBBA.IDX");
                const idx = copyBoard(dir);
                assert.equal(native("idxconv", [], idx).code, 0);
                assert.equal(converted.name, indexName);
                assert.deepEqual(converted.bytes, readFileSync(join(idx, indexName)));
                removeBoard(idx);
              } else {
                assert.equal(await tab.on(convert, (button) => button.disabled), true);
              }
            } finally {
              removeBoard(same);
            }
            // An engine whose driver tells no requests is held to what the
            // page's own resource timing shows.
            const requests = tab.requests();
            if (requests !== null) assert.deepEqual(requests, []);
            assert.deepEqual(await tab.resources(), []);
            assert.deepEqual(await tab.errors(), []);
          } finally {
            removeBoard(dir);
          }
        });
      }
    },
  );
}
