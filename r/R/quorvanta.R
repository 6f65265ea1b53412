# Vectorised front ends of the compiled loops: argument checks with the
# argument's name in the message, then one .Call.

check_numeric <- function(value, name, caller) {
  if (!(is.numeric(value) || is.logical(value)) || is.object(value) && !is.numeric(value)) {
    stop(sprintf("%s: argument '%s' must be numeric, not %s", caller, name,
                 class(value)[1L]), call. = FALSE)
  }
}

thread_count <- function(threads, caller) {
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) ||
      threads < 0 || threads != floor(threads) || threads > .Machine$integer.max) {
    stop(sprintf("%s: 'threads' must be a single whole number, 0 (all cores) or more",
                 caller), call. = FALSE)
  }
  as.integer(threads)
}

# NaN from arguments none of which is NaN gets pnorm's warning.  anyNA
# allocates nothing, so a result without NaN costs no copy.
warn_nan <- function(result, ...) {
  if (anyNA(result)) {
    produced <- is.nan(result)
    for (argument in list(...)) {
      produced <- produced & !is.nan(rep_len(as.double(argument), length(result)))
    }
    if (any(produced)) warning(simpleWarning("NaNs produced", call = sys.call(-1)))
  }
  result
}

bivnor <- function(h, k, r, threads = 1L) {
  check_numeric(h, "h", "bivnor")
  check_numeric(k, "k", "bivnor")
  check_numeric(r, "r", "bivnor")
  warn_nan(.Call(C_quorvanta_bivnor, h, k, r, thread_count(threads, "bivnor"), FALSE), h, k, r)
}

pbivnor <- function(x, y, rho = 0, threads = 1L) {
  # pbivnorm's form: the two limits as the columns of one matrix or data frame.
  limits <- limits_from_matrix(x, if (missing(y)) NULL else y, "pbivnor")
  x <- limits$x
  y <- limits$y
  check_numeric(x, "x", "pbivnor")
  check_numeric(y, "y", "pbivnor")
  check_numeric(rho, "rho", "pbivnor")
  warn_nan(.Call(C_quorvanta_bivnor, x, y, rho, thread_count(threads, "pbivnor"), TRUE), x, y, rho)
}

alnorm <- function(x, upper = 1L, threads = 1L) {
  check_numeric(x, "x", "alnorm")
  check_numeric(upper, "upper", "alnorm")
  .Call(C_quorvanta_alnorm, x, upper, thread_count(threads, "alnorm"))
}

# The accurate family: true probabilities, correctly rounded.

flag <- function(value, name, caller) {
  if (!is.logical(value) || length(value) < 1L || is.na(value[1L])) {
    stop(sprintf("%s: '%s' must be TRUE or FALSE", caller, name), call. = FALSE)
  }
  value[1L]
}

pnormal <- function(q, lower.tail = TRUE, log.p = FALSE, threads = 1L) {
  check_numeric(q, "q", "pnormal")
  lower <- flag(lower.tail, "lower.tail", "pnormal")
  logarithm <- flag(log.p, "log.p", "pnormal")
  count <- thread_count(threads, "pnormal")
  if (logarithm) {
    # log Q(q) = log Phi(-q), exactly: negation only flips the sign.
    .Call(C_quorvanta_accurate, if (lower) q else -q, "norm_logcdf", count)
  } else {
    .Call(C_quorvanta_accurate, q, if (lower) "norm_cdf" else "norm_sf", count)
  }
}

dnormal <- function(x, log = FALSE, threads = 1L) {
  check_numeric(x, "x", "dnormal")
  logarithm <- flag(log, "log", "dnormal")
  .Call(C_quorvanta_accurate, x, if (logarithm) "norm_logpdf" else "norm_pdf", thread_count(threads, "dnormal"))
}

# The quantiles, as qnorm takes its arguments: Phi^-1(p), Q^-1(p) for the
# upper tail, and from log p (log Q^-1 is -Phi^-1 of the same logarithm,
# exactly: negation only flips the sign).
qnormal <- function(p, lower.tail = TRUE, log.p = FALSE, threads = 1L) {
  check_numeric(p, "p", "qnormal")
  lower <- flag(lower.tail, "lower.tail", "qnormal")
  logarithm <- flag(log.p, "log.p", "qnormal")
  count <- thread_count(threads, "qnormal")
  result <- if (logarithm) {
    value <- .Call(C_quorvanta_accurate, p, "norm_ppf_log", count)
    if (lower) value else -value
  } else {
    .Call(C_quorvanta_accurate, p, if (lower) "norm_ppf" else "norm_isf", count)
  }
  warn_nan(result, p)
}

