\name{bivnor}
\alias{bivnor}
\alias{pbivnor}
\title{Orthant Probabilities of the Standard Bivariate Normal Distribution}
\description{
  \code{bivnor} gives the upper-orthant probability P(X > h, Y > k) of
  standard normal X and Y with correlation r; \code{pbivnor} gives the
  lower-orthant probability P(X <= x, Y <= y), the bivariate normal
  distribution function that \code{pbivnorm::pbivnorm} computes.
}
\usage{
bivnor(h, k, r, threads = 1L)
pbivnor(x, y, rho = 0, threads = 1L)
}
\arguments{
  \item{h, k, x, y}{numeric vectors of limits; for \code{pbivnor}, as
    \code{pbivnorm} takes them, \code{x} may instead be a matrix of two
    columns, the limits x and y, with \code{y} left out.}
  \item{r, rho}{numeric vector of correlations.}
  \item{threads}{how many threads share a long computation; \code{0} means
    all cores. The default is 1: the result is the same for every count,
    and code that already runs one computation per core would only be
    slowed by more threads.}
}
\details{
  The arguments are recycled to the length of the longest, as \code{pnorm}
  recycles its arguments, without copies of the shorter ones; a zero-length
  argument gives \code{numeric(0)}. The result takes the attributes (names,
  dimensions) of the first argument as long as the result, as \code{pnorm}
  does. Logical and integer values are taken as doubles.

  \code{pbivnor(x, y, rho)} is exactly \code{bivnor(-x, -y, rho)}, to the bit:
  negation flips a sign and nothing else. \code{rho} defaults to 0, as in
  \code{pbivnorm}. A NaN result from arguments none of which is NaN (an
  infinite limit, say) comes with the warning "NaNs produced", as
  \code{pnorm} gives it.

  Accuracy: the results are those of the library's method (Donnelly's
  algorithm), accurate to about 1e-9 in absolute terms, up to 3e-7 near its
  cut-off at 5, and not in relative terms: small probabilities may be far
  off, see \code{\link{quorvanta-promises}}.

  Each result is bit for bit the value of the Quorvanta library's
  \code{bivnor} for the same doubles: \code{-1} exactly where |r| > 1
  (never clamped), otherwise a probability in [0, 1] or NaN. \code{NA} in
  any argument gives \code{NA}; \code{NaN} and infinite values are passed to
  the library, which gives NaN for a NaN correlation and its documented
  values otherwise (a NaN limit gives NaN, except with r = 0 or |r| = 1,
  where the closed forms of those cases give numbers).
}
\value{A double vector of the recycled length.}
\examples{
bivnor(1, 1, 0.5)                     # 0.06251409468739538
pbivnor(-1, -1, 0.5) == bivnor(1, 1, 0.5)
bivnor(c(a = 0, b = 1, c = 2), 0, c(-0.5, 0, 0.5))
bivnor(0, 0, 2)                       # -1: |r| > 1
m <- matrix(seq(-2, 2, length.out = 6), 2)
bivnor(m, 0.5, 0.3)                   # keeps the dimensions
}
\references{
  Donnelly, T. G. (1973). Algorithm 462: Bivariate normal distribution.
  \emph{Communications of the ACM} 16(10), 638.

  Owen, D. B. (1956). Tables for computing bivariate normal probabilities.
  \emph{Annals of Mathematical Statistics} 27(4), 1075--1090.
}
\seealso{
  \code{\link{alnorm}}, \code{\link{pnormal}} for correctly rounded normal
  probabilities; \code{pbivnorm::pbivnorm} and \code{mvtnorm::pmvnorm}.
}
