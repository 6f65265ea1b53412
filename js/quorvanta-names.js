// The functions a worker of quorvanta/async runs: every function of the
// catalogue with a JavaScript name, and its array form, written at build
// time.
export const NAMES = CATALOGUE_NAMES;
