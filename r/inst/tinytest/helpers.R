# Bit patterns as 16 upper-case hex digits, and the shared table of
# reference values.

bit_patterns <- function(x) {
  bytes <- matrix(sprintf("%02X", as.integer(writeBin(as.double(x), raw(), endian = "big"))), 8L)
  do.call(paste0, lapply(seq_len(8L), function(i) bytes[i, ]))
}

# Equal bit patterns, any NaN (not NA) matching any NaN.
same_bits <- function(actual, expected_bits) {
  nan <- expected_bits == "7FF8000000000000"
  length(actual) == length(expected_bits) && all(is.nan(actual[nan])) &&
    identical(bit_patterns(actual[!nan]), expected_bits[!nan])
}

c_literal <- function(token) {
  token <- trimws(gsub("/\\*.*?\\*/", "", token))
  if (token == "(-2147483647 - 1)") return(-2147483648)
  negative <- startsWith(token, "-")
  body <- if (negative) substring(token, 2L) else token
  value <- switch(body, INFINITY = Inf, NAN = NaN, as.numeric(body))
  if (negative) -value else value
}

reference_rows <- function(kind) {
  table <- system.file("tinytest", "reference_values.inc", package = "quorvanta")
  if (!nzchar(table)) table <- "reference_values.inc"
  lines <- readLines(table)
  pattern <- sprintf("^QV_%s\\((.*), \"(.*)\"\\)$", kind)
  lines <- grep(pattern, lines, value = TRUE)
  fields <- strsplit(sub(pattern, "\\1", lines), ",", fixed = TRUE)
  arguments <- do.call(rbind, lapply(fields, function(f) vapply(f[-length(f)], c_literal, 0)))
  expected <- vapply(fields, function(f) {
    sub("^0X", "", toupper(trimws(gsub("/\\*.*?\\*/", "", f[length(f)]))))
  }, "")
  list(arguments = arguments, expected = expected, why = sub(pattern, "\\2", lines))
}
