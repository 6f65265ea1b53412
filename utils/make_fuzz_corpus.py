#!/usr/bin/python3
"""Writes the fuzzer's seed corpus, tests/fuzz/corpus/, from the reference
table tests/cases/reference_values.inc: one 44-byte input per row (x and
upper, then h, k and r, then a math argument), little-endian.

usage: utils/make_fuzz_corpus.py
"""
import math
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "tests", "cases", "reference_values.inc")
CORPUS = os.path.join(HERE, "..", "tests", "fuzz", "corpus")


def value(text):
    text = text.strip()
    text = text.replace("-NAN", "-nan").replace("NAN", "nan").replace("INFINITY", "inf")
    if "0x" in text:
        return float.fromhex(text)
    if text in ("nan", "-nan"):
        return -math.nan if text.startswith("-") else math.nan
    return float(text)


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in os.listdir(CORPUS):
        os.remove(os.path.join(CORPUS, name))
    rows = []
    for line in open(TABLE):
        m = re.match(r"QV_ALNORM\((.*?), (.*?), 0x", line)
        if m:
            upper = eval(m.group(2))  # an integer literal such as (-2147483647 - 1)
            rows.append((value(m.group(1)), upper, 0.0, 0.0, 0.0))
        m = re.match(r"QV_BIVNOR\((.*?), (.*?), (.*?), 0x", line)
        if m:
            rows.append((1.0, 1, value(m.group(1)), value(m.group(2)), value(m.group(3))))
    for i, (x, upper, h, k, r) in enumerate(rows):
        data = struct.pack("<di", x, upper) + struct.pack("<dddd", h, k, r, -(i % 90) - 0.5)
        with open(os.path.join(CORPUS, "case-%03d" % i), "wb") as f:
            f.write(data)
    print("%d inputs in %s" % (len(rows), os.path.normpath(CORPUS)))


if __name__ == "__main__":
    main()
