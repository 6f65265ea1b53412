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

/** The accurate family: Phi(x) = P(X <= x), the exact value correctly rounded. */
export declare function normCdf(x: number): number;
/** Q(x) = P(X > x) = Phi(-x), correctly rounded (accurate in the upper tail). */
export declare function normSf(x: number): number;
/** log Phi(x), correctly rounded; finite also where Phi(x) underflows. */
export declare function normLogcdf(x: number): number;
/** The standard normal density, correctly rounded. */
export declare function normPdf(x: number): number;
/** normCdf element by element; written into out when given. */
export declare function normCdfArray(x: Float64Array, out?: Float64Array): Float64Array;
/** normSf element by element. */
export declare function normSfArray(x: Float64Array, out?: Float64Array): Float64Array;
/** normLogcdf element by element. */
export declare function normLogcdfArray(x: Float64Array, out?: Float64Array): Float64Array;
/** normPdf element by element. */
export declare function normPdfArray(x: Float64Array, out?: Float64Array): Float64Array;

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
export declare function bvnRect(a1: number, b1: number, a2: number, b2: number, rho: number): number;
export declare function bvnCdfArray(x: Float64Array, y: Float64Array, rho: Float64Array, out?: Float64Array): Float64Array;
export declare function bvnSfArray(h: Float64Array, k: Float64Array, rho: Float64Array, out?: Float64Array): Float64Array;
export declare function bvnLogcdfArray(x: Float64Array, y: Float64Array, rho: Float64Array, out?: Float64Array): Float64Array;
export declare function bvnLogsfArray(h: Float64Array, k: Float64Array, rho: Float64Array, out?: Float64Array): Float64Array;
export declare function bvnPdfArray(x: Float64Array, y: Float64Array, rho: Float64Array, out?: Float64Array): Float64Array;
export declare function bvnRectArray(a1: Float64Array, b1: Float64Array, a2: Float64Array, b2: Float64Array,
  rho: Float64Array, out?: Float64Array): Float64Array;
