// Grain fractions and characteristic diameters (see sed_grain.h).
#include "sediment/sed_grain.h"

#include <algorithm>

#include "sediment/read_sed.h"

namespace wep {

// Turns class masses into fractions, then accumulates such fractions into percent-finer curves
// from which the characteristic diameters are read.
void sed_fraction(const float* mass, float extra, float* frac, int32_t first, int32_t last, bool use_extra) {
    const int32_t lo = std::max(first, 1), hi = std::min(last, 20);
    float wt = use_extra ? extra : 0.0f;
    for (int32_t i = lo; i <= hi; ++i) wt += mass[i - 1];
    // The masses are read again below, so frac must not overlap mass; the zeros remain when the
    // total is not positive.
    for (int i = 0; i < 20; ++i) frac[i] = 0.0f;
    if (wt > 0.0f)
        for (int32_t i = lo; i <= hi; ++i) frac[i - 1] = mass[i - 1] / wt;
}

// The class sizes are chosen once and serve all three gradations.
void sed_get_diam(sed_grade& grade) {
    float size[20];
    for (int k = 1; k <= 20; ++k)
        size[k - 1] = mod_sed::is_pf_geo_mean ? mod_sed::class_size_a(k).mean : mod_sed::class_size_a(k).upper;
    for (int g = 1; g <= 3; ++g) {
        float finer[20];
        float sum = 0.0f;
        for (int j = 1; j <= 20; ++j) {
            sum += grade.grad_a(g, j);
            // Fractions 0.2, 0.3 and 0.5 give 20, 50 and 100 percent; the sum is not rescaled, so
            // fractions totalling less than 1 end below 100.
            finer[j - 1] = 100.0f * sum;
        }
        sedlibgraindiameterfrompercentfiner(90.0f, 20, size, finer, grade.d90_a(g));
        sedlibgraindiameterfrompercentfiner(84.0f, 20, size, finer, grade.d84_a(g));
        sedlibgraindiameterfrompercentfiner(65.0f, 20, size, finer, grade.d65_a(g));
        sedlibgraindiameterfrompercentfiner(50.0f, 20, size, finer, grade.d50_a(g));
        sedlibgraindiameterfrompercentfiner(16.0f, 20, size, finer, grade.d16_a(g));
        sedlibgraindiameterfrompercentfiner(10.0f, 20, size, finer, grade.d10_a(g));
    }
}

}  // namespace wep
