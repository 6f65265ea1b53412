// quorvanta/async in browsers (and Deno): the functions in a module Web
// Worker running quorvanta-worker.js (see quorvanta-async-core.js).
import { makeAsync } from "./quorvanta-async-core.js";

function webWorker(create) {
  return () => {
    const worker = create();
    return {
      post: (message) => worker.postMessage(message),
      onMessage: (listener) => worker.addEventListener("message", (event) => listener(event.data)),
      onError: (listener) => worker.addEventListener("error", (event) => {
        event.preventDefault?.();
        listener(event.error ?? new Error(event.message || "the worker could not start"));
      }),
      terminate: () => worker.terminate(),
      idle: () => {},
    };
  };
}

/** The functions in workers started by `worker()`, a function returning a
 * Worker that runs quorvanta-worker.js: for a bundler that does not copy
 * the worker file by itself (esbuild), or a page that serves it elsewhere. */
export function createAsync({ worker } = {}) {
  if (typeof worker !== "function") {
    throw new TypeError("quorvanta: createAsync needs { worker }, a function that returns a Worker");
  }
  return makeAsync(webWorker(worker));
}

// The default worker, written the way bundlers that copy workers (Vite,
// webpack) recognise.
const standard = makeAsync(webWorker(() =>
  new Worker(new URL("./quorvanta-worker.js", import.meta.url), { type: "module" })));

// Every function of the catalogue with a JavaScript name, and its array
// form (written at build time).
export const { terminate, CATALOGUE_EXPORTS } = standard;
