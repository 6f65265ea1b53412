// What the package's two families share: the start of a WebAssembly
// module (a Loader each: quorvanta.wasm for the module family,
// quorvanta-accurate.wasm for the accurate family), the views of its
// buffers, and the reading of arguments.  Nothing here holds the modules'
// bytes: quorvanta.js and quorvanta-accurate.js embed them, and the worker
// of quorvanta/async is handed the compiled modules instead.

// The starts of the families on import (promises), which `ready` waits for:
// a family that a bundle leaves out never adds its own.
export const starts = [];

export function loadError(what, cause, family) {
  const reason = cause instanceof Error ? cause.message : String(cause);
  return new Error(`quorvanta: cannot start ${family} from ${what}: ${reason}`, { cause });
}

// Typed arrays are told apart by their tag, not instanceof, so that one
// made in another realm (an iframe, a vm context) is taken as well.
export const tagOf = (value) => Object.prototype.toString.call(value);
const isFloat64Array = (value) => tagOf(value) === "[object Float64Array]";
const isInt32Array = (value) => tagOf(value) === "[object Int32Array]";
const isArrayLike = (value) => value !== null && typeof value === "object" && typeof value.length === "number";

// An ArrayBuffer (of any realm, told apart by its tag) or a view of one.
export function isBytes(source) {
  return ArrayBuffer.isView(source) || tagOf(source) === "[object ArrayBuffer]";
}

export function base64Bytes(text) {
  const decoded = atob(text);
  const bytes = new Uint8Array(decoded.length);
  for (let i = 0; i < decoded.length; i++) bytes[i] = decoded.charCodeAt(i);
  return bytes;
}

// Each family's module: its file in the package, and how errors name it.
export const MODULE = { file: "quorvanta.wasm", family: "the WebAssembly module" };
export const ACCURATE = { file: "quorvanta-accurate.wasm", family: "the accurate family's WebAssembly module" };

/** One WebAssembly module of the package (MODULE or ACCURATE) and its
 * instance. */
export class Loader {
  constructor({ file, family }) {
    this.file = file;
    this.family = family;
    // Until a module is instantiated every call throws this error: why the
    // last start failed, or that one is under way.
    this.failure = new Error(`quorvanta: ${family} has not been started`);
    const loader = this;
    this.notLoaded = new Proxy({}, { get() { throw loader.failure; } });
    this.wasm = this.notLoaded;
    this.module = null;
    this.chunk = 0;
    this.views = null;
  }

  use(module, instance) {
    this.module = module;
    this.wasm = instance.exports;
    this.chunk = this.wasm.chunk_size();
    this.views = null;
  }

  startSync(source) {
    const module = source instanceof WebAssembly.Module ? source : new WebAssembly.Module(source);
    this.use(module, new WebAssembly.Instance(module, {}));
  }

  initSync(bytes, name) {
    if (!isBytes(bytes)) {
      throw new TypeError(`quorvanta: ${name} takes the bytes of ${this.file}, not ${describe(bytes)}`);
    }
    try {
      this.startSync(bytes);
    } catch (cause) {
      throw loadError("the bytes given", cause, this.family);
    }
  }

  // From `embedded` (a function giving the embedded bytes) with no
  // source, else a URL (string or URL, fetched), a Response or the bytes.
  // A failed start leaves the module as it was.
  async init(source, embedded, name) {
    let what = "the embedded copy";
    try {
      let bytes;
      if (source === undefined || source === null) {
        bytes = embedded();
      } else if (isBytes(source)) {
        what = "the bytes given";
        bytes = source;
      } else {
        let response = source;
        if (typeof source === "string" || source instanceof URL) {
          what = String(source);
          response = await fetch(source);
        } else if (typeof source?.arrayBuffer !== "function") {
          throw new TypeError(`${name} takes nothing, a URL, a Response or bytes, not ${describe(source)}`);
        } else {
          what = source.url || "the response given";
        }
        if (response.ok === false) throw new Error(`HTTP ${response.status}`);
        bytes = await response.arrayBuffer();
      }
      const { module, instance } = await WebAssembly.instantiate(bytes, {});
      this.use(module, instance);
    } catch (cause) {
      let error = cause instanceof TypeError && cause.message.startsWith(`${name} takes`)
        ? new TypeError(`quorvanta: ${cause.message}`) : loadError(what, cause, this.family);
      if (what.startsWith("file:")) {
        error = new Error(`${error.message} (fetch reads no file: URLs; pass the file's bytes)`, { cause });
      }
      if (this.wasm === this.notLoaded) this.failure = error;
      throw error;
    }
  }

  // Started on import from the embedded bytes: synchronously where the
  // engine allows it (Node, workers, current browsers), else by the
  // asynchronous compiler, which the promise returned waits for.  A
  // failure is kept for the calls to report, not thrown from the import.
  startOnImport(embedded, name) {
    try {
      this.startSync(embedded());
      return Promise.resolve();
    } catch (cause) {
      this.failure = new Error(`quorvanta: ${this.family} is still being compiled; await ready first ` +
        `(compiling it on import failed: ${cause instanceof Error ? cause.message : cause})`, { cause });
      const started = this.init(undefined, embedded, name);
      started.catch(() => {});
      return started;
    }
  }

