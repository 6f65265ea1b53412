// quorvanta/async in Node: the functions in a worker thread running
// quorvanta-worker-node.js (see quorvanta-async-core.js).  The thread
// does not keep the process alive while no call is waiting.
import { Worker } from "node:worker_threads";

import { makeAsync } from "./quorvanta-async-core.js";

function nodeWorker() {
  const worker = new Worker(new URL("./quorvanta-worker-node.js", import.meta.url));
  return {
    post: (message) => worker.postMessage(message),
    onMessage: (listener) => worker.on("message", listener),
    onError: (listener) => worker.on("error", listener),
    terminate: () => { worker.terminate(); },
    idle: (yes) => (yes ? worker.unref() : worker.ref()),
  };
}

/** The same functions in workers of their own (createAsync({ worker }) in
 * browsers takes a Worker factory; here the thread is always Node's). */
export function createAsync() {
  return makeAsync(nodeWorker);
}

const standard = makeAsync(nodeWorker);

export const {
  terminate, bivnor, bivnormCdf, alnorm, normCdf, normSf, normLogcdf, normPdf,
  bvnCdf, bvnSf, bvnLogcdf, bvnLogsf, bvnPdf, bvnRect,
  bivnorArray, bivnormCdfArray, alnormArray, normCdfArray, normSfArray, normLogcdfArray, normPdfArray,
  bvnCdfArray, bvnSfArray, bvnLogcdfArray, bvnLogsfArray, bvnPdfArray, bvnRectArray,
} = standard;
