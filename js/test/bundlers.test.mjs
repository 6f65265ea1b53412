// The package as web developers build it: bundled by esbuild for browsers
// (ES module and IIFE) and for Node (ES module and CommonJS), and by Vite
// with its default settings; each bundle computes the shared table's cases
// (in headless Chromium, served on 127.0.0.1, or in Node) with the
// package's bits.  And its declarations, type-checked by TypeScript in
// strict mode under every module resolution mode.  The tools come from
// js/test/tools/package-lock.json (QUORVANTA_TOOLS, set by run.sh).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { bivnor, alnorm, bitPattern } from "quorvanta";
import { chromium, evaluate, serve, servedBrowser, waitFor } from "./browser.mjs";
import { fromBits, referenceRows } from "./support.mjs";

const tools = process.env.QUORVANTA_TOOLS;
const skip = !tools ? "the bundlers are not installed (see the SKIPPED line above)"
  : !chromium ? "no Chromium (apt-get install chromium)" : false;
const work = join(process.cwd(), "bundles");

// The table's cases, with every double as its bit pattern (JSON has no NaN).
const cases = [
  ...referenceRows("bivnor").map(({ args }) => ["bivnor", ...args.map(bitPattern)]),
  ...referenceRows("alnorm").map(({ args: [x, upper] }) => ["alnorm", bitPattern(x), upper]),
];
const expected = cases.map(([f, ...args]) => f === "bivnor"
  ? bitPattern(bivnor(...args.map(fromBits))) : bitPattern(alnorm(fromBits(args[0]), args[1])));

// The application every bundle is made of: it imports the package and
// computes cases given as bit patterns.
const APP = `import { bivnor, alnorm, bivnorArray, bitPattern, ready } from "quorvanta";
const view = new DataView(new ArrayBuffer(8));
const fromBits = (hex) => { view.setBigUint64(0, BigInt(hex)); return view.getFloat64(0); };
export async function run(cases) {
  await ready;
  // The array form too, on the bivariate cases.
  const bivariate = cases.filter((c) => c[0] === "bivnor");
  const column = (i) => Float64Array.from(bivariate, (c) => fromBits(c[i]));
  const array = Array.from(bivnorArray(column(1), column(2), column(3)), bitPattern);
  const single = cases.map(([f, ...a]) => bitPattern(f === "bivnor"
    ? bivnor(fromBits(a[0]), fromBits(a[1]), fromBits(a[2])) : alnorm(fromBits(a[0]), a[1])));
  return { single, array };
}
globalThis.quorvantaRun = run;
`;
const NODE_MAIN = (load) => `${load}
let input = "";
process.stdin.on("data", (chunk) => { input += chunk; });
process.stdin.on("end", async () => process.stdout.write(JSON.stringify(await run(JSON.parse(input)))));
`;

