"""Calc's recalculation of a sheet of typical bivnor cases, per cell,
against the module's own call on the same cases, in alternating rounds:

  * the range form: one array formula over the whole column;
  * one formula per cell.

    QUORVANTA_OXT=build/calc/quorvanta.oxt /usr/bin/python3 calc/bench/calc_bench.py \
        build/calc/calc_module_loop [--rows 100000] [--rounds 5]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time

import uno

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test"))
from office import Office  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module_loop")
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--forms", default="range,cells", help="range, cells or both (range,cells)")
    options = parser.parse_args()
    rng = random.Random(1)
    cases = [(rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-0.99, 0.99)) for _ in range(options.rows)]
    text = "".join("%r %r %r\n" % case for case in cases)
    n = options.rows

    office = Office(os.environ["QUORVANTA_OXT"], time_limit=3600)
    try:
        documents = {}
        forms = options.forms.split(",")
        for form in forms:
            setup = time.perf_counter()
            document = office.new_sheet_document()
            # Recalculated only when asked: otherwise every formula set
            # recalculates the sheet.
            document.enableAutomaticCalculation(False)
            sheet = document.Sheets.getByIndex(0)
            sheet.getCellRangeByName("A1:C%d" % n).setDataArray(cases)
            if form == "range":
                sheet.getCellRangeByName("D1:D%d" % n).setArrayFormula("=BIVNOR(A1:A%d;B1:B%d;C1:C%d)" % (n, n, n))
            else:
                # One formula filled down, as a user would make the column.
                sheet.getCellRangeByName("D1").setFormula("=BIVNOR(A1;B1;C1)")
                sheet.getCellRangeByName("D1:D%d" % n).fillAuto(uno.Enum("com.sun.star.sheet.FillDirection",
                                                                         "TO_BOTTOM"), 1)
            document.calculateAll()
            last = sheet.getCellRangeByName("D%d" % n)
            assert last.getError() == 0, form
            assert form == "range" or last.getFormula().endswith("(A%d;B%d;C%d)" % (n, n, n))
            documents[form] = document
            print("%s: sheet made and computed in %.1f s" % (form, time.perf_counter() - setup), flush=True)
        times = {form: [] for form in forms + ["module"]}
        for _ in range(options.rounds):
            for form, document in documents.items():
                start = time.perf_counter()
                document.calculateAll()
                times[form].append((time.perf_counter() - start) * 1e9 / n)
            module = subprocess.run([options.module_loop, "3"], input=text, capture_output=True, text=True,
                                    check=True)
            times["module"].append(float(module.stdout))
    finally:
        office.close()
    # Each round's time over the module's in the same round; the median
    # of those ratios is the figure.
    print("%d rows, %d rounds, ns per cell (median of the rounds):" % (n, options.rounds))
    for form in forms:
        ratios = sorted(t / m for t, m in zip(times[form], times["module"]))
        print("  %-6s %9.0f ns  %6.1f x the module's call (rounds: %s)"
              % (form, statistics.median(times[form]), statistics.median(ratios),
                 ", ".join("%.1f" % r for r in ratios)))
    print("  module %9.1f ns" % statistics.median(times["module"]))


if __name__ == "__main__":
    main()
