// quorvanta/async in Node: the functions in a worker thread give the
// package's bits, an AbortSignal stops a slow call at once (and the other
// calls still get their results), and errors keep their kinds.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import * as q from "quorvanta";
import * as background from "quorvanta/async";
import { generatedCases } from "./support.mjs";

const SLOW = [0, 13.5, 0.7071067811865476]; // about 0.2 to 0.5 s an element

test("the worker's results are the package's bits, arrays and scalars, out included", async () => {
  const { h, k, r, upper } = generatedCases(20000, 4242);
  const same = (a, b) => a.length === b.length && a.every((v, i) => Object.is(v, b[i]));
  assert.ok(same(await background.bivnorArray(h, k, r), q.bivnorArray(h, k, r)));
  assert.ok(same(await background.alnormArray(h, upper), q.alnormArray(h, upper)));
  const rho = r.map((v) => (Math.abs(v) <= 1 ? v : 0.5));
  assert.ok(same(await background.bvnCdfArray(h, k, rho), q.bvnCdfArray(h, k, rho)));
  assert.ok(same(await background.normLogcdfArray(h), q.normLogcdfArray(h)));
  const out = new Float64Array(h.length);
  assert.equal(await background.bivnormCdfArray(h, k, r, { out }), out);
  assert.ok(same(out, q.bivnormCdfArray(h, k, r)));
  assert.equal(await background.bivnor(1, 1, 0.5), q.bivnor(1, 1, 0.5));
  assert.equal(await background.alnorm(1), q.alnorm(1));
  assert.equal(await background.alnorm(1, 0, {}), q.alnorm(1, 0));
});

test("aborting stops a slow call at once; the calls behind it still run", async () => {
  const controller = new AbortController();
  const slow = background.bivnorArray(new Float64Array(40).fill(SLOW[0]), SLOW[1], SLOW[2],
    { signal: controller.signal });
  const behind = background.bivnorArray([1, 2], [1, 2], 0.5);
  const started = performance.now();
  setTimeout(() => controller.abort(), 100);
  await assert.rejects(slow, { name: "AbortError" });
  assert.ok(performance.now() - started < 1000, "rejected soon after the abort");
  assert.deepEqual(Array.from(await behind), Array.from(q.bivnorArray([1, 2], [1, 2], 0.5)));
  // An aborted signal refuses at once; the worker goes on serving.
  await assert.rejects(background.bivnor(1, 1, 0.5, { signal: AbortSignal.abort() }), { name: "AbortError" });
  assert.equal(await background.bivnor(1, 1, 0.5), q.bivnor(1, 1, 0.5));
});

test("errors keep their kinds and messages; terminate() rejects what waits", async () => {
  await assert.rejects(background.bivnorArray([1], "k", 0.5), { name: "TypeError", message: /^k must be/ });
  await assert.rejects(background.alnorm(1, 2 ** 40), { name: "RangeError" });
  await assert.rejects(background.bivnorArray([1, 2], 1, 0.5, { out: new Float64Array(3) }), { name: "TypeError" });
  const waiting = background.bivnorArray(new Float64Array(40).fill(SLOW[0]), SLOW[1], SLOW[2]);
  background.terminate();
  await assert.rejects(waiting, /quorvanta: the worker was terminated/);
  assert.equal(await background.bivnor(1, 1, 0.5), q.bivnor(1, 1, 0.5));
});

test("a script given as text (-e, or on standard input, with --input-type) gets its worker", () => {
  const code = "import { bivnor } from 'quorvanta/async'; console.log(await bivnor(1, 1, 0.5));";
  const expected = `${q.bivnor(1, 1, 0.5)}\n`;
  const run = (args, input) => execFileSync(process.execPath, args, { input, encoding: "utf8", timeout: 30000 });
  assert.equal(run(["--input-type=module", "-e", code]), expected);
  assert.equal(run(["--input-type=module"], code), expected);
  // with an option that a worker given it explicitly would refuse
  assert.equal(run(["--stack-size=900", "--input-type=module", "-e", code]), expected);
});
