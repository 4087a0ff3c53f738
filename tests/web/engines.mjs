// The three browser engines the page is tested in, each from Debian and
// driven without downloading anything: Chromium through playwright-core,
// Firefox ESR through puppeteer-core over WebDriver BiDi, and WebKit (the
// MiniBrowser of WebKitGTK) through WebKitWebDriver and selenium-webdriver,
// in a virtual display of its own when there is none. Each engine gives
// tabs with the same few calls: open the page, open files, find an element
// by its role and accessible name as a screen reader finds it, run a
// function on it, click it, and take what a button downloads.
import { after, afterEach, before, describe } from "node:test";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:net";
import { delimiter, join } from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { Builder, By, Key, Origin, until } from "selenium-webdriver";
import { launch, ownUrl, PAGE } from "./support.mjs";

export const ENGINES = ["chromium", "firefox", "webkit"];

const URL_OF_PAGE = pathToFileURL(PAGE).href;
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

function onPath(command, setting) {
  if (process.env[setting]) return process.env[setting];
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(dir, command);
    if (dir && existsSync(candidate)) return candidate;
  }
  throw new Error(`no ${command} on PATH (set ${setting})`);
}

// Installed in the page after it loads: what a download link is clicked for
// is kept, its bytes with it, instead of being saved; errors and warnings
// are kept too, for the engine whose driver tells none.
function watchPage() {
  const blobs = new Map();
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = make.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  window.vokTest = { downloads: [], errors: [] };
  HTMLAnchorElement.prototype.click = function click() {
    window.vokTest.downloads.push({ name: this.download, blob: blobs.get(this.href) });
  };
  window.addEventListener("error", (event) => window.vokTest.errors.push(String(event.message)));
  for (const level of ["error", "warn"]) {
    const say = console[level];
    console[level] = (...args) => {
      window.vokTest.errors.push(args.join(" "));
      say.apply(console, args);
    };
  }
}

async function lastDownload(count) {
  while (window.vokTest.downloads.length <= count) await new Promise((r) => setTimeout(r, 10));
  const { name, blob } = window.vokTest.downloads[count];
  return { name, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
}

// The point, in the window, of the middle of the `at`th character of the
// first `text` in the editor's lines, scrolled into view.
function pointInEditor({ text, at }) {
  for (const line of document.querySelectorAll(".cm-line")) {
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    let joined = "";
    const nodes = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      nodes.push([node, joined.length]);
      joined += node.data;
    }
    const found = joined.indexOf(text);
    if (found < 0) continue;
    line.scrollIntoView({ block: "center" });
    const offset = found + at;
    const [node, start] = nodes.findLast(([, begin]) => begin <= offset);
    const range = document.createRange();
    range.setStart(node, offset - start);
    range.setEnd(node, offset - start + 1);
    const box = range.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }
  return null;
}

// What every engine's tab shares, over the engine's own few calls.
class Tab {
  // Rests the pointer on the `at`th character of `text` in the editor, as a
  // mouse does to see a tooltip.
  async hoverText(text, at = 0) {
    const point = await this.evaluate(pointInEditor, { text, at });
    if (!point) throw new Error(`no ${JSON.stringify(text)} in the editor`);
    await this.pointAt(point);
  }
  async download(button) {
    const count = await this.evaluate(() => window.vokTest.downloads.length);
    await this.click(await this.find("button", button));
    const { name, bytes } = await this.evaluate(lastDownload, count);
    return { name, bytes: Buffer.from(bytes) };
  }
  // The resources the page fetched: none but the page itself and its
  // worker.
  async resources() {
    const names = await this.evaluate(() =>
      performance.getEntriesByType("resource").map((entry) => entry.name),
    );
    return names.filter((url) => !ownUrl(url));
  }
  async opened() {
    return Number((await this.evaluate(() => document.body.dataset.opened)) ?? 0);
  }
  async openFiles(paths) {
    const before = await this.opened();
    await this.setFiles(paths);
    await this.waitFor(`body[data-opened="${before + 1}"]`);
  }
  // Each test opens the page afresh, as a new tab would: by way of a blank
  // page, since a browser that is sent to the page it shows reloads it and
  // gives its file chooser the files chosen before.
  async leavePage() {
    await this.gotoBlank();
  }
  // Waits until `fn(arg)`, run in the page, is true.
  async waitUntil(fn, arg, timeout = 30000) {
    const end = Date.now() + timeout;
    while (!(await this.evaluate(fn, arg))) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${fn}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }
  // Types `text` at the end of VOK.SET in the editor, as the keyboard does.
  async typeAtEnd(text) {
    await this.click(await this.find("textbox", "VOK.SET"));
    await this.pressWith("Control", "End");
    await this.type(text);
  }
  // Pastes `text` where the editor's cursor is, through the browser's
  // clipboard: a copy (Control+C) puts exactly the text there, and
  // Control+V pastes it.
  async paste(text) {
    await this.evaluate((t) => {
      const copy = (event) => {
        event.clipboardData.setData("text/plain", t);
        event.preventDefault();
        event.stopImmediatePropagation();
      };
      addEventListener("copy", copy, { capture: true, once: true });
    }, text);
    await this.pressWith("Control", "c");
    await this.pressWith("Control", "v");
  }
  // The questions the page asks (window.confirm) are answered in turn by
  // `answers` (true: OK), and then declined; what they asked is kept.
  async answerConfirms(answers) {
    this.confirms = { answers: [...answers], asked: [] };
  }
  async confirmsAsked() {
    return this.confirms.asked;
  }
}

