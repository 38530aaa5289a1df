// Transport capacity of a section: dispatcher and per-section routines (see capacity.h).
#include "sediment/capacity.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sediment/fall_velocity.h"
#include "sediment/grain_shear.h"
#include "sediment/sed_tables.h"
#include "sediment/transport_kernels.h"
#include "state/mod_data.h"

namespace wep {

namespace {

int num_sub(const sed_sta& sta) { return std::clamp(sta.num_sub, 0, 3); }

bool has_flow(const sed_c& hyd, int s) {
    const float q = hyd.q_sub_a(s);
    return q > 0.0f && q < 1.0e38f;
}

// v into slot `slot` of every class of subsection s. The classes' values of a slot lie a
// class's row apart in the record: one unrolled run of stores writes them.
void fill_classes(sed_o& cap, int s, int slot, float v) {
    auto& classes = cap.capacity_a[s - 1];
#pragma GCC unroll 20
    for (int k = 0; k < num_class_max; ++k) classes[k][slot] = v;
}

// Step 1 of the common scheme: the slot undefined for every class of subsections 1..nsub.
void slot_undefine(sed_o& cap, int slot, int nsub) {
    for (int s = 1; s <= nsub; ++s) fill_classes(cap, s, slot, undefined);
}

// Shear velocity handed to the kernels: the smaller grain shear velocity when a grain
// shear method is set.
struct shear_choice {
    bool use = false;
    float ustar = 0.0f;
};
shear_choice shear_of(const sed_i& set, const sed_c& hyd) {
    shear_choice c;
    if (set.grain_shear_method > 0) {
        c.use = true;
        c.ustar = std::min(hyd.shear_vel_grain_a(1), hyd.shear_vel_grain_a(2));
    }
    return c;
}

float depth_of(const sed_i& set, const Fixed1<float, 3>& own, const sed_c& hyd, int s) {
    return set.depth_method == 0 ? own(s) : hyd.depth_a(s);
}
float width_of(const sed_i& set, const Fixed1<float, 3>& own, const sed_c& hyd, int s) {
    return set.depth_method == 0 ? own(s) : hyd.width_a(s);
}

int start_class(const sed_i& set, int own_first) { return set.is_all_classes ? 1 : own_first; }

// The Engelund-Hansen terms of class k (its effective diameter and a root of it) depend on
// the class's diameter and specific gravity and on gravity alone: kept from call to call
// with the bits they were computed from, and computed again when one of those differs.
struct eh_class_memo {
    std::uint32_t key[3] = {};  // bits of D, sg and g of the terms
    sed_eh_class terms;
    bool is_set = false;
};
thread_local eh_class_memo eh_memo[num_class_max];

const sed_eh_class& eh_terms_of(int k, float D, float sg) {
    const float in[3] = {D, sg, mod_data::gravity};
    std::uint32_t key[3];
    std::memcpy(key, in, sizeof key);
    eh_class_memo& m = eh_memo[k - 1];
    if (!m.is_set || std::memcmp(key, m.key, sizeof key) != 0) {
        m.terms = sed_eh_class_terms(D, sg);
        std::memcpy(m.key, key, sizeof key);
        m.is_set = true;
    }
    return m.terms;
}

// The Engelund-Hansen capacity of a class in a subsection (and the shear velocity the
// kernel leaves) depends on the subsection's velocity, depth, width and slope, the shear
// velocity handed in, the class's diameter and specific gravity, the unit weight of
// water, the transport ratio and gravity alone. Most sections' hydraulics stand still
// from one step to the next, and each value costs a power: each section, subsection and
// class keeps its last value with the bits of every input, reused only when all of them
// are the same. Exact whatever the section number says: a record of another section
// (or none) only misses.
struct eh_sub_key {
    std::uint32_t bits[9] = {};  // V, d, W, S, gamma, ustar in, the shear switch, ratio, g
    bool operator==(const eh_sub_key&) const = default;
};
struct eh_class_kept {
    std::uint32_t d_bits = 0, sg_bits = 0;  // the class's diameter and specific gravity
    float g = 0.0f;                          // its capacity
    std::uint32_t keyed = 0;                 // the subsection key it was computed under
};
struct eh_sub_kept {
    eh_sub_key key;
    std::uint32_t keyed = 0;  // which key this is (0: none yet); a class of another key is stale
    float ustar = 0.0f;       // the shear velocity the kernel left under this key
    eh_class_kept classes[num_class_max];
};
thread_local std::vector<eh_sub_kept> eh_kept;

// The subsection record of section nxs under the subsection's inputs (nullptr when the
// number is not a section's): a record keyed otherwise takes the new key, and its classes
// go stale.
eh_sub_kept* eh_kept_of(int32_t nxs, int s, float V, float d, float W, float S, float gamma, float ustar, bool use,
                        float tr) {
    if (nxs < 1 || s < 1 || s > 3) return nullptr;
    const std::size_t i = static_cast<std::size_t>(nxs - 1) * 3 + static_cast<std::size_t>(s - 1);
    if (eh_kept.size() <= i) eh_kept.resize(static_cast<std::size_t>(nxs) * 3);
    eh_sub_kept& e = eh_kept[i];
    eh_sub_key key;
    const float in[9] = {V, d, W, S, gamma, ustar, use ? 1.0f : 0.0f, tr, mod_data::gravity};
    std::memcpy(key.bits, in, sizeof key.bits);
    if (e.keyed == 0 || !(e.key == key)) {
        e.key = key;
        e.keyed = e.keyed == UINT32_MAX ? 1 : e.keyed + 1;
        // a wrapped count could meet a class keyed that long ago: none is kept across it
        if (e.keyed == 1)
            for (eh_class_kept& c : e.classes) c.keyed = 0;
    }
    return &e;
}

// Class k's capacity by the Engelund-Hansen kernel, through the record of its section's
// subsection; ustar as the kernel leaves it.
float eh_capacity_kept(eh_sub_kept* kept, int k, float D, float sg, float V, float d, float W, float S, float gamma,
                       float& ustar, bool use, float tr) {
    const std::uint32_t d_bits = std::bit_cast<std::uint32_t>(D), sg_bits = std::bit_cast<std::uint32_t>(sg);
    if (kept != nullptr) {
        const eh_class_kept& c = kept->classes[k - 1];
        if (c.keyed == kept->keyed && c.d_bits == d_bits && c.sg_bits == sg_bits) {
            ustar = kept->ustar;
            return c.g;
        }
    }
    const float G = sedlibengelundhansen_terms(eh_terms_of(k, D, sg), V, d, W, S, sg, gamma, ustar, use, tr);
    if (kept != nullptr) {
        kept->ustar = ustar;
        kept->classes[k - 1] = {d_bits, sg_bits, G, kept->keyed};
    }
    return G;
}

// The logarithm of class k's mean diameter, kept from call to call with the bits of the
// diameter it was taken of.
struct log_mean_memo {
    std::uint32_t key = 0;
    float value = 0.0f;
    bool is_set = false;
};
thread_local log_mean_memo log_mean[num_class_max];

float log10_of_mean(int k, float mean) {
    const std::uint32_t key = std::bit_cast<std::uint32_t>(mean);
    log_mean_memo& m = log_mean[k - 1];
    if (!m.is_set || m.key != key) {
        m.value = std::log10(mean);
        m.key = key;
        m.is_set = true;
    }
    return m.value;
}

// Fall velocities of the classes for one routine call: a class's fall velocity depends on
// the set, the method code and the class only, so it is computed once for all subsections.
class fall_cache {
public:
    fall_cache(const sed_i& set, int code) : set_(set), code_(code) {}
    float get(int k, float D, float sg) {
        if (!done_[k - 1]) {
            w_[k - 1] = sed_fall_vel(set_, code_, D, sg);
            done_[k - 1] = true;
        }
        return w_[k - 1];
    }

private:
    const sed_i& set_;
    int code_;
    float w_[num_class_max] = {};
    bool done_[num_class_max] = {};
};

// Totals of slot over subsections 1..nsub from the classes k_first..k_last (the others
// undefined).
void slot_totals_of(sed_o& cap, int slot, int nsub, int k_first, int k_last);

// The common scheme of the per-section routines: the slot undefined for subsections
// 1..nsub, then for each subsection with flow and each class k_first..k_last present in
// its gradation (fraction f > 0) the slot's capacity from kernel(s, k, f), then the slot's
// totals.
template <class Kernel>
void sweep_classes(const sed_sta& sta, const sed_grade& grade, const sed_c& hyd, sed_o& cap, int slot, int k_first,
                   int k_last, Kernel&& kernel) {
    const int nsub = num_sub(sta);
    slot_undefine(cap, slot, nsub);
    cap.swept_slot = slot;
    cap.swept_first = std::max(k_first, 1);
    cap.swept_last = std::min(k_last, num_class_max);
    for (int s = 1; s <= nsub; ++s) {
        if (!has_flow(hyd, s)) continue;
        for (int k = k_first; k <= k_last; ++k) {
            const float f = grade.grad_a(s, k);
            if (!(f > 0.0f)) continue;
            cap.cap(s, k, slot) = kernel(s, k, f);
        }
    }
    // The classes outside k_first..k_last were just made undefined: they add nothing.
    slot_totals_of(cap, slot, nsub, std::max(k_first, 1), std::min(k_last, num_class_max));
}

}  // namespace

void sed_slot_totals(sed_o& cap, int slot, int nsub) { slot_totals_of(cap, slot, nsub, 1, num_class_max); }

namespace {

void slot_totals_of(sed_o& cap, int slot, int nsub, int k_first, int k_last) {
    for (int e = 0; e <= 3; ++e) cap.total(slot, e) = 0.0f;
    bool any = false;
    for (int s = 1; s <= nsub; ++s) {
        bool sub_any = false;
        for (int k = k_first; k <= k_last; ++k) {
            const float v = cap.cap(s, k, slot);
            if (v < 1.0e38f) {
                cap.total(slot, 0) += v;
                cap.total(slot, s) += v;
                sub_any = true;
            }
        }
        if (!sub_any) cap.total(slot, s) = undefined;
        any = any || sub_any;
    }
    if (!any) cap.total(slot, 0) = undefined;
}

}  // namespace

void sed_acker_white(const sed_con_rec& con, float /*q2*/, const sed_i& set, const sed_sta& sta, const sed_grade& grade,
                     const sed_c& hyd, sed_o& cap, const Fixed1<sed_class_size, num_class_max>& class_size) {
    const shear_choice sh = shear_of(set, hyd);
    sweep_classes(sta, grade, hyd, cap, 1, start_class(set, 5), num_class_max, [&](int s, int k, float f) {
        const float d = depth_of(set, hyd.eff_depth_a, hyd, s);
        float ustar = sh.ustar;
        const float G = sedlibackerswhite(class_size(k).mean, grade.d50_a(s), hyd.q_sub_a(s), hyd.vel_a(s), d,
                                          hyd.slope, set.viscosity, mod_sed::g_spec_g_a(k), mod_sed::unit_wt_water,
                                          con.aw_a, con.aw_c, con.aw_m, ustar, sh.use, set.is_hiding_factor,
                                          set.is_all_classes, con.transport_ratio, con.mobility_ratio);
        cap.shear_vel = ustar;
        return G * sed_colby_cor(set, grade, s, d) * f;
    });
}

void sed_engelund_hansen(const sed_con_rec& con, float /*q2*/, const sed_i& set, const sed_sta& sta, float d_g,
                         bool hiding, const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                         const Fixed1<sed_class_size, num_class_max>& class_size, sed_class_span span) {
    (void)d_g;
    (void)hiding;
    const shear_choice sh = shear_of(set, hyd);
    // A class's capacity depends on its own terms and the subsection alone, and so does
    // the shear velocity of the last call: the classes nobody reads are not computed.
    int k_first = std::max(start_class(set, 7), span.first);
    int k_last = std::min(num_class_max, span.last);
    if (k_first > k_last) {
        k_first = start_class(set, 7);
        k_last = num_class_max;
    }
    int s_keyed = 0;
    eh_sub_kept* kept = nullptr;
    sweep_classes(sta, grade, hyd, cap, 2, k_first, k_last, [&](int s, int k, float f) {
        const float d = depth_of(set, hyd.eff_depth_a, hyd, s);
        const float W = width_of(set, hyd.eff_width_a, hyd, s);
        float ustar = sh.ustar;
        const float sg = mod_sed::g_spec_g_a(k);
        const float V = hyd.vel_a(s), gamma = mod_sed::unit_wt_water;
        if (s != s_keyed) {
            kept = eh_kept_of(hyd.nxs, s, V, d, W, hyd.slope, gamma, ustar, sh.use, con.transport_ratio);
            s_keyed = s;
        }
        const float G = eh_capacity_kept(kept, k, class_size(k).mean, sg, V, d, W, hyd.slope, gamma, ustar, sh.use,
                                         con.transport_ratio);
        cap.shear_vel = ustar;
        return G * sed_colby_cor(set, grade, s, d) * f;
    });
}

void sed_laursen(const sed_con_rec& con, float /*q2*/, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
                 const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                 const Fixed1<sed_class_size, num_class_max>& class_size) {
    const shear_choice sh = shear_of(set, hyd);
    fall_cache fall(set, 3);
    sweep_classes(sta, grade, hyd, cap, 3, start_class(set, 6), num_class_max, [&](int s, int k, float f) {
        const float d = depth_of(set, hyd.eff_depth_a, hyd, s);
        const float D = class_size(k).mean;
        const float sg = mod_sed::g_spec_g_a(k);
        const float w = fall.get(k, D, sg);
        cap.w_fall_a(k) = w;
        float ustar = sh.ustar;
        const float G = sedliblaursen(D, grade.d84_a(s), d_g, hyd.q_sub_a(s), hyd.vel_a(s), d, hyd.slope, w, sg,
                                      mod_sed::unit_wt_water, con.lc_tc, con.lc_c, con.lc_m, ustar, sh.use, hiding,
                                      con.transport_ratio, con.mobility_ratio);
        cap.shear_vel = ustar;
        return G * sed_colby_cor(set, grade, s, d) * f;
    });
}

void sed_meyer_peter_mueller(const sed_con_rec& con, float /*q2*/, const sed_i& set, const sed_sta& sta, float d_g,
                             bool hiding, const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                             const Fixed1<sed_class_size, num_class_max>& class_size) {
    const shear_choice sh = shear_of(set, hyd);
    const float tf = set.is_mpm_toff ? 1.0f : con.transport_ratio;
    sweep_classes(sta, grade, hyd, cap, 4, start_class(set, 8), num_class_max, [&](int s, int k, float f) {
        const float d = depth_of(set, hyd.eff_depth_a, hyd, s);
        const float W = width_of(set, hyd.eff_width_a, hyd, s);
        float ustar = sh.ustar;
        const float G = sedlibmeyerpetermueller(class_size(k).mean, grade.d90_a(s), d_g, hyd.vel_a(s), d, W, hyd.slope,
                                                set.viscosity, mod_sed::g_spec_g_a(k), mod_sed::unit_wt_water,
                                                con.mpm_tc, con.mpm_c, con.mpm_m, ustar, sh.use, hiding, tf,
                                                con.mobility_ratio);
        cap.shear_vel = ustar;
        return G * sed_colby_cor(set, grade, s, d) * f;
    });
}

void sed_toffaleti(const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
                   const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                   const Fixed1<sed_class_size, num_class_max>& class_size) {
    const int nsub = num_sub(sta);
    float mpm[3][num_class_max] = {};
    if (set.is_mpm_toff) {
        sed_meyer_peter_mueller(con, q2, set, sta, d_g, hiding, grade, hyd, cap, class_size);
        for (int s = 1; s <= 3; ++s)
            for (int k = 1; k <= num_class_max; ++k) mpm[s - 1][k - 1] = cap.cap(s, k, 4);
    }
    const int code = set.fall_vel_method == 0 ? 1 : set.fall_vel_method;
    slot_undefine(cap, 5, nsub);
    for (int s = 1; s <= 3; ++s)
        for (int k = 1; k <= num_class_max; ++k) cap.cap(s, k, 5) = 0.0f;
    const shear_choice sh = shear_of(set, hyd);
    const int k_first = std::max(con.class_first, 1);
    const int k_last = std::min(con.class_last, num_class_max);
    fall_cache fall(set, code);
    for (int s = 1; s <= nsub; ++s) {
        if (!has_flow(hyd, s)) continue;
        const float W = width_of(set, hyd.top_width_a, hyd, s);
        const float d_colby = depth_of(set, hyd.hyd_rad_a, hyd, s);
        const float R = hyd.eff_depth_a(2);
        for (int k = k_first; k <= k_last; ++k) {
            const float f = grade.grad_a(s, k);
            if (!(f > 0.0f)) continue;
            const float D = class_size(k).mean;
            const float sg = mod_sed::g_spec_g_a(k);
            const float w = fall.get(k, D, sg);
            cap.w_fall_a(k) = w;
            float ustar = sh.ustar;
            const sed_toff_result r =
                sedlibtoffaleti(D, grade.d65_a(s), f, hyd.vel_a(s), W, hyd.slope, R, w, set.viscosity, set.temperature,
                                ustar, sh.use, mpm[s - 1][k - 1], set.is_mpm_toff, true, set.is_toff_fv_limit,
                                con.transport_ratio);
            cap.shear_vel = ustar;
            const float cc = sed_colby_cor(set, grade, s, d_colby);
            cap.cap(s, k, 5) = r.G * cc;
            cap.g_toff_zone_a(k, 1) = r.g_u * cc;
            cap.g_toff_zone_a(k, 2) = r.g_m * cc;
            cap.g_toff_zone_a(k, 3) = r.g_l * cc;
            cap.g_toff_zone_a(k, 4) = r.g_b * cc;
        }
    }
    sed_slot_totals(cap, 5, nsub);
}

void sed_yang(const sed_con_rec& con, float /*q2*/, const sed_i& set, const sed_sta& sta, float d_g, bool hiding,
              const sed_grade& grade, const sed_c& hyd, sed_o& cap,
              const Fixed1<sed_class_size, num_class_max>& class_size) {
    const shear_choice sh = shear_of(set, hyd);
    const int code = set.fall_vel_method == 0 ? 3 : set.fall_vel_method;
    fall_cache fall(set, code);
    sweep_classes(sta, grade, hyd, cap, 6, start_class(set, 6), num_class_max, [&](int s, int k, float f) {
        const float d_colby = depth_of(set, hyd.hyd_rad_a, hyd, s);
        const float R = hyd.area_a(s) / hyd.wet_perim_a(s);
        const float D = class_size(k).mean;
        const float w = fall.get(k, D, mod_sed::g_spec_g_a(k));
        cap.w_fall_a(k) = w;
        float ustar = sh.ustar;
        const float G = sedlibyang(D, d_g, hyd.q_sub_a(s), hyd.vel_a(s), hyd.slope, R, w, set.viscosity,
                                   mod_sed::unit_wt_water, ustar, sh.use, hiding, con.transport_ratio);
        cap.shear_vel = ustar;
        return G * sed_colby_cor(set, grade, s, d_colby) * f;
    });
}

void sed_wiclcock(const sed_con_rec& con, float /*q2*/, const sed_i& set, const sed_sta& sta, float d_g,
                  const sed_grade& grade, float fs, const sed_c& hyd, sed_o& cap,
                  const Fixed1<sed_class_size, num_class_max>& class_size) {
    const shear_choice sh = shear_of(set, hyd);
    sweep_classes(sta, grade, hyd, cap, 7, std::max(con.class_first, 1), std::min(con.class_last, num_class_max),
                  [&](int s, int k, float f) {
                      const float d = depth_of(set, hyd.eff_depth_a, hyd, s);
                      const float W = width_of(set, hyd.eff_width_a, hyd, s);
                      float ustar = sh.ustar;
                      const float G = sedlibwilcock(class_size(k).mean, d_g, f, fs, d, W, hyd.slope,
                                                    mod_sed::g_spec_g_a(k), mod_sed::unit_wt_water, con.wc_coef, ustar,
                                                    sh.use, con.transport_ratio, con.mobility_ratio);
                      cap.shear_vel = ustar;
                      return G * f;
                  });
}

void sed_function(int m, const sed_con_rec& con, float q2, const sed_i& set, const sed_sta& sta, float d_g,
                  bool hiding, const sed_grade& grade, const sed_grade& grade_pot, float fs, const sed_c& hyd,
                  sed_o& cap, const Fixed1<sed_class_size, num_class_max>& class_size, sed_class_span span) {
    switch (m) {
        case 1: sed_acker_white(con, q2, set, sta, grade_pot, hyd, cap, class_size); break;
        case 2: sed_engelund_hansen(con, q2, set, sta, d_g, hiding, grade_pot, hyd, cap, class_size, span); break;
        case 3: sed_laursen(con, q2, set, sta, d_g, hiding, grade_pot, hyd, cap, class_size); break;
        case 4: sed_meyer_peter_mueller(con, q2, set, sta, d_g, hiding, grade_pot, hyd, cap, class_size); break;
        case 5: sed_toffaleti(con, q2, set, sta, d_g, hiding, grade_pot, hyd, cap, class_size); break;
        case 6: sed_yang(con, q2, set, sta, d_g, hiding, grade_pot, hyd, cap, class_size); break;
        case 7: sed_wiclcock(con, q2, set, sta, d_g, grade, fs, hyd, cap, class_size); break;
        default: break;
    }
}

namespace {

// The potential of a section by Engelund-Hansen alone (no grain shear method, no Colby
// factor) is, in every value sed_trans_pot writes, a function of the inputs below: the
// section number, the subsections, the set's depth choice and class switch, the run's class
// range, transport ratio, unit weight of water and gravity, the slope, each subsection's
// flow switch and (with flow) its velocity, depth and width, and each class of the range's
// diameter, specific gravity and potential fractions. Most sections' hydraulics stand still
// from one step to the next: each section keeps what its last call wrote with the bits of
// those inputs, taken again only when every one of them is the same.
constexpr int pot_key_max = 10 + 3 * (4 + num_class_max) + 3 * num_class_max;
struct pot_key {
    std::uint32_t bits[pot_key_max];  // the first n are the key (the rest never read)
    int n = 0;
};
// One section's record: its key, then (as bits) the shear velocity, slot 2's four totals
// and the values of slots 2 and 0 of each subsection and class of the range, in one block
// sized to what the section needs.
struct pot_kept {
    std::vector<std::uint32_t> data;
    int n_key = 0;  // words of the key (0: nothing kept)
};
thread_local std::vector<pot_kept> pot_kept_a;

// The key of a call into key, in range the classes the Engelund-Hansen sweep computes, and
// whether any kernel runs (a subsection with flow and a class of the range present).
void eh_pot_key(const sed_con_rec& con, const sed_i& set, const sed_sta& sta, const sed_grade& grade_pot,
                const sed_c& hyd, const Fixed1<sed_class_size, num_class_max>& class_size, pot_key& key,
                sed_class_span& range, bool& has_kernel) {
    // The class range of sed_engelund_hansen under the dispatcher's span.
    int ka = std::max(start_class(set, 7), std::max(con.class_first, 1));
    int kb = std::min(num_class_max, std::min(con.class_last, num_class_max));
    if (ka > kb) {
        ka = start_class(set, 7);
        kb = num_class_max;
    }
    range = {ka, kb};
    const int nsub = num_sub(sta);
    std::uint32_t* p = key.bits;
    auto add = [&p](float v) { *p++ = std::bit_cast<std::uint32_t>(v); };
    auto add_int = [&p](int v) { *p++ = static_cast<std::uint32_t>(v); };
    add_int(hyd.nxs);
    add_int(nsub);
    add_int(set.depth_method);
    add_int(set.is_all_classes ? 1 : 0);
    add_int(con.class_first);
    add_int(con.class_last);
    add(con.transport_ratio);
    add(mod_sed::unit_wt_water);
    add(mod_data::gravity);
    add(hyd.slope);
    bool any = false;
    for (int s = 1; s <= nsub; ++s) {
        const bool flow = has_flow(hyd, s);
        add_int(flow ? 1 : 0);
        if (!flow) continue;
        add(hyd.vel_a(s));
        add(depth_of(set, hyd.eff_depth_a, hyd, s));
        add(width_of(set, hyd.eff_width_a, hyd, s));
        for (int k = ka; k <= kb; ++k) {
            const float f = grade_pot.grad_a(s, k);
            add(f);
            any = any || f > 0.0f;
        }
    }
    for (int k = ka; k <= kb; ++k) {
        add(class_size(k).mean);
        add(mod_sed::g_spec_g_a(k));
        add(grade_pot.grad_a(1, k));
    }
    key.n = static_cast<int>(p - key.bits);
    has_kernel = any;
}

// The kept record of section nxs (nullptr when the number is not a section's).
pot_kept* eh_pot_kept_of(int32_t nxs) {
    if (nxs < 1) return nullptr;
    const std::size_t i = static_cast<std::size_t>(nxs - 1);
    if (pot_kept_a.size() <= i) pot_kept_a.resize(static_cast<std::size_t>(nxs));
    return &pot_kept_a[i];
}

bool same_key(const pot_kept& e, const pot_key& key) {
    return e.n_key > 0 && e.n_key == key.n &&
           std::memcmp(e.data.data(), key.bits, static_cast<std::size_t>(key.n) * sizeof key.bits[0]) == 0;
}

// The function the set selects: the first switched on (0 none).
int selected_function(const sed_i& set) {
    for (int m = 1; m <= num_sed_function; ++m)
        if (sed_function_on(set, m)) return m;
    return 0;
}

}  // namespace

bool sed_trans_pot_reads_diameters(const sed_i& set) {
    return selected_function(set) != 2 || set.grain_shear_method != 0 || set.is_colby;
}

void sed_trans_pot(const sed_con_rec& con, const sed_i& set, const sed_sta& sta, const sed_grade& grade,
                   const sed_grade& grade_pot, sed_c& hyd, sed_o& cap,
                   const Fixed1<sed_class_size, num_class_max>& class_size) {
    hyd.shear_vel_grain_a(1) = undefined;
    hyd.shear_vel_grain_a(2) = undefined;
    const int row = hyd.q_sub_a(1) < hyd.q_sub_a(2) ? 2 : 1;
    const int k_first = std::max(con.class_first, 1);
    const int k_last = std::min(con.class_last, num_class_max);
    // The geometric mean diameter is read by functions 3 to 7 and the sand fraction by
    // Wilcock-Crowe only: for the others they are not taken.
    const int selected = selected_function(set);
    float d_g = 1.0f;
    if (selected >= 3) {
        float sum_log = 0.0f;
        bool any = false;
        for (int k = k_first; k <= k_last; ++k) {
            const float f = grade.grad_a(row, k);
            if (f > 0.0f) {
                sum_log += f * log10_of_mean(k, class_size(k).mean);
                any = true;
            }
        }
        if (any) d_g = std::pow(10.0f, sum_log);
    }
    float fs = 0.0f;
    if (selected == 7) {
        for (int k = std::max(con.class_sand_first, 1); k <= std::min(con.class_sand_last, num_class_max); ++k)
            fs += grade.grad_a(row, k);
    }

    const int nsub = num_sub(sta);
    pot_key key;
    sed_class_span range{1, num_class_max};
    bool has_kernel = false;
    pot_kept* kept =
        selected == 2 && set.grain_shear_method == 0 && !set.is_colby ? eh_pot_kept_of(hyd.nxs) : nullptr;
    if (kept != nullptr) {
        eh_pot_key(con, set, sta, grade_pot, hyd, class_size, key, range, has_kernel);
        if (same_key(*kept, key)) {
            // What the call writes: slot 2 undefined and slot 0 zero outside the range, the
            // kept values inside it, the totals, the sweep's range, the method, and the
            // shear velocity when a kernel ran.
            const std::uint32_t* v = kept->data.data() + key.n;
            auto next = [&v] { return std::bit_cast<float>(*v++); };
            cap.swept_slot = 2;
            cap.swept_first = range.first;
            cap.swept_last = range.last;
            const float shear = next();
            if (has_kernel) cap.shear_vel = shear;
            for (int e = 0; e <= 3; ++e) cap.total(2, e) = next();
            for (int s = 1; s <= nsub; ++s) {
                fill_classes(cap, s, 2, undefined);
                fill_classes(cap, s, 0, 0.0f);
                for (int k = range.first; k <= range.last; ++k) {
                    cap.cap(s, k, 2) = next();
                    cap.cap(s, k, 0) = next();
                }
            }
            cap.method = 2;
            return;
        }
    }

    if (set.grain_shear_method == 1) sed_toff_shear_get(set, grade_pot, hyd);
    else if (set.grain_shear_method == 2) sed_mann_strick_shear_get(set, grade_pot, hyd);

    const float q2 = hyd.q_sub_a(2);
    const bool hiding = set.is_hiding_factor;
    const int method = selected;
    cap.swept_slot = 0;
    if (method > 0)
        sed_function(method, con, q2, set, sta, d_g, hiding, grade, grade_pot, fs, hyd, cap, class_size,
                     {k_first, k_last});

    // Slot 0: the selected function's values; no function selected gives 0, and so does a
    // class the function left "not computed" (every class outside the range its sweep
    // computed, when the function's values are those of one sweep).
    const bool is_swept = method > 0 && cap.swept_slot == method;
    const int c_first = is_swept ? cap.swept_first : 1;
    const int c_last = is_swept ? cap.swept_last : num_class_max;
    for (int s = 1; s <= nsub; ++s) {
        // Every class 0 first; the classes of the range then take their values.
        fill_classes(cap, s, 0, 0.0f);
        for (int k = c_first; k <= c_last; ++k) {
            float v = method > 0 ? cap.cap(s, k, method) : 0.0f;
            if (v < 1.0e38f) {
                const float fp = grade_pot.grad_a(1, k);
                if (fp > 0.0f) v /= fp;
            } else {
                v = 0.0f;
            }
            cap.cap(s, k, 0) = v;
        }
    }
    cap.method = method;
    if (kept == nullptr) return;
    const int nk = range.last - range.first + 1;
    kept->data.resize(static_cast<std::size_t>(key.n + 5 + 2 * nsub * nk));
    std::uint32_t* d = kept->data.data();
    std::memcpy(d, key.bits, static_cast<std::size_t>(key.n) * sizeof key.bits[0]);
    d += key.n;
    auto put = [&d](float x) { *d++ = std::bit_cast<std::uint32_t>(x); };
    put(cap.shear_vel);
    for (int e = 0; e <= 3; ++e) put(cap.total(2, e));
    for (int s = 1; s <= nsub; ++s)
        for (int k = range.first; k <= range.last; ++k) {
            put(cap.cap(s, k, 2));
            put(cap.cap(s, k, 0));
        }
    kept->n_key = key.n;
}

void sed_silt_pot() {}

}  // namespace wep
