// The list "Findings": check's lines as they come, each with an icon hidden
// from screen readers (the line's own words say error, warning or note), a
// finding on a line of the startup file a button that goes to that line.
import { decodeOutput } from "./cp437.js";

const ICONS = { error: "\u2716", warning: "\u26a0", note: "\u2139" };

// The file, line (0: the whole file) and severity of one of check's lines.
export function findingLine(text) {
  const match = /^([^:]*):(\d+): (error|warning|note): /.exec(text);
  if (match) return { file: match[1], line: Number(match[2]), severity: match[3] };
  const whole = /^([^:]*): (error|warning|note): /.exec(text);
  return whole ? { file: whole[1], line: 0, severity: whole[2] } : { file: "", line: 0 };
}

export function checkLines(output) {
  const lines = decodeOutput(output).split("\n");
  lines.pop();
  return lines;
}

function item(text, startupName, goToLine) {
  const finding = findingLine(text);
  const li = document.createElement("li");
  li.className = finding.severity ?? "";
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

// Shows the lines in the list. The items that the list shares with the
// lines at its start and at its end stay where they are, untouched; between
// them an item whose line is shown already is moved rather than made again:
// a keystroke redraws only the findings it changes.
export function showFindingLines(list, lines, startupName, goToLine) {
  const keys = lines.map((text) => `${startupName}\n${text}`);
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
      li = item(lines[i], startupName, goToLine);
      li.dataset.text = keys[i];
    }
    items.append(li);
  }
  list.insertBefore(items, tail > 0 ? old[old.length - tail] : null);
}

export function showCheckStatus(element, code) {
  element.textContent =
    code === 0 ? "vok-config check passes this board." : "vok-config check finds errors.";
}
