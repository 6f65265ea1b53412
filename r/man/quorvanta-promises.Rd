\name{quorvanta-promises}
\alias{quorvanta-promises}
\title{What the Quorvanta Functions Promise About Their Numbers}
\description{
  The numerical promises of the two families, installed with the package.
}
\details{
  \strong{The module's family} (\code{\link{alnorm}}, \code{\link{bivnor}},
  \code{\link{pbivnor}}) is defined by its method: Hill's AS 66 for the
  normal tail area and Donnelly's algorithm 462 with Owen's T series for
  the bivariate probability, every arithmetic operation one rounded binary64
  operation in a fixed order, with the library's own correctly rounded
  exponential and arctangent. The same arguments give the same bits on
  every platform and for any number of threads. The results are accurate
  to about 1e-9 in absolute terms (up to 3e-7 near the tail cut-off at 5):
  the computed lower tail is exactly 1 beyond x = 5 and the upper tail
  exactly 0 beyond 12.5, and a small bivariate probability may be far off
  in relative terms (\code{bivnor(5, 5, -0.5)} is 9.8e-11 where the
  probability is 3.4e-25). \code{bivnor(h, k, r)} and \code{bivnor(k, h,
  r)} may differ in their last bits. A correlation of magnitude above 1
  gives \code{-1}, never clamped. A correlation a few units from
  \eqn{\pm 1/\sqrt{2}}{+-1/sqrt(2)} with a large limit can run one series
  for 1.6e8 iterations, about 0.2 s a call.

  \strong{The accurate family} (\code{\link{pnormal}}, \code{\link{dnormal}},
  \code{\link{pbvn}}, \code{\link{dbvn}}, \code{\link{pbvnrect}}) gives the
  true values. \code{pnormal} and \code{dnormal} are correctly rounded: the
  exact value rounded to the nearest double, in relative terms down to the
  subnormal results, and the logarithms are finite wherever their value is
  a double. The bivariate probabilities and their logarithms are within one
  unit in the last place of the exact value in relative terms (within
  2^-1074 where the result is subnormal), tails, tiny limits, correlations
  next to \eqn{\pm 1}{+-1} and strips included; rectangles within 2^-45
  relative; the density within one unit. Every result is the same bits on
  every platform.

  \strong{Both} give the results above in the default floating-point
  environment (round to nearest, subnormals kept), take \code{NA} to
  \code{NA} and \code{NaN} to \code{NaN}, and follow \code{pnorm}'s
  recycling and attribute rules. The tail selector of \code{alnorm} is a
  whole number in the 32-bit signed range; a fractional one is an error.
}
\seealso{
  \code{\link{quorvanta-package}} for the list of functions.
}
\keyword{distribution}
