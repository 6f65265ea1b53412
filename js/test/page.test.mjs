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

import { bitPattern, bivnor, bvnSf, shortestDecimal } from "quorvanta";
import { chromium, evaluate, servedBrowser, waitFor } from "./browser.mjs";

const packageRoot = dirname(fileURLToPath(import.meta.resolve("quorvanta")));

let served, page, origin;
const skip = !chromium && "no Chromium (apt-get install chromium)";

before(async () => {
  if (skip) return;
  served = await servedBrowser(packageRoot);
  ({ page, origin } = served);
});

after(() => served?.close());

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
  await waitFor(page, "document.getElementById('h-error').textContent === 'not a number'", "the message");
  assert.equal(await evaluate(page, "document.getElementById('h').getAttribute('aria-describedby')"), "h-error");
  assert.equal(await evaluate(page, "document.getElementById('result').textContent"), "");
  assert.deepEqual(page.errors, []);
});

const text = (id) => evaluate(page, `document.getElementById('${id}').textContent`);
const printed = (p) => `${shortestDecimal(p)} ${bitPattern(p)}`;

test("the page fits a phone and a desktop: a sharp plot of its box's shape and a visible result", { skip }, async () => {
  for (const [name, width, height, scale, mobile] of [["phone", 390, 844, 3, true], ["desktop", 1280, 900, 1, false]]) {
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile });
    await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=1&k=1&r=0.5` });
    await waitFor(page, "document.body?.dataset.state === 'done'", `the page at ${name} size`);
    const layout = await evaluate(page, `(() => {
      const c = document.getElementById('plot').getBoundingClientRect();
      const r = document.getElementById('result').getBoundingClientRect();
      const p = document.getElementById('plot');
      return { cw: c.width, ch: c.height, bw: p.width, bh: p.height, ratio: devicePixelRatio,
        right: Math.max(c.right, r.right), result: r.height, page: document.documentElement.scrollWidth,
        view: innerWidth };
    })()`);
    assert.ok(Math.abs(layout.cw / layout.ch - 2) < 0.03, `${name}: the plot's box is 2:1 (${layout.cw}x${layout.ch})`);
    assert.equal(layout.bw, Math.round(layout.cw * layout.ratio), `${name}: one bitmap pixel per device pixel`);
    assert.equal(layout.bh, Math.round(layout.ch * layout.ratio));
    assert.ok(layout.right <= layout.view && layout.page <= layout.view, `${name}: nothing wider than the screen`);
    assert.ok(layout.result > 0);
    assert.equal(await text("result"), "0.06251409468739538 0x3FB000EC7838AE5C");
    assert.equal(await text("accurate"), `accurate family: ${printed(bvnSf(1, 1, 0.5))}`);
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    if (process.env.QUORVANTA_ARTIFACTS) {
      writeFileSync(join(process.env.QUORVANTA_ARTIFACTS, `demo-${name}.png`), Buffer.from(data, "base64"));
    }
  }
  await page.send("Emulation.clearDeviceMetricsOverride");
});

test("a slow case runs in the worker: the page stays responsive and a new input cancels it", { skip }, async () => {
  // Each value here takes about 0.2 to 0.5 s, and the plot needs 400.
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=0&k=13.5&r=0.7071067811865476` });
  await waitFor(page, "document.body?.dataset.state === 'computing'", "the computation to start");
  // A blocked main thread would take the 0.2 to 0.5 s of a value each
  // time; the median and the best of a few tries keep a busy machine's
  // scheduling out of the figures.
  const latencies = [];
  for (let i = 0; i < 10; i++) {
    latencies.push(await evaluate(page,
      "new Promise((done) => { const t = performance.now(); setTimeout(() => done(performance.now() - t), 0); })"));
  }
  latencies.sort((a, b) => a - b);
  assert.ok(latencies[5] < 50, `the main thread answered timers within ${latencies[5].toFixed(1)} ms (median)`);
  assert.equal(await evaluate(page, "document.body.dataset.state"), "computing");
  // A key typed into a field is handled at once too.
  let handled = Infinity;
  for (let attempt = 0; attempt < 3 && handled >= 50; attempt++) {
    await evaluate(page, `(() => { const field = document.getElementById('h'); field.focus();
      field.setSelectionRange(field.value.length, field.value.length); window.typedAt = performance.now();
      window.handledAfter = undefined;
      field.addEventListener('input', () => { window.handledAfter = performance.now() - window.typedAt; },
        { once: true }); return true; })()`);
    await page.send("Input.insertText", { text: "0" });
    await waitFor(page, "typeof window.handledAfter === 'number'", "the input event");
    handled = Math.min(handled, await evaluate(page, "window.handledAfter"));
  }
  assert.ok(handled < 50, `the input event was handled ${handled.toFixed(1)} ms after it was sent`);
  assert.equal(await evaluate(page, "document.body.dataset.state"), "computing");
  // A new input: its result comes at once, so the slow work was stopped.
  await evaluate(page, "document.getElementById('k').select(), true");
  const started = Date.now();
  await page.send("Input.insertText", { text: "1" });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the new input's result");
  assert.ok(Date.now() - started < 3000);
  assert.equal(await text("result"), printed(bivnor(0, 1, 0.7071067811865476)));
  assert.deepEqual(page.errors, []);
});

test("the page prints NaN as nan, switches to the lower orthant and the normal tail, and uses a log scale for small values", { skip }, async () => {
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=nan&k=1&r=0.5` });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the NaN case");
  assert.equal(await text("result"), "nan");
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=-1&k=-1&r=0.5&what=lower` });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the lower orthant");
  assert.equal(await text("result"), "0.06251409468739538 0x3FB000EC7838AE5C");
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=6&what=tail` });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the normal tail");
  assert.match(await text("accurate"), /^accurate family: 9\.86587645037698\d*e-10 /);
  assert.equal(await evaluate(page, "document.getElementById('k').disabled"), true);
  assert.equal(await evaluate(page, "document.getElementById('log').checked"), true);
  assert.match(await evaluate(page, "document.getElementById('plot').getAttribute('aria-label')"), /against h on a log scale/);
});

