// The page's first script: the module, compiled at once (it is small), and
// the first findings (of the board before any file is opened), shown before
// the editor's larger script is even read. That script takes the module from
// here.
import { checkLines, showCheckStatus, showFindingLines } from "./findings.js";
import { Programs } from "./module.js";

const programs = Programs.loadNow(document.getElementById("module").textContent.trim());
const first = programs.call("check", new Map());
showFindingLines(document.getElementById("findings"), checkLines(first.out), "", () => {});
showCheckStatus(document.getElementById("check-status"), first.code);
performance.mark("findings");
globalThis.vokPrograms = programs;
