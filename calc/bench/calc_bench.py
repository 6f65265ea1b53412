"""Calc's recalculation of 10^5 rows of typical cases, per cell, against
Calc's own NORM.S.DIST over the same cells, in alternating rounds within
one office:

  * one formula per cell, filled down (=NORM_CDF(A1), =BIVNOR(A1;B1;C1));
  * one array formula over the column ({=NORM_CDF(A1:A100000)}, ...).

Each function's figure is the median over the rounds of its time over the
built-in's in the same form and round.

    QUORVANTA_OXT=build/calc/quorvanta.oxt /usr/bin/python3 calc/bench/calc_bench.py [--rows 100000] [--rounds 9]

QUORVANTA_OXT=build/calc/calc/quorvanta-python.oxt measures the Python
component, which the platforms without a compiled one run.
"""
import argparse
import os
import random
import statistics
import sys
import time

import uno

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test"))
from office import Office  # noqa: E402

# Each function's formula filled down and as one array formula.
FORMULAS = {
    "NORM.S.DIST": ("=NORM.S.DIST(A1;1)", "=NORM.S.DIST(A1:A{n};1)"),
    "NORM_CDF": ("=NORM_CDF(A1)", "=NORM_CDF(A1:A{n})"),
    "BIVNOR": ("=BIVNOR(A1;B1;C1)", "=BIVNOR(A1:A{n};B1:B{n};C1:C{n})"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=9)
    options = parser.parse_args()
    n = options.rows
    rng = random.Random(1)
    cases = [(rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-0.99, 0.99)) for _ in range(n)]

    office = Office(os.environ["QUORVANTA_OXT"], time_limit=3600)
    try:
        documents = {}
        for i, form in enumerate(("filled", "array")):
            for name, texts in FORMULAS.items():
                document = office.new_sheet_document()
                # Recalculated only when asked: otherwise every formula set
                # recalculates the sheet.
                document.enableAutomaticCalculation(False)
                sheet = document.Sheets.getByIndex(0)
                sheet.getCellRangeByName("A1:C%d" % n).setDataArray(cases)
                if form == "array":
                    sheet.getCellRangeByName("D1:D%d" % n).setArrayFormula(texts[i].format(n=n))
                else:
                    sheet.getCellRangeByName("D1").setFormula(texts[i])
                    sheet.getCellRangeByName("D1:D%d" % n).fillAuto(
                        uno.Enum("com.sun.star.sheet.FillDirection", "TO_BOTTOM"), 1)
                document.calculateAll()
                assert sheet.getCellRangeByName("D%d" % n).getError() == 0, (name, form)
                documents[form, name] = document
        times = {key: [] for key in documents}
        for _ in range(options.rounds):
            for key, document in documents.items():
                start = time.perf_counter()
                document.calculateAll()
                times[key].append((time.perf_counter() - start) * 1e9 / n)
    finally:
        office.close()
    print("%d rows, %d rounds, ns per cell (median of the rounds), and the ratio to NORM.S.DIST's cell "
          "in the same form and round:" % (n, options.rounds))
    for form, name in documents:
        ratios = sorted(t / b for t, b in zip(times[form, name], times[form, "NORM.S.DIST"]))
        print("  %-6s %-12s %7.0f ns  %5.2f x  (rounds: %s)"
              % (form, name, statistics.median(times[form, name]), statistics.median(ratios),
                 ", ".join("%.2f" % r for r in ratios)))


if __name__ == "__main__":
    main()
