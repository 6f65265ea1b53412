# Quorvanta from R: the module is loaded with dyn.load and called with .C,
# which passes every argument by address -- exactly the shape of the
# by-reference export fastbivnor.
#
#   source("quorvanta.R"); quorvanta_load("path/to/libquorvanta.so.1")
#   bivnor(c(0, 1), 1, 0.5)

quorvanta_load <- function(path = Sys.getenv("QUORVANTA_LIBRARY", "libquorvanta.so.1")) {
  invisible(dyn.load(path))
}

# Vectorised over h, k and r with R's recycling rules.
bivnor <- function(h, k, r) {
  n <- max(length(h), length(k), length(r))
  h <- rep_len(as.double(h), n)
  k <- rep_len(as.double(k), n)
  r <- rep_len(as.double(r), n)
  vapply(seq_len(n), function(i) {
    .C("fastbivnor", h[i], k[i], r[i], result = double(1), NAOK = TRUE)$result
  }, numeric(1))
}
