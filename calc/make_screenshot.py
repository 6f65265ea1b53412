"""Makes docs/calc_example.png and docs/calc_example.ods: an example sheet
that uses the worksheet functions, computed by headless Calc with the
extension installed, printed by Calc to PDF with its grid and headers, and
rendered by pdftoppm (apt-get install poppler-utils), cut to the sheet.

    QUORVANTA_OXT=build/calc/quorvanta.oxt /usr/bin/python3 calc/make_screenshot.py docs
"""
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "test"))
from office import Office  # noqa: E402

ROWS = [
    ("h", "k", "r", "result", "formula"),
    (1.0, 1.0, 0.5, "=BIVNOR(A2;B2;C2)", None),
    (-1.0, -1.0, 0.5, "=BIVNORMDIST(A3;B3;C3)", None),
    (5.0, 5.0, -0.5, "=BIVNOR(A4;B4;C4)", None),
    (5.0, 5.0, -0.5, "=BVN_SF(A5;B5;C5)", None),
    (-40.0, -40.0, 0.5, "=BVN_LOGCDF(A6;B6;C6)", None),
    (-6.0, None, None, "=ALNORM(A7;0)", None),
    (-6.0, None, None, "=NORM_CDF(A8)", None),
    (1.0, 1.0, 1.5, "=BIVNOR(A9;B9;C9)", None),
    ("one", 1.0, 0.5, "=BIVNOR(A10;B10;C10)", None),
]


def main():
    out = sys.argv[1]
    office = Office(os.environ["QUORVANTA_OXT"])
    try:
        document = office.new_sheet_document()
        sheet = document.Sheets.getByIndex(0)
        for i, row in enumerate(ROWS, start=1):
            for column, value in zip("ABCDE", row):
                cell = sheet.getCellRangeByName("%s%d" % (column, i))
                if isinstance(value, float):
                    cell.setValue(value)
                elif isinstance(value, str):
                    cell.setFormula(value) if value.startswith("=") else cell.setString(value)
            if i > 1:
                sheet.getCellRangeByName("E%d" % i).setFormula("=FORMULA(D%d)" % i)
        # Results with the 15 significant digits that Calc shows at most.
        formats, locale = document.NumberFormats, document.CharLocale
        code = "0.00000000000000E+00"
        key = formats.queryKey(code, locale, False)
        if key == -1:
            key = formats.addNew(code, locale)
        sheet.getCellRangeByName("D2:D%d" % len(ROWS)).NumberFormat = key
        header = sheet.getCellRangeByName("A1:E1")
        header.CharWeight = 150.0  # bold
        for index in range(5):
            sheet.Columns.getByIndex(index).OptimalWidth = True
        # Printed as the screen shows it: the grid, and the row and column
        # headers.
        style = document.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
        style.PrintGrid = True
        style.PrintHeaders = True
        style.HeaderIsOn = False
        style.FooterIsOn = False
        style.IsLandscape = True
        width, height = style.Height, style.Width
        style.Width, style.Height = width, height
        document.calculateAll()
        office.save(document, "calc_example.ods", "calc8")
        pdf = office.save(document, "calc_example.pdf", "calc_pdf_Export")
        document.close(True)
        shutil.copy(office.path("calc_example.ods"), os.path.join(out, "calc_example.ods"))
        stem = os.path.join(office.scratch, "page")
        subprocess.run(["pdftoppm", "-png", "-r", "120", "-singlefile", pdf, stem], check=True)
        page = Image.open(stem + ".png").convert("RGB")
        content = ImageChops.difference(page, Image.new("RGB", page.size, "white")).getbbox()
        left, top, right, bottom = content
        page.crop((max(left - 12, 0), max(top - 12, 0), right + 12, bottom + 12)).save(
            os.path.join(out, "calc_example.png"), optimize=True)
    finally:
        office.close()


if __name__ == "__main__":
    main()
