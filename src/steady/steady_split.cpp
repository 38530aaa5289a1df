// Split flow at junctions of the steady profile.
#include "steady/steady_split.h"

#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "core/state_reset.h"
#include "steady/profile_records.h"
#include "structures/structure_node_open.h"

namespace wep {

namespace mod_split {
// One record per junction, kept between passes: the limits, powers and high/low history in it are
// what makes the iteration close in.
Array1<split_rec> split_a;
}

namespace {

int32_t num_junction() { return static_cast<int32_t>(mod_data::junction.size()); }
// The clamp keeps loops over the junction's fixed-size reach lists within bounds, whatever count
// the model gives.
int32_t num_ds(const junction& j) { return std::clamp<int32_t>(j.num_ds, 0, junction_reach_max); }

// Split tolerance when the junction gives none (ft of energy).
constexpr float default_split_tol = 0.02f;

// Opens the limits to the full range 0 to 1 and leaves the previous share undefined, which makes
// sq_2 skip its averaging on the first pass.
void init_rec(split_rec& r) {
    for (int k = 1; k <= 5; ++k) {
        r.frac_prev(k) = undefined;
        r.power(k) = 2.0f;
        r.frac_max(k) = 1.0f;
        r.frac_min(k) = 0.0f;
        r.is_high(k) = {false, false, false, false};
        r.is_low(k) = {false, false, false, false};
    }
}

// Scales the shares to a sum of 1 and records them as the previous ones. A zero sum leaves them
// unscaled. sq_2 calls this twice, so the next pass averages against the final shares, not the
// intermediate ones.
void normalise(split_rec& sr, int32_t n) {
    float sum = 0.0f;
    for (int k = 1; k <= n; ++k) sum += sr.frac(k);
    for (int k = 1; k <= n; ++k) {
        if (sum > 0.0f) sr.frac(k) /= sum;
        sr.frac_prev(k) = sr.frac(k);
    }
}

}  // namespace

// A zero, negative or undefined junction value falls back to the default.
float split_tolerance(int32_t jn) {
    const float t = mod_data::junction(jn).w49;
    return t > 0.0f && is_defined(t) ? t : default_split_tol;
}

// One balancing pass over the junctions, to be run after a profile pass has set the water
// surfaces. With is_init it only resets the records and returns true; with is_store it tests the
// balance and leaves the shares alone. Otherwise it returns whether every optimised junction was
// balanced with the shares just used.
bool split_q(steady_work& w, job_c& jc, bool is_init, bool is_store) {
    const int32_t nj = num_junction();
    // Growing copies the existing records, so junctions already iterating keep their limits and
    // history.
    if (static_cast<int32_t>(mod_split::split_a.size()) < nj) {
        Array1<split_rec> grown;
        grown.allocate(1, std::max(nj, 1));
        for (int32_t j = 1; j <= static_cast<int32_t>(mod_split::split_a.size()); ++j) grown(j) = mod_split::split_a(j);
        for (int32_t j = static_cast<int32_t>(mod_split::split_a.size()) + 1; j <= nj; ++j) init_rec(grown(j));
        mod_split::split_a = std::move(grown);
    }
    if (is_init) {
        for (int32_t j = 1; j <= nj; ++j) init_rec(mod_split::split_a(j));
        return true;
    }
    // Must come before the loop, which marks every junction settled; after it, no downstream
    // junction could be seen as unsettled.
    split_bg();
    bool finished = true;
    for (int32_t j = 1; j <= nj; ++j) {
        if (mod_data::junction(j).is_split_opt) sq(w, jc, j, is_store, finished);
        mod_steady::junction_a(j).is_settled = true;
    }
    return finished;
}

// A junction counts as unsettled downstream if one of its reaches ends at a boundary or storage
// area while its flow changes laterally, or ends at a junction not yet marked settled. sq_2 then
// reopens its limits more readily, since they were found under conditions that may still shift.
void split_bg() {
    const int32_t nr = static_cast<int32_t>(mod_data::reach.size());
    for (int32_t j = 1; j <= num_junction(); ++j) {
        split_rec& sr = mod_split::split_a(j);
        const junction& jn = mod_data::junction(j);
        sr.is_ds_settled = true;
        if (!jn.is_split_opt) continue;
        for (int32_t k = 1; k <= num_ds(jn); ++k) {
            const int32_t r = jn.reach_ds(k);
            if (r < 1 || r > nr) continue;
            const reach& rc = mod_data::reach(r);
            if ((rc.is_ext_ds || rc.is_store_ds) && mod_steady::reach_a(r).is_q_lat) sr.is_ds_settled = false;
            else if (!rc.is_ext_ds && !rc.is_store_ds && rc.jct_ds >= 1 && rc.jct_ds <= num_junction() &&
                     !mod_steady::junction_a(rc.jct_ds).is_settled)
                sr.is_ds_settled = false;
        }
    }
}

void sq(steady_work& w, job_c& jc, int32_t jn, bool is_store, bool& finished) {
    split_rec& sr = mod_split::split_a(jn);
    sq_1(w, jc, jn, sr);
    if (!sq_2(jn, sr, is_store)) finished = false;
    if (is_store) sq_4(jc, jn);
    else sq_3(jn, sr);
}

// Takes the energy at the first section of each downstream reach from the current profile. The
// working record s is reused for each reach, so its results are copied into sr before the next
// load.
void sq_1(steady_work& w, job_c& jc, int32_t jn, split_rec& sr) {
    const junction& j = mod_data::junction(jn);
    step_recs& s = w.split_step;
    double sum_q = 0.0, sum_qe = 0.0;
    for (int32_t k = 1; k <= num_ds(j); ++k) {
        const int32_t node = j.node_ds(k);
        load_section(node, s);
        const float q = s.nd.q;
        const int32_t nxs = s.nd.nxs;
        const float ws = nxs >= 1 && nxs <= static_cast<int32_t>(mod_data::wsprof.size()) ? mod_data::wsprof(nxs).wsel
                                                                                          : undefined;
        hydpar(ws, q, *s.xs, s.xc, *s.o);
        const float eg = s.o->hp.eg;
        const float z = el_min_se(*s.xs, 1);
        sr.eg(k) = eg;
        sr.q(k) = q;
        sr.eg_rel(k) = eg - z;
        sr.invert(k) = z;
        sum_q += q;
        sum_qe += static_cast<double>(q) * eg;
    }
    // Weighted by flow: 300 cfs at 101.0 ft and 100 cfs at 100.0 ft give a mean of 100.75 ft and
    // shares of 0.75 and 0.25. Zero total flow gives zeros instead of a division by zero.
    sr.eg_mean = sum_q > 0.0 ? static_cast<float>(sum_qe / sum_q) : 0.0f;
    sr.q_total = static_cast<float>(sum_q);
    for (int32_t k = 1; k <= num_ds(j); ++k) sr.frac(k) = sum_q > 0.0 ? static_cast<float>(sr.q(k) / sum_q) : 0.0f;
    if (jc.log_level >= 2) {
        const int32_t ru = j.reach_us(1);
        const bool ok = ru >= 1 && ru <= static_cast<int32_t>(mod_data::reach.size());
        steady_trace(jc, 1, "SPLIT FLOW, JUNCTION U/S REACH " +
                                (ok ? fit(mod_data::reach(ru).river_name, 16) + " " + fit(mod_data::reach(ru).reach_name, 16)
                                    : std::string()));
        for (int32_t k = 1; k <= num_ds(j); ++k)
            steady_trace(jc, 1, fmt::I(mod_split::iter, 5) + fmt::F(sr.frac(k), 10, 4) + fmt::F(sr.q(k), 12, 2) +
                                    fmt::F(sr.eg(k), 10, 3) + fmt::F(sr.power(k), 8, 2) + fmt::F(sr.frac_max(k), 8, 4) +
                                    fmt::F(sr.frac_min(k), 8, 4));
    }
}

// Tests the energy spread and, unless storing, derives the next shares. The result describes the
// shares that came in; new ones are worked out even when it is true.
bool sq_2(int32_t jn, split_rec& sr, bool is_store) {
    const junction& j = mod_data::junction(jn);
    const int32_t n = num_ds(j);
    if (n < 1) return true;
    const float tol = split_tolerance(jn);
    int i_max = 1, i_min = 1;
    for (int k = 2; k <= n; ++k) {
        if (sr.eg(k) > sr.eg(i_max)) i_max = k;
        if (sr.eg(k) < sr.eg(i_min)) i_min = k;
    }
    const float e_max = sr.eg(i_max), e_min = sr.eg(i_min);
    const bool converged = e_max - e_min <= tol;
    if (is_store) return converged;
    const float e_mid = 0.5f * (e_max + e_min);
    // The reach with the highest energy has too much flow, so its share becomes an upper limit;
    // the lowest one's share becomes a lower limit. Only these two limits tighten in a pass.
    sr.frac_max(i_max) = std::min(sr.frac_max(i_max), sr.frac(i_max));
    sr.frac_min(i_min) = std::max(sr.frac_min(i_min), sr.frac(i_min));
    for (int k = 1; k <= n; ++k) {
        auto& hi = sr.is_high(k);
        auto& lo = sr.is_low(k);
        // Index 0 is this pass and 3 the oldest. Shifting from the top down keeps an entry from
        // being overwritten before it is copied.
        for (int p = 3; p >= 1; --p) {
            hi[p] = hi[p - 1];
            lo[p] = lo[p - 1];
        }
        hi[0] = lo[0] = false;
        const float denom = sr.eg(k) - sr.invert(k);
        // Compares heads above the invert. With an invert of 90 ft, a mean of 100.75 and an energy
        // of 101, the ratio is 10.75 / 11 = 0.977; at power 2 a share of 0.75 drops to about
        // 0.716.
        const float ratio = denom != 0.0f ? (sr.eg_mean - sr.invert(k)) / denom : 1.0f;
        float& p = sr.power(k);
        // Staying on one side of the mean for two, three or four passes raises the power by 1, 1.5
        // or 2, for larger corrections. Changing sides lowers it by 0.5, or by 2 when the older
        // passes also show swings. The limit lying in the way of the correction is eased: the
        // lower one for a high reach, the upper one for a low reach.
        const auto rules = [&](std::array<bool, 4>& same, std::array<bool, 4>& other, bool relax_lower) {
            same[0] = true;
            if (same[1] && same[2] && same[3]) {
                p += 2.0f;
                if (!sr.is_ds_settled) {
                    if (relax_lower) sr.frac_min(k) = std::max(sr.frac_min(k) - 0.1f, 0.0f);
                    else sr.frac_max(k) = std::min(sr.frac_max(k) + 0.1f, 1.0f);
                }
            } else if (same[1] && same[2]) {
                p += 1.5f;
                if (relax_lower) sr.frac_min(k) = std::max(sr.frac_min(k) - 0.03f, 0.0f);
                else sr.frac_max(k) = std::min(sr.frac_max(k) + 0.03f, 1.0f);
            } else if (same[1]) {
                p += 1.0f;
            } else if (other[1]) {
                if ((other[2] && same[3]) || (same[2] && other[3])) p -= 2.0f;
                else p -= 0.5f;
            }
        };
        // Measured from the midpoint of the extremes, not the weighted mean. Such a reach gets the
        // smallest power and no high or low mark, so its run of passes is broken.
        if (std::fabs(e_mid - sr.eg(k)) <= 0.5f * tol) {
            p = 0.5f;
        } else if (ratio < 1.0f) {
            rules(hi, lo, true);
        } else {
            rules(lo, hi, false);
        }
        p = std::clamp(p, 0.5f, 10.0f);
        // A negative ratio is cut to zero, because pow of a negative base with a fractional power
        // is not a number.
        sr.frac(k) = sr.frac(k) * std::pow(std::max(ratio, 0.0f), p);
        // Low powers are damped by averaging with the previous share, powers from 3 to 5 act as
        // they are, and higher ones get an extra push in the direction of the correction.
        if (sr.frac_prev(k) < 1.0e38f) {
            if (p < 3.0f) sr.frac(k) = 0.5f * (sr.frac(k) + sr.frac_prev(k));
            else if (p > 7.0f) sr.frac(k) *= hi[0] ? 0.7f : (lo[0] ? 1.3f : 1.0f);
            else if (p > 5.0f) sr.frac(k) *= hi[0] ? 0.9f : (lo[0] ? 1.1f : 1.0f);
        }
    }
    normalise(sr, n);
    // The narrower the limits, the more the share is drawn to their middle. Limits of 0.30 and
    // 0.34 with a share of 0.33 give 0.3 * 0.33 + 0.7 * 0.32 = 0.323.
    for (int k = 1; k <= n; ++k) {
        const float w = sr.frac_max(k) - sr.frac_min(k);
        const float ave = 0.5f * (sr.frac_max(k) + sr.frac_min(k));
        float& f = sr.frac(k);
        if (w < 0.01f) f = ave;
        else if (w < 0.03f) f = 0.1f * f + 0.9f * ave;
        else if (w < 0.05f) f = 0.3f * f + 0.7f * ave;
        else if (w < 0.07f) f = 0.5f * f + 0.5f * ave;
        else if (w < 0.1f) f = 0.7f * f + 0.3f * ave;
        else if (w < 0.2f) f = 0.9f * f + 0.1f * ave;
        // A share at or past a limit is put back inside by 30 percent of the range: limits 0.2 and
        // 0.6 turn 0.65 into 0.48.
        if (f >= sr.frac_max(k)) f = 0.7f * sr.frac_max(k) + 0.3f * sr.frac_min(k);
        else if (f <= sr.frac_min(k)) f = 0.3f * sr.frac_max(k) + 0.7f * sr.frac_min(k);
    }
    // Scaling again restores the sum of 1, which can move a share slightly past its limit.
    normalise(sr, n);
    return converged;
}

void sq_3(int32_t jn, const split_rec& sr) {
    const junction& j = mod_data::junction(jn);
    for (int32_t k = 1; k <= num_ds(j); ++k) mod_steady::junction_a(jn).share(k) = sr.frac(k);
    // the flow distribution hands the new shares to the downstream reaches
    mod_steady::junction_a(jn).is_force = true;
}

void sq_4(const job_c& jc, int32_t jn) {
    // Warning 100 (flag 130) at each downstream reach's first section in the results file.
    const junction& j = mod_data::junction(jn);
    node nd;
    for (int32_t k = 1; k <= num_ds(j); ++k) {
        md_node(j.node_ds(k), nd);
        steady_writers_of(jc).o_split_xs(jc, nd, 100);
    }
}

// Runs the storage-area connections, which no reach walk has to visit. The finished mark is raised
// first and read back after the structure computations, so it stays true when there are no such
// nodes. The working record is shared with sq_1, so neither may run inside the other.
bool sp_conn(steady_work& w, job_c& jc) {
    mod_spec::is_sp_finished = true;
    step_recs& s = w.split_step;
    hyd_pr known, calc;
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    for (int32_t ns = 1; ns <= nn; ++ns) {
        f_reset(s.flags);
        const int32_t type = mod_data::node_a(ns).node_type;
        if (type < node_kind::culvert_connection || type > node_kind::inline_htab) continue;
        md_node(ns, s.nd);
        // intbound gets a copy, so the loop counter stays its own whatever the call does with its
        // argument.
        int32_t n = ns;
        intbound(n, 1, jc, s, known, calc);
    }
    return mod_spec::is_sp_finished;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_split::split_a);
}  // namespace wep
