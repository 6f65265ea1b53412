# The accurate family's bivariate functions: the C library's bits (through
# the evaluator), the argument conventions, and NaN with pnorm's warning.
source("helpers.R")

set.seed(25)
n <- 300L
x <- c(runif(n, -8, 8), runif(n, -40, 0))
y <- c(runif(n, -8, 8), runif(n, -40, 0))
rho <- c(runif(n, -1, 1), sample(c(-1, 1), n, TRUE) * (1 - 10^-runif(n, 1, 15)))

evaluator <- Sys.getenv("QUORVANTA_EVALUATOR")
module <- Sys.getenv("QUORVANTA_MODULE")
if (nzchar(evaluator) && nzchar(module)) {
  names <- c("bvn_cdf", "bvn_sf", "bvn_logcdf", "bvn_logsf", "bvn_pdf")
  arguments <- sprintf("bits:%s bits:%s bits:%s", bit_patterns(x), bit_patterns(y), bit_patterns(rho))
  calls <- c(unlist(lapply(names, function(f) paste(f, arguments))),
             sprintf("bvn_rect bits:%s bits:%s bits:%s bits:%s bits:%s", bit_patterns(x),
                     bit_patterns(x + 1e-3), bit_patterns(y), bit_patterns(y + 1e-3), bit_patterns(rho)))
  input <- tempfile()
  writeLines(calls, input)
  printed <- system2(evaluator, c("--module", shQuote(module), "-"), stdin = input, stdout = TRUE)
  unlink(input)
  expected <- matrix(sub("^.* 0x", "", printed), ncol = 6L)
  expect_true(same_bits(pbvn(x, y, rho), expected[, 1]), info = "Phi2")
  expect_true(same_bits(pbvn(x, y, rho, lower.tail = FALSE), expected[, 2]), info = "upper orthant")
  expect_true(same_bits(pbvn(x, y, rho, log.p = TRUE), expected[, 3]), info = "log Phi2")
  expect_true(same_bits(pbvn(x, y, rho, lower.tail = FALSE, log.p = TRUE), expected[, 4]), info = "log upper")
  expect_true(same_bits(dbvn(x, y, rho), expected[, 5]), info = "density")
  expect_true(same_bits(pbvnrect(x, x + 1e-3, y, y + 1e-3, rho), expected[, 6]), info = "rectangle")
  expect_true(same_bits(pbvn(x, y, rho, threads = 3L), expected[, 1]), info = "Phi2 on 3 threads")
}

expect_identical(pbvn(-5, -5, -0.5), 3.4325734800351083e-25)
expect_identical(pbvn(Inf, 0.3, 0.5), pnormal(0.3))
expect_identical(pbvn(cbind(c(-1, 0.5), c(2, 0)), rho = 0.25), pbvn(c(-1, 0.5), c(2, 0), 0.25))
expect_identical(pbvn(0.5, 0.5), pnormal(0.5)^2)
# pnorm's conventions: NA stays NA, attributes of the first argument.
m <- matrix(c(-1, NA, 1, 0), 2L, dimnames = list(c("a", "b"), NULL))
p <- pbvn(m, 0.5, 0.3)
expect_identical(dimnames(p), dimnames(m))
expect_true(is.na(p[2, 1]) && !is.nan(p[2, 1]))
expect_warning(bad <- pbvn(0, 0, 1.5), "NaNs produced")
expect_true(is.nan(bad))
expect_error(pbvn(0.5), "matrix or data frame of two columns")
# a data frame of the two limits, as pbivnorm takes it
d <- data.frame(x = c(-1, 0.5), y = c(2L, 0L))
expect_identical(pbvn(d, rho = 0.25), pbvn(c(-1, 0.5), c(2, 0), 0.25))
expect_identical(dbvn(d, rho = 0.25), dbvn(c(-1, 0.5), c(2, 0), 0.25))
expect_error(pbvnrect("a", 1, 0, 1, 0), "must be numeric")
expect_identical(pbvn(numeric(0), 1, 0.5), numeric(0))

# The gradients: columns x, y and rho; the log's finite where Phi2
# underflows; the upper orthant's as the lower one's at (-x, -y).
g <- pbvn_grad(c(-40, 1), c(0, 2), 0.5, log.p = TRUE)
expect_identical(dim(g), c(2L, 3L))
expect_identical(colnames(g), c("x", "y", "rho"))
expect_identical(unname(g[1, "x"]), 40.02496884720726)
upper <- pbvn_grad(c(40, -1), c(0, -2), 0.5, lower.tail = FALSE, log.p = TRUE)
expect_identical(upper[, 1:2], -g[, 1:2])
expect_identical(upper[, 3], g[, 3])
plain <- pbvn_grad(1, 2, 0.3)
expect_identical(unname(plain[1, "rho"]), dbvn(1, 2, 0.3))
expect_identical(pbvn_grad(-1, -2, 0.3, lower.tail = FALSE)[, 1:2], -pbvn_grad(1, 2, 0.3)[, 1:2])

# Owen's T: recycled, odd in a, Q(|h|)/2 at a = Inf, the logarithm where T
# underflows, NA kept, the first argument's attributes.
expect_identical(owensT(0, 1), 0.125)
expect_identical(owensT(c(1, -1), c(0.5, -0.5)), c(1, -1) * owensT(1, 0.5))
expect_identical(owensT(2, Inf), pnormal(2, lower.tail = FALSE) / 2)
expect_identical(owensT(40, 0.5), 0)
expect_identical(owensT(40, 0.5, log = TRUE), -805.3015891943137)
t <- owensT(c(a = 1, b = NA), 2)
expect_identical(names(t), c("a", "b"))
expect_true(is.na(t[["b"]]) && !is.nan(t[["b"]]))
expect_identical(owensT(numeric(0), 1), numeric(0))
expect_error(owensT("1", 1), "must be numeric")
