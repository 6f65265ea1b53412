// fastbivnor: the bivariate probability for hosts that pass addresses.
//
// No arithmetic lives here.  The three inputs are read before anything is
// computed or stored, so result may alias any of them; the value is stored
// with one plain 8-byte store and returned as well.  A null input address
// gives a quiet NaN instead of a crash in the host, and a null result
// address means the caller wants the returned value only.
#include <limits>

#include "quorvanta.h"

extern "C" double fastbivnor(const double* h, const double* k, const double* r,
                             double* result) noexcept
{
    double value = std::numeric_limits<double>::quiet_NaN();
    if (h != nullptr && k != nullptr && r != nullptr) {
        const double hv = *h;
        const double kv = *k;
        const double rv = *r;
        value = bivnor(hv, kv, rv);
    }
    if (result != nullptr) {
        *result = value;
    }
    return value;
}
