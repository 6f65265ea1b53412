"""The extension in LibreOffice Calc itself: installed with unopkg into a
fresh profile, its worksheet functions typed into cells of headless Calc,
every result compared bit for bit with the module and the accurate library
called directly.  Each test runs on the extension as shipped (the compiled
component on this platform) and on the tests' build of it with the Python
component, which the other platforms run."""
import ctypes
import math
import os
import random
import struct
import sys
import zipfile

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "pythonpath"))
from office import Office, Profile  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python", "tests"))
from conftest import reference_rows  # noqa: E402  (the table's reader)
import quorvanta_calc  # noqa: E402

module = ctypes.CDLL(os.environ["QUORVANTA_MODULE"])
accurate = ctypes.CDLL(os.environ["QUORVANTA_ACCURATE"])


def native(sheet_function):
    f = getattr(module if sheet_function.library == "module" else accurate, sheet_function.symbol)
    f.restype = ctypes.c_double
    f.argtypes = [ctypes.c_int32 if a.kind == "selector" else ctypes.c_double for a in sheet_function.arguments]
    return f


BY_NAME = {f.calc_name: f for f in quorvanta_calc.FUNCTIONS}
NATIVE = {name: native(sheet_function) for name, sheet_function in BY_NAME.items()}


def expected(name, arguments):
    sheet_function = BY_NAME[name]
    arguments = tuple(int(a) if k.kind == "selector" else a for a, k in zip(arguments, sheet_function.arguments))
    if sheet_function.negate:
        arguments = (-arguments[0], -arguments[1]) + tuple(arguments[2:])
    return NATIVE[name](*arguments)


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


COLUMNS = "ABCDEFGHIJ"
VALUE, NA, NUM, DIV0, PARAMETERS = 519, 32767, 503, 532, 504


@pytest.fixture(scope="module", autouse=True)
def in_a_folder_only_root_enters(tmp_path_factory):
    """As root, the tests run from a folder the office's user cannot enter,
    as from a clone in /root: nothing the office does may depend on it."""
    folder = tmp_path_factory.mktemp("root-only")
    os.chmod(folder, 0o700)
    before = os.getcwd()
    os.chdir(folder)
    yield
    os.chdir(before)


@pytest.fixture(scope="module", params=["compiled", "python"])
def office(request):
    o = Office(os.environ["QUORVANTA_OXT" if request.param == "compiled" else "QUORVANTA_PYTHON_OXT"])
    yield o
    expired = o.expired
    o.close()
    assert not expired, "the office did not finish within its time limit"


@pytest.fixture
def sheet(office):
    document = office.new_sheet_document()
    yield document, document.Sheets.getByIndex(0)
    document.close(True)


def fill(sheet, rows):
    """Values into A1 onwards, one row of cells per case."""
    width = len(rows[0])
    sheet.getCellRangeByName("A1:%s%d" % (COLUMNS[width - 1], len(rows))).setDataArray(
        tuple(tuple(float(v) for v in row) for row in rows))


def formulas(sheet, column, name, width, count, separator=";"):
    cells = tuple(("=%s(%s)" % (name, separator.join("%s%d" % (COLUMNS[j], i + 1) for j in range(width))),)
                  for i in range(count))
    sheet.getCellRangeByName("%s1:%s%d" % (column, column, count)).setFormulaArray(cells)


def column_values(sheet, column, count):
    return [row[0] for row in sheet.getCellRangeByName("%s1:%s%d" % (column, column, count)).getDataArray()]


def inputs(sheet, width, count):
    return [tuple(row) for row in
            sheet.getCellRangeByName("A1:%s%d" % (COLUMNS[width - 1], count)).getDataArray()]


def assert_module_bits(name, rows, values):
    mismatches = [(row, v, expected(name, row)) for row, v in zip(rows, values)
                  if bits(v) != bits(expected(name, row))]
    assert not mismatches, "%d of %d %s cells differ, first %r" % (len(mismatches), len(rows), name,
                                                                  mismatches[:3])


def cell_cases():
    """The reference table's cases that cells can hold (finite, selectors
    in 32 bits), and generated ones over the typical and the hard ranges."""
    rng = random.Random(20261222)
    bivariate = [args for args, _, _ in reference_rows("bivnor") if all(math.isfinite(a) for a in args)]
    bivariate += [(rng.uniform(-6, 6), rng.uniform(-6, 6), rng.uniform(-1, 1)) for _ in range(300)]
    bivariate += [(rng.choice([0.0, 1e-300, -3.5]), rng.uniform(-40, 40), rng.choice([0.999999, -0.7071067811865476]))
                  for _ in range(50)]
    normal = [args for args, _, _ in reference_rows("alnorm") if math.isfinite(args[0])]
    normal += [(rng.uniform(-40, 40), rng.choice([0, 1, 7, -1])) for _ in range(200)]
    return bivariate, normal


