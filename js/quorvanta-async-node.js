// quorvanta/async in Node: the functions in a worker thread running
// quorvanta-worker-node.js (see quorvanta-async-core.js).  The thread
// does not keep the process alive while no call is waiting.
import { Worker } from "node:worker_threads";

import { makeAsync } from "./quorvanta-async-core.js";

// The main script's options less those that only a main script may take:
// a worker given --input-type (inherited from `node --input-type=module -e`
// or from a script on standard input) refuses to load its file, and -e,
// -p and their code are the main script's own.
// Each of them takes a value, after = or as the next option.
const mainOnly = new Set(["--input-type", "-e", "--eval", "-p", "--print", "-pe"]);

function workerExecArgv(execArgv) {
  const kept = [];
  for (let i = 0; i < execArgv.length; i++) {
    const option = execArgv[i];
    const name = option.split("=", 1)[0];
    if (mainOnly.has(name)) {
      if (!option.includes("=") && i + 1 < execArgv.length) i++;
      continue;
    }
    kept.push(option);
  }
  return kept;
}

function startWorker() {
  const url = new URL("./quorvanta-worker-node.js", import.meta.url);
  const execArgv = workerExecArgv(process.execArgv);
  if (execArgv.length === process.execArgv.length) return new Worker(url);  // inherited as Node does
  try {
    return new Worker(url, { execArgv });
  } catch (error) {
    // Given explicitly, options that are the process's (V8's --stack-size,
    // say) are refused where inherited ones are passed over: none then.
    if (error?.code !== "ERR_WORKER_INVALID_EXEC_ARGV") throw error;
    return new Worker(url, { execArgv: [] });
  }
}

function nodeWorker() {
  const worker = startWorker();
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

// Every function of the catalogue with a JavaScript name, and its array
// form (written at build time).
export const { terminate, CATALOGUE_EXPORTS } = standard;
