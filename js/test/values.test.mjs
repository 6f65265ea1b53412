// The package gives the library's bits: the shared table, unseen cases
// against the native module, and the array functions against the scalar
// ones.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import * as quorvanta from "quorvanta";
import { alnorm, alnormArray, bitPattern, bivnor, bivnorArray, bivnormCdf, bivnormCdfArray,
  bvnCdfArray, bvnLogcdfArray, bvnLogpdfArray, bvnPdfArray, bvnRectArray, normCdfArray, normIsfArray, normLogcdfArray,
  normLogpdfArray, normPdfArray, normPpfArray, normPpfLogArray,
  normSfArray, shortestDecimal } from "quorvanta";
import { ANY_NAN, bits, fromBits, generatedCases, readCases, referenceRows, sameBits } from "./support.mjs";

test("the package is the installed one, with its version and no imports", async () => {
  const url = new URL(import.meta.resolve("quorvanta"));
  assert.match(url.pathname, /node_modules\/quorvanta\/quorvanta\.js$/);
  const manifest = JSON.parse(readFileSync(new URL("package.json", url), "utf8"));
  assert.equal(quorvanta.version, manifest.version);
  assert.equal(manifest.license, "MIT");
  const module = new WebAssembly.Module(readFileSync(new URL("quorvanta.wasm", url)));
  assert.deepEqual(WebAssembly.Module.imports(module), []);
});

test("the reference table, through the scalar and the array functions", () => {
  const bivariate = referenceRows("bivnor");
  for (const { args, expected, why } of bivariate) {
    const value = bivnor(...args);
    assert.ok(sameBits(value, expected), `bivnor(${args}) (${why}): got ${bits(value)}, want ${expected}`);
    assert.ok(sameBits(bivnormCdf(-args[0], -args[1], args[2]), expected), `bivnormCdf, ${why}`);
  }
  const column = (rows, i, type = Float64Array) => type.from(rows, (row) => row.args[i]);
  const arrays = bivnorArray(column(bivariate, 0), column(bivariate, 1), column(bivariate, 2));
  bivariate.forEach(({ expected, why }, i) => assert.ok(sameBits(arrays[i], expected), why));

  const tails = referenceRows("alnorm");
  for (const { args, expected, why } of tails) {
    const value = alnorm(...args);
    assert.ok(sameBits(value, expected), `alnorm(${args}) (${why}): got ${bits(value)}, want ${expected}`);
  }
  const tailArrays = alnormArray(column(tails, 0), column(tails, 1, Int32Array));
  tails.forEach(({ expected, why }, i) => assert.ok(sameBits(tailArrays[i], expected), why));
});

test("unseen cases equal the native module, printed exactly as the evaluator prints them",
  { skip: !process.env.QUORVANTA_EVALUATOR && "no native build (see the SKIPPED line above)" }, () => {
    const count = 120000;
    const { h, k, r, upper } = generatedCases(count, 15);
    const calls = [];
    for (let i = 0; i < count; i++) calls.push(`bivnor bits:${bits(h[i]).slice(2)} bits:${bits(k[i]).slice(2)} bits:${bits(r[i]).slice(2)}`);
    for (let i = 0; i < count; i++) calls.push(`alnorm bits:${bits(h[i]).slice(2)} ${upper[i]}`);
    const input = join(process.env.QUORVANTA_ARTIFACTS, "calls.txt");
    writeFileSync(input, calls.join("\n") + "\n");
    const printed = execFileSync(process.env.QUORVANTA_EVALUATOR, ["--module", process.env.QUORVANTA_MODULE],
      { input: readFileSync(input), maxBuffer: 1 << 28, encoding: "utf8" })
      .trimEnd().split("\n");
    assert.equal(printed.length, 2 * count);

    const check = (values, offset, name) => {
      let differences = 0;
      for (let i = 0; i < count; i++) {
        const line = printed[offset + i];
        const expected = line.slice(line.lastIndexOf(" ") + 1);
        const value = values[i];
        const same = Number.isNaN(fromBits(expected)) ? Number.isNaN(value)
          : line === `${shortestDecimal(value)} ${bitPattern(value)}`;
        if (!same && differences++ < 5) {
          assert.fail(`${name} ${calls[offset + i]}: evaluator '${line}', package '${shortestDecimal(value)} ${bitPattern(value)}'`);
        }
      }
      assert.equal(differences, 0);
    };
    check(bivnorArray(h, k, r), 0, "bivnorArray");
    check(Float64Array.from(h, (_, i) => bivnor(h[i], k[i], r[i])), 0, "bivnor");
    check(bivnormCdfArray(h.map((x) => -x), k.map((x) => -x), r), 0, "bivnormCdfArray");
    check(alnormArray(h, upper), count, "alnormArray");
    check(Float64Array.from(h, (_, i) => alnorm(h[i], upper[i])), count, "alnorm");
  });

