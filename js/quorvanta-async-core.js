// quorvanta/async: the package's functions run in a worker, so that a
// large or slow array never blocks the calling thread.  Each returns a
// promise of what the function returns, and takes, after its own
// arguments, an options object: { signal } (an AbortSignal: aborting
// rejects the promise with the signal's reason and stops the computation
// at once, by ending the worker) and { out } for the array forms (the
// result is copied into it).  Requests run one at a time in one worker,
// started on the first call and again after an abort; terminate() ends it.
//
// makeAsync(startWorker) takes a function that starts a worker and returns
// { post, onMessage, onError, terminate, idle }: quorvanta-async.js makes
// Web Workers, quorvanta-async-node.js Node's worker threads.  Each worker
// is first sent the modules this thread compiled (a worker can be sent a
// WebAssembly.Module), so it carries no copy of its own.
import { ready, wasmModule } from "./quorvanta.js";
import { accurateWasmModule } from "./quorvanta-accurate.js";

import { NAMES } from "./quorvanta-names.js";

export function makeAsync(startWorker) {
  let worker = null;
  let nextId = 1;
  const pending = new Map(); // id -> { name, args, resolve, reject, out, signal, onAbort }

  function start() {
    worker = startWorker();
    const started = worker;
    ready.then(() => started.post({ modules: { module: wasmModule(), accurate: accurateWasmModule() } }),
      (error) => started.post({ failure: error?.message ?? String(error) }));
    worker.onMessage((reply) => {
      const request = pending.get(reply.id);
      if (!request) return;
      finish(reply.id);
      if (reply.error) {
        const Kind = { TypeError, RangeError }[reply.error.name] ?? Error;
        request.reject(new Kind(reply.error.message));
      } else if (request.out) {
        if (request.out.length !== reply.result.length) {
          request.reject(new TypeError(`out has length ${request.out.length}, the result ${reply.result.length}`));
          return;
        }
        request.out.set(reply.result);
        request.resolve(request.out);
      } else {
        request.resolve(reply.result);
      }
    });
    worker.onError((error) => {
      stop(new Error(`quorvanta: the worker failed: ${error?.message ?? error}`, { cause: error }));
    });
  }

  function finish(id) {
    const request = pending.get(id);
    pending.delete(id);
    request.signal?.removeEventListener("abort", request.onAbort);
    if (pending.size === 0) worker?.idle(true);
  }

  // Ends the worker; the calls still waiting are rejected with `reason`.
  function stop(reason = new Error("quorvanta: the worker was terminated")) {
    const waiting = [...pending.entries()];
    for (const [id] of waiting) finish(id);
    worker?.terminate();
    worker = null;
    for (const [, request] of waiting) request.reject(reason);
  }

  function send(id, request) {
    if (worker === null) start();
    worker.idle(false);
    worker.post({ id, name: request.name, args: request.args });
  }

  function call(name, args, options) {
    const { signal = null, out = null } = options ?? {};
    if (signal?.aborted) return Promise.reject(signal.reason);
    return new Promise((resolve, reject) => {
      const id = nextId++;
      const request = { name, args, resolve, reject, out, signal };
      // Aborting ends the worker, the only way to stop a running call;
      // the other requests are sent again to a new one.
      request.onAbort = () => {
        pending.delete(id);
        reject(signal.reason);
        worker?.terminate();
        worker = null;
        for (const [other, waiting] of pending) send(other, waiting);
      };
      signal?.addEventListener("abort", request.onAbort, { once: true });
      pending.set(id, request);
      send(id, request);
    });
  }

  const api = { terminate: () => stop() };
  for (const name of NAMES) {
    api[name] = (...given) => {
      const last = given[given.length - 1];
      const options = isOptions(last) ? given.pop() : undefined;
      return call(name, given, options);
    };
  }
  return api;
}

// The options object after a function's own arguments: an object that is
// not an array, an array-like or a typed array.
function isOptions(value) {
  return value !== null && typeof value === "object" && !ArrayBuffer.isView(value) && typeof value.length !== "number";
}
