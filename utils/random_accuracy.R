# The share of random typical cases where bivnor is more than 1e-9 (and
# 1e-8) from the orthant probability, against Genz's method in mvtnorm
# (an independent method, accurate to about 1e-15 in two dimensions).
#
#   Rscript utils/random_accuracy.R [CASES]   with the R package installed
#   (R CMD build r && R CMD INSTALL quorvanta_*.tar.gz) and r-cran-mvtnorm
suppressPackageStartupMessages({
  library(quorvanta)
  library(mvtnorm)
})
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args)) as.integer(args[1]) else 20000L
set.seed(17)
h <- runif(n, -4, 4)
k <- runif(n, -4, 4)
r <- runif(n, -0.99, 0.99)
ours <- bivnor(h, k, r)
exact <- vapply(seq_len(n), function(i) {
  pmvnorm(lower = c(h[i], k[i]), upper = c(Inf, Inf), corr = matrix(c(1, r[i], r[i], 1), 2))[1]
}, 0)
error <- abs(ours - exact)
worst <- which.max(error)
cat(sprintf("%d cases, h, k in [-4, 4], r in [-0.99, 0.99]\n", n))
cat(sprintf("above 1e-9: %.2f%%; above 1e-8: %.2f%%; median error %.2g\n",
            100 * mean(error > 1e-9), 100 * mean(error > 1e-8), median(error)))
cat(sprintf("worst %.2g at bivnor(%.17g, %.17g, %.17g)\n", error[worst], h[worst], k[worst], r[worst]))
