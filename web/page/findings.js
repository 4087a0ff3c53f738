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

// Shows the lines in the list. An item whose line is shown already is kept
// as it is: a keystroke redraws only the findings it changes.
export function showFindingLines(list, lines, startupName, goToLine) {
  const kept = new Map();
  for (const li of list.children) {
    const key = li.dataset.text;
    if (!kept.has(key)) kept.set(key, []);
    kept.get(key).push(li);
  }
  const items = lines.map((text) => {
    const key = `${startupName}\n${text}`;
    const old = kept.get(key)?.shift();
    if (old) return old;
    const li = item(text, startupName, goToLine);
    li.dataset.text = key;
    return li;
  });
  list.replaceChildren(...items);
}

export function showCheckStatus(element, code) {
  element.textContent =
    code === 0 ? "vok-config check passes this board." : "vok-config check finds errors.";
}
