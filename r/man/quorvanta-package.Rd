\name{quorvanta-package}
\alias{quorvanta-package}
\alias{quorvanta}
\docType{package}
\title{Normal and Bivariate Normal Probabilities to the Last Bit}
\description{
  Two families of functions. The module's family, \code{\link{alnorm}},
  \code{\link{bivnor}} and \code{\link{pbivnor}}, computes Hill's normal
  tail area and Donnelly's bivariate normal probability exactly as the
  Quorvanta library's shared module does, bit for bit, on every platform:
  use it for the numbers those methods define (a spreadsheet's, a published
  table's). It is accurate to about 1e-9 in absolute terms only, with no
  relative accuracy for small probabilities. The accurate family gives the
  true values, tails included: use it where the numbers are to be
  probabilities (likelihoods, tail risks, p-values).

  The functions:
  \tabular{ll}{
    \code{\link{alnorm}} \tab Hill's normal tail area (the module's) \cr
    \code{\link{bivnor}}, \code{\link{pbivnor}} \tab Donnelly's bivariate normal orthants (the module's) \cr
    \code{\link{pnormal}} \tab the normal distribution function, its complement and logarithms, correctly rounded \cr
    \code{\link{dnormal}} \tab the normal density or its logarithm, correctly rounded \cr
    \code{\link{qnormal}} \tab the normal quantiles, correctly rounded \cr
    \code{\link{pbvn}} \tab the bivariate normal distribution function, upper orthant and logarithms \cr
    \code{\link{dbvn}} \tab the bivariate normal density \cr
    \code{\link{pbvnrect}} \tab the probability of a rectangle \cr
    \code{\link{pbvn_grad}} \tab the gradient of the distribution function or of its logarithm \cr
    \code{\link{owensT}} \tab Owen's T function or the logarithm of its magnitude \cr
  }
  What each promises about its numbers: \code{\link{quorvanta-promises}}.
}
\details{
  Every function is vectorised in compiled code with \code{pnorm}'s
  recycling, attributes and \code{NA} rules, runs on any number of threads
  with the same bits, and can be interrupted.
}
\references{
  Hill, I. D. (1973). Algorithm AS 66: The normal integral.
  \emph{Applied Statistics} 22(3), 424--427.

  Donnelly, T. G. (1973). Algorithm 462: Bivariate normal distribution.
  \emph{Communications of the ACM} 16(10), 638.

  Owen, D. B. (1956). Tables for computing bivariate normal probabilities.
  \emph{Annals of Mathematical Statistics} 27(4), 1075--1090.
}
\seealso{
  \code{\link{pnorm}}; \code{pbivnorm::pbivnorm} and
  \code{mvtnorm::pmvnorm}, Genz's method for the bivariate normal
  distribution, accurate to about 1e-15 in absolute terms.
}
\keyword{package}
\keyword{distribution}
