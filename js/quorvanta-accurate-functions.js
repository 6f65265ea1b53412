// The accurate family's functions over a started quorvanta-accurate.wasm
// (a Loader of quorvanta-shared.js), each with its array form: true
// probabilities, each the exact value rounded to the nearest double
// (correctly rounded), relative accuracy in the tails included.  Not the
// module's method: bivnor and alnorm give the values a spreadsheet
// defines, these the probabilities.  The bivariate ones are each within
// one unit in the last place of the exact value, tails included, and NaN
// for a correlation outside [-1, 1] (as Math's functions outside their
// domain).  quorvanta-accurate.js makes them over the embedded module, the
// worker of quorvanta/async over the compiled module it is handed.
import { requireNumber } from "./quorvanta-shared.js";

export function accurateFunctions(loader) {
  return {
/* The accurate family's functions, from the catalogue: */
  };
}
