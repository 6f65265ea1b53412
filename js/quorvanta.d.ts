/** An array function's argument: a Float64Array (used as it is), any array-like of numbers (copied once), or a number for every element. */
export type Numbers = Float64Array | ArrayLike<number> | number;
/** An array function's out: any Float64Array, which is returned as it is. */
export type Out = Float64Array<ArrayBufferLike>;

/** Resolves once the WebAssembly modules are ready (at once where they were compiled on import): the module family's and, where a bundle holds it, the accurate family's; rejects with the reason one could not start. */
export declare const ready: Promise<void>;
/** Starts the module family from the embedded copy (no argument), a URL, a Response or the bytes of quorvanta.wasm; may be retried after a failure. */
export declare function init(source?: string | URL | Response | ArrayBuffer | ArrayBufferView | null): Promise<void>;
/** Starts the module family from the bytes of quorvanta.wasm, synchronously. */
export declare function initSync(bytes: ArrayBuffer | ArrayBufferView): void;
/** Starts the accurate family from the embedded copy (no argument), a URL, a Response or the bytes of quorvanta-accurate.wasm; may be retried after a failure. */
export declare function initAccurate(source?: string | URL | Response | ArrayBuffer | ArrayBufferView | null): Promise<void>;
/** Starts the accurate family from the bytes of quorvanta-accurate.wasm, synchronously. */
export declare function initAccurateSync(bytes: ArrayBuffer | ArrayBufferView): void;
/** The compiled quorvanta.wasm the module family runs (which a worker can be sent), or null before it has started. */
export declare function wasmModule(): WebAssembly.Module | null;
/** The compiled quorvanta-accurate.wasm the accurate family runs, or null before it has started. */
export declare function accurateWasmModule(): WebAssembly.Module | null;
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

/** A double's bit pattern as the evaluator prints it, e.g. "0x3FB000EC7838AE5C". */
export declare function bitPattern(value: number): string;
/** The shortest decimal that reads back to the same double, as the evaluator prints it. */
export declare function shortestDecimal(value: number): string;

/* The accurate family, each function and its array form, from the catalogue: */
