# Prints a few results of Quorvanta with their bit patterns.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "quorvanta.R"))
quorvanta_load()
hex <- function(x) sprintf("%a", x)
cat("bivnor(1, 1, 0.5) =", hex(bivnor(1, 1, 0.5)), "\n")
cat("bivnor(c(1, -1), c(-1, 1), 0.5) =", hex(bivnor(c(1, -1), c(-1, 1), 0.5)), "\n")
cat("bivnor(0, 0, 2) =", bivnor(0, 0, 2), "\n")