BIVARIATE, NORMAL = cell_cases()
ONE_ARGUMENT = [(x,) for x, _ in NORMAL] + [(-1e5,), (1e-310,), (37.5,)]
RECTANGLES = [(a, a + w, b, b + v, r) for (a, b, r), w, v in
              zip(BIVARIATE[:120], [0.5, 1e-3, 3.0] * 40, [2.0, 1e-2, 0.25] * 40) if abs(r) <= 1]
_DRAWS = random.Random(7)
PROBABILITIES = [(_DRAWS.random(),) for _ in range(200)] + [(10.0 ** -k,) for k in range(0, 320, 7)]
OWEN = [(h, k) for h, k, _ in BIVARIATE] + [(40.0, 0.5), (0.3, 1e300), (8.0, -1e-300)]


@pytest.mark.parametrize("name,cases", [
    ("BIVNOR", BIVARIATE), ("BIVNORMDIST", BIVARIATE), ("ALNORM", NORMAL),
    ("NORM_CDF", ONE_ARGUMENT), ("NORM_SF", ONE_ARGUMENT), ("NORM_LOGCDF", ONE_ARGUMENT),
    ("NORM_PDF", ONE_ARGUMENT),
    ("BVN_CDF", BIVARIATE), ("BVN_SF", BIVARIATE), ("BVN_LOGCDF", BIVARIATE),
    ("BVN_LOGSF", BIVARIATE), ("BVN_PDF", BIVARIATE), ("BVN_RECT", RECTANGLES),
    ("NORM_PPF", PROBABILITIES), ("NORM_ISF", PROBABILITIES), ("NORM_LOGPDF", ONE_ARGUMENT),
    ("BVN_LOGPDF", BIVARIATE), ("OWENS_T", OWEN)])
def test_cell_formulas_and_array_formula_give_the_library_bits(sheet, name, cases):
    document, s = sheet
    width = len(cases[0])
    fill(s, cases)
    count = len(cases)
    formulas(s, "K", name, width, count)
    # A selector has no one value in a range of many cells, so the array
    # formula gives it as one value (the upper tail).
    selectors = [j for j, a in enumerate(BY_NAME[name].arguments) if a.kind == "selector"]
    arguments = ";".join("1" if j in selectors else "%s1:%s%d" % (COLUMNS[j], COLUMNS[j], count)
                         for j in range(width))
    s.getCellRangeByName("L1:L%d" % count).setArrayFormula("=%s(%s)" % (name, arguments))
    document.calculateAll()
    rows = inputs(s, width, count)
    for column in "KL":
        if column == "L":
            rows = [tuple(1.0 if j in selectors else v for j, v in enumerate(row)) for row in rows]
        # Cells whose results are not finite numbers hold Calc's #NUM!.
        finite = [i for i, row in enumerate(rows) if math.isfinite(expected(name, row))]
        values = column_values(s, column, count)
        assert_module_bits(name, [rows[i] for i in finite], [values[i] for i in finite])
        for i in set(range(count)) - set(finite):
            assert s.getCellRangeByName("%s%d" % (column, i + 1)).getError() == NUM
    if name == "BIVNOR":
        # The table's own expected bits, where the cell holds the table's
        # argument exactly.
        table = {args: pattern for args, pattern, _ in reference_rows("bivnor")}
        checked = [(row, v) for row, v in zip(rows, column_values(s, "K", count))
                   if row in table and math.isfinite(expected(name, row))]
        assert len(checked) > 20
        assert all(bits(v) == table[row] for row, v in checked)


def errors(s, formula_by_cell):
    for cell, formula in formula_by_cell.items():
        s.getCellRangeByName(cell).setFormula(formula)