test("the accurate family equals the native library, scalars and arrays",
  { skip: !process.env.QUORVANTA_EVALUATOR && "no native build (see the SKIPPED line above)" }, () => {
    // Typical values, tails, the underflow ends, tiny and huge magnitudes.
    const { h } = generatedCases(20000, 23);
    const x = Float64Array.from({ length: 5 * 20000 }, (_, i) => {
      const u = (i * 0.6180339887498949) % 1;
      switch (i % 5) {
        case 0: return 16 * u - 8;
        case 1: return 80 * u - 40;
        case 2: return (i % 2 ? -1 : 1) * (37.5 + 1.3 * u);
        case 3: return (i % 2 ? -1 : 1) * (1 + u) * 2 ** Math.floor(2098 * ((i * 0.7548776662466927) % 1) - 1074);
        default: return h[i / 5 | 0];
      }
    });
    const names = ["norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf"];
    const calls = names.flatMap((name) => Array.from(x, (value) => `${name} bits:${bits(value).slice(2)}`));
    const printed = execFileSync(process.env.QUORVANTA_EVALUATOR, ["--module", process.env.QUORVANTA_MODULE],
      { input: calls.join("\n") + "\n", maxBuffer: 1 << 28, encoding: "utf8" }).trimEnd().split("\n");
    assert.equal(printed.length, calls.length);
    const scalar = [quorvanta.normCdf, quorvanta.normSf, quorvanta.normLogcdf, quorvanta.normPdf];
    const arrays = [quorvanta.normCdfArray, quorvanta.normSfArray, quorvanta.normLogcdfArray, quorvanta.normPdfArray];
    names.forEach((name, f) => {
      const fromArray = arrays[f](x);
      let differences = 0;
      for (let i = 0; i < x.length; i++) {
        const line = printed[f * x.length + i];
        const expected = line.slice(line.lastIndexOf(" ") + 1);
        for (const value of [fromArray[i], scalar[f](x[i])]) {
          const same = Number.isNaN(fromBits(expected)) ? Number.isNaN(value) : bits(value) === expected;
          if (!same && differences++ < 5) assert.fail(`${calls[f * x.length + i]}: native ${line}, package ${bits(value)}`);
        }
      }
      assert.equal(differences, 0, name);
    });
    assert.throws(() => quorvanta.normCdf("1"), { name: "TypeError", message: /x must be a number/ });
    assert.throws(() => quorvanta.normPdfArray({}), { name: "TypeError", message: /x must be a Float64Array/ });
    assert.equal(quorvanta.normSf(10), 7.619853024160525e-24);
  });

