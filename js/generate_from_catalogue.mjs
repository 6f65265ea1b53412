// Writes the package's sources that list the library's functions, from
// the catalogue (src/catalogue/functions.json):
//   node generate_from_catalogue.mjs CATALOGUE MODULE_IN MODULE_OUT ASYNC_IN ASYNC_OUT [IN OUT]...
// MODULE_IN is quorvanta.js after CMake's configure step: the accurate
// family's scalar and array functions are written where it marks them.
// ASYNC_IN is quorvanta-async-core.js: NAMES, the functions a worker runs,
// is written where it marks it.  Each further IN (the asynchronous API's
// entry points) gets the same names as its named exports.
import { readFileSync, writeFileSync } from "node:fs";

const [catalogueFile, moduleIn, moduleOut, asyncIn, asyncOut, ...entries] = process.argv.slice(2);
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
const code = accurate.map((f) => {
  if (f.shape === "gradient") {
    const names = f.arguments.map(([name]) => name);
    const list = names.join(", ");
    const checks = names.map((name) => `  requireNumber(${name}, "${name}");`).join("\n");
    return `/** ${f.summary} A Float64Array of the three components. */
export function ${f.js}(${list}) {
${checks}
  const view = buffers();
  view.first[0] = ${names[0]};
  view.second[0] = ${names[1]};
  view.third[0] = ${names[2]};
  wasm.${f.name}_chunk(1);
  return Float64Array.of(view.out[0], view.fourth[0], view.fifth[0]);
}

/** ${f.js} over arrays of one length; the result, three components a point one after the other, in out (a Float64Array of three times the length) or a new one. */
export function ${f.js}Array(${list}, out) {
  return chunked(wasm.${f.name}_chunk, ${JSON.stringify(names)}, [${list}], out, 3);
}
`;
  }
  const names = f.arguments.map(([name]) => name);
  const list = names.join(", ");
  const checks = names.map((name) => `  requireNumber(${name}, "${name}");`).join("\n");
  return `/** ${f.summary} */
export function ${f.js}(${list}) {
${checks}
  return wasm.${f.symbol}(${list});
}

/** ${f.js} over arrays (Float64Arrays, arrays of numbers or numbers) of one length; the result in out (a Float64Array) or a new one. */
export function ${f.js}Array(${list}, out) {
  return chunked(wasm.${f.name}_chunk, ${JSON.stringify(names)}, [${list}], out);
}
`;
}).join("\n");
const marker = "/* The accurate family's functions, from the catalogue: */\n";
write(moduleOut, replaceMarker(readFileSync(moduleIn, "utf8"), marker, code, moduleIn));

// Every function with a JavaScript name, then their array forms.
const module = functions.filter((f) => f.js !== null);
const names = [...module.map((f) => f.js), ...module.filter((f) => f.shape !== "by_reference").map((f) => f.js + "Array")];
const namesLine = `export const NAMES = ${JSON.stringify(names)};`;
write(asyncOut, replaceMarker(readFileSync(asyncIn, "utf8"), "export const NAMES = CATALOGUE_NAMES;", namesLine, asyncIn));
for (let i = 0; i + 1 < entries.length; i += 2) {
  write(entries[i + 1], replaceMarker(readFileSync(entries[i], "utf8"), "CATALOGUE_EXPORTS", names.join(", "), entries[i]));
}
