"""Writes the add-in's interface (IDL), the compiled component's methods
(quorvanta_methods.inc) and the function descriptions for Calc
(CalcAddIns.xcu) from the table of worksheet functions, the descriptions
in English and in the languages of the catalogue's translations.json (the
Function Wizard shows the office's language, English where it has none).

    python3 generate.py OUTPUT_DIRECTORY
"""
import json
import os
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "src", "pythonpath"))
import quorvanta_calc  # noqa: E402

IMPLEMENTATION = "org.quorvanta.calc.QuorvantaAddIn"


def idl():
    lines = ["// The worksheet functions of the Quorvanta add-in: each method is one",
             "// cell's call.",
             "module org { module quorvanta { module calc {",
             "interface XQuorvanta : com::sun::star::uno::XInterface {"]
    for f in quorvanta_calc.FUNCTIONS:
        # A number is a double, for which Calc takes a range's cell in the
        # formula's row or column (or calls once for each cell of an array
        # formula) and converts cells as for its own functions.  A selector
        # is an any, which Calc lets a formula leave out (it is then void:
        # the upper tail).
        arguments = ", ".join(("[in] any %s" if a.kind == quorvanta_calc.SELECTOR else
                               "[in] double %s") % a.name for a in f.arguments)
        lines.append("    double %s(%s);" % (f.method, arguments))
    lines += ["};", "}; }; };", ""]
    return "\n".join(lines)


def methods():
    """The compiled component's methods, one line each, inside its class:
    the library's function on the arguments (the lower orthant at the
    negated limits), the selector read by `selector`, the result through
    `cell`."""
    lines = ["// Written by calc/generate.py from the table of worksheet functions.", ""]
    for f in quorvanta_calc.FUNCTIONS:
        parameters = ", ".join(("const css::uno::Any& %s" if a.kind == quorvanta_calc.SELECTOR else "double %s")
                               % a.name for a in f.arguments)
        names = [a.name for a in f.arguments]
        if f.negate:
            names[0], names[1] = "-" + names[0], "-" + names[1]
        call = "::%s(%s)" % (f.symbol, ", ".join("cut" if a.kind == quorvanta_calc.SELECTOR else n
                                                  for a, n in zip(f.arguments, names)))
        selectors = [a.name for a in f.arguments if a.kind == quorvanta_calc.SELECTOR]
        if selectors:
            body = "std::int32_t cut; return selector(%s, cut) ? cell(%s) : value_error();" % (selectors[0], call)
        else:
            body = "return cell(%s);" % call
        lines.append("double SAL_CALL %s(%s) override { %s }" % (f.method, parameters, body))
    lines.append("")
    return "\n".join(lines)


def prop(name, value, localised=True):
    lang = ' xml:lang="en-US"' if localised else ""
    return '<prop oor:name="%s"><value%s>%s</value></prop>' % (name, lang, escape(value))


def translations():
    """{language: (summaries by calc name, argument lines by English text)}."""
    catalogue = quorvanta_calc._catalogue_path()
    with open(catalogue, encoding="utf-8") as f:
        names = {e["calc"]: e["name"] for e in json.load(f)["functions"] if e.get("calc")}
    with open(os.path.join(os.path.dirname(catalogue), "translations.json"), encoding="utf-8") as f:
        table = json.load(f)
    return {language: ({calc: table["summaries"][name][language] for calc, name in names.items()},
                       {text: lines[language] for text, lines in table["arguments"].items()})
            for language in table["languages"]}


TRANSLATIONS = translations()


def localised(name, english, lookup):
    """A property in English and every translated language; lookup(language
    tables) gives the text for one language."""
    values = ['<value xml:lang="en-US">%s</value>' % escape(english)]
    for language, tables in TRANSLATIONS.items():
        values.append('<value xml:lang="%s">%s</value>' % (language, escape(lookup(tables))))
    return '<prop oor:name="%s">%s</prop>' % (name, "".join(values))


def xcu():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" '
           'xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="CalcAddIns" '
           'oor:package="org.openoffice.Office">',
           '<node oor:name="AddInInfo">',
           '<node oor:name="%s" oor:op="replace">' % IMPLEMENTATION,
           '<node oor:name="AddInFunctions">']
    for f in quorvanta_calc.FUNCTIONS:
        out.append('<node oor:name="%s" oor:op="replace">' % f.method)
        out.append(prop("DisplayName", f.calc_name))
        out.append(localised("Description", f.description, lambda tables, f=f: tables[0][f.calc_name]))
        out.append(prop("Category", "Statistical", localised=False))
        # The name a workbook from Excel uses for the VBA module's function of
        # the same name, so that Calc's import finds this one.
        out.append(prop("CompatibilityName", f.calc_name))
        out.append('<node oor:name="Parameters">')
        for a in f.arguments:
            out.append('<node oor:name="%s" oor:op="replace">%s%s</node>'
                       % (a.name, prop("DisplayName", a.name),
                          localised("Description", a.description, lambda tables, a=a: tables[1][a.description])))
        out += ["</node>", "</node>"]
    out += ["</node>", "</node>", "</node>", "</oor:component-data>", ""]
    return "\n".join(out)


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "XQuorvanta.idl"), "w") as f:
        f.write(idl())
    with open(os.path.join(directory, "CalcAddIns.xcu"), "w") as f:
        f.write(xcu())
    with open(os.path.join(directory, "quorvanta_methods.inc"), "w") as f:
        f.write(methods())


if __name__ == "__main__":
    main()
