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

# The project's golden file: the shared table and generated cases with the
# x86-64 build's bits (a NaN as any NaN).
golden <- Sys.getenv("QUORVANTA_GOLDEN")
if (nzchar(golden) && file.exists(golden)) {
  lines <- readLines(golden)
  lines <- lines[!startsWith(lines, "#") & nzchar(lines)]
  words <- strsplit(lines, " ", fixed = TRUE)
  kind <- vapply(words, `[`, "", 1L)
  from_hex <- function(hex) {
    bytes <- as.raw(strtoi(substring(rep(hex, each = 8L), seq(1L, 15L, 2L), seq(2L, 16L, 2L)), 16L))
    readBin(bytes, "double", length(hex), endian = "big")
  }
  field <- function(rows, i) sub("^(bits:|0x)", "", vapply(rows, `[`, "", i))
  orthants <- words[kind == "bivnor"]
  tails <- words[kind == "alnorm"]
  expect_true(length(orthants) > 100000L && length(tails) > 100000L, info = "golden file read")
  h <- from_hex(field(orthants, 2L)); k <- from_hex(field(orthants, 3L)); r <- from_hex(field(orthants, 4L))
  expected <- field(orthants, 5L)
  # R's NA is a NaN with a payload: the package gives NA for it, the module NaN.
  keep <- !is.na(h) | is.nan(h)
  keep <- keep & (!is.na(k) | is.nan(k)) & (!is.na(r) | is.nan(r))
  nan <- is.nan(from_hex(expected))
  expected[nan] <- "7FF8000000000000"
  expect_true(same_bits(bivnor(h[keep], k[keep], r[keep]), expected[keep]), info = "golden bivnor")
  x <- from_hex(field(tails, 2L))
  upper <- as.integer(vapply(tails, `[`, "", 3L))
  expected <- field(tails, 4L)
  keep <- (!is.na(x) | is.nan(x)) & !is.na(upper)
  expect_true(same_bits(alnorm(x[keep], upper[keep]), expected[keep]), info = "golden alnorm")
}