  // Views of the module's buffers.  Its memory never grows (it allocates
  // nothing), but the views are made again should it ever be detached, and
  // for each module started.
  buffers() {
    if (this.views === null || this.views.first.buffer.byteLength === 0) {
      const wasm = this.wasm, memory = wasm.memory.buffer, chunk = this.chunk;
      this.views = {
        first: new Float64Array(memory, wasm.first_buffer(), chunk),
        second: new Float64Array(memory, wasm.second_buffer(), chunk),
        third: new Float64Array(memory, wasm.third_buffer(), chunk),
        fourth: new Float64Array(memory, wasm.fourth_buffer(), chunk),
        fifth: new Float64Array(memory, wasm.fifth_buffer(), chunk),
        out: new Float64Array(memory, wasm.out_buffer(), chunk),
        selector: new Int32Array(memory, wasm.selector_buffer(), chunk),
      };
    }
    return this.views;
  }

  // An array form: run(n) computes the chunk of n elements in the module's
  // buffers, whose inputs are values (named names), each a Float64Array,
  // an array of numbers or a number, of one length.  A function of one
  // result leaves it in out; a gradient its three components in out,
  // fourth and fifth, which the result holds point after point.
  chunked(run, names, values, out, components = 1) {
    const n = lengthOf(values);
    const inputs = values.map((value, i) => doubles(value, names[i], n));
    const result = outputArray(out, components * n);
    const apart = inputs.map((input) => apartFrom(input, result));
    const view = this.buffers();
    const chunk = this.chunk;
    const targets = [view.first, view.second, view.third, view.fourth, view.fifth];
    const results = [view.out, view.fourth, view.fifth];
    for (let start = 0; start < n; start += chunk) {
      const end = Math.min(start + chunk, n);
      apart.forEach((input, i) => targets[i].set(input.subarray(start, end)));
      run(end - start);
      if (components === 1) {
        result.set(view.out.subarray(0, end - start), start);
        continue;
      }
      for (let i = 0; i < end - start; i++) {
        for (let c = 0; c < components; c++) {
          result[components * (start + i) + c] = results[c][i];
        }
      }
    }
    return result;
  }
}

export function requireNumber(value, name) {
  if (typeof value !== "number") {
    throw new TypeError(`${name} must be a number, not ${value === null ? "null" : typeof value}`);
  }
}

export function describe(value) {
  return value === null ? "null" : (value?.constructor?.name ?? typeof value);
}

// The common length of an array function's arguments: that of the first
// one that is not a number (a number stands for every element), 1 if all
// are numbers.
export function lengthOf(values) {
  const first = values.find((value) => typeof value !== "number" && typeof value !== "boolean");
  return first !== undefined && isArrayLike(first) ? first.length : 1;
}

function requireLength(value, name, length) {
  if (value.length !== length) {
    throw new TypeError(`${name} has length ${value.length}, the first array argument ${length}`);
  }
}

// An argument of an array function as a Float64Array of length n: a
// Float64Array as it is, any other array-like of numbers (a plain array, a
// Float32Array) copied once, a number repeated.
export function doubles(value, name, n) {
  if (typeof value === "number") {
    return new Float64Array(n).fill(value);
  }
  if (isFloat64Array(value)) {
    requireLength(value, name, n);
    return value;
  }
  if (isArrayLike(value)) {
    requireLength(value, name, n);
    const copy = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const element = value[i];
      if (typeof element !== "number") {
        throw new TypeError(`${name}[${i}] must be a number, not ${describe(element)}`);
      }
      copy[i] = element;
    }
    return copy;
  }
  throw new TypeError(`${name} must be a Float64Array, an array of numbers or a number, not ${describe(value)}`);
}

// A selector: 1 upper tail, 0 lower; true and false stand for 1 and 0, and
// a BigInt for its value: a whole number of any numeric type is taken.
export function selectorOf(value, name) {
  const number = typeof value === "boolean" || typeof value === "bigint" ? Number(value) : value;
  if (typeof number !== "number") {
    throw new TypeError(`${name} must be a number, a BigInt or a boolean, not ${describe(value)}`);
  }
  if (!Number.isInteger(number) || number < -2147483648 || number > 2147483647) {
    throw new RangeError(`${name} must be a 32-bit signed integer (1 upper tail, 0 lower tail), not ${value}`);
  }
  return number;
}

// The selectors of alnormArray as an Int32Array of length n.
export function selectors(value, n) {
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "bigint") {
    return new Int32Array(n).fill(selectorOf(value, "upper"));
  }
  if (isInt32Array(value)) {
    requireLength(value, "upper", n);
    return value;
  }
  if (isArrayLike(value)) {
    requireLength(value, "upper", n);
    return Int32Array.from({ length: n }, (_, i) => selectorOf(value[i], `upper[${i}]`));
  }
  throw new TypeError(`upper must be an Int32Array, an array of integers or a number, not ${describe(value)}`);
}

export function outputArray(out, length) {
  if (out === undefined || out === null) {
    return new Float64Array(length);
  }
  if (!isFloat64Array(out)) {
    throw new TypeError(`out must be a Float64Array, not ${describe(out)}`);
  }
  requireLength(out, "out", length);
  return out;
}

// An input that overlaps out other than element for element is copied
// first: the chunks written to out would otherwise change the input that
// later chunks read.  The same elements in and out (an in-place call) need
// no copy, as each chunk is read before it is written.
export function apartFrom(input, out) {
  if (input.buffer !== out.buffer) {
    return input;
  }
  const start = input.byteOffset, end = start + input.byteLength;
  const outStart = out.byteOffset, outEnd = outStart + out.byteLength;
  if (end <= outStart || outEnd <= start) {
    return input;
  }
  if (start === outStart && input.BYTES_PER_ELEMENT === out.BYTES_PER_ELEMENT) {
    return input;
  }
  return input.slice();
}
