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

function cLiteral(token) {
  const t = token.replace(/\/\*.*?\*\//g, "").trim();
  if (t === "(-2147483647 - 1)") return -2147483648;
  const negative = t.startsWith("-");
  const body = negative ? t.slice(1) : t;
  let value;
  if (body === "INFINITY") value = Infinity;
  else if (body === "NAN") value = NaN;
  else if (/^0x/i.test(body)) value = hexFloat(body);
  else value = Number(body);
  if (Number.isNaN(value) && body !== "NAN") throw new Error(`cannot read ${token}`);
  return negative ? -value : value;
}

// C's hexadecimal floating literals, 0x1.8p+1, exactly (the table's are
// all representable).
function hexFloat(text) {
  const match = /^0x([0-9a-f]*)(?:\.([0-9a-f]*))?p([+-]?\d+)$/i.exec(text);
  if (!match) throw new Error(`not a hex float: ${text}`);
  const fraction = match[2] ?? "";
  let mantissa = BigInt("0x" + (match[1] + fraction || "0"));
  let exponent = Number(match[3]) - 4 * fraction.length;
  // Scale in steps that stay exact.
  let value = Number(mantissa);
  if (BigInt(value) !== mantissa) throw new Error(`inexact hex float: ${text}`);
  while (exponent > 0) { const step = Math.min(exponent, 1000); value *= 2 ** step; exponent -= step; }
  while (exponent < 0) { const step = Math.min(-exponent, 1000); value /= 2 ** step; exponent += step; }
  return value;
}

export function referenceRows(kind) {
  const rows = [];
  for (const line of readFileSync(process.env.QUORVANTA_TABLE, "utf8").split("\n")) {
    const match = new RegExp(`^QV_${kind}\\((.*), "(.*)"\\)$`).exec(line);
    if (!match) continue;
    const fields = match[1].split(",");
    const expected = fields.pop().replace(/\/\*.*?\*\//g, "").trim().toUpperCase().replace(/^0X/, "0x");
    rows.push({ args: fields.map(cLiteral), expected, why: match[2] });
  }
  if (rows.length === 0) throw new Error(`no ${kind} rows in ${process.env.QUORVANTA_TABLE}`);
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