// A tab of a driver whose page tells its requests and console (Playwright's
// and Puppeteer's alike): what they share.
class ListeningTab extends Tab {
  constructor(page, requests, warning) {
    super();
    this.page = page;
    this.seen = { requests: [], errors: [] };
    requests.on("request", (request) => this.seen.requests.push(request.url()));
    page.on(
      "console",
      (m) => ["error", warning].includes(m.type()) && this.seen.errors.push(m.text()),
    );
    page.on("pageerror", (error) => this.seen.errors.push(String(error.message ?? error)));
    this.confirms = { answers: [], asked: [] };
    this.leavingAsked = 0;
    page.on("dialog", (dialog) => {
      // Leaving the page is the test's own doing: each opens it afresh.
      if (dialog.type() === "beforeunload") {
        this.leavingAsked += 1;
        return dialog.accept();
      }
      if (dialog.type() !== "confirm") return dialog.dismiss();
      this.confirms.asked.push(dialog.message());
      return this.confirms.answers.shift() ? dialog.accept() : dialog.dismiss();
    });
  }
  // A page of nothing, without the page's policy: for the page's code run
  // on its own.
  gotoBlank() {
    return this.page.goto("about:blank");
  }
  async goto(fragment = "") {
    await this.leavePage();
    await this.page.goto(URL_OF_PAGE + fragment);
    await this.waitFor("body[data-ready=true]");
    await this.evaluate(watchPage);
    await this.bringToFront();
  }
  waitFor(selector) {
    return this.page.waitForSelector(selector);
  }
  // Opens a page of the address as it is, waiting for nothing of it.
  visit(url) {
    return this.page.goto(url);
  }
  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
  // Runs a script's source in the page, as a script of its own would.
  runScript(source) {
    return this.page.evaluate(source);
  }
  press(key) {
    return this.page.keyboard.press(key);
  }
  type(text) {
    return this.page.keyboard.type(text);
  }
  pointAt({ x, y }) {
    return this.page.mouse.move(x, y);
  }
  on(element, fn, arg) {
    return element.evaluate(fn, arg);
  }
  click(element) {
    return element.click();
  }
  requests() {
    return this.seen.requests.filter((url) => !ownUrl(url));
  }
  // How often the browser asked before the page was left.
  timesLeavingAsked() {
    return this.leavingAsked;
  }
  errors() {
    return this.seen.errors;
  }
}

