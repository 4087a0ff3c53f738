// The list "Findings": check's findings as the module gives them, records
// (file, line, columns, severity, code, message, fixes), each shown as
// check's console shows it, after an icon that screen readers do not read
// (the line's own words say error, warning or note); a finding on a line of
// the startup file is a button that goes to that line.

// The document that check's records call prints. It is plain ASCII (a text
// that is not stands escaped, "\x8d"), which the browser's own decoder
// reads as code page 437 would, and at once.
const ASCII = new TextDecoder();
export function checkRecords(output) {
  return JSON.parse(ASCII.decode(output));
}

// A finding as check's console shows it.
export function findingText(finding) {
  const line = finding.line > 0 ? `${finding.line}:` : "";
  return `${finding.file}:${line} ${finding.severity}: ${finding.message}`;
}

// Check's findings as a change to those the page holds, made where the
// module's calls run (the worker, or the page's main thread): the module's
// call of the changes (web/findings_change.h) answers only the findings that
// differ from the ones it gave last, between those they share at the start
// and at the end, and reads again only the lines of the startup file that an
// edit changed. A keystroke in a startup file of 100,000 lines changes a
// finding or two of tens of thousands, so neither side reads them all again.
// A version names the findings that a feed gave; a page that holds another
// (or none) is given them whole.
let feeds = 0;
export class FindingsFeed {
  constructor() {
    this.id = `${++feeds}.${Math.random()}`;
    this.count = 0;
    this.version = null;
  }

  // Whether the call for a page that holds the version `base` is to answer
  // the findings whole.
  answersWhole(base) {
    return base === null || base !== this.version;
  }

  // The change of the findings that the call's `output` tells.
  change(output, whole) {
    if (output.length === 0) {
      // A check that stopped leaves the module no findings to change.
      this.version = null;
      return { version: null, whole: true, head: 0, tail: 0, items: [] };
    }
    const { head, tail, findings } = checkRecords(output);
    this.version = `${this.id}.${++this.count}`;
    return { version: this.version, whole, head, tail, items: findings };
  }
}

// The findings after a feed's change, from those before it; and the part
// of them that changed since `since` (a part of the findings before: the
// items before `head` and the last `tail` stand as they were), so that the
// part a drawing has still to show can follow several changes.
export function changedFindings(findings, change, since = { head: Infinity, tail: Infinity }) {
  if (change.whole) return { findings: change.items, head: 0, tail: 0 };
  const after = findings
    .slice(0, change.head)
    .concat(change.items, findings.slice(findings.length - change.tail));
  return {
    findings: after,
    head: Math.min(since.head, change.head),
    tail: Math.min(since.tail, change.tail),
  };
}

function item(finding, startupName, goToLine) {
  const li = document.createElement("li");
  li.className = finding.severity;
  const onLine = finding.line > 0 && finding.file === startupName;
  // The icon is the style's (its alternative text empty): no element of its
  // own stands between the text and the item.
  const text = document.createElement(onLine ? "button" : "span");
  text.className = "finding";
  text.textContent = findingText(finding);
  if (onLine) {
    text.type = "button";
    text.addEventListener("click", () => goToLine(finding.line));
  }
  li.append(text);
  return li;
}

// Items drawn at once; a longer list gets the rest a chunk a frame, so that
// no task is long.
const CHUNK = 400;
// What each list shows of the findings it was last given, of `length`: the
// first `drawnTo` and those from `from` on (all of them once `drawnTo` is
// `from`), and the frame that draws more, if any.
const drawing = new WeakMap();

// The list's items of the findings from `at` up to `end`, as it shows them.
function itemsBetween(list, shown, at, end) {
  const children = list.children;
  const index = (i) => (i <= shown.drawnTo ? i : shown.drawnTo + i - shown.from);
  return [children[index(at)], children[index(end) - 1]];
}

