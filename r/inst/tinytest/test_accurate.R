# The accurate family: the C library's bits (through the evaluator), the
# tails pnorm users check, and pnorm's argument conventions.
source("helpers.R")

set.seed(24)
n <- 20000L
q <- c(runif(n, -8, 8), runif(n, -40, 40), sample(c(-1, 1), n, TRUE) * runif(n, 37.5, 38.8),
       sample(c(-1, 1), n, TRUE) * 2^runif(n, -1074, 1023),
       0, -0, Inf, -Inf, NaN, 5, -5, 8.3, -1e5, 1e-310)

evaluator <- Sys.getenv("QUORVANTA_EVALUATOR")
module <- Sys.getenv("QUORVANTA_MODULE")
if (nzchar(evaluator) && nzchar(module)) {
  names <- c("norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf")
  calls <- unlist(lapply(names, function(f) sprintf("%s bits:%s", f, bit_patterns(q))))
  input <- tempfile()
  writeLines(calls, input)
  printed <- system2(evaluator, c("--module", shQuote(module), "-"), stdin = input, stdout = TRUE)
  unlink(input)
  expected <- matrix(sub("^.* 0x", "", printed), ncol = 4L)
  expect_true(same_bits(pnormal(q), expected[, 1]), info = "Phi")
  expect_true(same_bits(pnormal(q, lower.tail = FALSE), expected[, 2]), info = "Q")
  expect_true(same_bits(pnormal(q, log.p = TRUE), expected[, 3]), info = "log Phi")
  expect_true(same_bits(pnormal(-q, lower.tail = FALSE, log.p = TRUE), expected[, 3]), info = "log Q(-q)")
  expect_true(same_bits(dnormal(q), expected[, 4]), info = "density")
  expect_true(same_bits(pnormal(q, threads = 4L), expected[, 1]), info = "Phi on 4 threads")
}

expect_identical(pnormal(1), 0.8413447460685429)
expect_identical(pnormal(10, lower.tail = FALSE), 7.619853024160525e-24)
expect_identical(pnormal(-1e5, log.p = TRUE), -5000000012.431864)
expect_identical(dnormal(0), 1 / sqrt(2 * pi))
expect_identical(dnormal(40, log = TRUE), -800.9189385332047)
# qnorm's arguments: each tail and the logarithm, the same bits as the
# library's quantiles (and Q^-1 from log p as -Phi^-1, exactly).
expect_identical(qnormal(0.975), 1.9599639845400538)
expect_identical(qnormal(0.025, lower.tail = FALSE), 1.9599639845400543)  # 1 - 0.975 is not 0.025
expect_identical(qnormal(1e-300, lower.tail = FALSE), 37.0470962993612)
expect_identical(qnormal(-1e5, log.p = TRUE), -447.1978936785251)
expect_identical(qnormal(-1e5, lower.tail = FALSE, log.p = TRUE), 447.1978936785251)
expect_identical(qnormal(c(0, 0.5, 1)), c(-Inf, 0, Inf))
expect_warning(expect_true(all(is.nan(qnormal(c(-0.1, 1.1))))), "NaNs produced")
expect_identical(dbvn(0, 0, 0.6, log = TRUE), -1.6147335150951359)  # -log(2 pi 0.8), correctly rounded
# pnorm's conventions: NA stays NA, attributes of q, zero length.
m <- matrix(c(-1, NA, 1, NaN), 2L, dimnames = list(c("a", "b"), NULL))
p <- pnormal(m)
expect_identical(dim(p), dim(m))
expect_identical(dimnames(p), dimnames(m))
expect_true(is.na(p[2, 1]) && !is.nan(p[2, 1]))
expect_true(is.nan(p[2, 2]))
expect_identical(pnormal(numeric(0)), numeric(0))
expect_identical(pnormal(1L), pnormal(1))
expect_error(pnormal("1"), "pnormal: argument 'q' must be numeric")
expect_error(pnormal(1, lower.tail = NA), "lower.tail")