# The accurate family's bivariate normal distribution: each result within
# one unit in the last place of the exact value, tails included.

limits_from_matrix <- function(x, y, caller) {
  if (is.null(y)) {
    if (is.data.frame(x) && ncol(x) == 2L) {
      return(list(x = x[[1L]], y = x[[2L]]))
    }
    if (!is.matrix(x) || ncol(x) != 2L) {
      stop(sprintf("%s: give y, or x as a matrix or data frame of two columns (the limits x and y)", caller),
           call. = FALSE)
    }
    return(list(x = x[, 1L], y = x[, 2L]))
  }
  list(x = x, y = y)
}

pbvn <- function(x, y, rho = 0, lower.tail = TRUE, log.p = FALSE, threads = 1L) {
  limits <- limits_from_matrix(x, if (missing(y)) NULL else y, "pbvn")
  check_numeric(limits$x, "x", "pbvn")
  check_numeric(limits$y, "y", "pbvn")
  check_numeric(rho, "rho", "pbvn")
  lower <- flag(lower.tail, "lower.tail", "pbvn")
  logarithm <- flag(log.p, "log.p", "pbvn")
  which <- paste0("bvn_", if (logarithm) "log" else "", if (lower) "cdf" else "sf")
  warn_nan(.Call(C_quorvanta_bvn, list(limits$x, limits$y, rho), which, thread_count(threads, "pbvn")),
           limits$x, limits$y, rho)
}

dbvn <- function(x, y, rho = 0, log = FALSE, threads = 1L) {
  limits <- limits_from_matrix(x, if (missing(y)) NULL else y, "dbvn")
  check_numeric(limits$x, "x", "dbvn")
  check_numeric(limits$y, "y", "dbvn")
  check_numeric(rho, "rho", "dbvn")
  logarithm <- flag(log, "log", "dbvn")
  warn_nan(.Call(C_quorvanta_bvn, list(limits$x, limits$y, rho), if (logarithm) "bvn_logpdf" else "bvn_pdf",
                 thread_count(threads, "dbvn")),
           limits$x, limits$y, rho)
}

# The gradient of pbvn in (x, y, rho): a matrix with columns x, y and rho.
# The upper orthant's is the lower one's at (-x, -y), its first two
# columns negated (exactly: negation only flips the sign).
pbvn_grad <- function(x, y, rho = 0, lower.tail = TRUE, log.p = FALSE, threads = 1L) {
  limits <- limits_from_matrix(x, if (missing(y)) NULL else y, "pbvn_grad")
  check_numeric(limits$x, "x", "pbvn_grad")
  check_numeric(limits$y, "y", "pbvn_grad")
  check_numeric(rho, "rho", "pbvn_grad")
  lower <- flag(lower.tail, "lower.tail", "pbvn_grad")
  logarithm <- flag(log.p, "log.p", "pbvn_grad")
  count <- thread_count(threads, "pbvn_grad")
  if (!lower && logarithm) {
    return(.Call(C_quorvanta_gradient, list(limits$x, limits$y, rho), "bvn_logsf_gradient", count))
  }
  name <- if (logarithm) "bvn_logcdf_gradient" else "bvn_cdf_gradient"
  if (lower) {
    return(.Call(C_quorvanta_gradient, list(limits$x, limits$y, rho), name, count))
  }
  g <- .Call(C_quorvanta_gradient, list(-limits$x, -limits$y, rho), name, count)
  g[, 1:2] <- -g[, 1:2]
  g
}

pbvnrect <- function(a1, b1, a2, b2, rho = 0, threads = 1L) {
  for (argument in c("a1", "b1", "a2", "b2", "rho")) {
    check_numeric(get(argument), argument, "pbvnrect")
  }
  warn_nan(.Call(C_quorvanta_bvn, list(a1, b1, a2, b2, rho), "bvn_rect", thread_count(threads, "pbvnrect")),
           a1, b1, a2, b2, rho)
}

# Owen's T function and the logarithm of its magnitude, within one unit in
# the last place in relative terms, tails included.
owensT <- function(h, a, log = FALSE, threads = 1L) {
  check_numeric(h, "h", "owensT")
  check_numeric(a, "a", "owensT")
  logarithm <- flag(log, "log", "owensT")
  .Call(C_quorvanta_bvn, list(h, a), if (logarithm) "owens_t_log" else "owens_t", thread_count(threads, "owensT"))
}
