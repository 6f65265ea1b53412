// The demo page in headless Chromium, served from the installed package on
// 127.0.0.1: the value for a query string, the reaction to typed input, the
// plot, and the message for |r| > 1.  The browser is driven through the
// DevTools protocol over a pipe (--remote-debugging-pipe), so the test
// needs nothing beyond Node and Chromium.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { chromium, evaluate, serve, startBrowser, waitFor } from "./browser.mjs";

const packageRoot = dirname(fileURLToPath(import.meta.resolve("quorvanta")));

let server, browser, page, origin;
const skip = !chromium && "no Chromium (apt-get install chromium)";

before(async () => {
  if (skip) return;
  server = await serve(packageRoot);
  origin = `http://127.0.0.1:${server.address().port}`;
  ({ browser, page } = await startBrowser());
});

after(async () => {
  await browser?.close();
  server?.close();
});

test("the page shows the value and bits for ?h=1&k=1&r=0.5, reacts to typing and draws the plot", { skip }, async () => {
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=1&k=1&r=0.5` });
  await waitFor(page, "document.body && document.body.dataset.ready === 'true'", "the page to be ready");
  assert.equal(await evaluate(page, "document.getElementById('result').textContent"),
    "0.06251409468739538 0x3FB000EC7838AE5C");
  // The plot: a curve of the plot's colour across the canvas.
  const curve = "(() => { const c = document.getElementById('plot'); const d = c.getContext('2d')" +
    ".getImageData(0, 0, c.width, c.height).data; const columns = new Set();" +
    "for (let i = 0; i < d.length; i += 4) if (d[i] < 40 && d[i + 1] > 60 && d[i + 1] < 120 && d[i + 2] > 180)" +
    " columns.add((i / 4) % c.width); return columns.size; })()";
  assert.ok(await evaluate(page, curve) > 400, "the curve spans the plot");

  // Typing into r: select its text and type a new value, key by key.
  await evaluate(page, "document.getElementById('r').focus(), document.getElementById('r').select(), true");
  await page.send("Input.insertText", { text: "-0.3" });
  await waitFor(page, "document.getElementById('result').textContent !== '0.06251409468739538 0x3FB000EC7838AE5C'",
    "the result to change");
  const typed = await evaluate(page, "document.getElementById('result').textContent");
  const expected = execFileSync(process.execPath, ["--input-type=module", "-e",
    "import { bivnor, shortestDecimal, bitPattern } from 'quorvanta'; const p = bivnor(1, 1, -0.3);" +
    "process.stdout.write(shortestDecimal(p) + ' ' + bitPattern(p));"], { cwd: process.cwd(), encoding: "utf8" });
  assert.equal(typed, expected);
  assert.match(await evaluate(page, "location.search"), /r=-0.3/);

  const { data } = await page.send("Page.captureScreenshot", { format: "png" });
  if (process.env.QUORVANTA_ARTIFACTS) writeFileSync(join(process.env.QUORVANTA_ARTIFACTS, "demo.png"), Buffer.from(data, "base64"));

  // |r| > 1: the error value and what it means; a bad number: a message.
  await evaluate(page, "document.getElementById('r').select(), true");
  await page.send("Input.insertText", { text: "1.5" });
  await waitFor(page, "document.getElementById('result').textContent.startsWith('-1 ')", "the error value");
  assert.equal(await evaluate(page, "document.getElementById('result').textContent"), "-1 0xBFF0000000000000");
  assert.match(await evaluate(page, "document.getElementById('message').textContent"), /\|r\| > 1 is not a correlation/);
  await evaluate(page, "document.getElementById('h').select(), true");
  await page.send("Input.insertText", { text: "1x" });
  await waitFor(page, "document.getElementById('message').textContent.includes('h is not a number')", "the message");
  assert.equal(await evaluate(page, "document.getElementById('result').textContent"), "");
  assert.deepEqual(page.errors, []);
});
