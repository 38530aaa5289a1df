// Single-class transport kernels: the capacity of one grain class in one subsection
// (tons/day). Every kernel ends alike (sed_capacity_end): limited to 9.99e37, 0 when
// not a number, infinite or not positive.
//
//   sedlibackerswhite       Ackers-White with the Proffitt-Sutherland hiding adjustment
//   sedlibengelundhansen    Engelund-Hansen with the effective-diameter fit
//   sed_eh_class_terms      its terms of a class alone (effective diameter and the
//                           root of df / ((sg - 1) g)), for callers that evaluate a class
//                           in several subsections; sedlibengelundhansen_terms the
//                           kernel on them
//   sedliblaursen           Laursen in Copeland's form (Newton iteration on R')
//   sedlibyang              Yang's sand and gravel equations
//   sedlibmeyerpetermueller Meyer-Peter Mueller with grain roughness from D90 (Wong-Parker set)
//   sedlibwilcock           Wilcock-Crowe surface-based mixed-size relation
//   sedlibtoffaleti         Toffaleti's four zones, MPM substitution, fall-velocity limit
//   sed_aw_hiding_r0/_factor, sed_lc_theta_c, sed_lc_fall_function, sed_yang_vcr,
//   sed_mpm_b, sed_wc_wstar, sed_toff_a, sed_toff_k4
//                           the regime pieces of the kernels (one place per switch)
//
// Arguments: D class diameter (ft), V velocity (ft/s), d depth (ft), W width (ft), S energy
// slope, Q flow (ft3/s), nu viscosity (ft2/s), sg specific gravity, gamma unit weight of
// water (lb/ft3), w fall velocity (ft/s), tr transport ratio, mr mobility ratio. ustar the
// shear velocity: read when use_shear is set, otherwise computed and written back.
// Reads mod_data::gravity. Single precision.
#pragma once

namespace wep {

float sedlibackerswhite(float D, float d50, float Q, float V, float d, float S, float nu, float sg, float gamma,
                        float a_cal, float c_cal, float m_cal, float& ustar, bool use_shear, bool hiding,
                        bool all_classes, float tr, float mr);
float sedlibengelundhansen(float D, float d_g, float V, float d, float W, float S, float sg, float gamma, float& ustar,
                           bool use_shear, bool hiding, float tr);
// The Engelund-Hansen terms of a class (diameter D ft, specific gravity sg): its effective
// diameter df (ft) and sqrt(df / ((sg - 1) g)). sedlibengelundhansen_terms(c, ...) gives
// sedlibengelundhansen(D, ...) of the class bit for bit.
struct sed_eh_class {
    float df = 0.0f;    // effective diameter (ft)
    float root = 0.0f;  // sqrt(df / ((sg - 1) g)) (s)
};
sed_eh_class sed_eh_class_terms(float D, float sg);
float sedlibengelundhansen_terms(const sed_eh_class& c, float V, float d, float W, float S, float sg, float gamma,
                                 float& ustar, bool use_shear, float tr);
float sedliblaursen(float D, float d84, float d_g, float Q, float V, float d, float S, float w, float sg, float gamma,
                    float tc_cal, float c, float m, float& ustar, bool use_shear, bool hiding, float tr, float mr);
float sedlibyang(float D, float d_g, float Q, float V, float S, float R, float w, float nu, float gamma, float& ustar,
                 bool use_shear, bool hiding, float tr);
float sedlibmeyerpetermueller(float D, float d90, float d_g, float V, float d, float W, float S, float nu, float sg,
                              float gamma, float tc, float c, float m, float& ustar, bool use_shear, bool hiding,
                              float tf, float mr);
float sedlibwilcock(float D, float d_g, float f, float fs, float d, float W, float S, float sg, float gamma, float ref,
                    float& ustar, bool use_shear, float tr, float mr);

// Regime pieces of the kernels, each the one place its switch is made.
// Ackers-White hiding: the ratio r0 at the grain Shields number theta, the factor at r.
float sed_aw_hiding_r0(float theta);
float sed_aw_hiding_factor(float r);
// Laursen-Copeland: critical Shields number at theta' (tc_cal used when 0 < tc_cal < 1e38);
// the fall-velocity function of u*/w.
float sed_lc_theta_c(float theta_p, float tc_cal);
float sed_lc_fall_function(float sf);
// Yang: critical velocity for D (ft), shear Reynolds number re_star and fall velocity w.
float sed_yang_vcr(float D, float re_star, float w);
// Meyer-Peter Mueller: roughness function B of the grain Reynolds number.
float sed_mpm_b(float rs);
// Wilcock-Crowe: W* at the shear ratio phi.
float sed_wc_wstar(float phi);
// Toffaleti: coefficient A at X and K4 at Y (before the A K4 >= 16 rule).
float sed_toff_a(float X);
float sed_toff_k4(float Y);

struct sed_toff_result {
    float G = 0.0f;    // capacity of the class (tons/day), transport ratio applied
    float c_li = 0.0f; // lower-zone concentration
    float g_u = 0.0f, g_m = 0.0f, g_l = 0.0f, g_b = 0.0f;  // zone loads (tons/day), without the ratio
};
// f the class fraction, R hydraulic radius (ft), T temperature (deg F), g_mpm the class's
// Meyer-Peter Mueller capacity (tons/day, 1e38 or more: not computed).
sed_toff_result sedlibtoffaleti(float D, float d65, float f, float V, float W, float S, float R, float w, float nu,
                                float T, float& ustar, bool use_shear, float g_mpm, bool use_mpm,
                                bool recompute_lower, bool fv_limit, float tr);

}  // namespace wep
