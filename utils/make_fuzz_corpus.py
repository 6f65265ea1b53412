#!/usr/bin/python3
"""Writes the fuzzer's seed corpus, tests/fuzz/corpus/, from the shared
table of reference values, tests/cases/reference_values.txt: one 44-byte
input per case (x and upper, then h, k and r, then a math argument),
little-endian, with the table's bit patterns as they are (NaN payloads
included).

usage: utils/make_fuzz_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "tests", "cases", "reference_values.txt")
CORPUS = os.path.join(HERE, "..", "tests", "fuzz", "corpus")
ONE = struct.pack("<d", 1.0)
ZERO = struct.pack("<d", 0.0)


def pattern(word):
    """The eight little-endian bytes of a bits:HEX argument."""
    assert word.startswith("bits:") and len(word) == 21, word
    return int(word[5:], 16).to_bytes(8, "little")


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in os.listdir(CORPUS):
        if name.startswith("case-"):  # inputs added by hand stay
            os.remove(os.path.join(CORPUS, name))
    rows = []
    for line in open(TABLE, encoding="ascii"):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "alnorm":
            rows.append(pattern(words[1]) + struct.pack("<i", int(words[2])) + ZERO * 3)
        elif words[0] == "bivnor":
            rows.append(ONE + struct.pack("<i", 1) + b"".join(pattern(w) for w in words[1:4]))
        else:
            raise ValueError("not a case of the table: " + line)
    for i, row in enumerate(rows):
        with open(os.path.join(CORPUS, "case-%03d" % i), "wb") as f:
            f.write(row + struct.pack("<d", -(i % 90) - 0.5))
    print("%d inputs in %s" % (len(rows), os.path.normpath(CORPUS)))


if __name__ == "__main__":
    main()
