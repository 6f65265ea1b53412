// Correctly rounded exp and atan from MPFR, the reference the library's own
// functions are checked against, with subnormal results rounded as binary64
// rounds them.
#ifndef QUORVANTA_TESTS_MPFR_REFERENCE_H
#define QUORVANTA_TESTS_MPFR_REFERENCE_H

#include <mpfr.h>

namespace qvtest {

enum class Function { exp, atan };

class MpfrReference {
public:
    MpfrReference()
    {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_init2(value_, 53);
    }
    ~MpfrReference() { mpfr_clear(value_); }
    MpfrReference(const MpfrReference&) = delete;
    MpfrReference& operator=(const MpfrReference&) = delete;

    double operator()(Function f, double x)
    {
        mpfr_set_d(value_, x, MPFR_RNDN);
        int ternary = f == Function::exp ? mpfr_exp(value_, value_, MPFR_RNDN)
                                         : mpfr_atan(value_, value_, MPFR_RNDN);
        ternary = mpfr_subnormalize(value_, ternary, MPFR_RNDN);
        return mpfr_get_d(value_, MPFR_RNDN);
    }

private:
    mpfr_t value_;
};

}  // namespace qvtest

#endif