function tool(name, args, cwd = work) {
  return execFileSync(join(tools, name), args, { cwd, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

function checkResults(results, what) {
  assert.deepEqual(results.single, expected, `${what}: the table's cases`);
  assert.deepEqual(results.array, expected.filter((_, i) => cases[i][0] === "bivnor"), `${what}: bivnorArray`);
}

let served, page, origin;
before(async () => {
  if (skip) return;
  rmSync(work, { recursive: true, force: true });
  mkdirSync(join(work, "src"), { recursive: true });
  writeFileSync(join(work, "src", "app.js"), APP);
  served = await servedBrowser(work);
  ({ page, origin } = served);
});

after(() => served?.close());

async function openAndRun(path, at = origin) {
  page.errors.length = 0;
  await page.send("Page.navigate", { url: `${at}/${path}` });
  await waitFor(page, "typeof globalThis.quorvantaRun === 'function'", `${path} to load`);
  const results = await evaluate(page, `quorvantaRun(${JSON.stringify(cases)})`);
  assert.deepEqual(page.errors, [], `${path}: page errors`);
  return results;
}

test("esbuild's browser bundles (ES module and IIFE) compute the table's bits in Chromium", { skip }, async () => {
  for (const format of ["esm", "iife"]) {
    tool("esbuild", ["src/app.js", "--bundle", "--platform=browser", `--format=${format}`,
      `--outfile=esbuild-${format}/app.js`]);
    const script = format === "esm" ? '<script type="module" src="app.js"></script>' : '<script src="app.js"></script>';
    writeFileSync(join(work, `esbuild-${format}`, "index.html"), `<!doctype html><title>t</title>${script}`);
    // Nothing but the bundle is served from its folder: the module is in it.
    assert.deepEqual(readdirSync(join(work, `esbuild-${format}`)).sort(), ["app.js", "index.html"]);
    checkResults(await openAndRun(`esbuild-${format}/index.html`), `esbuild ${format}`);
  }
});

test("esbuild's Node bundles (ES module and CommonJS) compute the table's bits", { skip: !tools && skip }, () => {
  tool("esbuild", ["src/app.js", "--bundle", "--platform=node", "--format=esm", "--outfile=node/app.mjs"]);
  writeFileSync(join(work, "node", "main.mjs"), NODE_MAIN('import { run } from "./app.mjs";'));
  tool("esbuild", ["src/app.js", "--bundle", "--platform=node", "--format=cjs", "--outfile=node/app.cjs"]);
  writeFileSync(join(work, "node", "main.cjs"), NODE_MAIN('const { run } = require("./app.cjs");'));
  for (const main of ["main.mjs", "main.cjs"]) {
    const output = execFileSync(process.execPath, [main], { cwd: join(work, "node"), input: JSON.stringify(cases),
      encoding: "utf8" });
    checkResults(JSON.parse(output), `esbuild node ${main}`);
  }
});

test("Vite's default build computes the table's bits in Chromium", { skip }, async () => {
  const project = join(work, "vite");
  mkdirSync(project, { recursive: true });
  writeFileSync(join(project, "index.html"),
    '<!doctype html><title>t</title><script type="module" src="./main.js"></script>');
  writeFileSync(join(project, "main.js"), APP);
  tool("vite", ["build", "--logLevel", "warn"], project);
  // Vite's default base is the site's root: served there.
  const site = await serve(join(project, "dist"));
  try {
    checkResults(await openAndRun("index.html", `http://127.0.0.1:${site.address().port}`), "vite");
  } finally {
    site.closeAllConnections();
    site.close();
  }
});

// A Vite project of one page, built with the default settings: its
// files, each script's text, and the gzipped size of all of them.
function viteBuild(name, main) {
  const project = join(work, name);
  mkdirSync(project, { recursive: true });
  writeFileSync(join(project, "index.html"),
    '<!doctype html><title>t</title><script type="module" src="./main.js"></script>');
  writeFileSync(join(project, "main.js"), main);
  tool("vite", ["build", "--logLevel", "warn"], project);
  const assets = join(project, "dist", "assets");
  const scripts = Object.fromEntries(readdirSync(assets).filter((f) => f.endsWith(".js"))
    .map((f) => [f, readFileSync(join(assets, f), "utf8")]));
  const gzipped = Object.values(scripts).reduce((sum, text) => sum + gzipSync(text, { level: 9 }).length, 0);
  return { dist: join(project, "dist"), scripts, gzipped };
}

// The base64 of a WebAssembly module starts with that of "\0asm".
const MODULES = /AGFzbQ/g;
const count = (text, pattern) => (text.match(pattern) ?? []).length;

async function runServed(dist, expression) {
  const site = await serve(dist);
  try {
    page.errors.length = 0;
    await page.send("Page.navigate", { url: `http://127.0.0.1:${site.address().port}/index.html` });
    await waitFor(page, "typeof globalThis.quorvantaRun === 'function'", `${dist} to load`);
    const result = await evaluate(page, expression);
    assert.deepEqual(page.errors, [], `${dist}: page errors`);
    return result;
  } finally {
    site.closeAllConnections();
    site.close();
  }
}

test("a bundle that imports only bivnor and alnorm holds the module family alone, in at most 40 kB gzipped", { skip },
  async () => {
    const { dist, scripts, gzipped } = viteBuild("vite-module-only", `import { bivnor, alnorm } from "quorvanta";
globalThis.quorvantaRun = () => [bivnor(1, 1, 0.5), alnorm(1), alnorm(-2, 0)];
`);
    const code = Object.values(scripts).join("\n");
    assert.equal(count(code, MODULES), 1, "one WebAssembly module, the module family's");
    assert.doesNotMatch(code, /\bnormCdf\b|initAccurate/, "no accurate family");
    assert.ok(gzipped <= 40 * 1024, `the bundle is ${gzipped} bytes gzipped`);
    assert.deepEqual(await runServed(dist, "quorvantaRun()"), [bivnor(1, 1, 0.5), alnorm(1), alnorm(-2, 0)]);
  });

test("a bundle that runs both families in the worker holds one copy of each module, none in the worker", { skip },
  async () => {
    const { dist, scripts } = viteBuild("vite-async", `import { bivnor, normCdf, bvnCdfArray } from "quorvanta/async";
globalThis.quorvantaRun = async () => [await bivnor(1, 1, 0.5), await normCdf(-30),
  Array.from(await bvnCdfArray([0, 1], [0, -1], 0.5))];
`);
    const workers = Object.keys(scripts).filter((f) => f.includes("worker"));
    assert.equal(workers.length, 1, `the worker's chunk among ${Object.keys(scripts)}`);
    assert.equal(count(scripts[workers[0]], MODULES), 0, "the worker embeds no module");
    assert.equal(count(Object.values(scripts).join("\n"), MODULES), 2, "each family's module once");
    const { normCdf, bvnCdfArray } = await import("quorvanta");
    assert.deepEqual(await runServed(dist, "quorvantaRun()"),
      [bivnor(1, 1, 0.5), normCdf(-30), Array.from(bvnCdfArray([0, 1], [0, -1], 0.5))]);
  });

test("the declarations pass TypeScript's strict checks in every module resolution mode", { skip: !tools && skip }, () => {
  const project = join(work, "types");
  mkdirSync(project, { recursive: true });
  writeFileSync(join(project, "package.json"), '{ "type": "module" }');
  writeFileSync(join(project, "check.ts"), `import { bivnorArray, alnormArray, normCdfArray, bvnRectArray, bivnor,
  init, initSync, ready } from "quorvanta";
const fresh: Float64Array<ArrayBuffer> = bivnorArray([1, 2], new Float64Array([1, 2]), 0.5);
const blob: Blob = new Blob([bivnorArray(new Float64Array([1]), 1, 0.5), normCdfArray([0])]);
const shared = new Float64Array(new SharedArrayBuffer(16));
const same: Float64Array<SharedArrayBuffer> = bivnorArray([1, 2], [1, 2], [0.5, 0.5], shared);
const lower: Float64Array<ArrayBuffer> = alnormArray([1, 2], [true, false]);
const rectangle: Float64Array<ArrayBuffer> = bvnRectArray(0, 1, 0, 1, [0.5]);
const p: number = bivnor(1, 1, 0.5);
await ready;
await init(new URL("https://example.invalid/quorvanta.wasm"));
initSync(new Uint8Array(8));
export { fresh, blob, same, lower, rectangle, p };
`);
  writeFileSync(join(project, "check.cts"), `import quorvanta = require("quorvanta");
const p: number = quorvanta.bivnor(1, 1, 0.5);
const a: Float64Array<ArrayBuffer> = quorvanta.bivnorArray([1], [1], 0.5);
export = { p, a };
`);
  const modes = [["node16", "node16"], ["nodenext", "nodenext"], ["preserve", "bundler"], ["esnext", "bundler"]];
  for (const [module, moduleResolution] of modes) {
    const files = module === "esnext" ? ["check.ts"] : ["check.ts", "check.cts"];
    writeFileSync(join(project, "tsconfig.json"), JSON.stringify({
      compilerOptions: { strict: true, noEmit: true, module, moduleResolution, target: "es2022",
        lib: ["es2024", "dom"], types: [], skipLibCheck: false },
      files,
    }));
    try {
      tool("tsc", ["-p", "tsconfig.json"], project);
    } catch (error) {
      assert.fail(`tsc with module ${module}, moduleResolution ${moduleResolution}:\n${error.stdout}${error.stderr}`);
    }
  }
  // And a mistake is caught: a fresh result is not a Float64Array<SharedArrayBuffer>.
  writeFileSync(join(project, "wrong.ts"), `import { bivnorArray } from "quorvanta";
export const wrong: Float64Array<SharedArrayBuffer> = bivnorArray([1], [1], 0.5);
`);
  writeFileSync(join(project, "tsconfig.json"), JSON.stringify({
    compilerOptions: { strict: true, noEmit: true, module: "nodenext", moduleResolution: "nodenext",
      target: "es2022", lib: ["es2024", "dom"], types: [] },
    files: ["wrong.ts"],
  }));
  assert.throws(() => tool("tsc", ["-p", "tsconfig.json"], project),
    (error) => /wrong\.ts.*SharedArrayBuffer/s.test(`${error.stdout}${error.stderr}`));
});

test("the CommonJS entry is the ES module's code: the same exports and bits; neither reads a file", async () => {
  const exported = execFileSync(process.execPath, ["-e",
    "const q = require('quorvanta'); process.stdout.write(JSON.stringify([Object.keys(q).sort()," +
    " q.bivnor(1, 1, 0.5), q.alnorm(-6, 0)]))"], { encoding: "utf8" });
  const [names, p, tail] = JSON.parse(exported);
  const esm = await import("quorvanta");
  assert.deepEqual(names, Object.keys(esm).sort());
  assert.equal(p, esm.bivnor(1, 1, 0.5));
  assert.equal(tail, esm.alnorm(-6, 0));
  const root = dirname(fileURLToPath(import.meta.resolve("quorvanta")));
  for (const entry of ["quorvanta.js", "quorvanta-accurate.js", "quorvanta-shared.js", "quorvanta-module.js",
    "quorvanta-accurate-functions.js", "quorvanta.cjs"]) {
    const code = readFileSync(join(root, entry), "utf8");
    assert.doesNotMatch(code, /from\s*["']node:|(?:import|require)\(\s*["']node:|import\.meta/, entry);
  }
});
