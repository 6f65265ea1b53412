// Writes the package's entry points from their sources and the built
// WebAssembly modules, each embedded (base64) where its source marks it:
//   quorvanta.js            the ES module, with quorvanta.wasm
//   quorvanta-accurate.js   the accurate family's, with quorvanta-accurate.wasm
//   quorvanta.cjs           the package's ES modules as one CommonJS module,
//                           for require()
// Usage: node embed_wasm.mjs PACKAGE_DIR MAIN.js QUORVANTA.wasm ACCURATE.js QUORVANTA-ACCURATE.wasm
// The package's other modules (quorvanta-shared.js, quorvanta-module.js,
// quorvanta-accurate-functions.js) are in PACKAGE_DIR already.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [packageDir, mainSource, mainWasm, accurateSource, accurateWasm] = process.argv.slice(2);
const placeholder = '"%QUORVANTA_WASM_BASE64%"';

function embed(source, wasmPath) {
  const text = readFileSync(source, "utf8");
  if (text.split(placeholder).length !== 2) {
    throw new Error(`${source} must hold ${placeholder} once`);
  }
  return text.replace(placeholder, JSON.stringify(readFileSync(wasmPath).toString("base64")));
}

const files = {
  "quorvanta-shared.js": readFileSync(join(packageDir, "quorvanta-shared.js"), "utf8"),
  "quorvanta-module.js": readFileSync(join(packageDir, "quorvanta-module.js"), "utf8"),
  "quorvanta-accurate-functions.js": readFileSync(join(packageDir, "quorvanta-accurate-functions.js"), "utf8"),
  "quorvanta-accurate.js": embed(accurateSource, accurateWasm),
  "quorvanta.js": embed(mainSource, mainWasm),
};
writeFileSync(join(packageDir, "quorvanta-accurate.js"), files["quorvanta-accurate.js"]);
writeFileSync(join(packageDir, "quorvanta.js"), files["quorvanta.js"]);

// CommonJS: each module, in the order of its imports, becomes a function
// scope that returns its exports; an import of a package module takes the
// names from that module's exports, `export * from` spreads them, and
// every `export` of a declaration at the start of a line becomes the
// declaration.
const variable = (file) => "$" + file.replace(/\.js$/, "").replace(/[^A-Za-z0-9]/g, "_");
const parts = [];
for (const [file, text] of Object.entries(files)) {
  const exported = [];
  const spread = [];
  let body = text.replace(/^import\s*\{([^}]*)\}\s*from\s*"\.\/([^"]+)";\n/gm, (_, names, from) => {
    if (!(from in files)) throw new Error(`${file} imports ${from}, which is not among the package's modules`);
    return `const {${names}} = ${variable(from)};\n`;
  });
  body = body.replace(/^export \* from "\.\/([^"]+)";\n/gm, (_, from) => { spread.push(variable(from)); return ""; });
  body = body.replace(/^export const \{([^}]*)\} =/gm, (_, names) => {
    exported.push(...names.split(",").map((name) => name.trim()).filter(Boolean));
    return `const {${names}} =`;
  });
  body = body.replace(/^export ((?:async )?function\*? |const |let |class )([A-Za-z_$][\w$]*)/gm,
    (_, keyword, name) => { exported.push(name); return keyword + name; });
  if (/^(?:export|import)\b/m.test(body)) {
    throw new Error(`${file} has an import or export the CommonJS form cannot take`);
  }
  parts.push(`const ${variable(file)} = (() => {\n${body}\nreturn { ${[...spread.map((s) => "..." + s), ...exported]
    .join(", ")} };\n})();\n`);
}
writeFileSync(join(packageDir, "quorvanta.cjs"),
  `"use strict";\n${parts.join("\n")}\nmodule.exports = ${variable("quorvanta.js")};\n`);
