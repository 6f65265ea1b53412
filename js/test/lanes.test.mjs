// The core's two-lane batch kernel in simd128, against the one-case
// functions of the same module, bit for bit, on both of the kernel's
// entries (bivnor's array functions run on it; alnorm's use the one-case
// loop, the faster one there).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { generatedCases } from "./support.mjs";

test("the two-lane batch kernel gives bivnor's and alnorm's bits on 10^7 unseen cases", async () => {
  const url = new URL("quorvanta.wasm", new URL(import.meta.resolve("quorvanta")));
  const { instance } = await WebAssembly.instantiate(readFileSync(url), {});
  const wasm = instance.exports;
  const chunk = wasm.chunk_size();
  const view = (address, type) => new type(wasm.memory.buffer, address, chunk);
  const first = view(wasm.first_buffer(), Float64Array);
  const second = view(wasm.second_buffer(), Float64Array);
  const third = view(wasm.third_buffer(), Float64Array);
  const out = view(wasm.out_buffer(), Float64Array);
  const selector = view(wasm.selector_buffer(), Int32Array);
  const outBits = new BigUint64Array(out.buffer, out.byteOffset, chunk);
  const scratch = new Float64Array(1);
  const scratchBits = new BigUint64Array(scratch.buffer);
  const bitsOf = (x) => { scratch[0] = x; return scratchBits[0]; };
  const total = 10_000_000, block = 65_536;
  let differences = 0, compared = 0;
  for (let start = 0, round = 0; start < total; round++) {
    const size = Math.min(block, total - start);
    const { h, k, r, upper } = generatedCases(size, 1000 + round);
    // Lengths that are not multiples of the two lanes, nor of the chunk.
    for (let at = 0; at < size; ) {
      const n = Math.min(size - at, chunk - (round % 3), 1 + ((at * 7919) % chunk));
      first.set(h.subarray(at, at + n));
      second.set(k.subarray(at, at + n));
      third.set(r.subarray(at, at + n));
      selector.set(upper.subarray(at, at + n));
      wasm.bivnor_lanes_chunk(n);
      for (let i = 0; i < n; i++) {
        if (outBits[i] !== bitsOf(wasm.bivnor(h[at + i], k[at + i], r[at + i])) && differences++ < 5) {
          assert.fail(`bivnor(${h[at + i]}, ${k[at + i]}, ${r[at + i]}): lanes ${out[i]}`);
        }
      }
      wasm.alnorm_lanes_chunk(n);
      for (let i = 0; i < n; i++) {
        if (outBits[i] !== bitsOf(wasm.alnorm(h[at + i], upper[at + i])) && differences++ < 5) {
          assert.fail(`alnorm(${h[at + i]}, ${upper[at + i]}): lanes ${out[i]}`);
        }
      }
      compared += n;
      at += n;
    }
    start += size;
  }
  assert.equal(differences, 0);
  assert.equal(compared, total);
});
