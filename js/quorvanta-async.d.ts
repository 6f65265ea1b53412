/** quorvanta/async: the package's functions, each run in a worker (a Web Worker in browsers, a worker thread in Node), returning a promise. */
import type { Numbers, Out } from "./quorvanta.js";

/** After a function's own arguments: an AbortSignal that stops the call at once (the promise rejects with its reason), and for the array forms an out to copy the result into. */
export interface Options<T = never> {
  signal?: AbortSignal | null;
  out?: T | null;
}
type Selectors = Int32Array | ArrayLike<number | boolean> | number | boolean | null;

interface ArrayFunction3 {
  (a: Numbers, b: Numbers, c: Numbers, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  <T extends Out>(a: Numbers, b: Numbers, c: Numbers, options: Options<T> & { out: T }): Promise<T>;
}
interface ArrayFunction2 {
  (a: Numbers, b: Numbers, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  <T extends Out>(a: Numbers, b: Numbers, options: Options<T> & { out: T }): Promise<T>;
}
interface ArrayFunction5 {
  (a: Numbers, b: Numbers, c: Numbers, d: Numbers, e: Numbers, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  <T extends Out>(a: Numbers, b: Numbers, c: Numbers, d: Numbers, e: Numbers, options: Options<T> & { out: T }): Promise<T>;
}
interface ArrayFunction1 {
  (x: Numbers, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  <T extends Out>(x: Numbers, options: Options<T> & { out: T }): Promise<T>;
}

export interface Async {
  bivnor(h: number, k: number, r: number, options?: Options): Promise<number>;
  bivnormCdf(x: number, y: number, r: number, options?: Options): Promise<number>;
  alnorm(x: number, upper?: number | boolean | null, options?: Options): Promise<number>;
  bivnorArray: ArrayFunction3;
  bivnormCdfArray: ArrayFunction3;
  alnormArray(x: Numbers, upper: Selectors, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  /* the accurate family's functions and array forms, from the catalogue */
  /** Ends the worker; calls still waiting reject.  The next call starts a new one. */
  terminate(): void;
}

/** The functions in workers of their own; in browsers worker() returns a Worker running quorvanta-worker.js (for bundlers that do not copy it themselves). */
export declare function createAsync(options?: { worker?: () => Worker }): Async;

/* every function's export, from the catalogue */

