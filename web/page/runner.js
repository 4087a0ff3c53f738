// The module's calls as the page makes them: for a board of more than a
// few hundred KiB in a worker where the browser gives one, so that the
// page's main thread only draws, else on the main thread (the same calls,
// the same results). A call answers a promise of
// its exit code, its two streams and the files it was asked to give back
// (or made), each a HostFile.
import { FindingsFeed } from "./findings.js";
import { HostFile, callFed } from "./module.js";

// Boards of at most these bytes (the files the calls read, VOK.SET among
// them) run on the main thread.
const HERE_UP_TO = 256 << 10;

export class Runner {
  constructor(programs, workerScript) {
    this.programs = programs;
    this.calls = new Map();
    this.next = 1;
    this.files = new Map();
    this.bytes = 0;
    this.onBusy = () => {};
    // Check's findings, as changes, where the calls run on the main thread.
    this.feed = new FindingsFeed();
    try {
      const url = URL.createObjectURL(new Blob([workerScript], { type: "text/javascript" }));
      this.worker = new Worker(url);
      this.worker.addEventListener("message", ({ data }) => this.answered(data));
      // A browser that refuses the worker (its policy, or no module to hand
      // it) leaves the calls to the main thread.
      this.worker.addEventListener("error", () => this.withoutWorker());
      this.worker.postMessage({ type: "module", module: programs.module });
    } catch {
      this.worker = null;
    }
  }

  withoutWorker() {
    this.worker?.terminate();
    this.worker = null;
    const calls = [...this.calls.values()];
    this.calls.clear();
    for (const { request, resolve } of calls) resolve(this.runHere(request));
  }

  answered(data) {
    if (data.type === "ready") return;
    const call = this.calls.get(data.id);
    if (data.part) {
      // More of the findings that changed, in order.
      call.answer.change.items.push(...data.part);
      --call.answer.parts;
    } else {
      call.answer = data;
    }
    const { code, out, err, change, files, parts } = call.answer;
    if (parts > 0) return;
    this.calls.delete(data.id);
    this.onBusy(this.calls.size > 0);
    call.resolve({
      code,
      out,
      err,
      change,
      files: new Map(
        files.map(([name, bytes, size]) => [
          name,
          bytes ? new HostFile(bytes, size) : HostFile.sizeOnly(size),
        ]),
      ),
    });
  }

  // The board's files other than the VOK.SET being edited: a Map of names
  // to HostFiles, which calls from now on see.
  setFiles(files) {
    this.files = files;
    this.bytes = 0;
    for (const [, file] of files) this.bytes += file.bytes ? file.size : 0;
    if (!this.worker) return;
    const list = [...files].map(([name, file]) => [
      name,
      file.bytes ? file.contents().slice() : null,
      file.size,
    ]);
    this.worker.postMessage(
      { type: "files", files: list },
      list.filter(([, bytes]) => bytes).map(([, bytes]) => bytes.buffer),
    );
  }

  runHere(request) {
    return callFed(this.programs, this.files, request, this.feed);
  }

  // Runs a call of the module: `startup` the VOK.SET as the page has it
  // ({ name, bytes }, or null), `copies` the entries that the call may write
  // into (it gets copies), `back` the entries whose bytes it gives back.
  // With `feed` (the version of check's findings that the page holds, or
  // null for none), the call of check's changes answers them as a change to
  // that version (FindingsFeed), where the call ran.
  call(name, { startup = null, copies = [], back = [], feed = undefined } = {}) {
    const request = { name, startup, copies, back, feed };
    // A small board is quicker to run here than to hand over: its calls
    // take a few milliseconds, and a keystroke's findings are drawn in the
    // frame after it.
    const bytes = this.bytes + (startup ? startup.bytes.length : 0);
    if (!this.worker || bytes <= HERE_UP_TO) return Promise.resolve(this.runHere(request));
    return new Promise((resolve) => {
      const id = this.next++;
      this.calls.set(id, { request, resolve });
      this.onBusy(true);
      this.worker.postMessage({ type: "call", id, ...request });
    });
  }
}

// A task whose latest request alone counts: at most one run at a time, and
// while it runs, a newer request waits, taking the place of any before it.
// A request answers the run's result, or null when a newer one came.
export function latestOnly(task) {
  let running = false;
  let queued = null;
  async function pump() {
    running = true;
    while (queued) {
      const resolve = queued;
      queued = null;
      const result = await task();
      resolve(queued ? null : result);
    }
    running = false;
  }
  return () =>
    new Promise((resolve) => {
      queued?.(null);
      queued = resolve;
      if (!running) pump();
    });
}
