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
interface ArrayFunction1 {
  (x: Numbers, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  <T extends Out>(x: Numbers, options: Options<T> & { out: T }): Promise<T>;
}

export interface Async {
  bivnor(h: number, k: number, r: number, options?: Options): Promise<number>;
  bivnormCdf(x: number, y: number, r: number, options?: Options): Promise<number>;
  alnorm(x: number, upper?: number | boolean | null, options?: Options): Promise<number>;
  normCdf(x: number, options?: Options): Promise<number>;
  normSf(x: number, options?: Options): Promise<number>;
  normLogcdf(x: number, options?: Options): Promise<number>;
  normPdf(x: number, options?: Options): Promise<number>;
  normLogpdf(x: number, options?: Options): Promise<number>;
  normPpf(p: number, options?: Options): Promise<number>;
  normIsf(q: number, options?: Options): Promise<number>;
  normPpfLog(y: number, options?: Options): Promise<number>;
  bvnCdf(x: number, y: number, rho: number, options?: Options): Promise<number>;
  bvnSf(h: number, k: number, rho: number, options?: Options): Promise<number>;
  bvnLogcdf(x: number, y: number, rho: number, options?: Options): Promise<number>;
  bvnLogsf(h: number, k: number, rho: number, options?: Options): Promise<number>;
  bvnPdf(x: number, y: number, rho: number, options?: Options): Promise<number>;
  bvnLogpdf(x: number, y: number, rho: number, options?: Options): Promise<number>;
  bvnCdfGradient(x: number, y: number, rho: number, options?: Options): Promise<Float64Array<ArrayBuffer>>;
  bvnLogcdfGradient(x: number, y: number, rho: number, options?: Options): Promise<Float64Array<ArrayBuffer>>;
  bvnLogsfGradient(h: number, k: number, rho: number, options?: Options): Promise<Float64Array<ArrayBuffer>>;
  bvnRect(a1: number, b1: number, a2: number, b2: number, rho: number, options?: Options): Promise<number>;
  bivnorArray: ArrayFunction3;
  bivnormCdfArray: ArrayFunction3;
  alnormArray(x: Numbers, upper: Selectors, options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  normCdfArray: ArrayFunction1;
  normSfArray: ArrayFunction1;
  normLogcdfArray: ArrayFunction1;
  normPdfArray: ArrayFunction1;
  normLogpdfArray: ArrayFunction1;
  normPpfArray: ArrayFunction1;
  normIsfArray: ArrayFunction1;
  normPpfLogArray: ArrayFunction1;
  bvnCdfArray: ArrayFunction3;
  bvnSfArray: ArrayFunction3;
  bvnLogcdfArray: ArrayFunction3;
  bvnLogsfArray: ArrayFunction3;
  bvnPdfArray: ArrayFunction3;
  bvnLogpdfArray: ArrayFunction3;
  bvnCdfGradientArray: ArrayFunction3;
  bvnLogcdfGradientArray: ArrayFunction3;
  bvnLogsfGradientArray: ArrayFunction3;
  bvnRectArray(a1: Numbers, b1: Numbers, a2: Numbers, b2: Numbers, rho: Numbers,
    options?: Options & { out?: null }): Promise<Float64Array<ArrayBuffer>>;
  owensT(h: number, a: number, options?: Options): Promise<number>;
  owensTLog(h: number, a: number, options?: Options): Promise<number>;
  owensTArray: ArrayFunction2;
  owensTLogArray: ArrayFunction2;
  /** Ends the worker; calls still waiting reject.  The next call starts a new one. */
  terminate(): void;
}

/** The functions in workers of their own; in browsers worker() returns a Worker running quorvanta-worker.js (for bundlers that do not copy it themselves). */
export declare function createAsync(options?: { worker?: () => Worker }): Async;

export declare const bivnor: Async["bivnor"], bivnormCdf: Async["bivnormCdf"], alnorm: Async["alnorm"],
  normCdf: Async["normCdf"], normSf: Async["normSf"], normLogcdf: Async["normLogcdf"], normPdf: Async["normPdf"],
  bvnCdf: Async["bvnCdf"], bvnSf: Async["bvnSf"], bvnLogcdf: Async["bvnLogcdf"], bvnLogsf: Async["bvnLogsf"],
  bvnPdf: Async["bvnPdf"], bvnRect: Async["bvnRect"], bivnorArray: Async["bivnorArray"],
  normLogpdf: Async["normLogpdf"], normPpf: Async["normPpf"], normIsf: Async["normIsf"],
  normPpfLog: Async["normPpfLog"], bvnLogpdf: Async["bvnLogpdf"], normLogpdfArray: Async["normLogpdfArray"],
  normPpfArray: Async["normPpfArray"], normIsfArray: Async["normIsfArray"], normPpfLogArray: Async["normPpfLogArray"],
  bvnLogpdfArray: Async["bvnLogpdfArray"], bvnCdfGradient: Async["bvnCdfGradient"],
  bvnLogcdfGradient: Async["bvnLogcdfGradient"], bvnLogsfGradient: Async["bvnLogsfGradient"],
  bvnCdfGradientArray: Async["bvnCdfGradientArray"], bvnLogcdfGradientArray: Async["bvnLogcdfGradientArray"],
  bvnLogsfGradientArray: Async["bvnLogsfGradientArray"],
  owensT: Async["owensT"], owensTLog: Async["owensTLog"], owensTArray: Async["owensTArray"],
  owensTLogArray: Async["owensTLogArray"],
  bivnormCdfArray: Async["bivnormCdfArray"], alnormArray: Async["alnormArray"], normCdfArray: Async["normCdfArray"],
  normSfArray: Async["normSfArray"], normLogcdfArray: Async["normLogcdfArray"], normPdfArray: Async["normPdfArray"],
  bvnCdfArray: Async["bvnCdfArray"], bvnSfArray: Async["bvnSfArray"], bvnLogcdfArray: Async["bvnLogcdfArray"],
  bvnLogsfArray: Async["bvnLogsfArray"], bvnPdfArray: Async["bvnPdfArray"], bvnRectArray: Async["bvnRectArray"],
  terminate: Async["terminate"];
