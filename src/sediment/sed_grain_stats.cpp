// Class fractions and characteristic diameters of gradations (see sed_grain_stats.h).
#include "sediment/sed_grain_stats.h"

#include <algorithm>

#include "sediment/read_sed.h"

namespace wep {

// Normalises class masses to fractions and reads characteristic diameters from the running sum of
// a gradation's fractions.
void sed_fraction(const float* mass, float extra, float* frac, int32_t first, int32_t last, bool use_extra) {
    const int32_t lo = std::max(first, 1), hi = std::min(last, 20);
    float total = use_extra ? extra : 0.0f;
    for (int32_t k = lo; k <= hi; ++k) total += mass[k - 1];
    std::fill(frac, frac + 20, 0.0f);
    // The negated test also catches a NaN total, leaving all fractions 0. With masses 2 and 3 and
    // an extra of 5, the fractions are 0.2 and 0.3.
    if (!(total > 0.0f)) return;
    for (int32_t k = lo; k <= hi; ++k) frac[k - 1] = mass[k - 1] / total;
}

void sed_get_diam(sed_grade& grade) {
    float size[20];
    for (int k = 1; k <= 20; ++k)
        size[k - 1] = mod_sed::is_pf_geo_mean ? mod_sed::class_size_a(k).mean : mod_sed::class_size_a(k).upper;
    for (int g = 1; g <= 3; ++g) {
        float finer[20];
        float sum = 0.0f;
        for (int k = 1; k <= 20; ++k) {
            sum += grade.grad_a(g, k);
            // The curve is cumulative from class 1 upward, so the classes must be ordered from
            // fine to coarse.
            finer[k - 1] = 100.0f * sum;
        }
        const float p[6] = {90.0f, 84.0f, 65.0f, 50.0f, 16.0f, 10.0f};
        float d[6] = {};
        // The order of p fixes the meaning of d: d[0] is the 90 percent size and d[5] the 10
        // percent size, so both lists must change together.
        for (int q = 0; q < 6; ++q) sedlibgraindiameterfrompercentfiner(p[q], 20, size, finer, d[q]);
        grade.d90_a(g) = d[0];
        grade.d84_a(g) = d[1];
        grade.d65_a(g) = d[2];
        grade.d50_a(g) = d[3];
        grade.d16_a(g) = d[4];
        grade.d10_a(g) = d[5];
    }
}

}  // namespace wep
