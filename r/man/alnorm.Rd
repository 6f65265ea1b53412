\name{alnorm}
\alias{alnorm}
\title{Tail Areas of the Standard Normal Distribution}
\description{
  \code{alnorm(x, upper)} gives the upper tail Q(x) = P(X > x) of the
  standard normal distribution for \code{upper = 1} and the lower tail
  P(X < x) for \code{upper = 0}.
}
\usage{
alnorm(x, upper = 1L, threads = 1L)
}
\arguments{
  \item{x}{numeric vector.}
  \item{upper}{the library's 32-bit selector: an integer, logical or
    whole-number double vector. 1 (or \code{TRUE}) gives the upper tail,
    0 (or \code{FALSE}) the lower tail; any other value gives the upper
    tail of |x| up to |x| = 5 and 0 beyond, as the library defines. A
    double outside [-2147483648, 2147483647] or not a whole number is an
    error; \code{NA} gives \code{NA}.}
  \item{threads}{as for \code{\link{bivnor}}.}
}
\details{
  Recycling, attributes, \code{NA} and zero-length arguments as for
  \code{\link{bivnor}}. Each result is bit for bit the value of the library's
  \code{alnorm}: the lower tail is exactly 1 beyond x = 5 and the upper tail
  exactly 0 beyond x = 12.5; a NaN x gives 1 for \code{upper = 0} and 0
  otherwise.
}
\value{A double vector of the recycled length.}
\examples{
alnorm(1)              # 0.15865525392828372
alnorm(c(-1, 0, 1), 0L)
alnorm(2, TRUE) == alnorm(2, 1)
}
\references{
  Hill, I. D. (1973). Algorithm AS 66: The normal integral.
  \emph{Applied Statistics} 22(3), 424--427.
}
\seealso{
  \code{\link{pnorm}}; \code{\link{pnormal}}, correctly rounded, for true
  probabilities with relative accuracy in the tails.
}
