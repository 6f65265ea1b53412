"""An independent reference for the accurate family's bivariate functions,
in mpmath at 50 digits: P(X <= x, Y <= y; rho) as the integral over t <= x
of phi(t) Phi((y - rho t)/s), s = sqrt(1 - rho^2) (the library integrates
Plackett's identity in rho instead).  Each piece of (-inf, x] is scaled by
its integrand's value at its top and cut at break points on every scale of
the integrand (the limit's, Phi's step of width s/|rho| at t = y/rho, the
Gaussian centre rho y), since mpmath's quad judges convergence absolutely.
"""
import mpmath as mp

mp.mp.dps = 50


def cdf(x, y, rho):
    x, y, rho = mp.mpf(x), mp.mpf(y), mp.mpf(rho)
    # Infinite limits, and limits beyond 1e3 (Q(1e3) is below e^-499999,
    # far under any double, and relative to the value where the other limit
    # is above -40): the univariate values or 0, which the integral below
    # would miss (its integrand vanishes at such a top).
    if x < -1e5 or y < -1e5:
        return mp.mpf(0)  # below Phi(-1e5) = e^-5e9, far under any double
    if x > 1000 and y > -40:
        return mp.ncdf(y) if y <= 1000 else mp.mpf(1)
    if y > 1000 and x > -40:
        return mp.ncdf(x)
    if rho == 1:
        return mp.ncdf(min(x, y))
    if rho == -1:
        return max(mp.mpf(0), mp.ncdf(x) + mp.ncdf(y) - 1)
    s = mp.sqrt((1 - rho) * (1 + rho))

    def f(t):
        return mp.npdf(t) * mp.ncdf((y - rho * t) / s)

    inner = []
    if rho != 0 and y / rho < x:
        inner.append(y / rho)
    if rho * y < x:
        inner.append(rho * y)
    tops = sorted(set(inner)) + [x]
    scales = [1 / (abs(x) + 1), s / max(abs(rho), mp.mpf(10) ** -30), s, mp.mpf(1)]
    total = mp.mpf(0)
    previous = -mp.inf
    for top in tops:
        peak = f(top)
        if peak != 0:
            points = {top}
            for width in scales:
                for j in range(-6, 14):
                    point = top - width * mp.mpf(2) ** j
                    if point > previous:
                        points.add(point)
            points = sorted(points)
            piece = mp.quad(lambda t: f(t) / peak, [previous, points[0]])
            for a, b in zip(points[:-1], points[1:]):
                piece += mp.quad(lambda t: f(t) / peak, [a, b], maxdegree=10)
            total += piece * peak
        previous = top
    return total


def rect(a1, b1, a2, b2, rho):
    return cdf(b1, b2, rho) - cdf(a1, b2, rho) - cdf(b1, a2, rho) + cdf(a1, a2, rho)
