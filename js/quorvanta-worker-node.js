// quorvanta-worker.js in a Node worker thread.
import { parentPort } from "node:worker_threads";

import { handle } from "./quorvanta-worker.js";

parentPort.on("message", async (message) => {
  const reply = await handle(message);
  if (reply) parentPort.postMessage(...reply);
});
