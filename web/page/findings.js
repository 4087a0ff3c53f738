// The list "Findings": check's findings as the module gives them, records
// (file, line, columns, severity, code, message, fixes), each shown as
// check's console shows it, with an icon hidden from screen readers (the
// line's own words say error, warning or note); a finding on a line of the
// startup file is a button that goes to that line.
import { decodeOutput } from "./cp437.js";

const ICONS = { error: "\u2716", warning: "\u26a0", note: "\u2139" };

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
  const text = findingText(finding);
  const li = document.createElement("li");
  li.className = finding.severity;
  const icon = document.createElement("span");
  icon.className = "icon";
  icon.setAttribute("aria-hidden", "true");
  icon.textContent = ICONS[finding.severity] ?? "\u2022";
  if (finding.line > 0 && finding.file === startupName) {
    const button = document.createElement("button");
    button.type = "button";
    button.append(icon, text);
    button.addEventListener("click", () => goToLine(finding.line));
    li.append(button);
  } else {
    li.append(icon, text);
  }
  return li;
}

// Shows the findings in the list. The items that the list shares with the
// findings at its start and at its end stay where they are, untouched;
// between them an item whose finding is shown already is moved rather than
// made again: a keystroke redraws only the findings it changes.
export function showFindings(list, findings, startupName, goToLine) {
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
  const items = document.createDocumentFragment();
  for (let i = head; i < keys.length - tail; ++i) {
    let li = kept.get(keys[i])?.shift();
    if (!li) {
      li = item(findings[i], startupName, goToLine);
      li.dataset.text = keys[i];
    }
    items.append(li);
  }
  list.insertBefore(items, tail > 0 ? old[old.length - tail] : null);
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
