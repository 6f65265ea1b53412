/* Links the installed accurate family at build time and prints Phi(1),
   Q(10), log Phi(-1e5), phi(0) and log(10) as bit patterns. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <quorvanta_accurate.h>

static uint64_t bits_of(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

int main(void)
{
    printf("%016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 "\n",
           bits_of(quorvanta_norm_cdf(1.0)), bits_of(quorvanta_norm_sf(10.0)), bits_of(quorvanta_norm_logcdf(-1e5)),
           bits_of(quorvanta_norm_pdf(0.0)), bits_of(quorvanta_log(10.0)));
    return 0;
}
