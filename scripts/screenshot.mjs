// The picture of the page in docs/page.md: the example board with two mistakes
// typed in, in headless Chromium.
//
//   node scripts/screenshot.mjs    (after `cmake --workflow --preset web`)
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launch, makeBoard, openBoard, openPage, removeBoard } from "../tests/web/support.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const example = readFileSync(join(root, "examples/VOK.SET"), "latin1");
const dir = makeBoard({
  "VOK.SET": Buffer.from(
    example.replace("node      5", "nod       5").replace("net       104", "net       104000"),
    "latin1",
  ),
});
const browser = await launch();
try {
  const { page } = await openPage(browser);
  await page.setViewportSize({ width: 1280, height: 900 });
  await openBoard(page, dir);
  await page.getByRole("button", { name: /Not a command/ }).click();
  await page.screenshot({ path: join(root, "web/screenshot.png") });
} finally {
  await browser.close();
  removeBoard(dir);
}
