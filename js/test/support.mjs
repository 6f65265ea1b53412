// Shared by the package's tests: the library's table of reference values,
// bit patterns, and a seeded generator of cases in every regime.
import { readFileSync } from "node:fs";

export const ANY_NAN = "0x7FF8000000000000";

const scratch = new DataView(new ArrayBuffer(8));
export function bits(value) {
  scratch.setFloat64(0, value);
  return "0x" + scratch.getBigUint64(0).toString(16).toUpperCase().padStart(16, "0");
}
export function fromBits(hex) {
  scratch.setBigUint64(0, BigInt(hex));
  return scratch.getFloat64(0);
}

// Equal bit patterns, any NaN matching any NaN.
export function sameBits(actual, expectedBits) {
  return Number.isNaN(fromBits(expectedBits)) ? Number.isNaN(actual) : bits(actual) === expectedBits;
}

// Every case of a case file (the shared table, a golden file): lines of
// the evaluator's check format with the arguments as bit patterns
// (bits:HEX; alnorm's selector as an integer) and the expected bits, as
// { fn, args, expected, why } with the label the comment line before it.
export function readCases(path) {
  const cases = [];
  let label = "";
  readFileSync(path, "utf8").split("\n").forEach((line, index) => {
    if (line.startsWith("#")) {
      label = line.slice(1).trim();
      return;
    }
    const words = line.trim().split(/[ \t]+/);
    if (words[0] === "") return;
    const expected = words.pop();
    if (words.length < 1 || !/^0x[0-9A-F]{16}$/i.test(expected)) {
      throw new Error(`${path}:${index + 1}: not a case: ${line}`);
    }
    const args = words.slice(1).map((w) => (w.startsWith("bits:") ? fromBits("0x" + w.slice(5)) : Number(w)));
    cases.push({ fn: words[0], args, expected: "0x" + expected.slice(2).toUpperCase(), why: label });
  });
  return cases;
}

// The shared table's cases of one function ("alnorm" or "bivnor").
export function referenceRows(kind) {
  const rows = readCases(process.env.QUORVANTA_TABLE).filter((c) => c.fn === kind.toLowerCase());
  if (rows.length === 0) throw new Error(`no ${kind} cases in ${process.env.QUORVANTA_TABLE}`);
  return rows;
}

// A small seeded generator (xorshift128+ on BigInt-free 32-bit halves).
export function generator(seed) {
  let a = seed >>> 0 || 1, b = 0x9e3779b9, c = 0x85ebca6b, d = 0xc2b2ae35;
  const next = () => {
    const t = a ^ (a << 11);
    a = b; b = c; c = d;
    d = (d ^ (d >>> 19) ^ t ^ (t >>> 8)) >>> 0;
    return d;
  };
  for (let i = 0; i < 16; i++) next();
  const view = new DataView(new ArrayBuffer(8));
  return {
    uniform(low, high) { return low + (high - low) * ((next() * 2 ** 21 + (next() >>> 11)) / 2 ** 53); },
    integer(n) { return next() % n; },
    raw() { view.setUint32(0, next()); view.setUint32(4, next()); return view.getFloat64(0); },
    pick(values) { return values[next() % values.length]; },
  };
}

const SPECIAL_LIMITS = [0, -0, 5e-324, -5e-324, 1e-310, 1e-170, 5, -5, 12.5, -12.5, 37,
  1.3407807929942597e154, 1e300, Infinity, -Infinity, NaN];
const SPECIAL_R = [0, -0, 1, -1, 0.9999999999999999, -0.9999999999999999, 1.0000000000000002, 2,
  Infinity, NaN, 1e-12, 0.7];

// h, k, r and upper reaching every regime.  (A correlation that rounds to a
// slope of 1 with a huge limit runs a series of 10^8 terms; the generator
// keeps to 0.7 there.)
export function generatedCases(count, seed) {
  const g = generator(seed);
  const limit = () => {
    const choice = g.integer(10);
    if (choice === 0) return g.uniform(-14, 14);
    if (choice === 1) return g.pick(SPECIAL_LIMITS);
    if (choice === 2) return g.raw();
    return g.uniform(-4, 4);
  };
  const h = new Float64Array(count), k = new Float64Array(count), r = new Float64Array(count);
  const upper = new Int32Array(count);
  for (let i = 0; i < count; i++) {
    h[i] = limit();
    k[i] = limit();
    const choice = g.integer(12);
    r[i] = choice === 0 ? g.pick(SPECIAL_R) : choice === 1 ? g.raw() : choice === 2
      ? g.uniform(-0.999999, 0.999999) : g.uniform(-0.99, 0.99);
    const s = g.integer(20);
    upper[i] = s < 8 ? 0 : s < 16 ? 1 : g.pick([2, -1, 2147483647, -2147483648]);
  }
  return { h, k, r, upper };
}
