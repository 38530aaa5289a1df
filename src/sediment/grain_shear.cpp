// Grain shear velocity and bed shear stress (see grain_shear.h).
#include "sediment/grain_shear.h"

#include <cmath>

#include "sediment/sed_tables.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Computes the grain shear velocity of a section in two independent ways, and its bed shear
// stress. The log-law way iterates in three stages, rough wall, smooth wall and transition, each
// starting from the velocity the stage before left; the Manning-Strickler way is closed form. The
// section-level functions take subsection 2 and store into sed_c, so its hydraulics and the bed
// grades must be filled first.
constexpr float einstein_ratio[24] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.2f, 1.4f,
                                      1.6f, 1.8f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 100.0f};
// Correction x, paired by position with einstein_ratio. It peaks at 1.615 for a ratio of 1 and is
// 1 from 10 upward, where the rough-wall law holds; a ratio of 2.5 gives 1.29.
constexpr float einstein_x[24] = {0.2f,  0.69f, 1.0f,  1.23f, 1.38f, 1.48f, 1.55f, 1.59f,
                                  1.61f, 1.615f, 1.6f, 1.56f, 1.5f,  1.44f, 1.39f, 1.19f,
                                  1.1f,  1.06f, 1.03f, 1.02f, 1.01f, 1.005f, 1.0f, 1.0f};

// |1 - u_new / u|; a try from 0 to 0 has not changed.
float rel_change(float u_new, float u) {
    if (u == 0.0f) return u_new == 0.0f ? 0.0f : 1.0f;
    return std::fabs(1.0f - u_new / u);
}

}  // namespace

float sed_einstein_x(float ks_over_delta) {
    int p = 1;
    return sedlibarrayinterpolate(einstein_ratio, einstein_x, 24, ks_over_delta, p);
}

float sedlibtoffaletishear(float ks, float V, float S, float nu) {
    const float gs = mod_data::gravity * S;
    // 1. Rough wall.
    float u = 0.1f, u0 = 0.1f;
    for (int t = 1;; ++t) {
        const float rp = u * u / gs;
        float u_new = V / (5.75f * std::log10(12.27f * rp / ks));
        // The negated test also catches NaN. Such a try is replaced by half the last restart
        // value, 0.05 the first time, which keeps u positive for the divisions that follow.
        if (!(u_new > 0.0f)) {
            u0 *= 0.5f;
            u_new = u0;
        }
        const float ch = rel_change(u_new, u);
        u = u_new;
        if (ch < 0.01f || t >= 40) break;
    }
    const float u_rough = u;
    // 2. Smooth wall.
    for (int t = 1;; ++t) {
        const float delta = 11.6f * nu / u;
        if (ks / delta >= 5.0f) {
            u = u_rough;
            break;
        }
        const float rp = u * u / gs;
        const float X = 3.67f * rp * u / nu;
        float u_new = 0.0f;
        bool stop = false;
        if (X > 0.0f) {
            u_new = V / (5.75f * std::log10(X));
        } else {
            // X is not positive once u has become zero or negative; the logarithm is then skipped
            // and the stage ends with 0.
            stop = true;
        }
        const float ch = rel_change(u_new, u);
        u = u_new;
        if (stop || ch < 0.01f || t >= 20) break;
    }
    const float u_smooth = u;
    // Only the working value is reset, to avoid dividing by zero below; u_smooth keeps the 0.
    if (u == 0.0f) u = 0.1f;
    // 3. Transition.
    for (int t = 1;; ++t) {
        const float delta = 11.6f * nu / u;
        const float r = ks / delta;
        // Outside the transition the second stage's result stands, which is u_rough if that stage
        // found ks/delta of 5 or more.
        if (r <= 0.1f || r >= 10.0f) {
            u = u_smooth;
            break;
        }
        const float x = sed_einstein_x(r);
        const float rp = u * u / gs;
        const float u_new = V / (5.75f * std::log10(12.27f * rp * x / ks));
        const float ch = rel_change(u_new, u);
        u = u_new;
        if (ch < 0.01f || t >= 20) break;
    }
    return u;
}

float sed_toff_shear(float ks, float V, float S, float nu) { return sedlibtoffaletishear(ks, V, S, nu); }

float sedlibmanningstricklershear(float d90, float Q, float W, float S) {
    if (!(W > 0.0f)) return 0.0f;  // no width: no grain shear (instead of 0/0)
    const float qw = Q / W;
    const float q2 = qw * qw;
    // Follows from V = 8.1 u (R/ks)^(1/6) with ks = 2 d90, u^2 = g R S and qw = V R: eliminating R
    // leaves the powers 3/10 and 0.7, and 65.61 is 8.1 squared.
    const float a = std::pow(std::pow(2.0f * d90, 1.0f / 3.0f) * q2 / 65.61f, 3.0f / 10.0f);
    return std::sqrt(a * std::pow(mod_data::gravity * S, 0.7f));
}

float sedlibbedshearstress(float /*V*/, float d, float S, float /*nu*/, float gamma, bool /*is_switch*/) {
    return gamma * d * S;
}

void sed_toff_shear_get(const sed_i& set, const sed_grade& grade, sed_c& hyd) {
    hyd.shear_vel_grain_a(1) = sedlibtoffaletishear(grade.d65_a(2), hyd.vel_a(2), hyd.slope, set.viscosity);
}

void sed_mann_strick_shear_get(const sed_i& /*set*/, const sed_grade& grade, sed_c& hyd) {
    hyd.shear_vel_grain_a(2) = sedlibmanningstricklershear(grade.d90_a(2), hyd.q_sub_a(2), hyd.eff_width_a(2), hyd.slope);
}

void sed_bed_shear_stress(const sed_con_rec& /*con*/, const sed_i& set, sed_c& hyd) {
    hyd.shear_stress =
        sedlibbedshearstress(hyd.vel_a(2), hyd.eff_depth_a(2), hyd.slope, set.viscosity, mod_sed::unit_wt_water, false);
}

}  // namespace wep
