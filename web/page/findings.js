// The list "Findings": check's findings as the module gives them, records
// (file, line, columns, severity, code, message, fixes), each shown as
// check's console shows it, after an icon that screen readers do not read
// (the line's own words say error, warning or note); a finding on a line of
// the startup file is a button that goes to that line.
import { decodeOutput } from "./cp437.js";

// The document that check's records call prints.
export function checkRecords(output) {
  return JSON.parse(decodeOutput(output));
}

// A finding as check's console shows it.
export function findingText(finding) {
  const line = finding.line > 0 ? `${finding.line}:` : "";
  return `${finding.file}:${line} ${finding.severity}: ${finding.message}`;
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
const drawing = new WeakMap();

// Shows the findings in the list. The items that the list shares with the
// findings at its start and at its end stay where they are, untouched;
// between them an item whose finding is shown already is moved rather than
// made again: a keystroke redraws only the findings it changes. A drawing
// still under way when the next comes is left where it got to, and the next
// starts from the list as it stands.
export function showFindings(list, findings, startupName, goToLine) {
  cancelAnimationFrame(drawing.get(list) ?? 0);
  const keys = findings.map((finding) => `${startupName}\n${findingText(finding)}`);
  const old = [...list.children];
  let head = 0;
  while (head < old.length && head < keys.length && old[head].dataset.text === keys[head]) ++head;
  let tail = 0;
  while (
    tail < old.length - head &&
    tail < keys.length - head &&
    old[old.length - 1 - tail].dataset.text === keys[keys.length - 1 - tail]
  ) {
    ++tail;
  }
  const kept = new Map();
  for (const li of old.slice(head, old.length - tail)) {
    const key = li.dataset.text;
    if (!kept.has(key)) kept.set(key, []);
    kept.get(key).push(li);
    li.remove();
  }
  const before = tail > 0 ? old[old.length - tail] : null;
  const draw = (from) => {
    const to = Math.min(from + CHUNK, keys.length - tail);
    const items = document.createDocumentFragment();
    for (let i = from; i < to; ++i) {
      let li = kept.get(keys[i])?.shift();
      if (!li) {
        li = item(findings[i], startupName, goToLine);
        li.dataset.text = keys[i];
      }
      items.append(li);
    }
    list.insertBefore(items, before);
    if (to < keys.length - tail)
      drawing.set(
        list,
        requestAnimationFrame(() => draw(to)),
      );
  };
  draw(head);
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