test("opened from a file, the page says it must be served", { skip }, async () => {
  await page.send("Page.navigate", { url: `file://${join(packageRoot, "demo", "index.html")}` });
  await waitFor(page, "document.getElementById('loading').textContent !== ''", "the message");
  assert.match(await text("loading"), /must be served.*http\.server/);
});

test("the curve is the accurate family's, the module's a dashed series on demand, the log scale where values span decades", { skip }, async () => {
  const colour = (test) => "(() => { const c = document.getElementById('plot'); const d = c.getContext('2d')" +
    ".getImageData(0, 0, c.width, c.height).data; const columns = new Set();" +
    `for (let i = 0; i < d.length; i += 4) if (${test}) columns.add((i / 4) % c.width); return columns.size; })()`;
  const blue = colour("d[i] < 40 && d[i + 1] > 60 && d[i + 1] < 120 && d[i + 2] > 180");
  const orange = colour("d[i] > 200 && d[i + 1] > 90 && d[i + 1] < 140 && d[i + 2] < 40");
  // h = k = 5, r = -0.5: the module's values are about 1e-10 where the
  // true ones fall to 1e-25.
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=5&k=5&r=-0.5` });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the tail case");
  assert.equal(await text("accurate"), `accurate family: ${printed(bvnSf(5, 5, -0.5))}`);
  assert.equal(await evaluate(page, "document.getElementById('log').checked"), true);
  assert.ok(await evaluate(page, blue) > 300, "the accurate curve is drawn");
  assert.equal(await evaluate(page, orange), 0, "no module series until asked for");
  await evaluate(page, "document.getElementById('module-series').click(), true");
  assert.ok(await evaluate(page, orange) > 100, "the module's series is drawn when asked for");
  assert.match(await evaluate(page, "document.getElementById('plot').getAttribute('aria-label')"), /module's values dashed/);
  await evaluate(page, "document.getElementById('module-series').click(), true");
  // Values within three decades: a linear scale.
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=0.5&what=tail` });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the central tail");
  assert.equal(await evaluate(page, "document.getElementById('log').checked"), true);  // Q(8) is 6e-16
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=0.5&k=0.5&r=0.2&what=lower` });
  await waitFor(page, "document.body?.dataset.state === 'done'", "the lower orthant");
  assert.equal(await evaluate(page, "document.getElementById('log').checked"), false);
  // No blank lines where there is no message, and numbers that do not
  // break inside.
  assert.equal(await evaluate(page, "document.getElementById('h-error').getBoundingClientRect().height"), 0);
  assert.equal(await evaluate(page, "getComputedStyle(document.querySelector('#result .token')).whiteSpace"), "nowrap");
});

test("where the page's language writes a decimal comma, a number may use it", { skip }, async () => {
  await page.send("Emulation.setLocaleOverride", { locale: "de-DE" });
  try {
    await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=1&k=1&r=0.5` });
    await waitFor(page, "document.body?.dataset.state === 'done'", "the page in German");
    await evaluate(page, "document.getElementById('r').select(), true");
    await page.send("Input.insertText", { text: "0,3" });
    await waitFor(page, `document.getElementById('result').textContent === '${printed(bivnor(1, 1, 0.3))}'`,
      "the value for r = 0,3");
    assert.equal(await text("r-error"), "");
  } finally {
    await page.send("Emulation.setLocaleOverride", {});
  }
  // In English a comma is not a decimal separator.
  await page.send("Page.navigate", { url: `${origin}/demo/index.html?h=1&k=1&r=0,3` });
  await waitFor(page, "document.body?.dataset.state === 'invalid'", "the refusal");
  assert.equal(await text("r-error"), "not a number");
});
