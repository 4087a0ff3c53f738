// The list of findings as its own code draws it, in one browser engine: a
// long run of random changes of the findings, each handed over as the
// module's call of changes hands it (the findings that differ, between those
// shared at either end), drawn with no frame between some of them, so that a
// drawing is still under way when the next comes, and with the list asked to
// show more now and then. Whenever every drawing has ended, the list shows exactly the first
// findings it is to show, in order.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { describeInEngine } from "./engines.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = readFileSync(join(here, "../../web/page/findings.js"), "utf8");

// Runs in the page, which the engine serializes: it names nothing outside.
async function listAfterChanges(source) {
  // The list's own code as a plain script: it imports nothing.
  const script = document.createElement("script");
  script.textContent = `${source.replace(/^export /gm, "")}
window.list = { showFindings, FindingsFeed, changedFindings, findingText, SHOWN_AT_FIRST };`;
  document.head.append(script);
  const { showFindings, FindingsFeed, changedFindings, findingText, SHOWN_AT_FIRST } = window.list;
  let seed = 2027;
  const random = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return Math.floor((seed / 4294967296) * n);
  };
  const finding = (line, word) => ({
    file: "VOK.SET",
    line,
    first_column: 0,
    last_column: 0,
    severity: ["error", "warning", "note"][line % 3],
    code: "c",
    // Now and then a message that holds what opens a finding's record.
    message: word % 5 === 0 ? `m${word} ,{"file":"]` : `m${word}`,
    fixes: [],
  });
  // The module's answer of the findings as a change to those it answered
  // last (`before`, or none where it answers them whole).
  const answer = (findings, last) => {
    const now = findings.map((f) => JSON.stringify(f));
    const before = last.map((f) => JSON.stringify(f));
    let head = 0;
    while (head < now.length && head < before.length && now[head] === before[head]) ++head;
    let tail = 0;
    while (
      tail < now.length - head &&
      tail < before.length - head &&
      now[now.length - 1 - tail] === before[before.length - 1 - tail]
    ) {
      ++tail;
    }
    const changed = findings.slice(head, findings.length - tail);
    return new TextEncoder().encode(JSON.stringify({ head, tail, findings: changed }));
  };
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const failures = [];
  for (let run = 0; run < 10; ++run) {
    // A list of its own, with the line after it.
    document.body.innerHTML =
      '<ul id="findings"></ul><p id="findings-more" hidden><span></span> <button></button></p>';
    const element = document.getElementById("findings");
    const feed = new FindingsFeed();
    let held = { version: null, findings: [], since: { head: Infinity, tail: Infinity } };
    let drawn = 0;
    let findings = [];
    let limit = SHOWN_AT_FIRST;
    let first = true;
    let answered = [];
    for (let step = 0; step < 40; ++step) {
      // A change: some findings replaced by others, somewhere (near
      // either end of the part shown, often), or the whole list made
      // anew (a long one, ending as the one before did, now and then).
      const next = findings.slice();
      if (random(3) === 0) {
        const tail = next.slice(next.length - random(5));
        next.length = 0;
        for (let i = 600 + random(1500); i > 0; --i) next.push(finding(next.length, random(4)));
        next.push(...tail);
      } else {
        const places = [random(next.length + 1), next.length - random(3), 1000 - random(3)];
        const at = Math.max(0, Math.min(next.length, places[random(3)]));
        const cut = random(4);
        const put = [];
        for (let i = random(4); i > 0; --i) put.push(finding(at, 10 + random(90)));
        next.splice(at, cut, ...put);
      }
      findings = next;
      const whole = feed.answersWhole(held.version);
      const change = feed.change(answer(findings, whole ? [] : answered), whole);
      answered = findings;
      const taken = changedFindings(held.findings, change, held.since);
      held = {
        version: change.version,
        findings: taken.findings,
        since: { head: taken.head, tail: taken.tail },
      };
      const known = first ? null : { ...held.since, length: drawn };
      first = false;
      showFindings(element, held.findings, "VOK.SET", () => {}, known);
      held.since = { head: Infinity, tail: Infinity };
      drawn = held.findings.length;
      if (random(5) === 0) {
        // Show more.
        const button = document.querySelector("#findings-more button");
        if (!button.parentElement.hidden) {
          button.click();
          limit += SHOWN_AT_FIRST;
        }
      }
      // Often the next change comes while the list is still drawn;
      // otherwise every drawing ends, and the list is what it is to be.
      if (random(2) === 0 && step < 39) continue;
      const expected = findings.slice(0, limit).map((f) => `VOK.SET\n${findingText(f)}`);
      for (let i = 0; i < 12 && element.children.length !== expected.length; ++i) await frame();
      await frame();
      const shown = [...element.children].map((li) => li.dataset.text);
      if (JSON.stringify(shown) !== JSON.stringify(expected)) {
        failures.push({ run, step, shown: shown.length, expected: expected.length });
      }
    }
    const same = held.findings.map(findingText).join("\n") === findings.map(findingText).join("\n");
    if (!same) failures.push({ run, held: "differs" });
  }
  return failures;
}

export function findingsList(engineName) {
  describeInEngine(
    `the list of findings after any run of changes, in ${engineName}`,
    engineName,
    (tabOf) => {
      test("drawn under way or not, the list is the findings it is to show", async () => {
        assert.doesNotMatch(source, /^import /m);
        const tab = await tabOf();
        await tab.gotoBlank();
        assert.deepEqual(await tab.evaluate(listAfterChanges, source), []);
      });
    },
  );
}
