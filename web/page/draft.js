// The drafts of VOK.SET as edited on the page, one for each tab: kept in the
// browser's own storage (IndexedDB, which takes a text as large as the disk
// allows; nothing of it leaves the machine), read back when the page is
// opened again, and dropped once a file takes a draft's place or its edits
// are undone or downloaded. A tab holds a lock of its own draft for as long
// as it is open: the drafts whose lock no tab holds are those left, which
// the page offers; the draft of a tab still open is that tab's alone. A tab
// keeps its name across a reload (sessionStorage), and takes its lock back
// from the page it showed before, whose draft is then left for the page
// reloaded to offer.
const DATABASE = "vok-page";
const STORE = "drafts";
const TAB = "vok-page-tab";
const LOCK = "vok-page-draft ";

const request = (req) =>
  new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });

function openDatabase() {
  const opening = indexedDB.open(DATABASE, 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore(STORE, { keyPath: "tab" });
  return request(opening);
}

function newTabName() {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

// Holds the lock of the tab's draft for as long as the page is open, taken
// from any page that holds it: the page this tab showed before a reload, or
// the tab this one was duplicated from, which then takes a name of its own
// (`onLost`). False where the browser has no locks.
function holdLock(tab, onLost) {
  if (!navigator.locks) return Promise.resolve(false);
  return new Promise((resolve) => {
    navigator.locks
      .request(LOCK + tab, { steal: true }, () => {
        resolve(true);
        return new Promise(() => {});
      })
      .catch((error) => {
        if (error?.name === "AbortError") onLost();
        resolve(false);
      });
  });
}

export class Drafts {
  // The drafts of this browser, this tab's among them; null where the
  // browser keeps none (no IndexedDB, or none for a page opened from the
  // disk).
  static async open() {
    let database;
    try {
      database = await openDatabase();
    } catch {
      return null;
    }
    let tab = null;
    try {
      tab = sessionStorage.getItem(TAB);
    } catch {
      // No session storage: a name for this page alone.
    }
    const drafts = new Drafts(database, tab ?? newTabName());
    if (tab === null) drafts.#remember();
    drafts.locked = await holdLock(drafts.tab, () => drafts.#renamed());
    await drafts.#setAside();
    return drafts;
  }

  // The draft that this tab kept before it was reloaded, set aside under a
  // name that no tab holds: it is left, as any other, and this tab starts
  // with none of its own.
  async #setAside() {
    try {
      const transaction = this.database.transaction(STORE, "readwrite");
      const store = transaction.objectStore(STORE);
      const before = await request(store.get(this.tab));
      if (before) {
        store.put({ ...before, tab: newTabName() });
        store.delete(this.tab);
      }
      await new Promise((resolve, reject) => {
        transaction.oncomplete = resolve;
        transaction.onabort = transaction.onerror = () => reject(transaction.error);
      });
    } catch {
      // Nothing kept, or nothing to keep it in: left as it was.
    }
  }

  constructor(database, tab) {
    this.database = database;
    this.tab = tab;
    this.locked = false;
    // Told when the tab's draft is to be kept again under a new name.
    this.onRenamed = () => {};
    // A page that is being left (reloaded, or kept in the history) keeps no
    // draft under a new name: the page that follows it has the draft, until
    // this one is shown again.
    this.hidden = false;
    this.renamedHidden = false;
    addEventListener("pagehide", () => {
      this.hidden = true;
    });
    addEventListener("pageshow", () => {
      this.hidden = false;
      if (this.renamedHidden) {
        this.renamedHidden = false;
        this.onRenamed();
      }
    });
  }

  #remember() {
    try {
      sessionStorage.setItem(TAB, this.tab);
    } catch {
      // The page reloaded is then a tab of its own.
    }
  }

  // Another tab took this one's name (it was duplicated from this one): this
  // tab takes a new one, and keeps its draft under it.
  async #renamed() {
    this.tab = newTabName();
    this.#remember();
    this.locked = await holdLock(this.tab, () => this.#renamed());
    if (this.hidden) this.renamedHidden = true;
    else this.onRenamed();
  }

  async #run(mode, work) {
    const transaction = this.database.transaction(STORE, mode);
    const result = await request(work(transaction.objectStore(STORE)));
    if (mode === "readonly") return result;
    await new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onabort = transaction.onerror = () => reject(transaction.error);
    });
    return result;
  }

  // Keeps this tab's draft: the text, the name it has, the bytes of the
  // file it was made from (null: none), so that unedited lines keep their
  // line ends, and the names of the board's other files that it was checked
  // with. True when it is kept; false when the browser refused it (too
  // little room).
  async keep(name, text, original, files = []) {
    try {
      await this.#run("readwrite", (store) =>
        store.put({ tab: this.tab, name, text, original, files }),
      );
      return true;
    } catch {
      return false;
    }
  }

  // Drops the draft of a tab (this one's by default).
  async drop(tab = this.tab) {
    try {
      await this.#run("readwrite", (store) => store.delete(tab));
    } catch {
      // Nothing was kept.
    }
  }

  // The drafts left: those that no open tab holds (this tab's before it was
  // reloaded among them); each { tab, name, text, original }. Where the
  // browser has no locks, those of every other tab.
  async left() {
    let drafts;
    try {
      drafts = await this.#run("readonly", (store) => store.getAll());
    } catch {
      return [];
    }
    let held = null;
    if (navigator.locks && this.locked) {
      const { held: locks = [] } = await navigator.locks.query();
      held = new Set(locks.map((lock) => lock.name));
    }
    return drafts.filter(
      (draft) =>
        typeof draft.text === "string" &&
        typeof draft.name === "string" &&
        draft.tab !== this.tab &&
        !held?.has(LOCK + draft.tab),
    );
  }
}
