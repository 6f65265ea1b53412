"""The Quorvanta add-in component for LibreOffice Calc, in Python, for the
platforms that have no compiled component.

Calc finds the worksheet functions through the interface
org.quorvanta.calc.XQuorvanta and the descriptions in CalcAddIns.xcu; each
method is one cell's call (see quorvanta_calc in pythonpath/, which does
the work).
"""
import os

import unohelper
from org.quorvanta.calc import XQuorvanta
from com.sun.star.lang import XServiceInfo, XServiceName

import quorvanta_calc

IMPLEMENTATION = "org.quorvanta.calc.QuorvantaAddIn"
SERVICES = ("com.sun.star.sheet.AddIn", "org.quorvanta.calc.QuorvantaAddIn")

# One loader for the process: Calc makes the component more than once.
_LIBRARY = quorvanta_calc.Library(os.path.dirname(os.path.abspath(__file__)))


def _method(sheet_function):
    def call(self, *arguments):
        return _LIBRARY.function(sheet_function)(*arguments)
    call.__name__ = sheet_function.method
    return call


class QuorvantaAddIn(unohelper.Base, XQuorvanta, XServiceName, XServiceInfo):
    def __init__(self, context):
        self.context = context

    def getServiceName(self):
        return IMPLEMENTATION

    def getImplementationName(self):
        return IMPLEMENTATION

    def supportsService(self, name):
        return name in SERVICES

    def getSupportedServiceNames(self):
        return SERVICES


for _spec in quorvanta_calc.FUNCTIONS:
    setattr(QuorvantaAddIn, _spec.method, _method(_spec))

g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(QuorvantaAddIn, IMPLEMENTATION, SERVICES)
