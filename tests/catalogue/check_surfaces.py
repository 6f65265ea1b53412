"""Checks every front end's hand-written list of functions against the
catalogue (src/catalogue/functions.json): each function of the catalogue is
declared where its front end declares functions, and nothing is declared
there that the catalogue lacks.  Prints what disagrees and exits 1.

    python3 check_surfaces.py REPOSITORY [--without NAME]

--without leaves a function out of the catalogue, to show that the check
finds a surface that has more than the catalogue.
"""
import json
import re
import runpy
import sys
from pathlib import Path


def declared(pattern, text):
    return set(re.findall(pattern, text, re.MULTILINE))


def main():
    root = Path(sys.argv[1])
    without = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--without" else None
    functions = [f for f in json.loads((root / "src/catalogue/functions.json").read_text())["functions"]
                 if f["name"] != without]
    read = lambda path: (root / path).read_text(encoding="utf-8")
    problems = []

    def compare(surface, expected, found):
        for name in sorted(expected - found):
            problems.append("%s: lacks %s" % (surface, name))
        for name in sorted(found - expected):
            problems.append("%s: has %s, which the catalogue lacks" % (surface, name))

    module = {f["symbol"] for f in functions if f["family"] == "module"}
    accurate = {f["symbol"] for f in functions if f["family"] == "accurate"}
    compare("include/quorvanta.h", module,
            declared(r"^QUORVANTA_API\s+double\s+(?:QUORVANTA_CALL\s+)?(\w+)\s*\(", read("include/quorvanta.h")))
    compare("src/module/exports.map", module, declared(r"^\s+(\w+);", read("src/module/exports.map")))
    compare("src/module/quorvanta.def", module, declared(r"^\s+(\w+)\s+@\d+", read("src/module/quorvanta.def")))
    compare("include/quorvanta_accurate.h", accurate,
            declared(r"^QUORVANTA_ACCURATE_API\s+\w+\s+(quorvanta_\w+)\(", read("include/quorvanta_accurate.h")))

    python = {f["python"] for f in functions if f["python"]}
    aliases = {alias for f in functions for alias in f.get("python_aliases", [])}
    init = read("python/quorvanta/__init__.py")
    all_names = set(re.findall(r'"(\w+)"', re.search(r"__all__ = \[(.*?)\]", init, re.S).group(1)))
    compare("python/quorvanta/__init__.py __all__", python | aliases | {"__version__"}, all_names)
    compare("python/quorvanta/__init__.py", python, declared(r"^def ([a-z]\w+)\(", init))
    # The stubs are written from the catalogue (python/generate_stubs.py);
    # what they declare must be what the package defines.
    stub = runpy.run_path(str(root / "python" / "generate_stubs.py"))["stub_text"](functions)
    compare("python/generate_stubs.py", declared(r"^def ([a-z]\w+)\(", init), declared(r"^def ([a-z]\w+)\(", stub))
    compare("python/quorvanta/__init__.py aliases", aliases, declared(r"^(\w+) = \w+$", init) - {"__all__"})
    compare("python/generate_stubs.py aliases", aliases, declared(r"^(\w+) = \w+$", stub))

    r = {re.match(r"(\w+)\(", f["r"]).group(1) for f in functions if f["r"]}
    namespace = re.search(r"export\((.*?)\)", read("r/NAMESPACE"), re.S).group(1)
    compare("r/NAMESPACE", r, {n.strip() for n in namespace.split(",")})

    # The TypeScript declarations: the module's functions by hand, the
    # accurate family's written by the build where the sources mark them.
    js = {f["js"] for f in functions if f["js"] and f["family"] == "module"}
    js_arrays = {name + "Array" for name in js if name != "fastbivnor"}
    helpers = {"init", "initSync", "initAccurate", "initAccurateSync", "wasmModule", "accurateWasmModule",
               "bitPattern", "shortestDecimal"}
    declarations = read("js/quorvanta.d.ts")
    compare("js/quorvanta.d.ts", js | js_arrays,
            declared(r"^export declare function (\w+)", declarations) - helpers)
    asynchronous_text = read("js/quorvanta-async.d.ts")
    asynchronous = re.search(r"export interface Async \{(.*?)\n\}", asynchronous_text, re.S).group(1)
    compare("js/quorvanta-async.d.ts", js | js_arrays,
            declared(r"^  (\w+)[(:]", asynchronous) - {"terminate"})
    for file, text, marker in (
            ("js/quorvanta.d.ts", declarations, "/* The accurate family, each function and its array form, from the catalogue: */"),
            ("js/quorvanta-async.d.ts", asynchronous, "/* the accurate family's functions and array forms, from the catalogue */"),
            ("js/quorvanta-async.d.ts", asynchronous_text, "/* every function's export, from the catalogue */")):
        if marker not in text:
            problems.append("%s: lacks the mark where the build writes the catalogue's declarations" % file)

    for problem in problems:
        print(problem)
    print("%d functions of the catalogue; %d disagreements" % (len(functions), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
