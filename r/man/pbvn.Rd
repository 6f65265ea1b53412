\name{pbvn}
\alias{pbvn}
\alias{dbvn}
\alias{pbvn_grad}
\alias{pbvnrect}
\title{The Bivariate Normal Distribution, Accurate in the Tails}
\description{
  \code{pbvn} gives the standard bivariate normal distribution function
  (or the upper orthant, or their logarithms), \code{pbvn_grad} its
  gradient in (x, y, rho), \code{dbvn} the density and
  \code{pbvnrect} the probability of a rectangle, each within one unit in
  the last place of the exact value, in relative terms everywhere: the
  accurate family of the library, beside its method-defined
  \code{\link{bivnor}} and \code{\link{pbivnor}}.
}
\usage{
pbvn(x, y, rho = 0, lower.tail = TRUE, log.p = FALSE, threads = 1L)
dbvn(x, y, rho = 0, log = FALSE, threads = 1L)
pbvn_grad(x, y, rho = 0, lower.tail = TRUE, log.p = FALSE, threads = 1L)
pbvnrect(a1, b1, a2, b2, rho = 0, threads = 1L)
}
\arguments{
  \item{x, y}{numeric vectors of limits, recycled; or \code{x} a matrix of
    two columns, or a data frame of two, and \code{y} missing, as
    \code{pbivnorm} takes them.}
  \item{rho}{the correlation, in [-1, 1].}
  \item{lower.tail}{if \code{TRUE}, P(X <= x, Y <= y); otherwise the upper
    orthant P(X > x, Y > y).}
  \item{log.p}{if \code{TRUE}, the natural logarithm of the probability,
    finite wherever the probability is positive, also where it underflows.}
  \item{log}{if \code{TRUE}, the natural logarithm of the density, within
    one unit in the last place, finite where the density underflows.}
  \item{a1, b1, a2, b2}{the rectangle a1 < X <= b1, a2 < Y <= b2.}
  \item{threads}{as for \code{\link{bivnor}}.}
}
\details{
  The peers (\pkg{pbivnorm}, \pkg{mvtnorm}, all Genz's method) are accurate
  to about 1e-16 in absolute terms; these functions keep every digit of
  small probabilities too: \code{pbvn(-5, -5, -0.5)} is
  3.4325734800351083e-25 and \code{pbvn(-40, -40, 0.5, log.p = TRUE)} is
  -1074.9303321285277. Infinite limits give the univariate values
  (\code{\link{pnormal}}) exactly, \code{rho = 1} and \code{-1} the
  degenerate distributions. A small rectangle keeps its relative accuracy:
  it is integrated directly, not taken as the difference of four nearly
  equal orthants. A correlation outside [-1, 1] gives \code{NaN} with a
  warning, as \code{pnorm} does outside its domain; \code{NA} gives
  \code{NA}; the result has the attributes of the first argument as long as
  itself. The accuracy costs time: a call takes about a hundred times as
  long as \code{bivnor}.
}
\references{
  Plackett, R. L. (1954). A reduction formula for normal multivariate
  integrals. \emph{Biometrika} 41, 351--360.

  Genz, A. (2004). Numerical computation of rectangular bivariate and
  trivariate normal and t probabilities. \emph{Statistics and Computing}
  14, 251--260.
}
\seealso{\code{\link{pnormal}}, \code{\link{pbivnor}},
  \code{pbivnorm::pbivnorm}, \code{mvtnorm::pmvnorm}.}
\value{
  \code{pbvn_grad} gives a matrix with one row per point and the columns
  \code{x}, \code{y} and \code{rho}, each component within two units in
  the last place; with \code{log.p = TRUE} the gradient of the logarithm,
  finite where the probability underflows
  (\code{pbvn_grad(-40, 0, 0.5, log.p = TRUE)[, "x"]} is 40.02496884720726).
  The others give a double vector as long as the longest argument.
}
\examples{
pbvn(0.5, 0.3, 0.2)
pbvn(-5, -5, -0.5)                       # every digit of a tiny probability
pbvn(5, 5, -0.5, lower.tail = FALSE)     # the upper orthant
pbvn(-40, -40, 0.5, log.p = TRUE)        # finite where it underflows
pbvn(cbind(c(-1, 0, 1), c(0, 0, 0)), rho = 0.5)
pbvnrect(0, 1e-6, 0, 1e-6, 0.3)          # a tiny rectangle
dbvn(0, 0, 0.6)
pbvn_grad(c(-1, -40), 0, 0.5, log.p = TRUE)
}
