// Starting the WebAssembly modules (the module family's and the accurate
// family's): on import from the embedded copies, and explicitly with
// init(), initSync(), initAccurate() and initAccurateSync() from the
// sources a page or a service worker has; every failure a quorvanta: error that leaves the
// package as it was, and a failed start that can be retried.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { accurateWasmModule, bivnor, bvnCdf, init, initAccurate, initAccurateSync, initSync, normCdf, ready,
  wasmModule } from "quorvanta";

const folder = dirname(fileURLToPath(import.meta.resolve("quorvanta")));
const bytes = readFileSync(join(folder, "quorvanta.wasm"));
const accurateBytes = readFileSync(join(folder, "quorvanta-accurate.wasm"));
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
  // The accurate family has its own module and its own start.
  const Q = normCdf(-1);
  for (const source of [undefined, accurateBytes, new Response(accurateBytes)]) {
    await initAccurate(source);
    assert.equal(normCdf(-1), Q);
  }
  initAccurateSync(accurateBytes);
  assert.equal(normCdf(-1), Q);
  // Each module as compiled, for a worker of one's own.
  assert.ok(wasmModule() instanceof WebAssembly.Module && accurateWasmModule() instanceof WebAssembly.Module);
  assert.ok(WebAssembly.Module.exports(wasmModule()).some((e) => e.name === "bivnor"));
  assert.ok(!WebAssembly.Module.exports(wasmModule()).some((e) => e.name === "quorvanta_norm_cdf"));
  assert.ok(WebAssembly.Module.exports(accurateWasmModule()).some((e) => e.name === "quorvanta_norm_cdf"));
});

test("a failed start is a quorvanta: error and leaves the running module in place", async () => {
  await assert.rejects(init(bytes.subarray(0, 100)), /^Error: quorvanta: cannot start the WebAssembly module from the bytes given/);
  await assert.rejects(init(new Response("missing", { status: 404 })), /quorvanta: .*HTTP 404/);
  await assert.rejects(init("http://127.0.0.1:9/quorvanta.wasm"), /quorvanta: cannot start .* from http:\/\/127\.0\.0\.1:9/);
  await assert.rejects(init({}), /^TypeError: quorvanta: init takes nothing, a URL, a Response or bytes/);
  assert.throws(() => initSync("quorvanta.wasm"), /^TypeError: quorvanta: initSync takes the bytes/);
  assert.throws(() => initSync(new Uint8Array(4)), /^Error: quorvanta: cannot start/);
  assert.equal(bivnor(1, 1, 0.5), P);
  // Each family's errors name its own module, and neither start touches the other.
  await assert.rejects(initAccurate(bytes.subarray(0, 100)),
    /^Error: quorvanta: cannot start the accurate family's WebAssembly module from the bytes given/);
  await assert.rejects(initAccurate({}), /^TypeError: quorvanta: initAccurate takes nothing, a URL/);
  assert.throws(() => initAccurateSync("x"), /^TypeError: quorvanta: initAccurateSync takes the bytes of quorvanta-accurate\.wasm/);
  assert.equal(bivnor(1, 1, 0.5), P);
  assert.equal(normCdf(-1), 0.15865525393145705);
});

test("where the engine refuses to compile on import, calls say why until init() succeeds", () => {
  // A child whose WebAssembly refuses every compilation (the synchronous
  // ones on import, then the asynchronous retries behind `ready`) until it
  // is allowed.
  const script = `
    const { Module, instantiate } = WebAssembly;
    let allowed = false;
    WebAssembly.Module = function (b) { if (!allowed) throw new Error("refused here"); return new Module(b); };
    WebAssembly.instantiate = (b, i) => !allowed
      ? new Promise((_, reject) => setTimeout(() => reject(new Error("refused again")), 50)) : instantiate(b, i);
    const q = await import("quorvanta");
    const seen = [];
    try { q.bivnor(1, 1, 0.5); } catch (e) { seen.push(e.message); }
    try { q.normCdf(1); } catch (e) { seen.push(e.message); }
    try { await q.ready; } catch (e) { seen.push("ready: " + e.message); }
    try { q.bivnorArray([1], [1], 0.5); } catch (e) { seen.push(e.message); }
    try { q.normCdfArray([1]); } catch (e) { seen.push(e.message); }
    allowed = true;
    await q.init();
    seen.push(q.bivnor(1, 1, 0.5));
    try { q.normCdf(1); } catch (e) { seen.push(e.message); }
    await q.initAccurate();
    seen.push(q.normCdf(-1));
    process.stdout.write(JSON.stringify(seen));`;
  const seen = JSON.parse(execFileSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" }));
  const embedded = "from the embedded copy: refused again";
  assert.deepEqual(seen, [
    "quorvanta: the WebAssembly module is still being compiled; await ready first " +
      "(compiling it on import failed: refused here)",
    "quorvanta: the accurate family's WebAssembly module is still being compiled; await ready first " +
      "(compiling it on import failed: refused here)",
    // Once both starts are over, the module family's failure.
    `ready: quorvanta: cannot start the WebAssembly module ${embedded}`,
    `quorvanta: cannot start the WebAssembly module ${embedded}`,
    `quorvanta: cannot start the accurate family's WebAssembly module ${embedded}`,
    P,
    `quorvanta: cannot start the accurate family's WebAssembly module ${embedded}`,
    normCdf(-1),
  ]);
});
