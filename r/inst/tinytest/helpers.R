# Bit patterns as 16 upper-case hex digits, and the shared table of
# reference values.

bit_patterns <- function(x) {
  bytes <- matrix(sprintf("%02X", as.integer(writeBin(as.double(x), raw(), endian = "big"))), 8L)
  do.call(paste0, lapply(seq_len(8L), function(i) bytes[i, ]))
}

# Equal bit patterns, any NaN (not NA) matching any expected NaN.
same_bits <- function(actual, expected_bits) {
  nan <- is.nan(from_hex(expected_bits))
  length(actual) == length(expected_bits) && all(is.nan(actual[nan])) &&
    identical(bit_patterns(actual[!nan]), expected_bits[!nan])
}

# Doubles from bit patterns (16 hex digits each).
from_hex <- function(hex) {
  bytes <- as.raw(strtoi(substring(rep(hex, each = 8L), seq(1L, 15L, 2L), seq(2L, 16L, 2L)), 16L))
  readBin(bytes, "double", length(hex), endian = "big")
}

# Every case of a case file (the shared table, a golden file): lines of the
# evaluator's check format with the arguments as bit patterns (bits:HEX;
# alnorm's selector as an integer) and the expected bits.  Gives the
# function of each case, its arguments as the columns of a matrix (0 right
# of the last one), the expected patterns without 0x, and each case's label
# (the comment line before it).
read_cases <- function(path) {
  lines <- readLines(path)
  comment <- startsWith(lines, "#")
  last <- cummax(ifelse(comment, seq_along(lines), 0L))
  labels <- rep("", length(lines))
  labels[last > 0L] <- trimws(substring(lines[last[last > 0L]], 2L))
  keep <- !comment & nzchar(trimws(lines))
  words <- strsplit(trimws(lines[keep]), "[ \t]+")
  count <- lengths(words)
  stopifnot(all(count >= 2L), all(grepl("^0x[0-9A-Fa-f]{16}$", vapply(words, function(w) w[length(w)], ""))))
  arguments <- matrix(0, length(words), max(count) - 2L)
  for (j in seq_len(ncol(arguments))) {
    word <- vapply(words, function(w) if (length(w) > j + 1L) w[j + 1L] else NA_character_, "")
    bits <- !is.na(word) & startsWith(word, "bits:")
    arguments[bits, j] <- from_hex(substring(word[bits], 6L))
    integer <- !is.na(word) & !bits
    arguments[integer, j] <- as.numeric(word[integer])
  }
  list(functions = vapply(words, `[`, "", 1L), arguments = arguments,
       expected = toupper(substring(vapply(words, function(w) w[length(w)], ""), 3L)),
       why = labels[keep])
}

# The shared table's cases of one function ("alnorm" or "bivnor").
reference_rows <- function(kind) {
  table <- system.file("tinytest", "reference_values.txt", package = "quorvanta")
  if (!nzchar(table)) table <- "reference_values.txt"
  cases <- read_cases(table)
  mine <- cases$functions == tolower(kind)
  stopifnot(any(mine))
  arity <- if (tolower(kind) == "bivnor") 3L else 2L
  list(arguments = cases$arguments[mine, seq_len(arity), drop = FALSE], expected = cases$expected[mine],
       why = cases$why[mine])
}
