# R's conventions: recycling, attributes, NA and NaN, zero length, errors,
# threads and memory.
source("helpers.R")

# Recycling and attributes as pnorm applies them.
h <- c(a = -1, b = 0, c = 1, d = 2)
expect_identical(names(bivnor(h, 0.5, 0.3)), names(h))
expect_identical(bivnor(h, 0.5, 0.3)[["c"]], bivnor(1, 0.5, 0.3))
m <- matrix(seq(-2, 2, length.out = 6), 2, dimnames = list(c("u", "v"), NULL))
for (result in list(list(bivnor(m, 0.5, 0.3), pnorm(m, 0.5, 1.3)),
                    list(bivnor(0.5, m, 0.3), pnorm(0.5, m, 1.3)),
                    list(bivnor(1:2, 0.5, m), pnorm(1:2, 0.5, m + 3)),
                    list(alnorm(m), pnorm(m)),
                    list(alnorm(1, matrix(0:1, 1)), pnorm(1, matrix(0:1, 1))))) {
  expect_identical(attributes(result[[1]]), attributes(result[[2]]))
}
expect_identical(bivnor(1:6, c(0, 1), c(-0.5, 0, 0.5)),
                 vapply(1:6, function(i) bivnor(i, c(0, 1)[(i - 1) %% 2 + 1], c(-0.5, 0, 0.5)[(i - 1) %% 3 + 1]), 0))
expect_identical(bivnor(1:5, c(0, 1), 0.5), bivnor(1:5, c(0, 1, 0, 1, 0), rep(0.5, 5)))
expect_identical(bivnor(TRUE, 1L, 0.5), bivnor(1, 1, 0.5))

# Zero-length arguments.
expect_identical(bivnor(numeric(0), 1, 0.5), numeric(0))
expect_identical(bivnor(1:3, 1, numeric(0)), numeric(0))
expect_identical(alnorm(numeric(0)), numeric(0))
expect_identical(alnorm(1, integer(0)), numeric(0))

# NA gives NA, NaN goes to the library.
expect_identical(bivnor(c(NA, 1, 1, 1), c(1, NA, 1, NA_integer_), c(0.5, 0.5, NA, 0.5)), rep(NA_real_, 4))
expect_identical(pbivnor(NA, 1, 0.5), NA_real_)
expect_true(is.nan(bivnor(NaN, 1, 0.5)) && !is.na(bivnor(1, 1, 0.5)))
expect_true(is.nan(bivnor(1, 1, NaN)))
expect_identical(bivnor(NaN, -4, 1), 0)                       # a closed form of r = 1
expect_identical(alnorm(c(NA, 1, 1), c(1L, NA, 1L)), c(NA, NA, alnorm(1)))
expect_identical(alnorm(1, NA), NA_real_)
expect_identical(alnorm(NaN, 0L), 1)
expect_identical(bivnor(0, 0, c(2, -1.0000000000000002, Inf)), rep(-1, 3))
expect_true(is.nan(bivnor(Inf, -Inf, 0.3)))   # the library: infinite limits with |r| > 3e-9

# Selectors: integers, logicals and whole doubles, with the library's
# meaning; -2^31 (NA_integer_'s pattern) reachable as a double.
expect_identical(alnorm(1.5, TRUE), alnorm(1.5, 1L))
expect_identical(alnorm(1.5, FALSE), alnorm(1.5, 0L))
expect_identical(alnorm(1.5, 0), alnorm(1.5, 0L))
expect_identical(alnorm(-3, 2L), alnorm(3, 1L))
expect_identical(alnorm(-7, 2L), 0)
expect_identical(alnorm(-3, -2147483648), alnorm(3, 1L))
expect_identical(alnorm(1, 2147483647), alnorm(1, .Machine$integer.max))
expect_error(alnorm(1, 2147483648), "upper")
expect_error(alnorm(1, -2147483649), "upper")
expect_error(alnorm(1, 0.5), "upper")
expect_error(alnorm(1, Inf), "upper")

# Errors name the argument.
expect_error(bivnor("1", 1, 0.5), "'h'")
expect_error(bivnor(1, list(1), 0.5), "'k'")
expect_error(bivnor(1, 1, 0.5i), "'r'")
expect_error(bivnor(factor(1), 1, 0.5), "'h'")
expect_error(pbivnor(1, 1, "a"), "'rho'")
expect_error(alnorm("1"), "'x'")
expect_error(alnorm(1, "upper"), "'upper'")
expect_error(bivnor(1, 1, 0.5, threads = -1), "threads")
expect_error(bivnor(1, 1, 0.5, threads = NA), "threads")
expect_error(bivnor(1, 1, 0.5, threads = 1.5), "threads")
expect_error(alnorm(1, threads = "2"), "threads")

# Threads: the same bits for any count, recycled arguments included.
set.seed(3)
n <- 300000L
h <- runif(n, -4, 4)
k <- runif(n, -4, 4)
r <- runif(n, -0.99, 0.99)
one <- bivnor(h, k, r)
for (threads in c(2L, 3L, 8L, 0L)) {
  expect_identical(bit_patterns(bivnor(h, k, r, threads = threads)), bit_patterns(one))
  expect_identical(bivnor(h, k[1:1001], 0.5, threads = threads), bivnor(h, k[1:1001], 0.5))
  expect_identical(alnorm(h, c(0L, 1L, 2L), threads = threads), alnorm(h, c(0L, 1L, 2L)))
}

# Memory: the result and nothing input-sized besides (no copies of the
# recycled arguments).  Counted in R's vector cells of 8 bytes.
for (threads in c(1L, 4L)) {
  invisible(gc(reset = TRUE))
  before <- gc()[2L, 1L]
  result <- bivnor(h, 0.5, r, threads = threads)
  peak <- gc()[2L, 5L]
  expect_true(peak - before < n + 10000, info = sprintf("%d threads: %.0f cells", threads, peak - before))
  rm(result)
}

# pbivnorm's forms: a matrix of the two limits, rho = 0 by default.
m <- cbind(c(-1, 0.5, 2), c(0.3, -1, 1))
expect_identical(pbivnor(m, rho = 0.3), pbivnor(m[, 1], m[, 2], 0.3))
expect_identical(pbivnor(m), pbivnor(m[, 1], m[, 2], 0))
expect_identical(pbivnor(as.data.frame(m), rho = 0.3), pbivnor(m[, 1], m[, 2], 0.3))
expect_error(pbivnor(c(1, 2)), "pbivnor: give y")
# NaN from non-NaN arguments warns as pnorm does; NaN in gives no warning.
expect_warning(bivnor(Inf, 0.5, 0.5), "NaNs produced")
expect_silent(bivnor(NaN, 0.5, 0.5))
expect_warning(pbivnor(-Inf, 0.5, 0.5), "NaNs produced")
