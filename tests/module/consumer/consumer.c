/* Links the installed library at build time and prints three results as
   bit patterns. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <quorvanta.h>

static uint64_t bits_of(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

int main(void)
{
    const double h = 1.0, k = -0.2, r = 0.6;
    double result = 0.0;
    fastbivnor(&h, &k, &r, &result);
    printf("%016" PRIX64 " %016" PRIX64 " %016" PRIX64 "\n", bits_of(alnorm(1.0, 1)),
           bits_of(bivnor(1.0, 1.0, 0.5)), bits_of(result));
    return 0;
}
