\name{owensT}
\alias{owensT}
\title{Owen's T Function, with Relative Accuracy in Its Tails}
\description{
  \code{owensT} gives Owen's T function
  \deqn{T(h, a) = \frac{1}{2\pi}\int_0^a \frac{e^{-h^2 (1 + x^2)/2}}{1 + x^2}\,dx}{T(h, a) = (1/2 pi) int_0^a exp(-h^2 (1 + x^2)/2) / (1 + x^2) dx}
  (or the logarithm of its magnitude), within one unit in the last place in
  relative terms for every \code{h} and \code{a}: the accurate family of
  the library.
}
\usage{
owensT(h, a, log = FALSE, threads = 1L)
}
\arguments{
  \item{h}{numeric vector of points.}
  \item{a}{numeric vector of slopes; \code{Inf} and \code{-Inf} allowed.}
  \item{log}{if \code{TRUE}, \eqn{\log |T(h, a)|}{log |T(h, a)|}, finite
    where T underflows (the sign of T is that of \code{a}).}
  \item{threads}{as for \code{\link{bivnor}}.}
}
\details{
  T is even in \code{h} and odd in \code{a}, and \code{owensT(h, Inf)} is
  \code{pnormal(abs(h), lower.tail = FALSE) / 2}. The skew normal
  distribution function is \code{pnormal(x) - 2 * owensT(x, alpha)}.
  Tails keep their digits: \code{owensT(30, 0.5)} is 2.4533569635740936e-198,
  and \code{owensT(40, 0.5, log = TRUE)} is -805.3015891943137 where T
  itself, about 1e-350, is below the smallest double. Arguments are
  recycled; \code{NA} gives \code{NA}; the result has the attributes of
  the first argument as long as it.
}
\value{A double vector as long as the longer argument (0 if either is empty).}
\seealso{\code{\link{pbvn}}, \code{\link{pnormal}}.}
\examples{
owensT(1, 0.5)                 # 0.0430646911207853...
owensT(30, 0.5)                # a tail, with all its digits
owensT(40, 0.5, log = TRUE)    # where T underflows
x <- 0.3; alpha <- 2
pnormal(x) - 2 * owensT(x, alpha)   # the skew normal distribution function
}