test("the array functions equal the scalar ones, for every length around the chunk size", () => {
  const { h, k, r, upper } = generatedCases(3 * 4096 + 17, 7);
  for (const length of [0, 1, 4095, 4096, 4097, 8192, h.length]) {
    const [a, b, c, u] = [h, k, r, upper].map((v) => v.subarray(0, length));
    const out = bivnorArray(a, b, c);
    assert.equal(out.length, length);
    out.forEach((value, i) => assert.equal(bits(value), bits(bivnor(a[i], b[i], c[i]))));
    alnormArray(a, u).forEach((value, i) => assert.equal(bits(value), bits(alnorm(a[i], u[i]))));
    bivnormCdfArray(a, b, c).forEach((value, i) => assert.equal(bits(value), bits(bivnormCdf(a[i], b[i], c[i]))));
  }
  // out is written and returned; it may be an input.
  const out = new Float64Array(h.length);
  assert.equal(bivnorArray(h, k, r, out), out);
  const copy = Float64Array.from(h);
  bivnorArray(copy, k, r, copy);
  assert.deepEqual(copy, out);
  // An out that overlaps an input at another offset gets the values of the
  // input from before the call, past the first chunk too.
  for (const shift of [1, -1, 5000]) {
    const n = h.length - Math.abs(shift);
    const memory = Float64Array.from(h);
    const input = memory.subarray(Math.max(shift, 0)).subarray(0, n);
    const target = memory.subarray(Math.max(-shift, 0)).subarray(0, n);
    const expected = bivnorArray(input.slice(), k.subarray(0, n), r.subarray(0, n));
    bivnorArray(input, k.subarray(0, n), r.subarray(0, n), target);
    assert.ok(sameArrays(target, expected), `shift ${shift}`);
  }
  const memory = Float64Array.from(h);
  const selectors = new Int32Array(memory.buffer, 0, h.length);
  const tails = alnormArray(h, selectors.slice());
  alnormArray(h, selectors, memory);
  assert.ok(sameArrays(memory, tails), "selectors under out");
});

function sameArrays(actual, expected) {
  return actual.length === expected.length && actual.every((value, i) => bits(value) === bits(expected[i]));
}

test("bad input throws and names the argument", () => {
  const three = new Float64Array(3);
  const cases = [
    [() => bivnor("1", 1, 0.5), TypeError, /h must be a number/],
    [() => bivnor(1, null, 0.5), TypeError, /k must be a number/],
    [() => bivnor(1, 1, 1n), TypeError, /r must be a number/],
    [() => bivnormCdf(1, 1), TypeError, /r must be a number/],
    [() => alnorm(undefined), TypeError, /x must be a number/],
    [() => alnorm(1, "1"), TypeError, /upper must be a number, a BigInt or a boolean/],
    [() => alnorm(1, 2n ** 31n), RangeError, /upper must be a 32-bit/],
    [() => alnorm(1, 0.5), RangeError, /upper must be a 32-bit/],
    [() => alnorm(1, 2 ** 31), RangeError, /upper/],
    [() => alnorm(1, -(2 ** 31) - 1), RangeError, /upper/],
    [() => alnorm(1, NaN), RangeError, /upper/],
    [() => bivnorArray(["1", 2, 3], three, three), TypeError, /h\[0\] must be a number, not String/],
    [() => bivnorArray(three, new BigInt64Array(3), three), TypeError, /k\[0\] must be a number/],
    [() => bivnorArray(three, "123", three), TypeError, /k must be a Float64Array, an array of numbers or a number/],
    [() => bivnorArray(three, three, new Float64Array(2)), TypeError, /r has length 2/],
    [() => bivnorArray(three, three, three, new Float64Array(4)), TypeError, /out has length 4/],
    [() => bivnorArray(three, three, three, []), TypeError, /out must be a Float64Array/],
    [() => bivnormCdfArray(three, undefined, three), TypeError, /y must be a Float64Array/],
    [() => alnormArray(three, [0, 0.5, 1]), RangeError, /upper\[1\] must be a 32-bit/],
    [() => alnormArray(three, ["1", 0, 1]), TypeError, /upper\[0\] must be a number, a BigInt or a boolean/],
    [() => alnormArray(three, new Int32Array(2)), TypeError, /upper has length 2/],
    [() => shortestDecimal("0.5"), TypeError, /value must be a number/],
  ];
  for (const [call, type, message] of cases) assert.throws(call, { name: type.name, message });
});

