#!/usr/bin/python3
"""Writes tests/cases/owens_t_reference.txt: Owen's T function and the
logarithm of its magnitude on typical and hard arguments, from mpmath at
100 digits, each line

    owens_t h a T_hi T_lo logT_hi logT_lo

with the two values as double-doubles (T_hi the double nearest to T, 0 or
subnormal where T is).

The reference takes the angle form, independent of the library's method:
T(h, a) = exp(-h^2/2)/(2 pi) int_0^atan(a) exp(-(h^2/2) tan^2 t) dt, the
integrand 1 at t = 0 and falling over t ~ 1/h, integrated by mpmath's
tanh-sinh rule (over t / atan(a), so that its tolerance is relative) on pieces cut at atan(j/h) up to where the exponent passes
400 (e^-400 below 10^-170 of the integral).  h = 0 and a = +-inf have their
closed forms atan(a)/(2 pi) and Q(|h|)/2.

usage: utils/generate_owens_t_reference.py > tests/cases/owens_t_reference.txt
"""
import math
import multiprocessing
import random

import mpmath as mp

mp.mp.dps = 100


def integral_and_exponent(h, a):
    """(I, E) with |T(h, a)| = I exp(-E): h >= 0, a > 0, both mpf."""
    if a == mp.inf:
        # Q(h)/2 = erfc(h / sqrt 2)/4, as I exp(-h^2/2)
        return mp.erfc(h / mp.sqrt(2)) * mp.exp(h * h / 2) / 4, h * h / 2
    alpha = mp.atan(a)
    if h == 0:
        return alpha / (2 * mp.pi), mp.mpf(0)
    end = min(alpha, mp.atan(mp.sqrt(800) / h))
    cuts = [mp.mpf(0)]
    for j in (0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 20, 24):
        t = mp.atan(mp.mpf(j) / h)
        if t >= end:
            break
        cuts.append(t)
    cuts.append(end)
    half_h2 = h * h / 2
    # over s = t / end in [0, 1], so that the rule's tolerance is relative
    # however short the range (on [0, 1e-125] it was not)
    value = end * mp.quad(lambda s: mp.exp(-half_h2 * mp.tan(end * s) ** 2), [c / end for c in cuts])
    return value / (2 * mp.pi), half_h2


def double_double(x):
    hi = float(x)
    return hi, float(x - mp.mpf(hi))


def reference(case):
    h, a = case
    if a == 0:
        return None
    mh, ma = mp.mpf(abs(h)), (mp.inf if math.isinf(a) else mp.mpf(abs(a)))
    if math.isinf(h):
        return None
    integral, exponent = integral_and_exponent(mh, ma)
    sign = -1 if a < 0 else 1
    log_value = mp.log(integral) - exponent
    value = sign * integral * mp.exp(-exponent)
    if exponent > 1e6:
        value_hi, value_lo = 0.0, 0.0
    else:
        value_hi, value_lo = double_double(value)
    log_hi, log_lo = double_double(log_value)
    return (h, a, value_hi, value_lo, log_hi, log_lo)


def cases(seed):
    rng = random.Random(seed)
    out = []
    signed = lambda x: x if rng.random() < 0.5 else -x  # noqa: E731

    def add(h, a):
        out.append((signed(h), signed(a)))

    for _ in range(120):  # typical
        add(rng.uniform(0, 6), rng.uniform(0, 5))
    for _ in range(30):  # a next to 1
        add(rng.uniform(0, 10), 1 + rng.choice([-1, 1]) * 10 ** -rng.uniform(1, 16))
    for _ in range(40):  # a next to 0
        add(rng.uniform(0, 12), 10 ** -rng.uniform(3, 310))
    for _ in range(40):  # a large
        add(rng.uniform(0, 12), 10 ** rng.uniform(1, 308))
    for _ in range(30):  # h next to 0
        add(10 ** -rng.uniform(3, 310), 10 ** rng.uniform(-5, 5))
    for _ in range(50):  # the tails, T normal, subnormal and below
        add(rng.uniform(8, 45), 10 ** rng.uniform(-6, 6))
    for _ in range(30):  # far tails, the logarithm
        add(10 ** rng.uniform(1.6, 150), 10 ** rng.uniform(-10, 10))
    for _ in range(20):  # a h next to 1, a small and large
        a = 10 ** rng.uniform(-8, 8)
        add(rng.uniform(0.1, 10) / a, a)
    for _ in range(20):  # a = +-inf
        add(rng.choice([rng.uniform(0, 8), rng.uniform(8, 40), 10 ** -rng.uniform(1, 300)]), math.inf)
    return out


def main():
    with multiprocessing.Pool() as pool:
        rows = [row for row in pool.map(reference, cases(20261226)) if row is not None]
    print("# Owen's T(h, a) and log |T(h, a)| as double-doubles (utils/generate_owens_t_reference.py,")
    print("# mpmath at 100 digits on the angle form): owens_t h a T_hi T_lo logT_hi logT_lo")
    for h, a, *values in rows:
        print("owens_t", repr(h), repr(a), " ".join(v.hex() for v in values))


if __name__ == "__main__":
    main()