def test_bad_cells_give_error_values_and_good_ones_the_module_value(sheet):
    document, s = sheet
    s.getCellRangeByName("A1").setValue(1.0)
    s.getCellRangeByName("A2").setString("one")
    s.getCellRangeByName("A3").setFormula("=1/0")
    s.getCellRangeByName("A5").setValue(2.0 ** 31)
    s.getCellRangeByName("A6").setValue(-(2.0 ** 31))
    s.getCellRangeByName("A7").setValue(0.75)
    errors(s, {
        "B1": "=BIVNOR(A2;1;0.5)",      # text
        "B2": "=BIVNOR(A3;1;0.5)",      # an error cell passes its error on
        "B3": "=ALNORM(1;A5)",          # selector past 2^31 - 1
        "B4": "=ALNORM(1;A6)",          # -2^31 is a selector
        "B5": "=ALNORM(1;A7)",          # 0.75 is cut to 0, as Calc cuts
        "B6": "=BIVNOR(1;1;1.5)",       # |r| > 1: -1, as the DLL gives macros
        "B7": "=bivnor(A1;1;0.5)",      # names as case-insensitive as Calc's own
        "B8": "=NORM_LOGCDF(-1E200)",   # -inf is no cell value
        "B9": "=BVN_CDF(0;0;2)",        # NaN result
        "B10": "=ALNORM(1;TRUE())",
        "B11": '=BIVNOR("1";1;0.5)',    # text that is a number, as Calc reads it
        "B12": "=ALNORM(1)",            # the selector left out: the upper tail
        "B13": "=ALNORM(-2;)",          # left empty: the upper tail too
    })
    s.getCellRangeByName("K1").setValue(1.0)
    s.getCellRangeByName("K2").setString("one")
    s.getCellRangeByName("C1:C3").setArrayFormula("=BIVNOR(K1:K3;1;0.5)")  # text and empty inside a range
    s.getCellRangeByName("D1:D3").setArrayFormula("=BIVNOR(A1:A3;1;0.5)")  # an error cell inside a range
    s.getCellRangeByName("G1:G3").setArrayFormula("=NORM.S.DIST(A1:A3;1)")  # the built-in on the same range
    s.getCellRangeByName("H1:H3").setDataArray(((1.0,), (2.0,), (3.0,)))
    s.getCellRangeByName("I1:J2").setDataArray(((0.5, 1.0), (1.5, -0.25)))
    s.getCellRangeByName("E1:F3").setArrayFormula("=BIVNOR(H1:H3;I1:J2;0.5)")  # shapes 3x1 and 2x2
    s.getCellRangeByName("M1:N3").setArrayFormula("=NORM.DIST(H1:H3;I1:J2;1;1)")  # the built-in's
    document.calculateAll()

    def error(cell):
        return s.getCellRangeByName(cell).getError()

    def value(cell):
        return s.getCellRangeByName(cell).getValue()

    assert error("B1") == VALUE
    assert error("B2") == DIV0
    assert error("B3") == VALUE
    assert bits(value("B4")) == bits(module.alnorm(ctypes.c_double(1.0), ctypes.c_int32(-2 ** 31)))
    assert bits(value("B5")) == bits(NATIVE["ALNORM"](1.0, 0))
    assert value("B6") == -1.0 and error("B6") == 0
    assert bits(value("B7")) == bits(NATIVE["BIVNOR"](1.0, 1.0, 0.5))
    assert error("B8") == NUM and error("B9") == NUM
    assert bits(value("B10")) == bits(NATIVE["ALNORM"](1.0, 1))
    assert error("B11") == 0 and bits(value("B11")) == bits(NATIVE["BIVNOR"](1.0, 1.0, 0.5))
    assert error("B12") == 0 and bits(value("B12")) == bits(NATIVE["ALNORM"](1.0, 1))
    assert error("B13") == 0 and bits(value("B13")) == bits(NATIVE["ALNORM"](-2.0, 1))
    assert bits(value("C1")) == bits(NATIVE["BIVNOR"](1.0, 1.0, 0.5))
    # Text inside a range is #VALUE!; an empty cell is 0, as Calc's own
    # functions read it there.
    assert error("C2") == VALUE
    assert error("C3") == 0 and bits(value("C3")) == bits(NATIVE["BIVNOR"](0.0, 1.0, 0.5))
    # Each cell of the range on its own, as for the built-in: the value,
    # text's #VALUE! and the error cell's own error.
    assert [error(c) for c in ("G1", "G2", "G3")] == [0, VALUE, DIV0]
    assert [error(c) for c in ("D1", "D2", "D3")] == [0, VALUE, DIV0]
    assert bits(value("D1")) == bits(NATIVE["BIVNOR"](1.0, 1.0, 0.5))
    # Cells of the larger shape that the 3x1 range spreads to, and the
    # built-in's error where the 2x2 range has no cell.
    assert error("M3") != 0 and (error("E3"), error("F3")) == (error("M3"), error("N3"))
    assert bits(value("E1")) == bits(NATIVE["BIVNOR"](1.0, 0.5, 0.5))
    assert bits(value("F2")) == bits(NATIVE["BIVNOR"](2.0, -0.25, 0.5))


