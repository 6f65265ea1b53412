// quorvanta-worker.js in a Node worker thread.
import { parentPort } from "node:worker_threads";

import { handle } from "./quorvanta-worker.js";

parentPort.on("message", async (request) => {
  const [reply, transfer] = await handle(request);
  parentPort.postMessage(reply, transfer);
});
