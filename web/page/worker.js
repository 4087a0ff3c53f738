// The page's worker: the programs' module runs here, off the page's main
// thread, so that typing stays responsive whatever the board holds. It keeps
// the board's files as the page last sent them, and runs each call over
// them with VOK.SET as the page has it at that moment.
import { FindingsFeed } from "./findings.js";
import { HostFile, Programs, callFed } from "./module.js";

let programs = null;
let files = new Map();
// Check's findings as the page last had them from here.
const feed = new FindingsFeed();

function onCall({ id, ...request }) {
  const result = callFed(programs, files, request, feed);
  // The files the page asked back, or that the call made.
  const told = [];
  const transfer = [result.out.buffer, result.err.buffer];
  for (const [entry, file] of result.files) {
    const bytes = file.bytes ? file.contents().slice() : null;
    told.push([entry, bytes, file.size]);
    if (bytes) transfer.push(bytes.buffer);
  }
  // Check's findings go as those that changed, read here. Many go a part a
  // message: the page reads each message in a task of its own, so that no
  // task of its main thread reads tens of thousands of them.
  const { change } = result;
  const out = change ? new Uint8Array(0) : result.out;
  const items = change?.items ?? [];
  const parts = [];
  for (let at = PART; at < items.length; at += PART) parts.push(items.slice(at, at + PART));
  if (change) change.items = items.slice(0, PART);
  const { code, err } = result;
  postMessage({ id, code, out, err, files: told, change, parts: parts.length }, transfer);
  for (const part of parts) postMessage({ id, part });
}

// The findings of one message at most.
const PART = 2000;

addEventListener("message", ({ data }) => {
  if (data.type === "module") {
    programs = Programs.fromModule(data.module);
    postMessage({ type: "ready" });
  } else if (data.type === "files") {
    files = new Map(
      data.files.map(([entry, bytes, size]) => [
        entry,
        bytes ? new HostFile(bytes, size) : HostFile.sizeOnly(size),
      ]),
    );
  } else {
    onCall(data);
  }
});
