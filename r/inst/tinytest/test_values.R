# The library's bits: the shared table, and unseen cases against the built
# module (through the evaluator) when the test command names them.
source("helpers.R")

rows <- reference_rows("BIVNOR")
a <- rows$arguments
expect_true(same_bits(bivnor(a[, 1], a[, 2], a[, 3]), rows$expected), info = "bivnor table")
expect_true(same_bits(pbivnor(-a[, 1], -a[, 2], a[, 3]), rows$expected), info = "pbivnor table")
expect_true(same_bits(bivnor(rep(a[, 1], 50), rep(a[, 2], 50), rep(a[, 3], 50), threads = 4L),
                      rep(rows$expected, 50)), info = "bivnor table on 4 threads")
for (i in seq_len(nrow(a))) {
  expect_true(same_bits(bivnor(a[i, 1], a[i, 2], a[i, 3]), rows$expected[i]),
              info = sprintf("bivnor(%.17g, %.17g, %.17g): %s", a[i, 1], a[i, 2], a[i, 3], rows$why[i]))
}

rows <- reference_rows("ALNORM")
a <- rows$arguments
expect_true(same_bits(alnorm(a[, 1], a[, 2]), rows$expected), info = "alnorm table")
selectors_fit <- a[, 2] > -2147483648
expect_true(same_bits(alnorm(a[selectors_fit, 1], as.integer(a[selectors_fit, 2])),
                      rows$expected[selectors_fit]), info = "alnorm table, integer selectors")

# Unseen cases: every regime, against the module as a host loads it.
evaluator <- Sys.getenv("QUORVANTA_EVALUATOR")
module <- Sys.getenv("QUORVANTA_MODULE")
if (nzchar(evaluator) && nzchar(module)) {
  set.seed(14)
  n <- 100000L
  raw_doubles <- function(n) readBin(as.raw(sample.int(256L, 8L * n, TRUE) - 1L), "double", n)
  limits <- function() {
    x <- runif(n, -4, 4)
    pick <- sample.int(10L, n, TRUE)
    x[pick == 1L] <- runif(sum(pick == 1L), -14, 14)
    special <- c(0, -0, 5e-324, 1e-310, 1e-170, 5, -5, 12.5, -12.5, 37, 1.3407807929942597e154,
                 1e300, Inf, -Inf, NaN)
    x[pick == 2L] <- sample(special, sum(pick == 2L), TRUE)
    x[pick == 3L] <- raw_doubles(sum(pick == 3L))
    x
  }
  h <- limits()
  k <- limits()
  r <- runif(n, -0.99, 0.99)
  pick <- sample.int(12L, n, TRUE)
  r[pick == 1L] <- sample(c(0, -0, 1, -1, 0.9999999999999999, 1.0000000000000002, 2, Inf, NaN, 0.7),
                          sum(pick == 1L), TRUE)
  r[pick == 2L] <- raw_doubles(sum(pick == 2L))
  upper <- sample(c(0L, 1L, 2L, -1L, .Machine$integer.max), n, TRUE, c(0.4, 0.4, 0.1, 0.05, 0.05))
  # NA_real_'s bit pattern is NA here, not a number for the library.
  keep <- !is.na(h) | is.nan(h)
  keep <- keep & (!is.na(k) | is.nan(k)) & (!is.na(r) | is.nan(r))
  h <- h[keep]; k <- k[keep]; r <- r[keep]; upper <- upper[keep]
  calls <- c(sprintf("bivnor bits:%s bits:%s bits:%s", bit_patterns(h), bit_patterns(k), bit_patterns(r)),
             sprintf("alnorm bits:%s %d", bit_patterns(h), upper))
  input <- tempfile()
  writeLines(calls, input)
  printed <- system2(evaluator, c("--module", shQuote(module), "-"), stdin = input, stdout = TRUE)
  unlink(input)
  expected <- sub("^.* 0x", "", printed)
  m <- length(h)
  expect_equal(length(expected), 2L * m)
  expect_true(same_bits(bivnor(h, k, r), expected[seq_len(m)]), info = "unseen bivnor cases")
  expect_true(same_bits(pbivnor(-h, -k, r), expected[seq_len(m)]), info = "unseen pbivnor cases")
  expect_true(same_bits(alnorm(h, upper), expected[m + seq_len(m)]), info = "unseen alnorm cases")
  # Recycled arguments give what the explicit vectors give.
  expect_true(same_bits(bivnor(h, k[1:7], 0.25), bit_patterns(bivnor(h, rep_len(k[1:7], m), rep(0.25, m)))))
}

