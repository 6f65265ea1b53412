// Benchmark of the JavaScript package in Node against the native module's
// own call, on the same 2^18 typical cases (h, k uniform in [-4, 4], r in
// [-0.99, 0.99]).  Rounds alternate: bivnorArray, the scalar bivnor in a
// JavaScript loop, then the native loop (build/default/bench/quorvanta_native_loop,
// a separate process timing its own loop after a warm-up pass).  A ratio
// is the median over the rounds of that round's time per element over the
// native loop's in the same round (below 1 is faster).
//
// usage: node bench/js_bench.mjs [--package build/js/package] [--native build/default] [--rounds 9]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const options = { package: "build/js/package", native: "build/default", rounds: "9" };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const q = await import(pathToFileURL(resolve(options.package, "quorvanta.js")));
const nativeLoop = resolve(options.native, "bench", "quorvanta_native_loop");
const rounds = Number(options.rounds);

const n = 1 << 18;
let seed = 20261222;
const uniform = (low, high) => {
  seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
  const a = seed;
  seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
  return low + (high - low) * ((a * 2 ** 21 + (seed >>> 11)) / 2 ** 53);
};
const h = new Float64Array(n), k = new Float64Array(n), r = new Float64Array(n);
for (let i = 0; i < n; i++) {
  h[i] = uniform(-4, 4);
  k[i] = uniform(-4, 4);
  r[i] = uniform(-0.99, 0.99);
}
const folder = mkdtempSync(join(tmpdir(), "quorvanta-bench-"));
const casesFile = join(folder, "cases.bin");
writeFileSync(casesFile, Buffer.concat([h, k, r].map((a) => Buffer.from(a.buffer))));

const out = new Float64Array(n);
const timePerElement = (run) => {
  const start = process.hrtime.bigint();
  run();
  return Number(process.hrtime.bigint() - start) / n;
};
const arrayRound = () => timePerElement(() => q.bivnorArray(h, k, r, out));
const scalarRound = () => timePerElement(() => {
  for (let i = 0; i < n; i++) out[i] = q.bivnor(h[i], k[i], r[i]);
});
const nativeRound = () => Number(execFileSync(nativeLoop, [casesFile, String(n)], { encoding: "utf8" }).split(" ")[0]);

// Warm-up: the engine's optimising tier for both JavaScript loops.
for (let i = 0; i < 3; i++) {
  arrayRound();
  scalarRound();
}
// The native sum of the results checks that both sides computed the same cases.
const nativeSum = Number(execFileSync(nativeLoop, [casesFile, String(n)], { encoding: "utf8" }).split(" ")[1]);
const ours = q.bivnorArray(h, k, r);
const ourSum = ours.reduce((a, b) => a + b, 0);
if (ourSum !== nativeSum) throw new Error(`the native loop's sum ${nativeSum} is not ours ${ourSum}`);

const times = { array: [], scalar: [], native: [] };
for (let i = 0; i < rounds; i++) {
  times.array.push(arrayRound());
  times.scalar.push(scalarRound());
  times.native.push(nativeRound());
}
rmSync(folder, { recursive: true, force: true });
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const [a, s, c] = [median(times.array), median(times.scalar), median(times.native)];
// Each round's ratio compares sides measured moments apart; their median
// holds when the machine's speed changes between rounds.
const ratio = (side) => median(side.map((t, i) => t / times.native[i]));
if (process.env.QUORVANTA_BENCH_ROUNDS) console.log(JSON.stringify(times));
console.log(`quorvanta ${q.version} in Node ${process.version}, ${cpus()[0]?.model ?? "unknown CPU"}, ${rounds} rounds`);
console.log("Ratios: the median of each round's ratio (medians of the times per element in brackets)");
console.log(`bivnorArray vs the native module's call   ${ratio(times.array).toFixed(3)}  (${a.toFixed(1)} ns / ${c.toFixed(1)} ns)`);
console.log(`bivnor in a JS loop vs the native call     ${ratio(times.scalar).toFixed(3)}  (${s.toFixed(1)} ns / ${c.toFixed(1)} ns)`);