def test_cells_are_read_as_calcs_own_functions_read_them(sheet):
    """Empty cells, numbers stored as text, booleans, dates, text and an
    empty string, alone and inside a range: where NORM.S.DIST gives an
    error, so does NORM_CDF, and where it gives a value, NORM_CDF gives the
    library's at the number Calc reads (0 for an empty cell)."""
    document, s = sheet
    contents = [None, "'0.5", "=TRUE()", "=DATE(2026;1;2)", "'abc", "'-1.25e-1", "' 2", '=""', "'2026-01-02"]
    numbers = [0.0, 0.5, 1.0, 46024.0, None, -0.125, 2.0, None, 46024.0]
    for i, content in enumerate(contents):
        if content is not None:
            s.getCellRangeByName("A%d" % (i + 1)).setFormula(content)
        s.getCellRangeByName("B%d" % (i + 1)).setFormula("=NORM.S.DIST(A%d;1)" % (i + 1))
        s.getCellRangeByName("C%d" % (i + 1)).setFormula("=NORM_CDF(A%d)" % (i + 1))
        s.getCellRangeByName("F%d" % (i + 1)).setFormula("=BIVNORMDIST(A%d;A%d;0.25)" % (i + 1, i + 1))
    n = len(contents)
    s.getCellRangeByName("D1:D%d" % n).setArrayFormula("=NORM.S.DIST(A1:A%d;1)" % n)
    s.getCellRangeByName("E1:E%d" % n).setArrayFormula("=NORM_CDF(A1:A%d)" % n)
    s.getCellRangeByName("G1:G%d" % n).setArrayFormula("=BIVNORMDIST(A1:A%d;A1:A%d;0.25)" % (n, n))
    document.calculateAll()
    for i, number in enumerate(numbers):
        row = i + 1
        for builtin, ours, lower in (("B", "C", "F"), ("D", "E", "G")):
            theirs = s.getCellRangeByName("%s%d" % (builtin, row))
            cell, orthant = (s.getCellRangeByName("%s%d" % (c, row)) for c in (ours, lower))
            where = "%r in %s" % (contents[i], "a range" if builtin == "D" else "one cell")
            assert (cell.getError() != 0) == (theirs.getError() != 0), where
            assert (orthant.getError() != 0) == (theirs.getError() != 0), where
            if theirs.getError() == 0:
                assert number is not None, where
                assert bits(cell.getValue()) == bits(NATIVE["NORM_CDF"](number)), where
                assert bits(orthant.getValue()) == bits(NATIVE["BIVNOR"](-number, -number, 0.25)), where


def test_a_range_where_one_value_is_expected_takes_the_formulas_own_row_or_column(sheet):
    """Implicit intersection, as Calc's own functions do it: filled down
    beside a column range, each row its own cell; beside a row range, each
    column its own; outside the range's rows or columns the built-in's
    error.  Inside an array formula, every cell."""
    document, s = sheet
    xs = [-1.5, -0.25, 0.0, 0.5, 2.75]
    s.getCellRangeByName("A1:A5").setDataArray(tuple((x,) for x in xs))
    s.getCellRangeByName("D10:H10").setDataArray((tuple(xs),))
    for row in range(1, 8):
        s.getCellRangeByName("B%d" % row).setFormula("=NORM_CDF($A$1:$A$5)")
        s.getCellRangeByName("C%d" % row).setFormula("=NORM.S.DIST($A$1:$A$5;1)")
        s.getCellRangeByName("E%d" % row).setFormula("=BVN_CDF($A$1:$A$5;0.5;0.25)")
        s.getCellRangeByName("F%d" % row).setFormula("=ALNORM($A$1:$A$5;0)")
    for column in "CDEFGHI":
        s.getCellRangeByName("%s11" % column).setFormula("=BIVNORMDIST(D$10:H$10;1;-0.5)")
        s.getCellRangeByName("%s12" % column).setFormula("=NORM.S.DIST(D$10:H$10;1)")
    document.calculateAll()
    for row in range(1, 8):
        theirs = s.getCellRangeByName("C%d" % row)
        for column, f in (("B", lambda x: NATIVE["NORM_CDF"](x)), ("E", lambda x: NATIVE["BVN_CDF"](x, 0.5, 0.25)),
                          ("F", lambda x: NATIVE["ALNORM"](x, 0))):
            ours = s.getCellRangeByName("%s%d" % (column, row))
            assert ours.getError() == theirs.getError(), (column, row)
            if row <= 5:
                assert theirs.getError() == 0 and bits(ours.getValue()) == bits(f(xs[row - 1])), (column, row)
    assert s.getCellRangeByName("B7").getError() == VALUE
    for i, column in enumerate("CDEFGHI"):
        theirs, ours = (s.getCellRangeByName("%s%d" % (column, row)) for row in (12, 11))
        assert ours.getError() == theirs.getError(), column
        if column in "DEFGH":
            assert bits(ours.getValue()) == bits(NATIVE["BIVNOR"](-xs[i - 1], -1.0, -0.5)), column
    assert s.getCellRangeByName("C11").getError() == VALUE


