// The worker's side of quorvanta/async: runs the package's functions on
// the requests it is sent, one at a time, and sends back each result (an
// array's buffer is transferred, not copied).  It embeds no WebAssembly:
// its first message is the main thread's compiled modules ({ modules:
// { module, accurate } }, or { failure } where they could not start), so a
// bundle holds one copy of each.  Started as a module Web Worker by
// quorvanta-async.js; quorvanta-worker-node.js starts it in Node's
// worker_threads.
import { ACCURATE, Loader, MODULE } from "./quorvanta-shared.js";
import { moduleFunctions } from "./quorvanta-module.js";
import { accurateFunctions } from "./quorvanta-accurate-functions.js";
import { NAMES } from "./quorvanta-names.js";

const allowed = new Set(NAMES);
const module = new Loader(MODULE);
const accurate = new Loader(ACCURATE);
const functions = { ...moduleFunctions(module), ...accurateFunctions(accurate) };

let arrived;
const started = new Promise((resolve, reject) => { arrived = { resolve, reject }; });
started.catch(() => {});

// The reply to one request { id, name, args }, and what it transfers; the
// modules' message has none.
export async function handle(message) {
  if (message.modules || message.failure) {
    try {
      if (message.failure) throw new Error(message.failure);
      module.startSync(message.modules.module);
      accurate.startSync(message.modules.accurate);
      arrived.resolve();
    } catch (error) {
      arrived.reject(error);
    }
    return null;
  }
  const { id, name, args } = message;
  try {
    if (!allowed.has(name)) throw new TypeError(`quorvanta: no function ${name}`);
    await started;
    const result = functions[name](...args);
    return [{ id, result }, ArrayBuffer.isView(result) ? [result.buffer] : []];
  } catch (error) {
    return [{ id, error: { name: error?.name ?? "Error", message: error?.message ?? String(error) } }, []];
  }
}

if (typeof WorkerGlobalScope === "function" && globalThis instanceof WorkerGlobalScope) {
  globalThis.addEventListener("message", async (event) => {
    const reply = await handle(event.data);
    if (reply) globalThis.postMessage(...reply);
  });
}
