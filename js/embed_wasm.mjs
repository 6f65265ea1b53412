// Writes the package's two entry points from the module's source and the
// built quorvanta.wasm, which is embedded (base64) in both:
//   quorvanta.js   the ES module
//   quorvanta.cjs  the same code as a CommonJS module, for require()
// Usage: node embed_wasm.mjs SOURCE.js QUORVANTA.wasm PACKAGE_DIR
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [source, wasmPath, packageDir] = process.argv.slice(2);
const placeholder = '"%QUORVANTA_WASM_BASE64%"';
const text = readFileSync(source, "utf8");
if (text.split(placeholder).length !== 2) {
  throw new Error(`${source} must hold ${placeholder} once`);
}
const module = text.replace(placeholder, JSON.stringify(readFileSync(wasmPath).toString("base64")));
writeFileSync(join(packageDir, "quorvanta.js"), module);

// CommonJS: every `export` of a declaration at the start of a line becomes
// the declaration, and module.exports lists them.
const names = [];
const common = module.replace(/^export ((?:async )?function\*? |const |let )([A-Za-z_$][\w$]*)/gm,
  (_, keyword, name) => { names.push(name); return keyword + name; });
if (/^export\b/m.test(common)) {
  throw new Error(`${source} has an export the CommonJS form cannot take`);
}
writeFileSync(join(packageDir, "quorvanta.cjs"),
  `"use strict";\n${common}\nmodule.exports = { ${names.join(", ")} };\n`);
