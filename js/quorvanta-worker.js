// The worker's side of quorvanta/async: runs the package's functions on
// the requests it is sent, one at a time, and sends back each result (an
// array's buffer is transferred, not copied).  Started as a module Web
// Worker by quorvanta-async.js; quorvanta-worker-node.js starts it in
// Node's worker_threads.
import * as quorvanta from "./quorvanta.js";
import { NAMES } from "./quorvanta-async-core.js";

const allowed = new Set(NAMES);

// The reply to one request { id, name, args }, and what it transfers.
export async function handle({ id, name, args }) {
  try {
    if (!allowed.has(name)) throw new TypeError(`quorvanta: no function ${name}`);
    await quorvanta.ready;
    const result = quorvanta[name](...args);
    return [{ id, result }, ArrayBuffer.isView(result) ? [result.buffer] : []];
  } catch (error) {
    return [{ id, error: { name: error?.name ?? "Error", message: error?.message ?? String(error) } }, []];
  }
}

if (typeof WorkerGlobalScope === "function" && globalThis instanceof WorkerGlobalScope) {
  globalThis.addEventListener("message", async (event) => {
    const [reply, transfer] = await handle(event.data);
    globalThis.postMessage(reply, transfer);
  });
}