test("NaN, infinities and |r| > 1 give the library's documented results", () => {
  assert.equal(bivnor(0, 0, 1.0000000000000002), -1);
  assert.equal(bivnor(0, 0, -2), -1);
  assert.ok(Number.isNaN(bivnor(1, 1, NaN)));
  assert.ok(Number.isNaN(bivnor(NaN, 1, 0.5)));
  assert.equal(alnorm(Infinity, 1), 0);
  assert.equal(alnorm(Infinity, 0), 1);
  assert.equal(alnorm(NaN, 0), 1);
  assert.equal(alnorm(-1, 1), alnorm(1, 0));
  assert.equal(bitPattern(bivnor(1, 1, 0.5)), "0x3FB000EC7838AE5C");
});

test("shortestDecimal writes what the evaluator writes", () => {
  const cases = [[0.06251409468739538, "0.06251409468739538"], [1.5e-6, "1.5e-06"], [0.0001, "1e-04"], [0.001, "0.001"],
    [1e-5, "1e-05"], [-0, "-0"], [0, "0"], [-1, "-1"], [1, "1"], [1e21, "1e+21"], [123456, "123456"],
    [1.25e-300, "1.25e-300"], [5e-324, "5e-324"], [Infinity, "inf"], [-Infinity, "-inf"], [NaN, "nan"],
    [1.279812543927378e-12, "1.279812543927378e-12"], [0.1, "0.1"], [100, "100"], [1e100, "1e+100"], [1e15, "1e+15"], [12345670000000000, "1.234567e+16"]];
  for (const [value, text] of cases) assert.equal(shortestDecimal(value), text, String(value));
});

test("the accurate bivariate functions equal the native library, scalars and arrays",
  { skip: !process.env.QUORVANTA_EVALUATOR && "no native build (see the SKIPPED line above)" }, () => {
    const n = 600;
    const u = (i, a) => ((i * a) % 1);
    const x = Float64Array.from({ length: n }, (_, i) => (i % 3 ? 16 * u(i, 0.6180339887498949) - 8 : -40 * u(i, 0.41)));
    const y = Float64Array.from({ length: n }, (_, i) => 16 * u(i, 0.7548776662466927) - 8);
    const rho = Float64Array.from({ length: n }, (_, i) => (i % 4 ? 2 * u(i, 0.5698402909980532) - 1 : 1 - 10 ** -(i % 15)));
    const width = Float64Array.from({ length: n }, (_, i) => 10 ** -(i % 7));
    const b1 = x.map((v, i) => v + width[i]);
    const b2 = y.map((v, i) => v + width[i]);
    const hex = (v) => `bits:${bits(v).slice(2)}`;
    const names = ["bvn_cdf", "bvn_sf", "bvn_logcdf", "bvn_logsf", "bvn_pdf"];
    const calls = names.flatMap((name) => Array.from(x, (_, i) => `${name} ${hex(x[i])} ${hex(y[i])} ${hex(rho[i])}`))
      .concat(Array.from(x, (_, i) => `bvn_rect ${hex(x[i])} ${hex(b1[i])} ${hex(y[i])} ${hex(b2[i])} ${hex(rho[i])}`));
    const printed = execFileSync(process.env.QUORVANTA_EVALUATOR, ["--module", process.env.QUORVANTA_MODULE],
      { input: calls.join("\n") + "\n", maxBuffer: 1 << 26, encoding: "utf8" }).trimEnd().split("\n");
    assert.equal(printed.length, calls.length);
    const scalar = [quorvanta.bvnCdf, quorvanta.bvnSf, quorvanta.bvnLogcdf, quorvanta.bvnLogsf, quorvanta.bvnPdf];
    const arrays = [quorvanta.bvnCdfArray, quorvanta.bvnSfArray, quorvanta.bvnLogcdfArray, quorvanta.bvnLogsfArray,
      quorvanta.bvnPdfArray];
    const got = names.map((_, f) => [arrays[f](x, y, rho), Array.from(x, (_, i) => scalar[f](x[i], y[i], rho[i]))])
      .concat([[quorvanta.bvnRectArray(x, b1, y, b2, rho), Array.from(x, (_, i) => quorvanta.bvnRect(x[i], b1[i], y[i], b2[i], rho[i]))]]);
    got.forEach(([fromArray, fromScalar], f) => {
      for (let i = 0; i < n; i++) {
        const line = printed[f * n + i];
        const expected = line.slice(line.lastIndexOf(" ") + 1);
        for (const value of [fromArray[i], fromScalar[i]]) {
          const same = Number.isNaN(fromBits(expected)) ? Number.isNaN(value) : bits(value) === expected;
          assert.ok(same, `${calls[f * n + i]}: native ${line}, package ${bits(value)}`);
        }
      }
    });
    assert.ok(Number.isNaN(quorvanta.bvnCdf(0, 0, 1.5)));
    assert.throws(() => quorvanta.bvnCdf(0, 0), { name: "TypeError", message: /rho must be a number/ });
  });

