/* Loads Quorvanta at run time by name, as a plug-in host does, and prints
   three results with their bit patterns.
     cc -o load_by_name load_by_name.c -ldl
     LD_LIBRARY_PATH=DIR_OF_LIBQUORVANTA ./load_by_name */
#include <dlfcn.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef double (*alnorm_fn)(double, int32_t);
typedef double (*bivnor_fn)(double, double, double);
typedef double (*fastbivnor_fn)(const double *, const double *, const double *, double *);

static void show(const char *what, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    printf("%s = %.17g (0x%016" PRIX64 ")\n", what, value, bits);
}

int main(void)
{
    void *module = dlopen("libquorvanta.so.1", RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    alnorm_fn alnorm = (alnorm_fn)dlsym(module, "alnorm");
    bivnor_fn bivnor = (bivnor_fn)dlsym(module, "bivnor");
    fastbivnor_fn fastbivnor = (fastbivnor_fn)dlsym(module, "fastbivnor");
    if (alnorm == NULL || bivnor == NULL || fastbivnor == NULL) {
        fprintf(stderr, "not a Quorvanta module\n");
        return 1;
    }

    show("alnorm(1, 1)", alnorm(1.0, 1));
    show("bivnor(1, 1, 0.5)", bivnor(1.0, 1.0, 0.5));
    const double h = 1.0, k = -0.2, r = 0.6;
    double result;
    fastbivnor(&h, &k, &r, &result);
    show("fastbivnor(1, -0.2, 0.6)", result);
    dlclose(module);
    return 0;
}
