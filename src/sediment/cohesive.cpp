// Cohesive deposition and erosion (see cohesive.h).
#include "sediment/cohesive.h"

#include <algorithm>
#include <cmath>

#include "sediment/fall_velocity.h"

namespace wep {

// Bed shear decides the exchange of cohesive material. Below the deposition threshold, sed_krone
// turns the suspended share from sedlibkrone into a settled share per class; sedlibparthenaides
// separately turns excess shear into eroded tons.
float sedlibkrone(float tau, float tau_cd, float depth, float w, float t) {
    const float decay = w * t / depth;
    const float p = std::exp(-(1.0f - tau / tau_cd) * decay);
    if (std::isnan(p)) return 1.0f;  // no depth or no threshold: nothing settles
    // Shear above tau_cd makes the exponent positive and p exceed 1; the clamp turns that into no
    // deposition.
    return std::clamp(p, 0.0f, 1.0f);
}

void sed_krone(const sed_con_rec& con, float travel_time, const sed_i& set, const sed_sta& sta, const sed_c& hyd,
               sed_o& cap, const Fixed1<sed_class_size, num_class_max>& class_size, float tau_cd,
               Fixed1<float, num_class_all>& result) {
    const int nsub = std::clamp(sta.num_sub, 0, 3);
    const int ncoh = std::clamp(con.class_coh_last, 0, num_class_max);
    for (int s = 1; s <= nsub; ++s) {
        const float q = hyd.q_sub_a(s);
        if (!(q > 0.0f) || !(q < 1.0e38f)) continue;
        const float depth = set.depth_method == 0 ? hyd.eff_depth_a(s) : hyd.depth_a(s);
        for (int k = 1; k <= ncoh; ++k) {
            const float w = sed_fall_vel(set, 3, class_size(k).mean, mod_sed::g_spec_g_a(k));
            cap.w_fall_a(k) = w;
            // Each subsection with flow overwrites the last; without flow, result keeps the
            // caller's values.
            result(k) = 1.0f - sedlibkrone(hyd.shear_stress, tau_cd, depth, w, travel_time);
        }
    }
}

sed_parth_result sedlibparthenaides(float tau, float tau_ce, float tau_cm, float m1, float m2, float area, float time) {
    sed_parth_result r;
    // Shear below tau_ce would give negative mass, so callers check the threshold first.
    const float m1v = m1 * (std::min(tau, tau_cm) - tau_ce);
    float m = m1v;
    if (tau > tau_cm) {
        m = m1v + m2 * (tau - tau_cm);
        // With m1v 0.4 and a mass term of 1.0, the fraction is 1 - 0.4/1.4, about 0.71.
        r.frac_mass = m != 0.0f ? 1.0f - m1v / m : 0.0f;
    }
    r.mass = m * area * time / 2000.0f;
    return r;
}

}  // namespace wep