class ChromiumTab extends ListeningTab {
  // `own`: the tab's browser context is its own, and goes with it.
  constructor(context, page, own = true) {
    super(page, context, "warning");
    this.context = context;
    this.own = own;
  }
  // Another tab of the same browser context (its storage shared), which
  // closes alone.
  async another() {
    return new ChromiumTab(this.context, await this.context.newPage(), false);
  }
  // The keyboard's focus in this tab's page.
  bringToFront() {
    return this.page.bringToFront();
  }
  // Runs `fn` in every page opened from here on, before the page's own
  // scripts.
  beforeEachPage(fn) {
    return this.page.addInitScript(fn);
  }
  close() {
    return this.own ? this.context.close() : this.page.close();
  }
  // A key pressed with modifiers held: "Control", "Shift", "Control+Shift".
  pressWith(modifiers, key) {
    return this.page.keyboard.press(`${modifiers}+${key}`);
  }
  setViewport(size) {
    return this.page.setViewportSize(size);
  }
  // The page laid out for paper (true), or for the screen again (false);
  // true where the driver can tell the page so.
  async printMedia(on) {
    await this.page.emulateMedia({ media: on ? "print" : null });
    return true;
  }
  viewport() {
    return this.page.viewportSize();
  }
  setFiles(paths) {
    return this.page.locator("#files").setInputFiles(paths);
  }
  // Presses Space on the focused control, and tells the file chooser it
  // opens: whether it takes several files.
  async chooserBySpace() {
    const opened = this.page.waitForEvent("filechooser", { timeout: 60000 });
    await this.press("Space");
    return { multiple: (await opened).isMultiple() };
  }
  // Opens the page and chooses the files in its file control as soon as the
  // page is there, before its scripts have run.
  async chooseAsPageLoads(paths) {
    await this.leavePage();
    await this.page.goto(URL_OF_PAGE, { waitUntil: "commit" });
    await this.setFiles(paths);
  }
  // The element of that CSS selector: for what has no role of its own.
  element(selector) {
    return this.page.locator(selector);
  }
  find(role, name) {
    return this.page.getByRole(role, { name, exact: true });
  }
}

