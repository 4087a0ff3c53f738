// The page's first script: the module, compiled at once (it is small), and
// the first findings (of the board before any file is opened). The editor's
// larger script is only text until the browser has painted these findings;
// then this script starts it, and hands it the module and the files opened
// or dropped in the meantime.
import { checkRecords, showCheckStatus, showFindings } from "./findings.js";
import { Programs } from "./module.js";

const programs = Programs.loadNow(document.getElementById("module").textContent.trim());
const first = programs.call("check_records", new Map());
const { findings } = checkRecords(first.out);
showFindings(document.getElementById("findings"), findings, "", () => {});
showCheckStatus(document.getElementById("check-status"), first.code, findings);

// Files chosen or dropped before the editor's script runs: kept for it, in
// the order they came. A drop is the page's even now (the browser would
// otherwise open the file in its place).
const early = [];
const files = document.getElementById("files");
const chosen = () => early.push([...files.files]);
const dragged = (event) => event.preventDefault();
const dropped = (event) => {
  event.preventDefault();
  early.push([...event.dataTransfer.files]);
};
files.addEventListener("change", chosen);
document.addEventListener("dragover", dragged);
document.addEventListener("drop", dropped);

globalThis.vokBoot = {
  programs,
  // The lists of files opened so far; from now on the editor's script takes
  // them itself.
  takeEarlyFiles() {
    files.removeEventListener("change", chosen);
    document.removeEventListener("dragover", dragged);
    document.removeEventListener("drop", dropped);
    return early;
  },
};

// The editor's script, run once the frame with the first findings is
// painted (a task posted from a frame's callback runs after that frame) and
// the page is parsed to its end. A page in the background draws no frame;
// the timer starts the editor there all the same.
let started = false;
function startEditor() {
  if (started) return;
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", startEditor, { once: true });
    return;
  }
  started = true;
  const script = document.createElement("script");
  script.textContent = document.getElementById("editor-script").textContent;
  document.body.append(script);
}
requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = startEditor;
  channel.port2.postMessage(null);
});
setTimeout(startEditor, 500);
