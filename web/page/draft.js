// The draft of VOK.SET as edited on the page: kept in the browser's own
// storage (it never leaves the machine), read back when the page is opened
// again, and dropped once a file takes its place. Without storage, or with
// too little of it, nothing is kept: the page still asks before it is left.
const KEY = "vok-page-draft";
// A text larger than the browser's storage holds (some 5 MB) is not kept.
const AT_MOST = 1 << 20;

// Keeps the text, the name it has, the file it was made from (its lines
// and their ends, so that unedited lines keep theirs), and the names of the
// board's other files that it was checked with.
export function keepDraft(name, text, original, files = []) {
  if (text.length > AT_MOST) return;
  const draft = {
    name,
    text,
    original: original && { lines: original.lines, ends: original.ends },
    files,
  };
  try {
    localStorage.setItem(KEY, JSON.stringify(draft));
  } catch {
    // No storage, or too little of it.
  }
}

export function dropDraft() {
  try {
    localStorage.removeItem(KEY);
  } catch {
    // No storage: nothing was kept.
  }
}

// The draft kept, or null.
export function readDraft() {
  try {
    const draft = JSON.parse(localStorage.getItem(KEY));
    return draft && typeof draft.text === "string" && typeof draft.name === "string" ? draft : null;
  } catch {
    return null;
  }
}
