\name{pnormal}
\alias{pnormal}
\alias{dnormal}
\title{The Standard Normal Distribution, Correctly Rounded}
\description{
  \code{pnormal} gives the standard normal distribution function (or its
  complement, or their logarithms) and \code{dnormal} the density, each
  result the exact value rounded to the nearest double: the accurate
  family of the library, beside its method-defined \code{\link{alnorm}}.
}
\usage{
pnormal(q, lower.tail = TRUE, log.p = FALSE, threads = 1L)
dnormal(x, threads = 1L)
}
\arguments{
  \item{q, x}{numeric vector.}
  \item{lower.tail}{if \code{TRUE}, P(X <= q); otherwise P(X > q).}
  \item{log.p}{if \code{TRUE}, the natural logarithm of the probability.}
  \item{threads}{as for \code{\link{bivnor}}.}
}
\details{
  The arguments are those of \code{\link{pnorm}} for the standard normal
  distribution. Unlike \code{pnorm}, which is accurate to a few units in
  the last place, every result here is correctly rounded and the same bits
  on every platform, tails and subnormal results included:
  \code{pnormal(10, lower.tail = FALSE)} is 7.619853024160525e-24 and
  \code{pnormal(-1e5, log.p = TRUE)} is -5000000012.431864, finite where
  the probability underflows. \code{NA} gives \code{NA}, \code{NaN} gives
  \code{NaN}; the result has the attributes of \code{q}.

  \code{alnorm} computes the method the library's module defines (accurate
  to about 1e-11 in absolute terms, exactly 0 and 1 beyond its cut-offs);
  use \code{pnormal} where the numbers are to be probabilities.
}
\value{A double vector as long as \code{q} (or \code{x}).}
\seealso{\code{\link{pnorm}}, \code{\link{dnorm}}, \code{\link{alnorm}}.}
\examples{
pnormal(1)                          # 0.8413447460685429
pnormal(10, lower.tail = FALSE)     # the tail, with all its digits
pnormal(-40, log.p = TRUE)
dnormal(0)                          # 1/sqrt(2 pi)
}
