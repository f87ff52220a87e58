#pragma once
// Wine's msvcrt headers stand in for Microsoft's C runtime headers when a C++
// program is compiled for the MSVC ABI here (libc++ for the C++ library).
// They lack the long double functions, which MSVC's own math.h defines inline
// (long double is double there), and a few C99 declarations libc++ names:
// given here, ahead of libc++'s math.h.
#include WINE_MSVCRT_MATH_H
#ifdef __cplusplus
extern "C" {
// Declarations only, with C linkage and the __cdecl convention, so that libc++'s math.h can name
// these functions; nothing here defines them.
double __cdecl erfc(double);
float __cdecl erfcf(float);
double __cdecl fma(double, double, double);
double __cdecl nan(const char*);
// Declared like the others; nexttowardl below does not use it.
float __cdecl nexttowardf(float, long double);
// Each one-argument wrapper narrows the argument to double, calls the double function and widens
// the result; static inline gives every translation unit its own copy, so no two objects export
// the same symbol.
static inline long double acosl(long double x) { return (long double)acos((double)x); }
static inline long double asinl(long double x) { return (long double)asin((double)x); }
static inline long double atanl(long double x) { return (long double)atan((double)x); }
static inline long double ceill(long double x) { return (long double)ceil((double)x); }
static inline long double cosl(long double x) { return (long double)cos((double)x); }
static inline long double coshl(long double x) { return (long double)cosh((double)x); }
static inline long double expl(long double x) { return (long double)exp((double)x); }
static inline long double fabsl(long double x) { return (long double)fabs((double)x); }
static inline long double floorl(long double x) { return (long double)floor((double)x); }
static inline long double logl(long double x) { return (long double)log((double)x); }
static inline long double log10l(long double x) { return (long double)log10((double)x); }
static inline long double sinl(long double x) { return (long double)sin((double)x); }
static inline long double sinhl(long double x) { return (long double)sinh((double)x); }
static inline long double sqrtl(long double x) { return (long double)sqrt((double)x); }
static inline long double tanl(long double x) { return (long double)tan((double)x); }
static inline long double tanhl(long double x) { return (long double)tanh((double)x); }
static inline long double acoshl(long double x) { return (long double)acosh((double)x); }
static inline long double asinhl(long double x) { return (long double)asinh((double)x); }
static inline long double atanhl(long double x) { return (long double)atanh((double)x); }
static inline long double cbrtl(long double x) { return (long double)cbrt((double)x); }
static inline long double erfl(long double x) { return (long double)erf((double)x); }
static inline long double erfcl(long double x) { return (long double)erfc((double)x); }
static inline long double exp2l(long double x) { return (long double)exp2((double)x); }
static inline long double expm1l(long double x) { return (long double)expm1((double)x); }
static inline long double lgammal(long double x) { return (long double)lgamma((double)x); }
// The rounding-to-integer wrappers cast to the integer type the long double variant returns
// instead of widening to long double.
static inline long long llrintl(long double x) { return (long long)llrint((double)x); }
static inline long long llroundl(long double x) { return (long long)llround((double)x); }
static inline long double log1pl(long double x) { return (long double)log1p((double)x); }
static inline long double log2l(long double x) { return (long double)log2((double)x); }
static inline long double logbl(long double x) { return (long double)logb((double)x); }
static inline long lrintl(long double x) { return (long)lrint((double)x); }
static inline long lroundl(long double x) { return (long)lround((double)x); }
static inline long double nearbyintl(long double x) { return (long double)nearbyint((double)x); }
static inline long double rintl(long double x) { return (long double)rint((double)x); }
static inline long double roundl(long double x) { return (long double)round((double)x); }
static inline long double tgammal(long double x) { return (long double)tgamma((double)x); }
static inline long double truncl(long double x) { return (long double)trunc((double)x); }
static inline int ilogbl(long double x) { return (int)ilogb((double)x); }
// The two-argument wrappers narrow both operands and rely on the implicit conversion of the double
// result back to long double.
static inline long double atan2l(long double x, long double y) { return atan2((double)x, (double)y); }
static inline long double fmodl(long double x, long double y) { return fmod((double)x, (double)y); }
static inline long double powl(long double x, long double y) { return pow((double)x, (double)y); }
static inline long double copysignl(long double x, long double y) { return copysign((double)x, (double)y); }
static inline long double fdiml(long double x, long double y) { return fdim((double)x, (double)y); }
static inline long double fmaxl(long double x, long double y) { return fmax((double)x, (double)y); }
static inline long double fminl(long double x, long double y) { return fmin((double)x, (double)y); }
static inline long double hypotl(long double x, long double y) { return hypot((double)x, (double)y); }
static inline long double nextafterl(long double x, long double y) { return nextafter((double)x, (double)y); }
static inline long double remainderl(long double x, long double y) { return remainder((double)x, (double)y); }
// The exponent pointer passes straight through, since frexp writes an int either way.
static inline long double frexpl(long double x, int* e) { return frexp((double)x, e); }
static inline long double ldexpl(long double x, int e) { return ldexp((double)x, e); }
// modf needs a double* for the integral part, so it writes into the local d, which is then widened
// into *i; passing i itself would give modf the wrong pointer type.
static inline long double modfl(long double x, long double* i) { double d; long double r = modf((double)x, &d); *i = d; return r; }
static inline long double fmal(long double x, long double y, long double z) { return fma((double)x, (double)y, (double)z); }
// The quotient pointer goes straight to remquo, as in frexpl.
static inline long double remquol(long double x, long double y, int* q) { return remquo((double)x, (double)y, q); }
static inline long double scalbnl(long double x, int e) { return scalbn((double)x, e); }
static inline long double scalblnl(long double x, long e) { return scalbln((double)x, e); }
// Both operands are narrowed to double, so stepping toward y is done with nextafter on doubles.
static inline long double nexttowardl(long double x, long double y) { return nextafter((double)x, (double)y); }
// Forwards the tag string unchanged to the nan declared above.
static inline long double nanl(const char* s) { return nan(s); }
}
#endif
#include_next <math.h>
