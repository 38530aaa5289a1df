// Single-class transport kernels (see transport_kernels.h).
#include "sediment/transport_kernels.h"

#include <algorithm>
#include <cmath>

#include "sediment/sed_tables.h"
#include "state/mod_data.h"

namespace wep {

namespace {
constexpr float day_tons = 86400.0f / 2000.0f;  // lb/s to tons/day
}

// The pieces meet at their limits, so the reference ratio has no step: at theta 0.04 both sides
// give 1.1, at 0.045 both give 0.95, at 0.095 both give 0.45.
float sed_aw_hiding_r0(float theta) {
    if (theta <= 0.04f) return 1.1f;
    if (theta <= 0.045f) return 2.3f - 30.0f * theta;
    if (theta <= 0.095f) return 1.4f - 10.0f * theta;
    return 0.45f;
}

// Scales the mobility of a class by its size relative to the reference: r = 1 gives exactly 1,
// smaller grains get less (down to 0.4) and larger ones more (up to 1.3).
float sed_aw_hiding_factor(float r) {
    if (r >= 3.7f) return 1.3f;
    if (r >= 0.075f) return 0.53f * std::log10(r) + 1.0f;
    return 0.4f;
}

// A tc_cal strictly between 0 and 1.0e38 replaces the computed value; 0 or a huge number selects
// the formula. The floor of 0.02 takes over below a theta_p of about 0.021, and at 0.05 the line
// reaches 0.0388, close to the constant 0.039.
float sed_lc_theta_c(float theta_p, float tc_cal) {
    if (tc_cal > 0.0f && tc_cal < 1.0e38f) return tc_cal;
    if (theta_p <= 0.05f) return std::max(0.647f * theta_p + 0.0064f, 0.02f);
    return 0.039f;
}

// The branches join: sf = 0.225 gives about 9 from either side and sf = 1 gives 40. Changing one
// coefficient or limit alone would put a jump into the capacity.
float sed_lc_fall_function(float sf) {
    if (sf <= 0.225f) return 7.04e15f * std::pow(sf, 22.99f);
    if (sf <= 1.0f) return 40.0f * sf;
    return 40.0f * std::pow(sf, 1.843f);
}

// The finest grains get a fixed velocity that does not scale with the fall velocity w; the other
// two branches are multiples of w and nearly agree at re_star = 70 (2.06 against 2.05).
float sed_yang_vcr(float D, float re_star, float w) {
    if (D < 2.05e-4f) return 0.00656f;
    if (re_star >= 70.0f) return 2.05f * w;
    return (2.5f / (std::log10(re_star) - 0.06f) + 0.66f) * w;
}

// The first branch takes the natural logarithm, the middle one is a quartic in the base-10
// logarithm; the two must not be interchanged. From 70 upwards the value is constant.
float sed_mpm_b(float rs) {
    if (rs <= 5.0f) return 2.5f * std::log(rs) + 5.5f;
    if (rs <= 70.0f) {
        const float L = std::log10(rs);
        return 24.86666f * L + 0.297918f - 22.9885f * L * L + 8.5199f * L * L * L - 1.10752f * L * L * L * L;
    }
    return 8.5f;
}

// Both branches give about 0.019 at phi = 1.35. From there on the bracket is positive, so the
// fractional power is defined, and the result tends to 14 as phi grows.
float sed_wc_wstar(float phi) {
    if (phi < 1.35f) return 0.002f * std::pow(phi, 7.5f);
    return 14.0f * std::pow(1.0f - 0.894f / std::sqrt(phi), 4.5f);
}

// Neighbouring pieces agree at their limits: about 28 at X = 0.5, and 48 at both ends of the flat
// stretch from 0.72 to 1.3.
float sed_toff_a(float X) {
    if (X <= 0.5f) return 9.5987f * std::pow(X, -1.5445f);
    if (X <= 0.66f) return 39.079f * std::pow(X, 0.481f);
    if (X <= 0.72f) return 221.85f * std::pow(X, 4.66f);
    if (X <= 1.3f) return 48.0f;
    return 22.594f * std::pow(X, 2.872f);
}

// Rises from 1 at Y = 0.25 to about 1.5 at 0.35, then falls again, dropping below 1 for larger Y.
float sed_toff_k4(float Y) {
    if (Y <= 0.25f) return 1.0f;
    if (Y <= 0.35f) return 5.315f * std::pow(Y, 1.205f);
    return 0.51f * std::pow(Y, -1.028f);
}

float sedlibackerswhite(float D, float d50, float Q, float V, float d, float S, float nu, float sg, float gamma,
                        float a_cal, float c_cal, float m_cal, float& ustar, bool use_shear, bool hiding,
                        bool all_classes, float tr, float mr) {
    const float g = mod_data::gravity;
    // ustar works both ways: with use_shear the caller's value is used, otherwise the depth-slope
    // value is computed and handed back, even when the capacity returned is 0.
    if (!use_shear) ustar = std::sqrt(g * d * S);
    const float dgr = D * std::pow((sg - 1.0f) * g / (nu * nu), 0.33333f);
    const float L = std::log10(dgr);
    float n = 0.0f, A = 0.0f, m = 0.0f, C = 0.0f;
    if (dgr > 60.0f) {
        n = 0.0f;
        A = 0.17f;
        m = 1.78f;
        C = 0.025f;
    } else {
        // At dgr of 1 or less n is 1, so the velocity term below is raised to the power 0 and
        // mobility rests on the shear velocity alone; for dgr above 60 n is 0 and the reverse
        // holds.
        n = dgr <= 1.0f ? 1.0f : 1.0f - 0.56f * L;
        A = 0.23f / std::sqrt(dgr) + 0.14f;
        m = 6.83f / dgr + 1.67f;
        C = std::pow(10.0f, 2.79f * L - 0.98f * L * L - 3.46f);
    }
    // Values of 1.0e38 or more mean "not calibrated". The multiplier mr acts on the computed
    // threshold but not on a calibrated one.
    A = a_cal < 1.0e38f ? a_cal : A * mr;
    if (c_cal < 1.0e38f) C = c_cal;
    if (m_cal < 1.0e38f) m = m_cal;
    // Comes after the calibration, so a supplied exponent above 6 is caught too. With the formula,
    // m passes 6 when dgr falls below about 1.58; such fine classes carry nothing unless
    // all_classes is set.
    if (m > 6.0f && !all_classes) return 0.0f;
    float fgr = std::pow(V / (5.656854f * std::log10(10.0f * d / D)), 1.0f - n) * std::pow(ustar, n) /
                std::sqrt(g * D * (sg - 1.0f));
    if (hiding) {
        const float theta = ustar * ustar / ((sg - 1.0f) * g * d50);
        const float r = D / (d50 * sed_aw_hiding_r0(theta));
        fgr *= sed_aw_hiding_factor(r);
    }
    // Written as a negation so that a NaN ratio also ends here; past this line the base of the
    // power below is positive.
    if (!(fgr / A > 1.0f)) return 0.0f;
    const float ggr = C * std::pow(fgr / A - 1.0f, m);
    const float X = ggr * sg * D / (d * std::pow(ustar / V, n));
    return sed_capacity_end(gamma * Q * X * tr * 86400.0f / 2000.0f);
}

// These terms depend on grain size and specific gravity but not on the flow, so they can be worked
// out once for a class and passed to sedlibengelundhansen_terms for many sections.
sed_eh_class sed_eh_class_terms(float D, float sg) {
    const float g = mod_data::gravity;
    sed_eh_class c;
    c.df = D <= 0.00591f ? 1.0755f * D - 69.07f * D * D + 7.0e-6f : 0.1086f * std::pow(D, 0.6462f);
    c.root = std::sqrt(c.df / ((sg - 1.0f) * g));
    return c;
}

float sedlibengelundhansen_terms(const sed_eh_class& c, float V, float d, float W, float S, float sg, float gamma,
                                 float& ustar, bool use_shear, float tr) {
    const float g = mod_data::gravity;
    const float tau = use_shear ? ustar * ustar * gamma / g : gamma * d * S;
    // With use_shear this gives back the incoming value, apart from rounding; otherwise it yields
    // sqrt(g d S).
    ustar = std::sqrt(tau * g / gamma);
    const float theta = tau / ((gamma * sg - gamma) * c.df);
    const float gs = 0.05f * gamma * sg * V * V * c.root * std::pow(theta, 1.5f) * W;
    return sed_capacity_end(tr * gs * day_tons);
}

float sedlibengelundhansen(float D, float /*d_g*/, float V, float d, float W, float S, float sg, float gamma,
                           float& ustar, bool use_shear, bool /*hiding*/, float tr) {
    return sedlibengelundhansen_terms(sed_eh_class_terms(D, sg), V, d, W, S, sg, gamma, ustar, use_shear, tr);
}

float sedliblaursen(float D, float d84, float /*d_g*/, float Q, float V, float d, float S, float w, float sg,
                    float gamma, float tc_cal, float c, float m, float& ustar, bool /*use_shear*/, bool /*hiding*/,
                    float tr, float mr) {
    const float g = mod_data::gravity;
    // Without an energy slope (still water, or a section whose roughness gives it no
    // conveyance) the grain shear tau' = R' gamma S is 0: the first estimate of R' would
    // divide by (g S)^0.75 = 0 and the shear velocity would be 0 * infinity.
    if (!(S > 0.0f)) {
        ustar = 0.0f;
        return 0.0f;
    }
    // Starting value for the hydraulic radius due to grain roughness, which the loop refines. d84,
    // not the class size D, sets the roughness.
    float rp = 0.0472f * std::pow(V, 1.5f) * std::pow(3.5f * d84, 0.25f) / std::pow(g * S, 0.75f);
    for (int t = 1;; ++t) {
        const float up = std::sqrt(g * rp * S);
        ustar = up;
        const float F = V / up - 3.28f - 5.75f * std::log10(rp / d84);
        // Newton's method: Fp is the derivative of F with its sign reversed (5.75 / ln 10 is about
        // 2.5), which is why the correction is added below rather than subtracted.
        const float Fp = (5.0f * up + V) / (2.0f * up * rp);
        const float rn = rp + F / Fp;
        // On leaving, rp keeps the value before the last correction, which differs by at most
        // 0.001 if the loop converged; the count of 20 bounds the work if it did not.
        if (std::fabs(rn - rp) <= 0.001f || t >= 20) break;
        rp = rn;
    }
    // The grain part of the radius may not exceed the flow depth. ustar is then rewritten from
    // this grain shear, so the caller gets neither its own value nor the total shear velocity
    // back.
    const float taup = std::min(rp, d) * gamma * S;
    ustar = std::sqrt(taup * g / gamma);
    const float rrp = std::pow(D / d, 1.16667f);
    const float thp = taup / ((sg - 1.0f) * gamma * D);
    const float thc = sed_lc_theta_c(thp, tc_cal);
    // Here mr scales the critical shear even when tc_cal supplied it, unlike the calibrated
    // threshold in sedlibackerswhite.
    const float tauc = thc * gamma * (sg - 1.0f) * D * mr;
    const float tfp = std::pow(taup / tauc - 1.0f, m);
    const float fv = sed_lc_fall_function(ustar / w);
    float G = 0.0f;
    if (fv > 1.0e-10f) G = day_tons * c * gamma * Q * rrp * tfp * fv;
    return sed_capacity_end(tr * G);
}

float sedlibyang(float D, float /*d_g*/, float Q, float V, float S, float R, float w, float nu, float gamma,
                 float& ustar, bool use_shear, bool /*hiding*/, float tr) {
    const float g = mod_data::gravity;
    if (!use_shear) ustar = std::sqrt(g * R * S);
    const float res = ustar * D / nu;
    const float vcr = sed_yang_vcr(D, res, w);
    // Keeps V - vcr positive for the logarithm E below; a class at or under its critical velocity
    // carries nothing.
    if (!(vcr < V)) return 0.0f;
    const float B = std::log10(w * D / nu);
    const float C = std::log10(ustar / w);
    const float E = std::log10(V * S / w - vcr * S / w);
    float lct = 0.0f;
    if (D < 0.00656f) lct = 5.435f - 0.286f * B - 0.457f * C + (1.799f - 0.409f * B - 0.314f * C) * E;
    else lct = 6.681f - 0.633f * B - 4.816f * C + (2.784f - 0.305f * B - 0.282f * C) * E;
    // The regression gives the logarithm of a concentration in parts per million by weight, hence
    // the division by 1.0e6 below.
    const float ct = std::pow(10.0f, lct);
    return sed_capacity_end(tr * Q * (ct / 1.0e6f) * 86400.0f * gamma / 2000.0f);
}

float sedlibmeyerpetermueller(float D, float d90, float /*d_g*/, float V, float d, float W, float S, float nu, float sg,
                              float gamma, float tc, float c, float m, float& ustar, bool /*use_shear*/,
                              bool /*hiding*/, float tf, float mr) {
    const float g = mod_data::gravity;
    // The coefficient pair itself selects the variant: tc = 0.047 with c = 4.93 skips the
    // form-roughness correction and leaves K at 1. The narrow windows stand in for an exact float
    // comparison, so a calibrated pair inside them switches the method as well.
    const bool wong_parker = tc > 0.0469f && tc < 0.0471f && c > 4.929f && c < 4.931f;
    ustar = std::sqrt(g * d * S);
    float K = 1.0f;
    if (!wong_parker) {
        const float rs = ustar * d90 / nu;
        const float B = sed_mpm_b(rs);
        const float fr = 2.82843f / (B - 3.75f + 2.5f * std::log(2.0f * d / d90));
        const float fp = fr * fr;
        // sqrt(fp / 8) is the reciprocal of the bracket above, so K compares the velocity with the
        // one grain roughness alone would allow. The cap at 1 keeps the effective shear from
        // exceeding the total.
        K = std::min(std::sqrt(fp / 8.0f) * V / std::sqrt(g * d * S), 1.0f);
    }
    const float E = std::pow(K, 1.5f) * gamma * d * S - tc * mr * (gamma * sg - gamma) * D;
    const float F = std::pow(gamma / g, 0.333333f) * std::pow((gamma * sg - gamma) / (gamma * sg), 0.666666f);
    float G = 0.0f;
    if (E > 0.0f) G = c * std::pow(E / F, m) * W * day_tons;
    return sed_capacity_end(tf * G);
}

float sedlibwilcock(float D, float d_g, float f, float fs, float d, float W, float S, float sg, float gamma, float ref,
                    float& ustar, bool use_shear, float tr, float mr) {
    const float g = mod_data::gravity;
    if (!use_shear) ustar = std::sqrt(g * d * S);
    if (!(ustar >= 1.0e-4f)) return 0.0f;
    // A supplied ref is used as it is; mr acts on the computed value, which falls from 0.036 at fs
    // = 0 towards 0.021 as fs grows.
    const float theta_r = ref <= 1.0e38f ? ref : (0.021f + 0.015f * std::exp(-20.0f * fs)) * mr;
    const float tau_rm = (sg - 1.0f) * theta_r * gamma * d_g;
    // The exponent grows with D / d_g, and at D = d_g the class reference shear equals tau_rm
    // whatever the exponent.
    const float b = 0.67f / (1.0f + std::exp(1.5f - D / d_g));
    const float tau_ri = tau_rm * std::pow(D / d_g, b);
    float wstar = 14.0f;  // the limit of the upper branch when the reference shear is 0
    if (tau_ri > 0.0f) {
        wstar = sed_wc_wstar((gamma / g) * ustar * ustar / tau_ri);
    }
    const float qbi = wstar * f * W * ustar * ustar * ustar / ((sg - 1.0f) * g) * sg * gamma;
    return sed_capacity_end(tr * qbi * day_tons);
}

sed_toff_result sedlibtoffaleti(float D, float d65, float f, float V, float W, float S, float R, float w, float nu,
                                float T, float& ustar, bool use_shear, float g_mpm, bool use_mpm,
                                bool recompute_lower, bool fv_limit, float tr) {
    sed_toff_result r;
    const float g = mod_data::gravity;
    if (!use_shear) ustar = std::sqrt(g * R * S);
    if (!(ustar >= 1.0e-4f)) return r;
    const float cnu = std::pow(100000.0f * nu, 0.33333f);
    const float X = cnu / (10.0f * ustar);
    float A = sed_toff_a(X);
    const float Y = cnu * 100000.0f * S * d65 / (10.0f * ustar);
    const float k4 = sed_toff_k4(Y);
    // Raises A just enough to make the product A * k4 equal 16.
    if (A * k4 < 16.0f) A = 16.0f / k4;
    const float tt = 1.1f * (0.051f + 9.0e-5f * T);
    const float gl0 = 0.6f * f / (std::pow(tt * A * k4 / (V * V), 1.66667f) * std::pow(D / 0.00058f, 1.66667f));
    const float cz = 260.67f - 0.667f * T;
    const float nv = 0.1198f + 0.00048f * T;
    const float z = std::max(w * V / (cz * R * S), 1.5f * nv);
    const float e1 = 1.0f + nv - 0.756f * z;
    const float r1124 = R / 11.24f;
    const float d2 = 2.0f * D;
    float mi = gl0 * e1 / (std::pow(r1124, e1) - std::pow(d2, e1));
    r.c_li = mi / (43.2f * f * (1.0f + nv) * V * std::pow(R, 0.756f * z - nv));
    const float cap_term = std::pow(d2 / R, -0.756f * z);
    // Limits the concentration at height 2D to 100. With cap_term 50 and c_li 4 the product is
    // 200, so c_li becomes 2 and mi is halved; the bed, lower, middle and upper loads follow
    // because each is proportional to mi.
    if (recompute_lower && r.c_li * cap_term > 100.0f) {
        r.c_li = 100.0f / cap_term;
        mi = 43.2f * f * r.c_li * (1.0f + nv) * V * std::pow(R, 0.756f * z - nv);
    }
    float gb = mi * std::pow(d2, e1);
    const float gmpm = g_mpm < 1.0e38f ? g_mpm : 0.0f;
    const bool coarse = d2 > r1124;
    // g_mpm is a load over the whole width and gb one per unit width, hence the division by W. It
    // replaces the bed load if larger, or in any case when 2D reaches above the lower zone.
    const bool mpm_sub = use_mpm && (coarse || gmpm / W > gb);
    // Integral of the lower zone from 2D to R / 11.24. Without the cap it gives gl0 back; with it,
    // the reduced mi carries through.
    float gl = mi * (std::pow(r1124, e1) - std::pow(d2, e1)) / e1;
    const float e2 = 1.0f + nv - z;
    // Matches the concentration where the lower and middle zones meet, their exponents being 0.756
    // z and z; the factor with 0.5 z in gu does the same at R / 2.5.
    const float b1 = std::pow(r1124, 0.244f * z);
    const float p2 = std::pow(r1124, e2);
    // Returns a fresh result, so the c_li already stored in r is dropped.
    if (std::isnan(p2)) return sed_toff_result{};
    float gm = mi * b1 * (std::pow(R / 2.5f, e2) - p2) / e2;
    const float e3 = 1.0f + nv - 1.5f * z;
    float gu = mi * b1 * std::pow(R / 2.5f, 0.5f * z) * (std::pow(R, e3) - std::pow(R / 2.5f, e3)) / e3;
    if (mpm_sub) gb = gmpm / W;
    // The shear velocity is worked out anew from R and S, so a value supplied through use_shear
    // does not affect this test. The suspended zones become 0, and bed load survives only where it
    // was substituted.
    if (fv_limit && (std::sqrt(g * R * S) / w < 0.4f || coarse)) {
        gu = gm = gl = 0.0f;
        gb = mpm_sub ? gmpm / W : 0.0f;
    }
    // Per width to the whole width; a zone that is negative or not a number carries nothing.
    auto zone = [W](float v) {
        const float x = v * W;
        return std::isfinite(x) && x > 0.0f ? x : 0.0f;
    };
    r.g_u = zone(gu);
    r.g_m = zone(gm);
    r.g_l = zone(gl);
    r.g_b = zone(gb);
    // tr scales the total alone; the four zone loads in the result stay without it.
    r.G = sed_capacity_end(tr * (r.g_u + r.g_m + r.g_l + r.g_b));
    return r;
}

}  // namespace wep
