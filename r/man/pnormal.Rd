\name{pnormal}
\alias{pnormal}
\alias{dnormal}
\alias{qnormal}
\title{The Standard Normal Distribution, Correctly Rounded}
\description{
  \code{pnormal} gives the standard normal distribution function (or its
  complement, or their logarithms), \code{dnormal} the density (or its
  logarithm) and \code{qnormal} the quantile function, each
  result the exact value rounded to the nearest double: the accurate
  family of the library, beside its method-defined \code{\link{alnorm}}.
}
\usage{
pnormal(q, lower.tail = TRUE, log.p = FALSE, threads = 1L)
dnormal(x, log = FALSE, threads = 1L)
qnormal(p, lower.tail = TRUE, log.p = FALSE, threads = 1L)
}
\arguments{
  \item{q, x}{numeric vector.}
  \item{p}{numeric vector of probabilities (of their logarithms with
    \code{log.p = TRUE}).}
  \item{lower.tail}{if \code{TRUE}, P(X <= q); otherwise P(X > q).}
  \item{log.p}{if \code{TRUE}, the natural logarithm of the probability.}
  \item{log}{if \code{TRUE}, the natural logarithm of the density, finite
    where the density underflows.}
  \item{threads}{as for \code{\link{bivnor}}.}
}
\details{
  The arguments are those of \code{\link{pnorm}} for the standard normal
  distribution. Unlike \code{pnorm}, which is accurate to a few units in
  the last place, every result here is correctly rounded and the same bits
  on every platform, tails and subnormal results included:
  \code{pnormal(10, lower.tail = FALSE)} is 7.619853024160525e-24 and
  \code{pnormal(-1e5, log.p = TRUE)} is -5000000012.431864, finite where
  the probability underflows. \code{qnormal} takes the arguments of
  \code{\link{qnorm}}: \code{qnormal(1e-300, lower.tail = FALSE)} is
  37.0470962993612 without forming 1 - p, and \code{qnormal(-1e5, log.p =
  TRUE)} is -447.1978936785251; a probability outside [0, 1] gives
  \code{NaN} with a warning. \code{NA} gives \code{NA}, \code{NaN} gives
  \code{NaN}; the result has the attributes of \code{q} (or \code{x},
  \code{p}).

  \code{alnorm} computes the method the library's module defines (accurate
  to about 1e-11 in absolute terms, exactly 0 and 1 beyond its cut-offs);
  use \code{pnormal} where the numbers are to be probabilities.
}
\value{A double vector as long as \code{q} (or \code{x}, \code{p}).}
\seealso{\code{\link{pnorm}}, \code{\link{dnorm}}, \code{\link{qnorm}}, \code{\link{alnorm}}.}
\examples{
pnormal(1)                          # 0.8413447460685429
pnormal(10, lower.tail = FALSE)     # the tail, with all its digits
pnormal(-40, log.p = TRUE)
dnormal(0)                          # 1/sqrt(2 pi)
dnormal(40, log = TRUE)             # finite where the density underflows
qnormal(0.975)                      # 1.9599639845400538
qnormal(1e-300, lower.tail = FALSE)
}