test("array functions take what JavaScript passes: plain arrays, numbers, other realms, booleans, null", async () => {
  const { runInNewContext } = await import("node:vm");
  const h = [0.5, -1, 2.25], k = [1, 0.5, -0.75];
  const reference = bivnorArray(Float64Array.from(h), Float64Array.from(k), new Float64Array(3).fill(0.3));
  const same = (result) => sameArrays(result, reference) && result instanceof Float64Array;
  // Plain arrays and other typed arrays are copied once; a number stands
  // for every element; a Float64Array of another realm is one.
  assert.ok(same(bivnorArray(h, k, 0.3)));
  assert.ok(same(bivnorArray(h, new Float32Array([1, 0.5, -0.75]), [0.3, 0.3, 0.3])));
  const foreign = runInNewContext("new Float64Array([0.5, -1, 2.25])");
  assert.ok(same(bivnorArray(foreign, k, 0.3)));
  const foreignOut = runInNewContext("new Float64Array(3)");
  assert.equal(bivnorArray(h, k, 0.3, foreignOut), foreignOut);
  assert.ok(sameArrays(foreignOut, reference));
  assert.ok(sameArrays(bivnorArray(0.5, 1, 0.3), [bivnor(0.5, 1, 0.3)]));
  assert.ok(sameArrays(quorvanta.bvnCdfArray([0.5, -1], 0.25, [0.3, -0.2]),
    [quorvanta.bvnCdf(0.5, 0.25, 0.3), quorvanta.bvnCdf(-1, 0.25, -0.2)]));
  assert.ok(sameArrays(quorvanta.normCdfArray([0, 1]), [quorvanta.normCdf(0), quorvanta.normCdf(1)]));
  // upper as a boolean; an omitted or null upper (a spreadsheet's empty
  // optional argument) is the upper tail; null out is a new array.
  assert.equal(alnorm(1, true), alnorm(1, 1));
  assert.equal(alnorm(1, false), alnorm(1, 0));
  // and as a BigInt: a whole number of any numeric type
  assert.equal(alnorm(1, 0n), alnorm(1, 0));
  assert.ok(sameArrays(alnormArray([1, 2], [1n, 0n]), [alnorm(1, 1), alnorm(2, 0)]));
  assert.equal(alnorm(1, null), alnorm(1, 1));
  assert.ok(sameArrays(alnormArray([1, 2], [true, 0]), [alnorm(1, 1), alnorm(2, 0)]));
  assert.ok(sameArrays(alnormArray([1, 2], null, null), [alnorm(1), alnorm(2)]));
  assert.ok(sameArrays(alnormArray([1, 2], false), [alnorm(1, 0), alnorm(2, 0)]));
});

