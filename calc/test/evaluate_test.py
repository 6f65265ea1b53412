"""The packed extension: its files, the libraries and components of every
platform, the loader's message where a platform's library is missing, and
the Python component's cell calls without an office."""
import os
import subprocess
import sys
import zipfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "pythonpath"))
import quorvanta_calc  # noqa: E402

OXT = os.environ["QUORVANTA_OXT"]
PLATFORMS = {
    "linux-x86_64": ("libquorvanta.so.1", "libquorvanta_accurate.so.1", "X86-64"),
    "linux-aarch64": ("libquorvanta.so.1", "libquorvanta_accurate.so.1", "AArch64"),
    "windows-x86_64": ("Quorvanta.dll", "QuorvantaAccurate.dll", None),
}


def test_the_extension_has_its_files_and_every_platform():
    with zipfile.ZipFile(OXT) as z:
        names = set(z.namelist())
        description = z.read("description.xml").decode()
        for info in z.infolist():
            assert info.date_time == (2000, 1, 1, 0, 0, 0), info.filename
        manifest = z.read("META-INF/manifest.xml").decode()
        components = z.read("quorvanta.components").decode()
    assert {"META-INF/manifest.xml", "description.xml", "quorvanta.rdb", "CalcAddIns.xcu", "quorvanta.components",
            "quorvanta_addin.py", "pythonpath/quorvanta_calc.py", "lib/linux-x86_64/libquorvanta_calc.so"} <= names
    for folder, libraries in PLATFORMS.items():
        for library in libraries[:2]:
            assert "lib/%s/%s" % (folder, library) in names
    assert 'platform value="linux_x86_64,linux_aarch64,windows_x86_64"' in description
    # The compiled component for Linux x86-64 only, the Python one for the
    # other platforms, so that no platform has both.
    assert "uno-components;platform=linux_x86_64\"" in manifest
    assert "type=Python;platform=&quot;linux_aarch64,windows_x86_64&quot;\"" in manifest
    assert 'uri="lib/linux-x86_64/libquorvanta_calc.so"' in components


@pytest.mark.parametrize("folder", sorted(PLATFORMS))
def test_each_platform_library_is_built_for_it_and_exports_the_functions(tmp_path, folder):
    module, accurate, machine = PLATFORMS[folder]
    with zipfile.ZipFile(OXT) as z:
        z.extractall(tmp_path)
    libraries = [(module, ("alnorm", "bivnor", "fastbivnor")),
                 (accurate, tuple(f.symbol for f in quorvanta_calc.FUNCTIONS if f.library == "accurate"))]
    if folder == "linux-x86_64":
        libraries.append(("libquorvanta_calc.so", ("component_getFactory",)))
    for name, symbols in libraries:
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


def test_the_compiled_component_finds_the_bundled_libraries_beside_it(tmp_path):
    with zipfile.ZipFile(OXT) as z:
        z.extractall(tmp_path)
    dynamic = subprocess.run(["readelf", "-d", str(tmp_path / "lib" / "linux-x86_64" / "libquorvanta_calc.so")],
                             check=True, capture_output=True, text=True).stdout
    assert "[libquorvanta.so.1]" in dynamic and "[libquorvanta_accurate.so.1]" in dynamic
    assert "Library runpath: [$ORIGIN]" in dynamic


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


VALUE = quorvanta_calc.VALUE_ERROR
NUM = quorvanta_calc.NUM_ERROR


def bits(x):
    import struct
    return struct.unpack("<Q", struct.pack("<d", x))[0]


@pytest.mark.parametrize("given,selector", [
    (None, 1), ("", 1), (0.0, 0), (1.0, 1), (7.0, 7), (0.75, 0), (-0.75, 0), (-1.5, -1), (True, 1), (False, 0),
    (2147483647.9, 2147483647), (-2147483648.0, -2147483648), (2147483648.0, None), (-2147483649.0, None),
    (float("nan"), None), (float("inf"), None), ("'1", None), ("1", 1), (" -2 ", -2), ("1e0", 1), ("one", None),
    (((0.0,),), 0), ((("1",),), 1), (((None,),), 1), (((0.0, 1.0),), None), (((0.0,), (1.0,)), None)])
def test_a_selector_is_read_as_calc_reads_an_integer(given, selector):
    assert quorvanta_calc.selector(given) == selector


def test_a_cell_call_negates_the_lower_orthant_cuts_the_selector_and_marks_what_is_no_number():
    by_name = {f.calc_name: f for f in quorvanta_calc.FUNCTIONS}
    calls = []

    def scalar(*arguments):
        calls.append(arguments)
        return {(-1.0, -2.0, 0.5): 0.25, (3.0, 0): float("inf"), (3.0, 2): float("nan")}.get(arguments, 0.125)

    lower = quorvanta_calc.cell_function(scalar, by_name["BIVNORMDIST"])
    selected = quorvanta_calc.cell_function(scalar, by_name["ALNORM"])
    plain = quorvanta_calc.cell_function(scalar, by_name["BVN_RECT"])
    assert lower(1.0, 2.0, 0.5) == 0.25
    assert bits(selected(3.0, 0.0)) == bits(NUM) and bits(selected(3.0, 2.9)) == bits(NUM)
    assert bits(selected(3.0, "x")) == bits(VALUE) and calls[-1] == (3.0, 2)  # no call for a bad selector
    assert selected(1.0, None) == 0.125 and calls[-1] == (1.0, 1)
    assert plain(1.0, 2.0, 3.0, 4.0, 0.5) == 0.125 and calls[-1] == (1.0, 2.0, 3.0, 4.0, 0.5)
