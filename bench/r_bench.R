# Benchmark of the R package against pbivnorm and mvtnorm in one R process.
#
# Each ratio's two sides are measured in alternating rounds, so that load
# that changes during the run moves both alike; a side's figure is the
# median of its rounds.  Cases: h, k uniform in [-4, 4], r in [-0.99, 0.99].
#
#   pbivnor vs pbivnorm::pbivnorm   10^6 cases, one thread (both give
#                                   P(X <= x, Y <= y))
#   the package vs the example      the one-.C-call-per-element example
#                                   (examples/r/quorvanta.R), 10^4 cases
#   mvtnorm::pmvnorm vs the package per point, 500 cases
#   threads = 0 vs threads = 1      throughput on 4 * 10^6 cases
#
# usage: Rscript bench/r_bench.R [ROUNDS]   with the package installed and,
# for the example row, QUORVANTA_LIBRARY naming the built module.
suppressPackageStartupMessages({
  library(quorvanta)
  library(pbivnorm)
  library(mvtnorm)
})
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args)) as.integer(args[1]) else 7L

cases <- function(n) {
  set.seed(20261222)
  list(h = runif(n, -4, 4), k = runif(n, -4, 4), r = runif(n, -0.99, 0.99))
}
seconds <- function(f) {
  start <- proc.time()[["elapsed"]]
  f()
  proc.time()[["elapsed"]] - start
}
# Alternating rounds of two calls; medians of the times per element.
ab <- function(label, n, first, second, n_second = n) {
  a <- b <- numeric(rounds)
  for (i in seq_len(rounds)) {
    a[i] <- seconds(first)
    b[i] <- seconds(second)
  }
  ta <- median(a) / n * 1e9
  tb <- median(b) / n_second * 1e9
  cat(sprintf("%-40s %10.1f ns / %9.1f ns = %7.3f\n", label, ta, tb, ta / tb))
}

cat(sprintf("quorvanta %s (R %s), %d rounds\n", packageVersion("quorvanta"),
            getRversion(), rounds))
cat("Ratios (time per element of the first over the second; below 1 is faster):\n")

x <- cases(1e6)
stopifnot(max(abs(pbivnor(x$h, x$k, x$r) - pbivnorm(x$h, x$k, x$r))) < 1e-6)
ab("pbivnor vs pbivnorm, one thread", 1e6,
   function() pbivnor(x$h, x$k, x$r), function() pbivnorm(x$h, x$k, x$r))

library_path <- Sys.getenv("QUORVANTA_LIBRARY")
if (nzchar(library_path)) {
  example <- new.env()
  sys.source(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                       "..", "examples", "r", "quorvanta.R"), envir = example)
  example$quorvanta_load(library_path)
  y <- cases(1e4)
  stopifnot(identical(example$bivnor(y$h, y$k, y$r), bivnor(y$h, y$k, y$r)))
  ab("the .C example vs the package", 1e4,
     function() example$bivnor(y$h, y$k, y$r), function() bivnor(y$h, y$k, y$r))
}

z <- cases(500)
pmv <- function() {
  for (i in seq_along(z$h)) {
    pmvnorm(upper = c(z$h[i], z$k[i]), corr = matrix(c(1, z$r[i], z$r[i], 1), 2))
  }
}
zz <- cases(1e6)
ab("mvtnorm::pmvnorm per point vs the package", 500, pmv, function() pbivnor(zz$h, zz$k, zz$r), 1e6)

w <- cases(4e6)
a <- b <- numeric(rounds)
for (i in seq_len(rounds)) {
  a[i] <- seconds(function() bivnor(w$h, w$k, w$r, threads = 1L))
  b[i] <- seconds(function() bivnor(w$h, w$k, w$r, threads = 0L))
}
cores <- parallel::detectCores()
cat(sprintf("bivnor throughput, threads = 0: %.2f times one thread on %d cores\n",
            median(a) / median(b), cores))
