"""Prints a few results of Quorvanta with their bit patterns."""
import struct

import numpy as np

import quorvanta_ctypes as quorvanta


def bits(value):
    return "0x%016X" % struct.unpack("<Q", struct.pack("<d", value))[0]


print("alnorm(1, 1) =", repr(quorvanta.alnorm(1, 1)), bits(quorvanta.alnorm(1, 1)))
print("bivnor(1, 1, 0.5) =", repr(quorvanta.bivnor(1, 1, 0.5)), bits(quorvanta.bivnor(1, 1, 0.5)))
print("fastbivnor(1, -0.2, 0.6) =", bits(quorvanta.fastbivnor(1, -0.2, 0.6)))
grid = quorvanta.bivnor(np.array([1.0, -1.0]), np.array([-1.0, 1.0]), 0.5)
print("bivnor([1, -1], [-1, 1], 0.5) =", " ".join(bits(v) for v in grid))
print("alnorm([-1, 0, 1], 0) =", " ".join(bits(v) for v in quorvanta.alnorm([-1.0, 0.0, 1.0], 0)))