test("the golden files: both families with the x86-64 build's bits", (t) => {
  if (!process.env.QUORVANTA_GOLDEN) {
    t.skip("QUORVANTA_GOLDEN is not set (the default build writes it)");
    return;
  }
  const wrong = (values, rows) => rows.filter((row, i) => !sameBits(values[i], row.expected));
  const column = (rows, i) => Float64Array.from(rows, (row) => row.args[i]);
  const check = (file, calls, expectedNames) => {
    const cases = readCases(file);
    assert.deepEqual([...new Set(cases.map((c) => c.fn))].sort(), expectedNames.sort());
    for (const [name, call] of Object.entries(calls)) {
      const rows = cases.filter((c) => c.fn === name);
      assert.ok(rows.length > 500, name);
      const columns = rows[0].args.map((_, i) => column(rows, i));
      const bad = wrong(call(...columns), rows);
      assert.equal(bad.length, 0, `${name}: ${bad.length} differ, first ${bad[0]?.args}`);
    }
    return cases;
  };
  const module = check(process.env.QUORVANTA_GOLDEN, {
    bivnor: (h, k, r) => bivnorArray(h, k, r),
    alnorm: (x, upper) => alnormArray(x, Int32Array.from(upper)),
  }, ["bivnor", "alnorm"]);
  assert.ok(module.length > 200000);
  // The accurate family's file; the package offers no logarithm of its own.
  check(process.env.QUORVANTA_ACCURATE_GOLDEN, {
    norm_cdf: (x) => normCdfArray(x),
    norm_sf: (x) => normSfArray(x),
    norm_logcdf: (x) => normLogcdfArray(x),
    norm_pdf: (x) => normPdfArray(x),
    norm_logpdf: (x) => normLogpdfArray(x),
    norm_ppf: (p) => normPpfArray(p),
    norm_isf: (q) => normIsfArray(q),
    norm_ppf_log: (y) => normPpfLogArray(y),
    bvn_cdf: (x, y, rho) => bvnCdfArray(x, y, rho),
    bvn_logcdf: (x, y, rho) => bvnLogcdfArray(x, y, rho),
    bvn_pdf: (x, y, rho) => bvnPdfArray(x, y, rho),
    bvn_logpdf: (x, y, rho) => bvnLogpdfArray(x, y, rho),
    bvn_rect: (a1, b1, a2, b2, rho) => bvnRectArray(a1, b1, a2, b2, rho),
    owens_t: (h, a) => quorvanta.owensTArray(h, a),
    owens_t_log: (h, a) => quorvanta.owensTLogArray(h, a),
  }, ["norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "norm_logpdf", "norm_ppf", "norm_isf", "norm_ppf_log", "log",
    "bvn_cdf", "bvn_logcdf", "bvn_pdf", "bvn_logpdf", "bvn_rect", "owens_t", "owens_t_log"]);
});

test("Owen's T: the scalar form the array one's, odd in a, its logarithm where it underflows", () => {
  const h = [1, -30, 40, 0, 2], a = [0.5, 0.5, 0.5, -1, -Infinity];
  const all = quorvanta.owensTArray(h, a);
  h.forEach((_, i) => assert.ok(sameBits(all[i], bits(quorvanta.owensT(h[i], a[i]))), `owensT(${h[i]}, ${a[i]})`));
  assert.equal(quorvanta.owensT(0, -1), -0.125);
  assert.equal(all[2], 0);
  assert.equal(quorvanta.owensTLog(40, 0.5), -805.3015891943137);
  assert.equal(quorvanta.owensT(2, -Infinity), -quorvanta.normSf(2) / 2);
  assert.throws(() => quorvanta.owensT("1", 0.5), TypeError);
});

test("the gradients: three components a point, the array form the scalar one's", () => {
  const same = (a, b) => a.length === b.length && a.every((v, i) => bits(v) === bits(b[i]));
  const g = quorvanta.bvnLogcdfGradient(-40, 0, 0.5);
  assert.ok(g instanceof Float64Array && g.length === 3);
  assert.equal(g[0], 40.02496884720726);  // finite where Phi2 underflows
  const x = [1, -2, -40], y = [2, 0.5, 0], rho = [0.3, -0.6, 0.5];
  for (const name of ["bvnCdfGradient", "bvnLogcdfGradient", "bvnLogsfGradient"]) {
    const all = quorvanta[name + "Array"](x, y, rho);
    assert.equal(all.length, 9);
    x.forEach((_, i) => assert.ok(same(all.subarray(3 * i, 3 * i + 3), quorvanta[name](x[i], y[i], rho[i])), name));
  }
  assert.ok(same(quorvanta.bvnLogsfGradient(40, 0, 0.5), Float64Array.of(-g[0], -g[1], g[2])));
});
