// Writes the package's sources that list the library's functions, from
// the catalogue (src/catalogue/functions.json):
//   node generate_from_catalogue.mjs CATALOGUE [IN OUT]...
// Each IN gets what it marks: quorvanta-accurate-functions.js the accurate
// family's scalar and array functions, quorvanta-accurate.js (after
// CMake's configure step) their names as its exports,
// quorvanta-async-core.js NAMES, the functions a worker runs, the
// asynchronous API's entry points the names as their named exports, the
// declarations (quorvanta.d.ts, quorvanta-async.d.ts) the accurate
// family's declarations and every function's asynchronous export.
import { readFileSync, writeFileSync } from "node:fs";

const [catalogueFile, ...entries] = process.argv.slice(2);
const { functions } = JSON.parse(readFileSync(catalogueFile, "utf8"));
const arities = { unary: 1, binary: 2, ternary: 3, quinary: 5 };

function replaceMarker(text, marker, replacement, file) {
  if (!text.includes(marker)) {
    throw new Error(`${file} has no marker ${marker}`);
  }
  return text.replace(marker, replacement);
}

// Writes a file only when it changes, so that the link that embeds it is
// not redone for nothing.
function write(file, text) {
  let old = null;
  try { old = readFileSync(file, "utf8"); } catch { /* a new file */ }
  if (old !== text) writeFileSync(file, text);
}

const accurate = functions.filter((f) => f.family === "accurate" && f.js !== null &&
  (f.shape in arities || f.shape === "gradient"));
// Each function and its array form as methods of the object that
// accurateFunctions(loader) returns.
const code = accurate.map((f) => {
  const names = f.arguments.map(([name]) => name);
  const list = names.join(", ");
  const checks = names.map((name) => `      requireNumber(${name}, "${name}");`).join("\n");
  if (f.shape === "gradient") {
    return `    /** ${f.summary} A Float64Array of the three components. */
    ${f.js}(${list}) {
${checks}
      const run = loader.wasm.${f.name}_chunk;
      const view = loader.buffers();
      view.first[0] = ${names[0]};
      view.second[0] = ${names[1]};
      view.third[0] = ${names[2]};
      run(1);
      return Float64Array.of(view.out[0], view.fourth[0], view.fifth[0]);
    },

    /** ${f.js} over arrays of one length; the result, three components a point one after the other, in out (a Float64Array of three times the length) or a new one. */
    ${f.js}Array(${list}, out) {
      return loader.chunked(loader.wasm.${f.name}_chunk, ${JSON.stringify(names)}, [${list}], out, 3);
    },
`;
  }
  return `    /** ${f.summary} */
    ${f.js}(${list}) {
${checks}
      return loader.wasm.${f.symbol}(${list});
    },

    /** ${f.js} over arrays (Float64Arrays, arrays of numbers or numbers) of one length; the result in out (a Float64Array) or a new one. */
    ${f.js}Array(${list}, out) {
      return loader.chunked(loader.wasm.${f.name}_chunk, ${JSON.stringify(names)}, [${list}], out);
    },
`;
}).join("\n");
const accurateNames = accurate.flatMap((f) => [f.js, f.js + "Array"]);

// Every function with a JavaScript name, then their array forms.
const module = functions.filter((f) => f.js !== null);
const names = [...module.map((f) => f.js), ...module.filter((f) => f.shape !== "by_reference").map((f) => f.js + "Array")];
const namesLine = `export const NAMES = ${JSON.stringify(names)};`;
// The declarations of the accurate family's functions, and their
// asynchronous forms.
const declared = accurate.map((f) => {
  const names = f.arguments.map(([name]) => name);
  const scalars = names.map((name) => `${name}: number`).join(", ");
  const arrays = names.map((name) => `${name}: Numbers`).join(", ");
  if (f.shape === "gradient") {
    return `/** ${f.summary} A Float64Array of the three components. */
export declare function ${f.js}(${scalars}): Float64Array<ArrayBuffer>;
/** ${f.js} over arrays: three components a point, one point after the other. */
export declare function ${f.js}Array(${arrays}, out?: Out | null): Float64Array;
`;
  }
  return `/** ${f.summary} */
export declare function ${f.js}(${scalars}): number;
/** ${f.js} element by element over arrays of one length; written into out when given. */
export declare function ${f.js}Array(${arrays}, out?: null): Float64Array<ArrayBuffer>;
export declare function ${f.js}Array<T extends Out>(${arrays}, out: T): T;
`;
}).join("");
const asyncMembers = accurate.map((f) => {
  const scalars = f.arguments.map(([name]) => `${name}: number`).join(", ");
  const result = f.shape === "gradient" ? "Float64Array<ArrayBuffer>" : "number";
  const arity = f.shape === "gradient" ? 3 : arities[f.shape];
  return `  ${f.js}(${scalars}, options?: Options): Promise<${result}>;\n  ${f.js}Array: ArrayFunction${arity};\n`;
}).join("");
const asyncExports = [...names, "terminate"].map((name) => `${name}: Async["${name}"]`);
const asyncExportLines = "export declare const " + asyncExports.join(",\n  ") + ";\n";
const markers = [
  ["/* The accurate family's functions, from the catalogue: */\n", code],
  ["ACCURATE_NAMES", accurateNames.join(", ")],
  ["export const NAMES = CATALOGUE_NAMES;", namesLine],
  ["CATALOGUE_EXPORTS", names.join(", ")],
  ["/* The accurate family, each function and its array form, from the catalogue: */\n", declared],
  ["  /* the accurate family's functions and array forms, from the catalogue */\n", asyncMembers],
  ["/* every function's export, from the catalogue */\n", asyncExportLines],
];
for (let i = 0; i + 1 < entries.length; i += 2) {
  let text = readFileSync(entries[i], "utf8");
  const found = markers.filter(([marker]) => text.includes(marker));
  if (found.length === 0) {
    throw new Error(`${entries[i]} has no marker of the catalogue`);
  }
  for (const [marker, replacement] of found) text = replaceMarker(text, marker, replacement, entries[i]);
  write(entries[i + 1], text);
}
