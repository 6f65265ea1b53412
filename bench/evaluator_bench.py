"""Benchmark of the evaluator's batch mode against the same calls made
directly.

200,000 typical lines (bivnor with h, k uniform in [-4, 4], r in
[-0.99, 0.99]) go to `quorvanta` on standard input, output to a file, and
the same cases as a CSV file with a header to `quorvanta csv bivnor`; the
reference is the module's own call over the same doubles in a C loop
(bench/quorvanta_native_loop, timed inside after a warm-up pass).  Rounds
alternate; the ratio is the median over the rounds of that round's time per
line over the loop's time per call in the same round.  The evaluator's time
is the whole process: start, loading the module, reading, parsing, calling
and writing.

usage: /usr/bin/python3 bench/evaluator_bench.py [--build build/default] [--rounds 9]
"""
import argparse
import random
import statistics
import struct
import subprocess
import tempfile
import time
from pathlib import Path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--lines", type=int, default=200_000)
    options = parser.parse_args()
    build = Path(options.build)
    evaluator = build / "quorvanta"
    native_loop = build / "bench" / "quorvanta_native_loop"
    n = options.lines

    generator = random.Random(20261222)
    h = [generator.uniform(-4, 4) for _ in range(n)]
    k = [generator.uniform(-4, 4) for _ in range(n)]
    r = [generator.uniform(-0.99, 0.99) for _ in range(n)]
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        lines = folder / "lines.txt"
        # repr is the shortest decimal that reads back to the same double.
        lines.write_text("".join("bivnor %r %r %r\n" % case for case in zip(h, k, r)))
        cases = folder / "cases.bin"
        cases.write_bytes(struct.pack("%dd" % (3 * n), *h, *k, *r))
        table = folder / "cases.csv"
        table.write_text("h,k,r\n" + "".join("%r,%r,%r\n" % case for case in zip(h, k, r)))
        output = folder / "out.txt"

        def evaluator_round(arguments=(), source_file=lines):
            with open(source_file, "rb") as source, open(output, "wb") as sink:
                start = time.perf_counter()
                subprocess.run([str(evaluator), *arguments], stdin=source, stdout=sink, check=True)
                return (time.perf_counter() - start) / n * 1e9

        def native_round():
            shown = subprocess.run([str(native_loop), str(cases), str(n)], check=True,
                                   capture_output=True, text=True).stdout.split()
            return float(shown[0]), float(shown[1])

        evaluator_round()
        _, native_sum = native_round()
        printed = output.read_text().split("\n")[:-1]
        ours = sum(float(line.split()[0]) for line in printed)
        # The same results, summed in the same order.
        assert len(printed) == n and ours == native_sum, (len(printed), ours, native_sum)
        evaluator_round(("csv", "bivnor"), table)
        rows = output.read_text().split("\n")[1:-1]
        assert len(rows) == n and sum(float(row.split(",")[3]) for row in rows) == native_sum
        rounds = []
        for _ in range(options.rounds):
            batch = evaluator_round()
            direct, _ = native_round()
            csv = evaluator_round(("csv", "bivnor"), table)
            rounds.append((batch, direct, csv))
    print("quorvanta batch and csv modes, %d lines, %d rounds" % (n, options.rounds))
    direct = statistics.median(d for _, d, _ in rounds)
    for name, column in (("batch line", 0), ("csv row   ", 2)):
        ours = statistics.median(case[column] for case in rounds)
        ratio = statistics.median(case[column] / case[1] for case in rounds)
        print("%s vs the module's call   %.3f  (%.1f ns / %.1f ns)" % (name, ratio, ours, direct))


if __name__ == "__main__":
    main()
