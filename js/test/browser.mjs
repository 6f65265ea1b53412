// Shared by the tests that use a browser: a static server of a folder on
// 127.0.0.1 and headless Chromium driven through the DevTools protocol
// over a pipe (--remote-debugging-pipe), so that nothing beyond Node and
// Chromium is needed.
import { spawn } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, statSync } from "node:fs";
import { rm } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";

export const chromium = ["/usr/bin/chromium", "/usr/bin/chromium-browser"].find((path) => existsSync(path));
const types = {
  ".mjs": "text/javascript", ".css": "text/css", ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".json": "application/json", ".ts": "text/plain" };

// A static server of the package folder, on loopback only.
export function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(join(root, decodeURIComponent(new URL(request.url, "http://x").pathname)));
    if (!path.startsWith(root + sep) || !existsSync(path) || !statSync(path).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
    createReadStream(path).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The DevTools protocol: JSON messages ending in NUL, on fds 3 (to the
// browser) and 4 (from it).
export class Browser {
  constructor() {
    this.profile = mkdtempSync(join(tmpdir(), "quorvanta-chromium-"));
    // Chromium refuses to start as root with its sandbox; only then is it
    // turned off.
    const sandbox = process.getuid?.() === 0 ? ["--no-sandbox"] : [];
    this.process = spawn(chromium, ["--headless=new", "--remote-debugging-pipe", "--no-first-run",
      "--no-default-browser-check", "--disable-gpu", ...sandbox, "--disable-extensions",
      "--disable-background-networking", "--disable-sync", "--metrics-recording-only",
      `--user-data-dir=${this.profile}`, "--window-size=900,800", "about:blank"],
    // In a process group of its own, so that close() ends its helpers too.
    { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"], detached: true });
    this.log = "";
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.process.stderr.on("data", (chunk) => { this.log = (this.log + chunk).slice(-4000); });
    this.ended = null;
    const end = (why) => {
      this.ended ??= new Error(`Chromium ended (${why}): ${this.log}`);
      for (const { reject } of this.pending.values()) reject(this.ended);
      this.pending.clear();
    };
    this.process.on("exit", (code, signal) => end(code ?? signal));
    this.process.on("error", (error) => end(error.message));
    // A write to a browser that has gone is reported by the exit above.
    this.process.stdio[3].on("error", () => {});
    let buffer = "";
    this.process.stdio[4].on("data", (chunk) => {
      buffer += chunk.toString("utf8");
      let end;
      while ((end = buffer.indexOf("\0")) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && this.pending.has(message.id)) {
          const { resolve, reject } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(JSON.stringify(message.error)));
          else resolve(message.result);
        } else {
          for (const listener of this.listeners) listener(message);
        }
      }
    });
  }

  // Every request is answered, refused when the browser has gone, or given
  // up after 30 s with what the browser last wrote: never a silent wait.
  send(method, params = {}, sessionId = undefined) {
    if (this.ended) return Promise.reject(this.ended);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`no answer to ${method} in 30 s: ${this.log}`));
      }, 30_000);
      const settle = (how) => (value) => { clearTimeout(timer); how(value); };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject) });
      this.process.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    });
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = {
      send: (method, params) => this.send(method, params, sessionId),
      errors: [],
    };
    this.listeners.push((message) => {
      if (message.sessionId === sessionId && message.method === "Runtime.exceptionThrown") {
        page.errors.push(message.params.exceptionDetails);
      }
    });
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    return page;
  }

  async close() {
    if (this.process.exitCode === null && this.process.signalCode === null) {
      const ended = new Promise((resolve) => this.process.once("exit", resolve));
      this.process.kill();
      // A browser still busy in a page's worker gets a few seconds.
      const force = setTimeout(() => this.signalGroup("SIGKILL"), 5000);
      await ended;
      clearTimeout(force);
    }
    // Its helper processes go too: one left writing into the profile once
    // kept the removal below from ever finishing.
    this.signalGroup("SIGKILL");
    for (const stream of [this.process.stdio[2], this.process.stdio[3], this.process.stdio[4]]) stream?.destroy();
    this.process.unref();
    await rm(this.profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 }).catch(() => {});
  }

  signalGroup(signal) {
    try {
      process.kill(-this.process.pid, signal);
    } catch {
      // The group has ended.
    }
  }
}

export async function evaluate(page, expression) {
  const { result, exceptionDetails } = await page.send("Runtime.evaluate",
    { expression, awaitPromise: true, returnByValue: true });
  if (exceptionDetails) throw new Error(JSON.stringify(exceptionDetails));
  return result.value;
}

export async function waitFor(page, expression, what) {
  let failure = null;
  for (let i = 0; i < 200; i++) {
    try {
      // A page still loading may not have the elements yet.
      const value = await evaluate(page, expression);
      if (value) return value;
    } catch (error) {
      failure = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}; page errors: ${JSON.stringify(page.errors)}` +
    (failure ? `; last error: ${failure.message}` : ""));
}

// A served folder with a browser and a page on it: { origin, page, close }.
export async function servedBrowser(root) {
  const server = await serve(root);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const { browser, page } = await startBrowser();
  return {
    origin, page,
    async close() {
      await browser.close();
      server.closeAllConnections();
      server.close();
    },
  };
}

// A browser and a page; a browser that fails to start is started once
// more, and its first failure is shown.
export async function startBrowser() {
  for (let attempt = 1; ; attempt++) {
    const browser = new Browser();
    try {
      const page = await browser.newPage();
      return { browser, page };
    } catch (error) {
      await browser.close();
      if (attempt === 2) throw error;
      console.log(`# Chromium did not start, trying again: ${error.message}`);
    }
  }
}
