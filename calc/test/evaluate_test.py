"""The packed extension: its files, the libraries of every platform, and
the loader's message where a platform's library is missing."""
import os
import subprocess
import sys
import zipfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "pythonpath"))
import quorvanta_calc  # noqa: E402

OXT = os.environ["QUORVANTA_OXT"]
PLATFORMS = {
    "linux-x86_64": ("libquorvanta.so.1", "libquorvanta_accurate.so.1", "libquorvanta_calc_cells.so.1", "X86-64"),
    "linux-aarch64": ("libquorvanta.so.1", "libquorvanta_accurate.so.1", "libquorvanta_calc_cells.so.1",
                      "AArch64"),
    "windows-x86_64": ("Quorvanta.dll", "QuorvantaAccurate.dll", "QuorvantaCells.dll", None),
}
LOOPS = ("quorvanta_cells_1", "quorvanta_cells_selector", "quorvanta_cells_2", "quorvanta_cells_3", "quorvanta_cells_5")


def test_the_extension_has_its_files_and_every_platform():
    with zipfile.ZipFile(OXT) as z:
        names = set(z.namelist())
        description = z.read("description.xml").decode()
        for info in z.infolist():
            assert info.date_time == (2000, 1, 1, 0, 0, 0), info.filename
    assert {"META-INF/manifest.xml", "description.xml", "quorvanta.rdb", "CalcAddIns.xcu",
            "quorvanta_addin.py", "pythonpath/quorvanta_calc.py"} <= names
    for folder, libraries in PLATFORMS.items():
        for library in libraries[:3]:
            assert "lib/%s/%s" % (folder, library) in names
    assert 'platform value="linux_x86_64,linux_aarch64,windows_x86_64"' in description


@pytest.mark.parametrize("folder", sorted(PLATFORMS))
def test_each_platform_library_is_built_for_it_and_exports_the_functions(tmp_path, folder):
    module, accurate, cells, machine = PLATFORMS[folder]
    with zipfile.ZipFile(OXT) as z:
        z.extractall(tmp_path)
    for name, symbols in ((module, ("alnorm", "bivnor", "fastbivnor")),
                          (accurate, tuple(f.symbol for f in quorvanta_calc.FUNCTIONS if f.library == "accurate")),
                          (cells, LOOPS)):
        path = tmp_path / "lib" / folder / name
        if machine is None:
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(path)], check=True,
                                  capture_output=True, text=True).stdout
            assert "pei-x86-64" in dump
            exported = dump
        else:
            header = subprocess.run(["readelf", "-h", str(path)], check=True, capture_output=True, text=True).stdout
            assert machine in header
            exported = subprocess.run(["readelf", "--dyn-syms", "-W", str(path)], check=True,
                                      capture_output=True, text=True).stdout
        for symbol in symbols:
            assert " %s" % symbol in exported, (name, symbol)


def test_a_missing_library_is_named_in_the_error(tmp_path):
    library = quorvanta_calc.Library(str(tmp_path))
    with pytest.raises(OSError, match="no library for this platform .*libquorvanta"):
        library.function(quorvanta_calc.FUNCTIONS[0])


def test_every_description_is_in_english_german_french_and_spanish():
    """The Function Wizard's texts: each function's and each argument's
    description in every language of the catalogue's translations, none
    empty, the translations not the English text."""
    import xml.etree.ElementTree as ElementTree
    with zipfile.ZipFile(OXT) as z:
        root = ElementTree.fromstring(z.read("CalcAddIns.xcu"))
    name = "{http://openoffice.org/2001/registry}name"
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    functions = root.find("node").find("node").find("node")  # AddInInfo / the add-in / AddInFunctions
    seen = 0
    for function in functions:
        descriptions = [function.find("prop[@%s='Description']" % name)]
        descriptions += [p.find("prop[@%s='Description']" % name) for p in function.find("node")]
        for description in descriptions:
            texts = {value.get(lang): value.text for value in description}
            assert set(texts) == {"en-US", "de", "fr", "es"}, function.get(name)
            assert all(texts.values()), function.get(name)
            assert texts["de"] != texts["en-US"] or len(texts["en-US"]) < 12, (function.get(name), texts)
        seen += 1
    assert seen == len(quorvanta_calc.FUNCTIONS)