def test_a_whole_column_and_a_range_selector(sheet):
    """A whole column in an array formula's SUMPRODUCT gives the built-in's
    sum (its empty cells are 0).  A selector given as a range of more than
    one cell has no one value (Calc passes the whole range): #VALUE!, and
    a range of one cell is that cell."""
    document, s = sheet
    s.getCellRangeByName("A1:A3").setDataArray(((0.5,), (-1.0,), (2.0,)))
    s.getCellRangeByName("B1").setArrayFormula("=SUMPRODUCT(NORM_CDF(A:A))")
    s.getCellRangeByName("B2").setFormula("=SUMPRODUCT(NORM.S.DIST(A:A;1))")
    s.getCellRangeByName("B3").setFormula("=SUMPRODUCT(NORM_CDF(A1:A3))")
    s.getCellRangeByName("F3").setFormula("=SUMPRODUCT(EFFECT_ADD(A1:A3;4))")  # Calc's own add-in
    s.getCellRangeByName("G3").setFormula("=EFFECT_ADD(A3;4)")
    s.getCellRangeByName("C1").setFormula("=ALNORM(1;A1:A2)")
    s.getCellRangeByName("C2").setFormula("=ALNORM(1;D1:D1)")
    s.getCellRangeByName("D1").setValue(0.0)
    s.getCellRangeByName("E1:E3").setArrayFormula("=ALNORM(A1:A3;0)")
    document.calculateAll()
    total, builtin = (s.getCellRangeByName(c).getValue() for c in ("B1", "B2"))
    assert s.getCellRangeByName("B1").getError() == 0
    assert abs(total - builtin) <= 1e-9 and total > 2 ** 19
    # Outside an array formula Calc hands an add-in's number arguments no
    # array, even inside SUMPRODUCT: the range meets the formula's row, as
    # for the office's own Analysis add-in.
    assert bits(s.getCellRangeByName("B3").getValue()) == bits(NATIVE["NORM_CDF"](2.0))
    assert s.getCellRangeByName("F3").getValue() == s.getCellRangeByName("G3").getValue()
    assert s.getCellRangeByName("C1").getError() == VALUE
    assert bits(s.getCellRangeByName("C2").getValue()) == bits(NATIVE["ALNORM"](1.0, 0))
    assert [bits(v) for v in column_values(s, "E", 3)] == [bits(NATIVE["ALNORM"](x, 0)) for x in (0.5, -1.0, 2.0)]


def test_the_function_wizard_lists_every_function_and_alnorms_selector_as_optional(office):
    descriptions = office.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.sheet.FunctionDescriptions", office.context)
    listed = {}
    for i in range(descriptions.getCount()):
        properties = {p.Name: p.Value for p in descriptions.getByIndex(i)}
        listed[properties["Name"]] = properties
    for name, sheet_function in BY_NAME.items():
        assert name in listed, name
        arguments = listed[name]["Arguments"]
        assert [a.Name for a in arguments] == [a.name for a in sheet_function.arguments], name
        assert [a.IsOptional for a in arguments] == [name == "ALNORM" and a.name == "upper"
                                                     for a in sheet_function.arguments], name
        assert listed[name]["Description"] == sheet_function.description, name