class FirefoxTab extends ListeningTab {
  // `context`: the tab's browser context, its own, which goes with it.
  constructor(page, context = null) {
    super(page, page, "warn");
    this.context = context;
  }
  // Another tab of the same browser context (its storage shared), which
  // closes alone.
  async another() {
    return new FirefoxTab(await this.page.browserContext().newPage());
  }
  // The keyboard's focus in this tab's page: the browser's window and the
  // tab made the active ones (the keys the driver sends go where the
  // browser's focus is).
  bringToFront() {
    return this.page.bringToFront();
  }
  beforeEachPage(fn) {
    return this.page.evaluateOnNewDocument(fn);
  }
  close() {
    return this.context ? this.context.close() : this.page.close();
  }
  async pressWith(modifiers, key) {
    const held = modifiers.split("+");
    for (const modifier of held) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    for (const modifier of held.reverse()) await this.page.keyboard.up(modifier);
  }
  setViewport(size) {
    return this.page.setViewport(size);
  }
  // Puppeteer over WebDriver BiDi emulates no media type: no page laid
  // out for paper.
  async printMedia() {
    return false;
  }
  viewport() {
    return this.page.viewport();
  }
  async setFiles(paths) {
    await (await this.page.$("#files")).uploadFile(...paths);
  }
  async chooserBySpace() {
    const opened = this.page.waitForFileChooser({ timeout: 60000 });
    await this.press("Space");
    return { multiple: (await opened).isMultiple() };
  }
  // The files are chosen as soon as the file control is in the document,
  // while the page still loads.
  async chooseAsPageLoads(paths) {
    await this.leavePage();
    const loading = this.page.goto(URL_OF_PAGE);
    await (await this.page.waitForSelector("#files")).uploadFile(...paths);
    await loading;
  }
  element(selector) {
    return this.page.$(selector);
  }
  // Firefox takes most of a second to look a role and name up in its
  // accessibility tree: each is looked up there once a run, and then found
  // again by the id of the element it gave, on a page of the same markup.
  async find(role, name) {
    const key = `${role}\n${name}`;
    const id = FirefoxTab.ids.get(key);
    if (id) return this.page.$(`#${id}`);
    const quoted = name.replace(/["\\]/g, "\\$&");
    const selector = `::-p-aria([name="${quoted}"][role="${role}"])`;
    const element = (await this.page.$(selector)) ?? (await this.page.waitForSelector(selector));
    const found = await element.evaluate((e) => e.id);
    if (found) FirefoxTab.ids.set(key, found);
    return element;
  }
  static ids = new Map();
}

// The elements that may have each role, whose computed role and name the
// driver is then asked for.
const CANDIDATES = {
  button: "button, input, [role=button]",
  list: "ul, ol, [role=list]",
  textbox: "input, textarea, [role=textbox]",
  region: "section, [role=region]",
  listitem: "li, [role=listitem]",
  listbox: "[role=listbox], select",
  option: "[role=option], option",
  table: "table, [role=table]",
  link: "a[href], [role=link]",
};

// A key by the name the other drivers give it ("ArrowDown", "Backspace"),
// as selenium-webdriver's Key has it (ARROW_DOWN, BACK_SPACE).
function seleniumKey(name) {
  if (name.length === 1) return name;
  if (name === "Backspace") return Key.BACK_SPACE;
  return Key[name.replace(/([a-z])([A-Z])/g, "$1_$2").toUpperCase()];
}

class WebKitTab extends Tab {
  constructor(driver) {
    super();
    this.driver = driver;
  }
  close() {
    return this.driver.quit();
  }
  // The tabs here drive one window each: no other tab of the same
  // browser is driven.
  another() {
    return null;
  }
  // WebKitGTK's clipboard gives a lone CR back as a line feed: the paste
  // the browser would make from the text is made in the page itself.
  // (After the script's own end: WebKitWebDriver tells no result of a
  // script during which the editor drew a lone CR's mark.)
  paste(text) {
    return this.evaluate((t) => {
      const data = new DataTransfer();
      data.setData("text/plain", t);
      const paste = new ClipboardEvent("paste", { clipboardData: data, cancelable: true });
      const target = document.activeElement;
      setTimeout(() => target.dispatchEvent(paste));
      return true;
    }, text);
  }
  gotoBlank() {
    return this.driver.get("about:blank");
  }
  async goto(fragment = "") {
    await this.leavePage();
    await this.driver.get(URL_OF_PAGE + fragment);
    await this.waitFor("body[data-ready=true]");
    await this.evaluate(watchPage);
  }
  waitFor(selector) {
    return this.driver.wait(until.elementLocated(By.css(selector)), 30000);
  }
  pressWith(modifiers, key) {
    const held = modifiers.split("+").map(seleniumKey);
    let actions = this.driver.actions();
    for (const modifier of held) actions = actions.keyDown(modifier);
    actions = actions.sendKeys(seleniumKey(key));
    for (const modifier of held.reverse()) actions = actions.keyUp(modifier);
    return actions.perform();
  }
  press(key) {
    return this.driver.actions().sendKeys(seleniumKey(key)).perform();
  }
  type(text) {
    return this.driver.actions().sendKeys(text).perform();
  }
  pointAt({ x, y }) {
    return this.driver.actions().move({ x, y, origin: Origin.VIEWPORT }).perform();
  }
  // The window's size, which MiniBrowser's toolbar takes some of.
  async setViewport({ width, height }) {
    await this.driver.manage().window().setRect({ width, height });
  }
  async viewport() {
    return this.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
  }
  // Nor does WebKitWebDriver.
  async printMedia() {
    return false;
  }
  // WebKitWebDriver offers no way to answer a question the page asks: the
  // page's own window.confirm is answered in its place.
  async answerConfirms(answers) {
    await this.evaluate((a) => {
      window.vokTest.confirms = { answers: a, asked: [] };
      window.confirm = (message) => {
        window.vokTest.confirms.asked.push(message);
        return window.vokTest.confirms.answers.shift() ?? false;
      };
    }, answers);
  }
  confirmsAsked() {
    return this.evaluate(() => window.vokTest.confirms.asked);
  }
  evaluate(fn, arg) {
    return this.driver.executeScript(`return (${fn})(arguments[0]);`, arg);
  }
  runScript(source) {
    return this.driver.executeScript(source);
  }
  setFiles(paths) {
    return this.driver.findElement(By.id("files")).sendKeys(paths.join("\n"));
  }
  // WebKitWebDriver tells no file chooser, and one opened would wait for
  // a person: none is opened.
  chooserBySpace() {
    return null;
  }
  // WebKitWebDriver gives the page back only once it has loaded: the files
  // are chosen then.
  async chooseAsPageLoads(paths) {
    await this.leavePage();
    await this.driver.get(URL_OF_PAGE);
    await this.setFiles(paths);
  }
  element(selector) {
    return this.driver.findElement(By.css(selector));
  }
  async find(role, name) {
    for (const element of await this.driver.findElements(By.css(CANDIDATES[role]))) {
      try {
        if (
          (await element.getAriaRole()) === role &&
          (await element.getAccessibleName()) === name
        ) {
          return element;
        }
      } catch {
        // An element out of the accessibility tree (hidden) has no role.
      }
    }
    throw new Error(`no ${role} named ${JSON.stringify(name)}`);
  }
  on(element, fn, arg) {
    return this.driver.executeScript(`return (${fn})(arguments[0], arguments[1]);`, element, arg);
  }
  // MiniBrowser's window has a toolbar that WebKitWebDriver's own scrolling
  // does not allow for: a control near the bottom is clicked below the
  // page. It is scrolled to the middle first.
  async click(element) {
    await this.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", element);
    await element.click();
  }
  // WebKitWebDriver tells no question the browser asks, and leaves the page
  // without one.
  timesLeavingAsked() {
    return null;
  }
  // WebKitWebDriver tells no request: what the page fetched is in its
  // resource timing (Tab.resources) alone.
  requests() {
    return null;
  }
  // Nor the console: the errors are those the page itself caught after it
  // loaded.
  async errors() {
    return this.evaluate(() => window.vokTest.errors);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// `dark`: the engine's pages are told that the system prefers a dark
// colour scheme, each engine in its own way.
async function startChromium({ dark = false } = {}) {
  const browser = await launch();
  return {
    async tab() {
      const context = await browser.newContext({ colorScheme: dark ? "dark" : "light" });
      return new ChromiumTab(context, await context.newPage());
    },
    close: () => browser.close(),
  };
}

async function startFirefox({ dark = false } = {}) {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: onPath("firefox-esr", "VOK_FIREFOX"),
    headless: true,
    // Firefox over WebDriver BiDi emulates no media feature: its own
    // setting for the pages' colour scheme (0 dark, 1 light).
    extraPrefsFirefox: { "layout.css.prefers-color-scheme.content-override": dark ? 0 : 1 },
  });
  return {
    // A tab in a browser context of its own: a profile's storage of its
    // own, and nothing of a tab before it.
    async tab() {
      const context = await browser.createBrowserContext();
      return new FirefoxTab(await context.newPage(), context);
    },
    close: () => browser.close(),
  };
}

async function startWebKit({ dark = false } = {}) {
  const port = await freePort();
  const driverCommand = [onPath("WebKitWebDriver", "VOK_WEBKIT_DRIVER"), `--port=${port}`];
  // A display of its own where there is none: MiniBrowser has no headless mode.
  const command = process.env.DISPLAY ? driverCommand : ["xvfb-run", "-a", ...driverCommand];
  const server = spawn(command[0], command.slice(1), {
    detached: true,
    stdio: "ignore",
    env: {
      ...process.env,
      WEBKIT_DISABLE_COMPOSITING_MODE: "1",
      // WebKitGTK takes the colour scheme from the GTK theme's variant.
      GTK_THEME: dark ? "Adwaita:dark" : "Adwaita",
    },
  });
  const stop = () => {
    try {
      process.kill(-server.pid, "SIGTERM");
    } catch {
      // Gone already.
    }
  };
  // A session of its own: a MiniBrowser of its own, with a fresh profile.
  // The first waits for the driver to listen.
  const session = async (tries = 50) => {
    for (let tried = 0; ; ++tried) {
      try {
        return await new Builder()
          .usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities({
            browserName: "MiniBrowser",
            "webkitgtk:browserOptions": {
              binary: process.env.VOK_MINIBROWSER ?? MINIBROWSER,
              args: ["--automation"],
            },
          })
          .build();
      } catch (error) {
        if (tried === tries) throw error;
        await new Promise((r) => setTimeout(r, 200));
      }
    }
  };
  let open = [];
  try {
    open.push(await session());
  } catch (error) {
    stop();
    throw error;
  }
  return {
    // Each tab a MiniBrowser of its own, whose one window shows the page.
    async tab() {
      // The driver takes one session at a time: the one before may still
      // be ending.
      const driver = open.pop() ?? (await session());
      return new WebKitTab(driver);
    },
    async close() {
      for (const driver of open) await driver.quit();
      open = [];
      stop();
    },
  };
}

export function startEngine(name, options = {}) {
  return { chromium: startChromium, firefox: startFirefox, webkit: startWebKit }[name](options);
}

// A suite of tests in one engine: `define` makes its tests, each of which
// asks `tab()` for a tab of its own, in a browser context of its own (a
// fresh profile: nothing of the test before it, no question or focus left
// over), opened when the test first asks and closed after it. The engine
// starts before the first and stops after the last. `options` as
// startEngine's.
export function describeInEngine(title, engineName, define, options = {}) {
  describe(title, () => {
    let engine;
    let tab = null;
    before(async () => {
      engine = await startEngine(engineName, options);
    });
    afterEach(async () => {
      const opened = tab;
      tab = null;
      await (await opened)?.close();
    });
    after(async () => {
      await engine?.close();
    });
    define(() => {
      tab ??= engine.tab();
      return tab;
    });
  });
}