// Where a change of the findings (`known`: the first `head` and the last
// `tail` of the `length` shown before stand) leaves the list's items: the
// items it changes go at once, the few new ones come at once in their place
// where the items about them are shown, and what is left to draw is the
// part between `head` and the last `tail` of the new findings. Null when
// the change and the drawing under way cross.
function patchShown(list, shown, known, count, itemOf) {
  const end = known.length - known.tail;
  const changed = count - known.head - known.tail;
  const delta = changed - (end - known.head);
  const { drawnTo, from, length } = shown;
  const cut = (at, to) => {
    if (to <= at) return;
    const [first, last] = itemsBetween(list, shown, at, to);
    const range = document.createRange();
    range.setStartBefore(first);
    range.setEndAfter(last);
    range.deleteContents();
  };
  const put = (beforeIndex) => {
    const items = document.createDocumentFragment();
    for (let i = known.head; i < known.head + changed; ++i) items.append(itemOf(i));
    list.insertBefore(items, list.children[beforeIndex] ?? null);
  };
  if (end <= drawnTo) {
    // In the part drawn from the start.
    if (changed > CHUNK) {
      cut(known.head, drawnTo);
      return { head: known.head, tail: length - from };
    }
    cut(known.head, end);
    put(known.head);
    return { head: drawnTo + delta, tail: length - from };
  }
  if (known.head >= from) {
    // In the part drawn at the end.
    if (changed > CHUNK) return null;
    cut(known.head, end);
    put(drawnTo + known.head - from);
    return { head: drawnTo, tail: length + delta - from };
  }
  if (known.head >= drawnTo && end <= from) {
    // In the part not drawn yet.
    return { head: drawnTo, tail: length - from };
  }
  return null;
}

// Shows the findings in the list. The items that the list shares with the
// findings at its start and at its end stay where they are, untouched;
// between them an item whose finding is shown already is moved rather than
// made again: a keystroke redraws only the findings it changes. A drawing
// still under way when the next comes is left where it got to, and the next
// starts from the list as it stands. Where the caller knows what changed
// (`known`: how many findings at each end of the `length` it gave last
// stand as they were, from a feed's changes), the list is not read again to
// find them, and a drawing under way goes on with what it had drawn.
function drawFindings(list, findings, startupName, goToLine, known) {
  const shown = drawing.get(list);
  cancelAnimationFrame(shown?.frame ?? 0);
  drawing.delete(list);
  const keyOf = (finding) => `${startupName}\n${findingText(finding)}`;
  const kept = new Map();
  // The item of the ith finding: one shown already, or a new one.
  const itemOf = (i) => {
    const key = keyOf(findings[i]);
    let li = kept.get(key)?.shift();
    if (!li) {
      li = item(findings[i], startupName, goToLine);
      li.dataset.text = key;
    }
    return li;
  };
  const old = list.children;
  let part = null;
  if (
    known &&
    shown &&
    shown.length === known.length &&
    old.length === shown.drawnTo + shown.length - shown.from
  ) {
    part = patchShown(list, shown, known, findings.length, itemOf);
  }
  if (!part) {
    const keys = findings.map(keyOf);
    const children = [...old];
    let head = 0;
    let tail = 0;
    while (
      head < children.length &&
      head < keys.length &&
      children[head].dataset.text === keys[head]
    )
      ++head;
    while (
      tail < children.length - head &&
      tail < keys.length - head &&
      children[children.length - 1 - tail].dataset.text === keys[keys.length - 1 - tail]
    ) {
      ++tail;
    }
    for (const li of children.slice(head, children.length - tail)) {
      const key = li.dataset.text;
      if (!kept.has(key)) kept.set(key, []);
      kept.get(key).push(li);
      li.remove();
    }
    part = { head, tail };
  }
  const { tail } = part;
  const before = tail > 0 ? old[old.length - tail] : null;
  const draw = (from) => {
    const to = Math.min(from + CHUNK, findings.length - tail);
    const items = document.createDocumentFragment();
    for (let i = from; i < to; ++i) items.append(itemOf(i));
    list.insertBefore(items, before);
    const more = to < findings.length - tail;
    drawing.set(list, {
      frame: more ? requestAnimationFrame(() => draw(to)) : 0,
      drawnTo: more ? to : findings.length - tail,
      from: findings.length - tail,
      length: findings.length,
    });
  };
  draw(part.head);
}