# The project's golden files, with the x86-64 build's bits (a NaN as any
# NaN): the module's (the shared table and generated cases) and the
# accurate family's (generated arguments over every path).  R's NA is a NaN
# with a payload, for which the package gives NA where the library gives
# NaN, so cases holding it are left out.
not_na <- function(a) rowSums(is.na(a) & !is.nan(a)) == 0L
golden <- Sys.getenv("QUORVANTA_GOLDEN")
if (nzchar(golden) && file.exists(golden)) {
  cases <- read_cases(golden)
  expect_true(setequal(cases$functions, c("bivnor", "alnorm")), info = "the module's golden file")
  one <- function(name) {
    mine <- cases$functions == name
    keep <- mine & not_na(cases$arguments)
    list(a = cases$arguments[keep, , drop = FALSE], expected = cases$expected[keep], count = sum(mine))
  }
  orthants <- one("bivnor")
  tails <- one("alnorm")
  expect_true(orthants$count > 100000L && tails$count > 100000L, info = "golden file read")
  a <- orthants$a
  expect_true(same_bits(bivnor(a[, 1], a[, 2], a[, 3]), orthants$expected), info = "golden bivnor")
  a <- tails$a
  expect_true(same_bits(alnorm(a[, 1], a[, 2]), tails$expected), info = "golden alnorm")
}

accurate_golden <- Sys.getenv("QUORVANTA_ACCURATE_GOLDEN")
if (nzchar(accurate_golden) && file.exists(accurate_golden)) {
  cases <- read_cases(accurate_golden)
  calls <- list(
    norm_cdf = function(a) pnormal(a[, 1]),
    norm_sf = function(a) pnormal(a[, 1], lower.tail = FALSE),
    norm_logcdf = function(a) pnormal(a[, 1], log.p = TRUE),
    norm_pdf = function(a) dnormal(a[, 1]),
    norm_logpdf = function(a) dnormal(a[, 1], log = TRUE),
    norm_ppf = function(a) qnormal(a[, 1]),
    norm_isf = function(a) qnormal(a[, 1], lower.tail = FALSE),
    norm_ppf_log = function(a) qnormal(a[, 1], log.p = TRUE),
    bvn_cdf = function(a) pbvn(a[, 1], a[, 2], a[, 3]),
    bvn_logcdf = function(a) pbvn(a[, 1], a[, 2], a[, 3], log.p = TRUE),
    bvn_pdf = function(a) dbvn(a[, 1], a[, 2], a[, 3]),
    bvn_logpdf = function(a) dbvn(a[, 1], a[, 2], a[, 3], log = TRUE),
    bvn_rect = function(a) pbvnrect(a[, 1], a[, 2], a[, 3], a[, 4], a[, 5]),
    owens_t = function(a) owensT(a[, 1], a[, 2]),
    owens_t_log = function(a) owensT(a[, 1], a[, 2], log = TRUE))
  # The package has no logarithm of its own to offer; the others are all here.
  expect_true(setequal(cases$functions, c(names(calls), "log")), info = "the accurate golden file")
  for (name in names(calls)) {
    keep <- cases$functions == name & not_na(cases$arguments)
    a <- cases$arguments[keep, , drop = FALSE]
    expect_true(sum(keep) > 500L && same_bits(suppressWarnings(calls[[name]](a)), cases$expected[keep]),
                info = paste("accurate golden", name))
  }
}
