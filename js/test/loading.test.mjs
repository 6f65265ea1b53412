// Starting the WebAssembly module: on import from the embedded copy, and
// explicitly with init() and initSync() from the sources a page or a
// service worker has; every failure a quorvanta: error that leaves the
// package as it was, and a failed start that can be retried.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { bivnor, bvnCdf, init, initSync, ready } from "quorvanta";

const wasmPath = join(dirname(fileURLToPath(import.meta.resolve("quorvanta"))), "quorvanta.wasm");
const bytes = readFileSync(wasmPath);
const P = bivnor(1, 1, 0.5);

test("the module is ready on import, and init() and initSync() start it from every source", async () => {
  await ready;
  assert.equal(P, 0.06251409468739538);
  await init();
  assert.equal(bivnor(1, 1, 0.5), P);
  for (const source of [bytes, new Uint8Array(bytes).buffer, new Response(bytes)]) {
    await init(source);
    assert.equal(bivnor(1, 1, 0.5), P);
    assert.equal(bvnCdf(-1, -1, 0.5), bvnCdf(-1, -1, 0.5));
  }
  initSync(new Uint8Array(bytes));
  assert.equal(bivnor(1, 1, 0.5), P);
});

test("a failed start is a quorvanta: error and leaves the running module in place", async () => {
  await assert.rejects(init(bytes.subarray(0, 100)), /^Error: quorvanta: cannot start the WebAssembly module from the bytes given/);
  await assert.rejects(init(new Response("missing", { status: 404 })), /quorvanta: .*HTTP 404/);
  await assert.rejects(init("http://127.0.0.1:9/quorvanta.wasm"), /quorvanta: cannot start .* from http:\/\/127\.0\.0\.1:9/);
  await assert.rejects(init({}), /^TypeError: quorvanta: init takes nothing, a URL, a Response or bytes/);
  assert.throws(() => initSync("quorvanta.wasm"), /^TypeError: quorvanta: initSync takes the bytes/);
  assert.throws(() => initSync(new Uint8Array(4)), /^Error: quorvanta: cannot start/);
  assert.equal(bivnor(1, 1, 0.5), P);
});

test("where the engine refuses to compile on import, calls say why until init() succeeds", () => {
  // A child whose WebAssembly refuses the first two compilations (the
  // synchronous one on import, then the asynchronous retry behind `ready`).
  const script = `
    const { Module, instantiate } = WebAssembly;
    let refusals = 2;
    WebAssembly.Module = function (b) { if (refusals-- > 0) throw new Error("refused here"); return new Module(b); };
    WebAssembly.instantiate = (b, i) => refusals-- > 0
      ? new Promise((_, reject) => setTimeout(() => reject(new Error("refused again")), 50)) : instantiate(b, i);
    const q = await import("quorvanta");
    const seen = [];
    try { q.bivnor(1, 1, 0.5); } catch (e) { seen.push(e.message); }
    try { await q.ready; } catch (e) { seen.push("ready: " + e.message); }
    try { q.bivnorArray([1], [1], 0.5); } catch (e) { seen.push(e.message); }
    await q.init();
    seen.push(q.bivnor(1, 1, 0.5));
    process.stdout.write(JSON.stringify(seen));`;
  const seen = JSON.parse(execFileSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" }));
  assert.deepEqual(seen, [
    "quorvanta: the WebAssembly module is still being compiled; await ready first " +
      "(compiling it on import failed: refused here)",
    "ready: quorvanta: cannot start the WebAssembly module from the embedded copy: refused again",
    "quorvanta: cannot start the WebAssembly module from the embedded copy: refused again",
    P,
  ]);
});
