/** An array function's argument: a Float64Array (used as it is), any array-like of numbers (copied once), or a number for every element. */
export type Numbers = Float64Array | ArrayLike<number> | number;
/** An array function's out: any Float64Array, which is returned as it is. */
export type Out = Float64Array<ArrayBufferLike>;

/** Resolves once the WebAssembly module is ready (at once where it was compiled on import); rejects with the reason it could not start. */
export declare const ready: Promise<void>;
/** Starts the module from the embedded copy (no argument), a URL, a Response or the bytes of quorvanta.wasm; may be retried after a failure. */
export declare function init(source?: string | URL | Response | ArrayBuffer | ArrayBufferView | null): Promise<void>;
/** Starts the module from the bytes of quorvanta.wasm, synchronously. */
export declare function initSync(bytes: ArrayBuffer | ArrayBufferView): void;
/** The package's version, the library's. */
export declare const version: string;

/** P(X > h, Y > k) for standard normal X, Y with correlation r; exactly -1 when |r| > 1. */
export declare function bivnor(h: number, k: number, r: number): number;
/** P(X <= x, Y <= y): exactly bivnor(-x, -y, r). */
export declare function bivnormCdf(x: number, y: number, r: number): number;
/** Upper (upper = 1, the default) or lower (upper = 0) normal tail area at x; upper is a whole number in the 32-bit signed range (a number, a BigInt or a boolean; a fraction is a RangeError). */
export declare function alnorm(x: number, upper?: number | bigint | boolean | null): number;