def test_ods_and_xlsx_saved_and_opened_again_still_compute(office, sheet):
    document, s = sheet
    cases = BIVARIATE[:200]
    fill(s, cases)
    formulas(s, "D", "BIVNOR", 3, len(cases))
    formulas(s, "E", "BIVNORMDIST", 3, len(cases))
    formulas(s, "F", "BVN_CDF", 3, len(cases))
    s.getCellRangeByName("G1:G%d" % len(cases)).setFormulaArray(
        tuple(("=ALNORM(A%d;1)" % (i + 1),) for i in range(len(cases))))
    document.calculateAll()
    office.save(document, "cases.ods", "calc8")
    xlsx = office.save(document, "cases.xlsx", "Calc Office Open XML")

    # Calc writes the add-in's own full names into the .xlsx.
    with zipfile.ZipFile(xlsx) as z:
        sheet_xml = z.read("xl/worksheets/sheet1.xml").decode()
    assert "ORG.QUORVANTA.CALC.QUORVANTAADDIN.BIVNOR(A1,B1,C1)</f>" in sheet_xml

    for name in ("cases.ods", "cases.xlsx"):
        reopened = office.open(name)
        try:
            t = reopened.Sheets.getByIndex(0)
            reopened.calculateAll()
            rows = inputs(t, 3, len(cases))
            # LibreOffice 7.4 writes cell values to both formats with 15
            # significant digits (its own rounding of them), so the file
            # holds rounded inputs, and the results are those of the rounded
            # inputs.
            assert all(abs(a - b) <= 5e-15 * abs(b) for row, case in zip(rows, cases) for a, b in zip(row, case))
            assert sum(row != tuple(case) for row, case in zip(rows, cases)) > len(cases) // 2, name
            for column, function in zip("DEF", ("BIVNOR", "BIVNORMDIST", "BVN_CDF")):
                values = column_values(t, column, len(cases))
                keep = [i for i, row in enumerate(rows) if math.isfinite(expected(function, row))]
                assert_module_bits(function, [rows[i] for i in keep], [values[i] for i in keep])
            assert_module_bits("ALNORM", [(row[0], 1) for row in rows], column_values(t, "G", len(cases)))
        finally:
            reopened.close(True)


@pytest.mark.xfail(strict=True, reason="LibreOffice 7.4's .xlsx import does not map the plain names of an "
                   "extension's functions (their compatibility names) to the add-in: #NAME?")
def test_a_workbook_written_by_excel_with_the_vba_functions_computes(office):
    """A minimal .xlsx as Excel writes it for a workbook whose formulas call
    the VBA module's worksheet functions (plain names, comma separators),
    with stale cached results that Calc must not keep."""
    path = office.path("from_excel.xlsx")
    write_excel_workbook(path, [
        ("A1", 0.25), ("B1", -1.5), ("C1", 0.7071067811865476),
        ("D1", "BIVNOR(A1,B1,C1)"), ("E1", "ALNORM(B1,0)"), ("F1", "BIVNORMDIST(A1,B1,C1)"),
        ("G1", "BVN_CDF(A1,B1,C1)")])
    document = office.open("from_excel.xlsx")
    try:
        document.calculateAll()
        s = document.Sheets.getByIndex(0)
        h, k, r = 0.25, -1.5, 0.7071067811865476
        assert bits(s.getCellRangeByName("D1").getValue()) == bits(expected("BIVNOR", (h, k, r)))
        assert bits(s.getCellRangeByName("E1").getValue()) == bits(expected("ALNORM", (k, 0)))
        assert bits(s.getCellRangeByName("F1").getValue()) == bits(expected("BIVNORMDIST", (h, k, r)))
        assert bits(s.getCellRangeByName("G1").getValue()) == bits(expected("BVN_CDF", (h, k, r)))
    finally:
        document.close(True)


def write_excel_workbook(path, cells):
    """A one-sheet .xlsx: numbers as values, strings as formulas (each with
    a cached value of 0, as a file saved without recalculation has)."""
    def cell(reference, content):
        if isinstance(content, str):
            return '<c r="%s"><f>%s</f><v>0</v></c>' % (reference, content)
        return '<c r="%s"><v>%r</v></c>' % (reference, content)
    row = "".join(cell(ref, content) for ref, content in cells)
    files = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/'
            'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
            'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData><row r="1">%s</row></sheetData></worksheet>' % row,
    }
    with zipfile.ZipFile(path, "w") as z:
        for name, text in files.items():
            z.writestr(name, text)
    os.chmod(path, 0o644)


def test_unopkg_adds_lists_and_removes_the_extension():
    profile = Profile(os.environ["QUORVANTA_OXT"])
    try:
        listed = profile.unopkg("list")
        assert "Identifier: org.quorvanta.calc" in listed and "is registered: yes" in listed
        profile.unopkg("remove", "org.quorvanta.calc")
        assert "org.quorvanta.calc" not in profile.unopkg("list")
    finally:
        profile.remove()
