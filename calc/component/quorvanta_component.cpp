// The Quorvanta add-in for LibreOffice Calc as a compiled UNO component:
// the worksheet functions of org.quorvanta.calc.XQuorvanta, each one
// cell's call of the bundled module or accurate library, which this
// library links (both lie beside it in the extension's lib/ folder).
//
// Calc passes every number as a double, having taken a range's cell in the
// formula's row or column (or called once for each cell of an array
// formula) and converted empty cells and text as for its own functions.
// The selector, which a formula may leave out, is an any.  A result that
// is not a finite number is returned as the NaN that Calc shows as #NUM!,
// a selector that is not one as #VALUE!.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XServiceName.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase3.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <org/quorvanta/calc/XQuorvanta.hpp>
#include <rtl/math.hxx>
#include <uno/lbnames.h>
#include <uno/mapping.hxx>

#include "quorvanta.h"
#include "quorvanta_accurate.h"

namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using rtl::OUString;

constexpr char implementation[] = "org.quorvanta.calc.QuorvantaAddIn";

Sequence<OUString> services()
{
    OUString names[] = {"com.sun.star.sheet.AddIn", implementation};
    return Sequence<OUString>(names, 2);
}

// The double Calc shows as its error `code` (the NaN's low bits).
double calc_error(std::uint64_t code)
{
    std::uint64_t const bits = 0x7FF8000000000000u | code;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double value_error() { return calc_error(519); }  // #VALUE!

double cell(double value) { return std::isfinite(value) ? value : calc_error(503); }  // #NUM!

// Text that Calc's default conversion ("only unambiguous") reads as a
// number: a decimal with a point and an optional exponent, between spaces.
bool unambiguous_number(OUString const& text, double& value)
{
    OUString const trimmed = text.trim();
    sal_Int32 const n = trimmed.getLength();
    sal_Int32 i = 0;
    auto digits = [&] {
        sal_Int32 const from = i;
        while (i < n && trimmed[i] >= '0' && trimmed[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < n && (trimmed[i] == '+' || trimmed[i] == '-')) {
        ++i;
    }
    sal_Int32 mantissa = digits();
    if (i < n && trimmed[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < n && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
        ++i;
        if (i < n && (trimmed[i] == '+' || trimmed[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    if (i != n) {
        return false;
    }
    value = rtl::math::stringToDouble(trimmed, '.', 0);
    return true;
}

// The 32-bit selector of a cell's value as Calc passes it: left out or
// empty (void), the upper tail, 1; a number (a boolean or a date is one to
// Calc) cut toward zero, as Calc cuts its own integer arguments, within
// 32 bits; text that is an unambiguous number ('1) as that number; a range
// of one cell as that cell.  A range of more cells has no one selector
// (Calc passes the whole range, inside an array formula too).
bool selector(Any const& value, std::int32_t& cut)
{
    double number = 0.0;
    switch (value.getValueTypeClass()) {
    case css::uno::TypeClass_VOID:
        cut = 1;
        return true;
    case css::uno::TypeClass_BOOLEAN:
        number = *static_cast<sal_Bool const*>(value.getValue()) ? 1.0 : 0.0;
        break;
    case css::uno::TypeClass_STRING: {
        OUString text;
        value >>= text;
        if (text.isEmpty()) {
            cut = 1;
            return true;
        }
        if (!unambiguous_number(text, number)) {
            return false;
        }
        break;
    }
    case css::uno::TypeClass_SEQUENCE: {
        Sequence<Sequence<Any>> rows;
        if (!(value >>= rows) || rows.getLength() != 1 || rows[0].getLength() != 1) {
            return false;
        }
        return selector(rows[0][0], cut);
    }
    default:
        if (!(value >>= number)) {
            return false;
        }
    }
    if (!std::isfinite(number)) {
        return false;
    }
    double const whole = std::trunc(number);
    if (whole < -2147483648.0 || whole > 2147483647.0) {
        return false;
    }
    cut = static_cast<std::int32_t>(whole);
    return true;
}

class AddIn : public cppu::WeakImplHelper3<org::quorvanta::calc::XQuorvanta, css::lang::XServiceName,
                                           css::lang::XServiceInfo> {
public:
    // Calc calls an add-in through the core reflection, which maps the
    // object into the binary UNO environment on every call.  Without a
    // mapping that lasts, each call makes the object's proxy there and
    // frees it again: that was half of the call's cost (a cell filled down
    // took 4.4 µs without the lasting mapping, 2.2 with it).  The proxy kept here holds the object, so the two
    // last as long as the office: Calc makes the add-in a few times a
    // session and never disposes of it.
    void keep_mapped()
    {
        css::uno::Mapping const to_uno(CPPU_CURRENT_LANGUAGE_BINDING_NAME, UNO_LB_UNO);
        if (to_uno.is()) {
            mapped_ = to_uno.mapInterface(static_cast<org::quorvanta::calc::XQuorvanta*>(this),
                                          cppu::UnoType<org::quorvanta::calc::XQuorvanta>::get());
        }
    }

#include "quorvanta_methods.inc"

    OUString SAL_CALL getServiceName() override { return implementation; }
    OUString SAL_CALL getImplementationName() override { return implementation; }
    sal_Bool SAL_CALL supportsService(OUString const& name) override { return cppu::supportsService(this, name); }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return services(); }

private:
    void* mapped_ = nullptr;
};

Reference<css::uno::XInterface> SAL_CALL create(Reference<css::uno::XComponentContext> const&)
{
    AddIn* const addin = new AddIn;
    Reference<css::uno::XInterface> const made(static_cast<cppu::OWeakObject*>(addin));
    addin->keep_mapped();
    return made;
}

}  // namespace

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(char const* name, void*, void*)
{
    if (std::strcmp(name, implementation) != 0) {
        return nullptr;
    }
    Reference<css::lang::XSingleComponentFactory> const factory =
        cppu::createSingleComponentFactory(create, implementation, services());
    factory->acquire();
    return factory.get();
}