/** bivnor element by element over equal-length arrays; written into out when given. */
export declare function bivnorArray(h: Numbers, k: Numbers, r: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bivnorArray<T extends Out>(h: Numbers, k: Numbers, r: Numbers, out: T): T;
/** bivnormCdf element by element over equal-length arrays. */
export declare function bivnormCdfArray(x: Numbers, y: Numbers, r: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bivnormCdfArray<T extends Out>(x: Numbers, y: Numbers, r: Numbers, out: T): T;
/** alnorm element by element; upper holds one selector per element. */
export declare function alnormArray(x: Numbers, upper: Int32Array | ArrayLike<number | bigint | boolean> | number | bigint | boolean | null, out?: null): Float64Array<ArrayBuffer>;
export declare function alnormArray<T extends Out>(x: Numbers, upper: Int32Array | ArrayLike<number | bigint | boolean> | number | bigint | boolean | null, out: T): T;

/** The accurate family: Phi(x) = P(X <= x), the exact value correctly rounded. */
export declare function normCdf(x: number): number;
/** Q(x) = P(X > x) = Phi(-x), correctly rounded (accurate in the upper tail). */
export declare function normSf(x: number): number;
/** log Phi(x), correctly rounded; finite also where Phi(x) underflows. */
export declare function normLogcdf(x: number): number;
/** The standard normal density, correctly rounded. */
export declare function normPdf(x: number): number;
/** normCdf element by element; written into out when given. */
/** log phi(x), correctly rounded; finite where phi underflows. */
export declare function normLogpdf(x: number): number;
/** Phi^-1(p), correctly rounded: -Infinity at 0, Infinity at 1, NaN outside [0, 1]. */
export declare function normPpf(p: number): number;
/** Q^-1(q), the upper-tail quantile, correctly rounded (no 1 - q for tiny q). */
export declare function normIsf(q: number): number;
/** Phi^-1(e^y) from the logarithm y <= 0 of the probability, correctly rounded. */
export declare function normPpfLog(y: number): number;
export declare function normCdfArray(x: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normCdfArray<T extends Out>(x: Numbers, out: T): T;
/** normSf element by element. */
export declare function normSfArray(x: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normSfArray<T extends Out>(x: Numbers, out: T): T;
/** normLogcdf element by element. */
export declare function normLogcdfArray(x: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normLogcdfArray<T extends Out>(x: Numbers, out: T): T;
/** normPdf element by element. */
export declare function normPdfArray(x: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normPdfArray<T extends Out>(x: Numbers, out: T): T;
export declare function normLogpdfArray(x: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normLogpdfArray<T extends Out>(x: Numbers, out: T): T;
export declare function normPpfArray(p: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normPpfArray<T extends Out>(p: Numbers, out: T): T;
export declare function normIsfArray(q: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normIsfArray<T extends Out>(q: Numbers, out: T): T;
export declare function normPpfLogArray(y: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function normPpfLogArray<T extends Out>(y: Numbers, out: T): T;

/** A double's bit pattern as the evaluator prints it, e.g. "0x3FB000EC7838AE5C". */
export declare function bitPattern(value: number): string;
/** The shortest decimal that reads back to the same double, as the evaluator prints it. */
export declare function shortestDecimal(value: number): string;

/** The accurate family's bivariate normal distribution: each result within one unit in the last place. */
export declare function bvnCdf(x: number, y: number, rho: number): number;
export declare function bvnSf(h: number, k: number, rho: number): number;
export declare function bvnLogcdf(x: number, y: number, rho: number): number;
export declare function bvnLogsf(h: number, k: number, rho: number): number;
export declare function bvnPdf(x: number, y: number, rho: number): number;
/** log phi2(x, y; rho), within one unit in the last place; finite where the density underflows. */
export declare function bvnLogpdf(x: number, y: number, rho: number): number;
export declare function bvnRect(a1: number, b1: number, a2: number, b2: number, rho: number): number;
export declare function bvnCdfArray(x: Numbers, y: Numbers, rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnCdfArray<T extends Out>(x: Numbers, y: Numbers, rho: Numbers, out: T): T;
export declare function bvnSfArray(h: Numbers, k: Numbers, rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnSfArray<T extends Out>(h: Numbers, k: Numbers, rho: Numbers, out: T): T;
export declare function bvnLogcdfArray(x: Numbers, y: Numbers, rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnLogcdfArray<T extends Out>(x: Numbers, y: Numbers, rho: Numbers, out: T): T;
export declare function bvnLogsfArray(h: Numbers, k: Numbers, rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnLogsfArray<T extends Out>(h: Numbers, k: Numbers, rho: Numbers, out: T): T;
export declare function bvnPdfArray(x: Numbers, y: Numbers, rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnPdfArray<T extends Out>(x: Numbers, y: Numbers, rho: Numbers, out: T): T;
export declare function bvnLogpdfArray(x: Numbers, y: Numbers, rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnLogpdfArray<T extends Out>(x: Numbers, y: Numbers, rho: Numbers, out: T): T;
/** Owen's T function T(h, a), within one unit in the last place in relative terms, tails included. */
export declare function owensT(h: number, a: number): number;
/** log |T(h, a)|, finite where T underflows; T has a's sign. */
export declare function owensTLog(h: number, a: number): number;
export declare function owensTArray(h: Numbers, a: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function owensTArray<T extends Out>(h: Numbers, a: Numbers, out: T): T;
export declare function owensTLogArray(h: Numbers, a: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function owensTLogArray<T extends Out>(h: Numbers, a: Numbers, out: T): T;
/** The gradient of Phi2 in (x, y, rho): three components, each within two units in the last place. */
export declare function bvnCdfGradient(x: number, y: number, rho: number): Float64Array<ArrayBuffer>;
/** The gradient of log Phi2 in (x, y, rho), finite where Phi2 underflows. */
export declare function bvnLogcdfGradient(x: number, y: number, rho: number): Float64Array<ArrayBuffer>;
/** The gradient of log P(X > h, Y > k) in (h, k, rho). */
export declare function bvnLogsfGradient(h: number, k: number, rho: number): Float64Array<ArrayBuffer>;
/** The gradients over arrays: three components a point, one point after the other. */
export declare function bvnCdfGradientArray(x: Numbers, y: Numbers, rho: Numbers, out?: Out | null): Float64Array;
export declare function bvnLogcdfGradientArray(x: Numbers, y: Numbers, rho: Numbers, out?: Out | null): Float64Array;
export declare function bvnLogsfGradientArray(h: Numbers, k: Numbers, rho: Numbers, out?: Out | null): Float64Array;
export declare function bvnRectArray(a1: Numbers, b1: Numbers, a2: Numbers, b2: Numbers,
  rho: Numbers, out?: null): Float64Array<ArrayBuffer>;
export declare function bvnRectArray<T extends Out>(a1: Numbers, b1: Numbers, a2: Numbers, b2: Numbers,
  rho: Numbers, out: T): T;