// The list shows this many findings at first, and as many more each time it
// is asked to: a list of tens of thousands would take the browser longer to
// lay out at each keystroke than the keystroke's check takes. The status
// counts them all, and the editor marks them all.
export const SHOWN_AT_FIRST = 1000;
const lists = new WeakMap();

// What the list shows of a change of the findings (`known`: the first
// `head` and the last `tail` of the `length` given before stand) where it
// showed the first `shown` of those and now shows the first `limit`.
function knownOfFirst(known, length, shown, limit, count) {
  const after = Math.min(count, limit);
  if (shown === length && after === count) return { ...known, length };
  if (known.head >= after && shown === after) return { head: after, tail: 0, length: shown };
  const end = length - known.tail;
  if (shown === after && length === count && end <= after) {
    return { head: known.head, tail: after - end, length: shown };
  }
  return { head: Math.min(known.head, shown, after), tail: 0, length: shown };
}

// A board opened anew: its list shows the first SHOWN_AT_FIRST findings
// again, however many the last board's showed.
export function showFirstFindingsAgain(list) {
  lists.delete(list);
}

const nf = (n) => n.toLocaleString("en-US");

// Shows the findings in the list: the first SHOWN_AT_FIRST of them, and
// more on request, with a line after the list that says how many it shows.
// The items that the list shares with the findings at its start and at its
// end stay where they are, untouched; between them an item whose finding is
// shown already is moved rather than made again: a keystroke redraws only
// the findings it changes. Where the caller knows what changed since it
// last gave the list findings of the same startup file (`known`: how many
// at each end stand as they were, from a feed's changes), the list is not
// read again to find them. False when nothing it shows changed, and it drew
// nothing.
export function showFindings(list, findings, startupName, goToLine, known = null) {
  const held = lists.get(list) ?? { limit: SHOWN_AT_FIRST, findings: null, shown: 0 };
  const same = known && held.findings && held.startupName === startupName;
  const shown = Math.min(findings.length, held.limit);
  const length = held.findings?.length ?? 0;
  if (same && length === findings.length && shown === held.shown) {
    if (known.head + known.tail >= length) {
      held.findings = findings;
      return false;
    }
  }
  drawFindings(
    list,
    findings.slice(0, held.limit),
    startupName,
    goToLine,
    same ? knownOfFirst(known, length, held.shown, held.limit, findings.length) : null,
  );
  Object.assign(held, { findings, startupName, goToLine, shown });
  lists.set(list, held);
  const more = list.nextElementSibling;
  if (!more || more.id !== "findings-more") return true;
  const rest = findings.length - shown;
  more.hidden = rest === 0;
  if (rest === 0) return true;
  const next = Math.min(rest, SHOWN_AT_FIRST);
  more.querySelector("span").textContent =
    `The list shows the first ${nf(held.limit)} of ${nf(findings.length)} findings.`;
  const button = more.querySelector("button");
  button.textContent = next === rest ? `Show the other ${nf(rest)}` : `Show ${nf(next)} more`;
  button.onclick = () => {
    held.limit += SHOWN_AT_FIRST;
    const all = held.findings.length;
    showFindings(list, held.findings, held.startupName, held.goToLine, { head: all, tail: 0 });
  };
  return true;
}

// The check's verdict, and how many findings of each severity the list has.
export function showCheckStatus(element, code, findings) {
  const counts = [];
  for (const severity of ["error", "warning", "note"]) {
    const n = findings.filter((f) => f.severity === severity).length;
    if (n > 0) counts.push(`${n} ${severity}${n === 1 ? "" : "s"}`);
  }
  element.textContent =
    (code === 0 ? "vok-config check passes this board." : "vok-config check finds errors.") +
    (counts.length > 0 ? ` ${counts.join(", ")}.` : "");
}
