// The programs' own code, compiled to WebAssembly, and the calls that the
// page makes of it. The page holds each board file's bytes; the module reads
// and writes them in slices (its memory holds a few batches at most), and
// hands its standard output and standard error back as bytes.

// A board file as the page holds it: its bytes, or only its size (a data
// file too large to read whole, whose bytes no call needs).
export class HostFile {
  constructor(bytes, size = bytes ? bytes.length : 0) {
    this.bytes = bytes;
    this.size = size;
  }
  static sizeOnly(size) {
    return new HostFile(null, size);
  }
  copy() {
    return this.bytes ? new HostFile(this.bytes.slice(0, this.size)) : HostFile.sizeOnly(this.size);
  }
  contents() {
    return this.bytes.subarray(0, this.size);
  }
  write(offset, data) {
    const end = offset + data.length;
    if (end > this.bytes.length) {
      const grown = new Uint8Array(Math.max(end, this.bytes.length * 2, 4096));
      grown.set(this.bytes.subarray(0, this.size));
      this.bytes = grown;
    }
    this.bytes.set(data, offset);
    this.size = Math.max(this.size, end);
  }
}

function concat(chunks) {
  let length = 0;
  for (const chunk of chunks) length += chunk.length;
  const all = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

const ENOSYS = 52;
const UTF8 = new TextEncoder();
const NAMES = new TextDecoder();

export class Programs {
  // The module from its base64 text, compiled and started before this
  // returns.
  static loadNow(base64) {
    let bytes;
    if (Uint8Array.fromBase64) {
      bytes = Uint8Array.fromBase64(base64);
    } else {
      const binary = atob(base64);
      bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    }
    return Programs.fromModule(new WebAssembly.Module(bytes));
  }

  // The programs of a module compiled already (a worker is handed the
  // page's), started before this returns, with the board that every call
  // of theirs is over: what the module keeps of it from call to call (its
  // directory, check's findings as last answered) is held in that value.
  static fromModule(module) {
    const programs = new Programs();
    const instance = new WebAssembly.Instance(module, programs.imports());
    programs.module = module;
    programs.exports = instance.exports;
    programs.exports._initialize();
    programs.board = programs.exports.vok_board();
    return programs;
  }

  memory() {
    return new Uint8Array(this.exports.memory.buffer);
  }

  imports() {
    const files = () => this.files;
    const host = {
      read: (file, offset, data, size) => {
        const f = files()[file];
        if (!f || !f.bytes) return -1;
        const at = Number(offset);
        const n = Math.max(0, Math.min(size, f.size - at));
        if (n > 0) this.memory().set(f.bytes.subarray(at, at + n), data);
        return n;
      },
      write: (file, offset, data, size) => {
        const f = files()[file];
        if (!f || !f.bytes) return -1;
        f.write(Number(offset), this.memory().slice(data, data + size));
        return size;
      },
      size: (file) => {
        const f = files()[file];
        return BigInt(f ? f.size : -1);
      },
      create: () => files().push(new HostFile(new Uint8Array(0))) - 1,
      empty: (file) => {
        files()[file].size = 0;
        return 0;
      },
      output: (stream, data, size) => {
        (stream === 1 ? this.out : this.err).push(this.memory().slice(data, data + size));
      },
      entry: (name, size, file) => {
        const bytes = this.memory().subarray(name, name + size);
        this.entries.set(NAMES.decode(bytes), files()[file]);
      },
    };
    // The C library's own calls, which the programs make no use of here.
    const wasi = {
      fd_close: () => ENOSYS,
      fd_seek: () => ENOSYS,
      fd_write: () => ENOSYS,
    };
    return { vok_host: host, wasi_snapshot_preview1: wasi };
  }

  // Runs one of the module's calls ("check_records", "check_change", "dump",
  // "list", "compile", "names", "convert", "tables", "record", "keywords")
  // over the board: a Map of each file's name, as spelled, to its HostFile, and
  // `args` after it. The call may write into the files it is given.
  // Returns the exit code, standard output and standard error as bytes, and
  // the board's files as the call left them.
  call(name, board, args = []) {
    this.files = [];
    this.out = [];
    this.err = [];
    this.entries = new Map();
    const names = [];
    // Names as the disk spells them: UTF-8.
    for (const [fileName, file] of board) {
      names.push(...UTF8.encode(fileName), 0);
      this.files.push(file);
    }
    const at = this.exports.vok_alloc(names.length);
    this.memory().set(names, at);
    const code = this.exports[`vok_${name}`](this.board, at, names.length, ...args);
    this.exports.vok_free(at);
    const result = { code, out: concat(this.out), err: concat(this.err), files: this.entries };
    this.files = this.out = this.err = this.entries = null;
    return result;
  }
}

// One call of the programs over a board held apart from VOK.SET: `files` the
// board's other files by name, `startup` VOK.SET as the page has it
// ({ name, bytes }, or null), `copies` the entries that the call may write
// into (it gets copies of them), `back` the entries to give back as the call
// left them, `args` the call's own arguments after the board. Answers the
// exit code, both streams, and those files with any the call made. The
// page's main thread and its worker call it alike.
export function callOver(programs, files, { name, startup, copies, back, args = [] }) {
  const board = new Map();
  for (const [entry, file] of files) board.set(entry, copies.includes(entry) ? file.copy() : file);
  if (startup) board.set(startup.name, new HostFile(startup.bytes));
  const result = programs.call(name, board, args);
  const told = new Map();
  for (const [entry, file] of result.files) {
    if (back.includes(entry) || !files.has(entry)) told.set(entry, file);
  }
  return { code: result.code, out: result.out, err: result.err, files: told };
}

// A call of the module over the board (callOver); with `request.feed` (the
// version of check's findings that the page holds, or null), the call of
// check's changes, told as a change to that version by `feed` (a
// FindingsFeed of findings.js).
export function callFed(programs, files, request, feed) {
  if (request.feed === undefined) return callOver(programs, files, request);
  const whole = feed.answersWhole(request.feed);
  const result = callOver(programs, files, { ...request, args: [whole ? 1 : 0] });
  return { ...result, change: feed.change(result.out, whole) };
}
