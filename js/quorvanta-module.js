// The module family's functions over a started quorvanta.wasm (a Loader of
// quorvanta-shared.js): bivnor, its lower orthant and alnorm, and their
// array forms.  quorvanta.js makes them over the embedded module, the
// worker of quorvanta/async over the compiled module it is handed.
import { apartFrom, doubles, lengthOf, outputArray, requireNumber, selectorOf, selectors }
  from "./quorvanta-shared.js";

export function moduleFunctions(loader) {
  return {
    /** P(X > h, Y > k) for standard normal X, Y with correlation r; exactly -1 when |r| > 1. */
    bivnor(h, k, r) {
      requireNumber(h, "h");
      requireNumber(k, "k");
      requireNumber(r, "r");
      return loader.wasm.bivnor(h, k, r);
    },

    /** P(X <= x, Y <= y): exactly bivnor(-x, -y, r), the bivariate normal distribution function. */
    bivnormCdf(x, y, r) {
      requireNumber(x, "x");
      requireNumber(y, "y");
      requireNumber(r, "r");
      return loader.wasm.bivnor(-x, -y, r);
    },

    /** The upper (upper = 1) or lower (upper = 0) tail area of the standard normal at x. */
    alnorm(x, upper = 1) {
      requireNumber(x, "x");
      // An omitted or null selector (a spreadsheet's empty optional
      // argument) is the default, the upper tail; true and false are 1
      // and 0.
      const selector = upper === null || upper === undefined ? 1 : selectorOf(upper, "upper");
      return loader.wasm.alnorm(x, selector);
    },

    /** bivnor over equal-length Float64Arrays; the result in out (a Float64Array) or a new one. */
    bivnorArray(h, k, r, out) {
      return loader.chunked(loader.wasm.bivnor_chunk, ["h", "k", "r"], [h, k, r], out);
    },

    /** bivnormCdf over equal-length Float64Arrays. */
    bivnormCdfArray(x, y, r, out) {
      return loader.chunked(loader.wasm.lower_chunk, ["x", "y", "r"], [x, y, r], out);
    },

    /** alnorm over a Float64Array x and an Int32Array of selectors of the same length. */
    alnormArray(x, upper, out) {
      const run = loader.wasm.alnorm_chunk;
      const n = lengthOf([x, upper]);
      x = doubles(x, "x", n);
      upper = selectors(upper === null || upper === undefined ? 1 : upper, n);
      const result = outputArray(out, n);
      x = apartFrom(x, result);
      upper = apartFrom(upper, result);
      const view = loader.buffers();
      const size = loader.chunk;
      for (let start = 0; start < n; start += size) {
        const end = Math.min(start + size, n);
        view.first.set(x.subarray(start, end));
        view.selector.set(upper.subarray(start, end));
        run(end - start);
        result.set(view.out.subarray(0, end - start), start);
      }
      return result;
    },
  };
}
