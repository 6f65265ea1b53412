/** The package's version, the library's. */
export declare const version: string;

/** P(X > h, Y > k) for standard normal X, Y with correlation r; exactly -1 when |r| > 1. */
export declare function bivnor(h: number, k: number, r: number): number;
/** P(X <= x, Y <= y): exactly bivnor(-x, -y, r). */
export declare function bivnormCdf(x: number, y: number, r: number): number;
/** Upper (upper = 1, the default) or lower (upper = 0) normal tail area at x; upper is a 32-bit integer. */
export declare function alnorm(x: number, upper?: number): number;

/** bivnor element by element over equal-length arrays; written into out when given. */
export declare function bivnorArray(h: Float64Array, k: Float64Array, r: Float64Array, out?: Float64Array): Float64Array;
/** bivnormCdf element by element over equal-length arrays. */
export declare function bivnormCdfArray(x: Float64Array, y: Float64Array, r: Float64Array, out?: Float64Array): Float64Array;
/** alnorm element by element; upper holds one selector per element. */
export declare function alnormArray(x: Float64Array, upper: Int32Array, out?: Float64Array): Float64Array;

/** A double's bit pattern as the evaluator prints it, e.g. "0x3FB000EC7838AE5C". */
export declare function bitPattern(value: number): string;
/** The shortest decimal that reads back to the same double, as the evaluator prints it. */
export declare function shortestDecimal(value: number): string;
