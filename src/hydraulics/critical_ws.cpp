// Critical water surface search.
#include "hydraulics/critical_ws.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "hydraulics/hydpar.h"
#include "state/se_points.h"
#include "services/table_search.h"
#include "services/unit_table.h"
#include "core/fortran_format.h"
#include <string>
#include "core/state_reset.h"

namespace wep {

namespace {

float el_max_all(const xs_i& xs) { return xs.elmin.w(10); }
float el_q_nat(const xs_i& xs) { return xs.elmin.w(26); }
float el_min_ch(const xs_i& xs) { return xs.elmin.w(4); }

// The control record is set afresh on each evaluation (u_xs_c, and the ice fields by
// hydpar itself), so it lives for the one call.
void eval(float w, float q, xs_i& xs, xs_o& o) { crit_eval(w, q, xs, o); }

// Buffers of one search. work is the section copy the computations may alter, s and brk are
// refilled on each attempt, and first keeps the candidate result of the attempt made before the
// range was first changed.
struct crit_scratch {
    xs_i work;
    crit_samples s;
    eg_breaks brk;
    crit_o first;  // result of the first attempt
};
crit_scratch scratch_rec;  // reused between calls (the record is large); a reset gives a fresh one
WEP_KEEP_INITIAL(scratch_rec);
crit_scratch& scratch() { return scratch_rec; }

// Trace of the current search (level 0: none).
int& trace_level = crit_trace_state().level;
// Both names are references into the single crit_trace_state() record, so a level or unit set
// through them is seen by every routine that reads that record.
int& trace_unit = crit_trace_state().unit;

// Writes the line that make() builds, only when the trace level is above `above`:
// no text is built for a search that is not traced.
template <class Make>
void tr(int above, Make&& make) {
    // The test is strict: tr(4, ...) writes from level 5 upward, while report() starts at level 1.
    if (trace_level > above) units::write_line(trace_unit, make());
}
// n must not be negative: the cast to size_t would turn it into an enormous length.
std::string pad(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Level 3 and above gets the full block, levels 1 and 2 a single line. The candidate list is
// printed only when there are several.
void report(const crit_o& co) {
    if (trace_level >= 3) {
        if (co.n_cand > 1) {
            units::write_line(trace_unit, "");
            units::write_line(trace_unit, pad(8) + "MULTIPLE CRITICAL WATER SURFACES WERE FOUND");
            units::write_line(trace_unit, "");
            std::string line = pad(8) + "CRITICAL WATER SURFACES = ";
            for (int i = 1; i <= co.n_cand; ++i) {
                line += fmt::F(co.wsel_cand(i), 8, 2) + "  ";
                // Breaks the list after every third value and after the last one, so five
                // candidates give a line of three and a line of two; only the first line carries
                // the heading.
                if (i % 3 == 0 || i == co.n_cand) {
                    units::write_line(trace_unit, line);
                    line.clear();
                }
            }
        }
        units::write_line(trace_unit, "");
        units::write_line(trace_unit, pad(8) + "FINAL CRITICAL WATER SURFACE = " + fmt::F(co.wsel, 8, 2) + pad(5) +
                                          "DID IT CONVERGE?  " + fmt::L(co.is_conv, 4));
        units::write_line(trace_unit, "");
    } else if (trace_level >= 1) {
        units::write_line(trace_unit, pad(11) + "Critical WSEL = " + " " + fmt::F(co.wsel, 8, 2));
    }
}

// When the arrays are full a sample is dropped silently and num stays at capacity. Callers that
// index from s.num therefore still stay inside the arrays.
void append(crit_samples& s, float w, float e) {
    if (s.num >= crit_samples::capacity) return;
    ++s.num;
    s.ws(s.num) = w;
    s.eg(s.num) = e;
}

}  // namespace

// Sets the range of one attempt. With fetch_top false the r.elmax chosen by the caller is kept,
// which is how a lowered range gets through. A limited range returns early, without flow floor or
// split.
void crit_inc(const xs_i& xs, float q, const crit_o& co, bool is_limited, bool fetch_top, bool raised, bool lowered,
              crit_range& r) {
    r.is_split = false;
    if (fetch_top) r.elmax = is_limited ? co.el_lim_max : el_max_all(xs);
    // The lower limit applies only to a first, unchanged range, and it can never pull the range
    // below el_q_se(xs, 1).
    r.elmin = (is_limited && !raised && !lowered) ? std::max(co.el_lim_min, el_q_se(xs, 1)) : el_q_se(xs, 1);
    if (is_limited) return;
    float d = r.elmax - r.elmin;
    if (!raised && !lowered) {
        // The flow floor is applied only to an unchanged range; on a lowered one it would push the
        // top back up and undo the change.
        el_dif_q(q, d);
        if (r.elmax - r.elmin < d) r.elmax = r.elmin + d;
    }
    const float el = seintr(xs.se, xs.chst_l).y;
    const float er = seintr_r(xs.se, xs.chst_r).y;
    // The split lies 1.5 times the height of the higher of the two ground elevations at chst_l and
    // chst_r. With a base of 100 and ground at 104 and 106, h is 9 and the split is at 109,
    // provided the range is taller than 9 ft. A height of zero or less sets h to d, which means no
    // split.
    float h = 1.5f * (std::max(el, er) - el_q_se(xs, 1));
    if (h <= 0.0f) h = d;
    if (h < d) {
        r.is_split = true;
        r.el_split = el_q_se(xs, 1) + h;
    }
}

// Sub-range k runs from break k to break k + 1; k = 0 starts at r.elmin and the one after the last
// break ends at r.elmax. split_top keeps the real top even when top is cut back to the split
// elevation.
crit_sub crit_br(const eg_breaks& brk, int k, const crit_range& r, int npts_max) {
    crit_sub s;
    s.low = k == 0 ? r.elmin : brk.el(k);
    s.top = k + 1 <= brk.num ? brk.el(k + 1) : r.elmax;
    s.split_top = s.top;
    if (!r.is_split) {
        const float span = r.elmax - r.elmin;
        // Samples are shared out by height: 10 ft of a 40 ft range with npts_max 80 gives 20. An
        // empty range gets 15 instead of a division by zero.
        int n = span > 0.0f ? static_cast<int>(static_cast<float>(npts_max) * (s.top - s.low) / span) : 15;
        // The upper bound is applied last because npts_max can be less than 15 on a limited range
        // (down to 5); std::clamp requires its low bound not to exceed its high bound.
        s.npts = std::min(std::max(n, 15), npts_max);
        return s;
    }
    const float p = r.el_split;
    // A band of 20 percent around the split avoids cutting off slivers. With elmin 100 and split
    // 110 the band is 108 to 112: a sub-range 100 to 130 is cut at 110, 105 to 111 stays whole and
    // counts as lower part, 109 to 130 stays whole and counts as upper part.
    const float cl = r.elmin + 0.8f * (p - r.elmin), ch = r.elmin + 1.2f * (p - r.elmin);
    if (s.low < cl || s.top <= ch) {
        if (s.top > ch) {
            s.is_cut = true;
            s.top = p;
        }
        // The lower part is sampled at a density of 35 per split height, within 20 to 35: 6 ft of
        // a 10 ft split height gives 21.
        const int n = static_cast<int>(35.0f * (s.top - s.low) / (p - r.elmin));
        s.npts = std::clamp(n, 20, 35);
    }
    if (s.split_top > ch) {
        if (s.is_cut) s.npts_split = std::clamp(static_cast<int>(5.0f * (s.split_top - p) / (r.elmax - p)), 15, 30);
        else s.npts = std::clamp(static_cast<int>(5.0f * (s.top - s.low) / (r.elmax - p)), 15, 30);
    }
    return s;
}

// Appends samples in ascending order. The loops start at 1, so sub.low itself is not sampled while
// the top is: 100 to 110 with 40 samples runs from 100.25 to 110. A caller that needs the low end
// must append it first. On a cut sub-range the second loop starts one step above the cut, so the
// cut elevation is not sampled twice.
void crit_eg(float q, xs_i& xs, xs_o& o, const crit_sub& sub, crit_samples& s) {
    for (int i = 1; i <= sub.npts; ++i) {
        const float w = sub.low + static_cast<float>(i) / static_cast<float>(sub.npts) * (sub.top - sub.low);
        eval(w, q, xs, o);
        crit_memo_put(w, o.hp.eg);
        append(s, w, o.hp.eg);
    }
    if (!sub.is_cut) return;
    for (int i = 1; i <= sub.npts_split; ++i) {
        const float w =
            sub.top + static_cast<float>(i) / static_cast<float>(sub.npts_split) * (sub.split_top - sub.top);
        eval(w, q, xs, o);
        crit_memo_put(w, o.hp.eg);
        // A water surface without flow area has no meaningful energy, so the sample is marked
        // undefined instead of carrying the computed number into the scan for minima.
        append(s, w, o.hp.area(1) > 0.0f ? o.hp.eg : undefined);
    }
}

// Turns the stored candidates into one answer in co. The result says whether that answer lies on a
// break, which critws uses to decide if the range must be changed.
bool crit_chk(const crit_ctl& ci, const xs_i& xs, const eg_breaks& brk, int n_cand, const crit_samples& s,
              crit_o& co, bool& lowest_ws) {
    lowest_ws = false;
    co.n_cand = 1;
    if (n_cand == 0) {
        co.is_conv = false;
        // Without a candidate the sample of least energy stands in, marked as not converged. The
        // strict comparison keeps the lower water surface on equal energies, and with no samples
        // co.wsel is left as it was.
        int best = 1;
        for (int i = 2; i <= s.num; ++i)
            if (s.eg(i) < s.eg(best)) best = i;
        if (s.num >= 1) {
            co.wsel = s.ws(best);
            co.eg = s.eg(best);
        }
    } else if (n_cand == 1) {
        co.is_single = co.is_conv;
        co.wsel = co.wsel_cand(1);
        co.wsel_lo = co.wsel_cand(1);
        co.eg_lo = co.eg_cand(1);
    } else {
        co.n_cand = n_cand;
        co.is_multi = true;
        // wsel_lo and eg_lo record the least energy over all candidates, including those the break
        // test below leaves out of the choice.
        int lo = 1;
        for (int i = 2; i <= n_cand; ++i)
            if (co.eg_cand(i) < co.eg_cand(lo)) lo = i;
        co.wsel_lo = co.wsel_cand(lo);
        co.eg_lo = co.eg_cand(lo);
        co.eg = undefined;
        Fixed1<bool, crit_cand_max> counted;
        counted.fill(true);
        // Minima that exist only at a break, below el_q_nat, or within 0.1 ft of the top of set 2
        // are left out, but only if another candidate remains. With 102 on a break and 105 free,
        // 105 alone counts; if both were on breaks, both would count. So lw and el below always
        // end up non-zero.
        if (brk.num > 0 || xs.num_se > 1) {
            bool any_free = false;
            Fixed1<bool, crit_cand_max> at_brk;
            for (int i = 1; i <= n_cand; ++i) {
                const float w = co.wsel_cand(i);
                at_brk(i) = w < el_q_nat(xs) || co.is_cand_brk(i) ||
                            (xs.num_se > 1 && std::fabs(w - el_max_se(xs, 2)) <= 0.1f);
                any_free = any_free || !at_brk(i);
            }
            if (any_free)
                for (int i = 1; i <= n_cand; ++i) counted(i) = !at_brk(i);
        }
        int lw = 0, el = 0;
        for (int i = 1; i <= n_cand; ++i) {
            if (!counted(i)) continue;
            if (lw == 0 || co.wsel_cand(i) < co.wsel_cand(lw)) lw = i;
            if (el == 0 || co.eg_cand(i) < co.eg_cand(el)) el = i;
        }
        // Near a bridge flag aside, the lowest water surface wins if its energy is within 1 ft of
        // the least. Candidates 103 (energy 106.8) and 105 (energy 106.0) give 103; with 107.4 at
        // the lower one, 105 is taken. When is_near_ib is set the least energy decides alone and
        // lowest_ws stays false.
        int pick;
        if (xs.is_near_ib) {
            pick = el;
        } else if (co.wsel_cand(lw) == co.wsel_cand(el) || co.eg_cand(lw) <= co.eg_cand(el) + 1.0f) {
            pick = lw;
            lowest_ws = true;
        } else {
            pick = el;
        }
        co.wsel = co.wsel_cand(pick);
        co.eg = co.eg_cand(pick);
    }
    bool is_brk = false;
    // Within 1.5 tolerances, 0.015 ft at the default, the answer counts as lying on the break,
    // since the refinement does not resolve it more finely.
    if (!xs.is_egcont)
        for (int i = 1; i <= brk.num; ++i) is_brk = is_brk || std::fabs(co.wsel - brk.el(i)) <= 1.5f * ci.tol;
    if (xs.num_se > 1 && std::fabs(co.wsel - el_max_se(xs, 2)) <= 1.5f * ci.tol) is_brk = true;
    for (int i = 1; i <= std::min(n_cand, crit_cand_max); ++i) {
        if (co.eg_cand(i) <= co.emin) {
            co.wsel_emin = co.wsel_cand(i);
            co.emin = co.eg_cand(i);
        }
    }
    return is_brk;
}

// Tries the parabolic method if asked, falls back to sampling and refining the energy curve, then
// computes the section at the chosen water surface. xs stays untouched and serves as the source
// from which crit_mn restores work. Flags gather in local and reach the caller only at the normal
// end, so the early returns leave the caller's flags alone.
void critws(float q, crit_ctl& ci, const xs_i& xs, crit_o& co, xs_o& o, flag_set& flags) {
    crit_scratch& sc = scratch();
    xs_i& work = sc.work;
    work = xs;
    flag_set local;
    if (trace_level > 4) {
        units::write_line(trace_unit, "");
        units::write_line(trace_unit, pad(8) + "**** CRITWS ****" + pad(12) + "DETERMINE CRITICAL WSEL");
    }
    const auto exit_trace = [&]() {
        if (trace_level > 4) {
            units::write_line(trace_unit, "");
            units::write_line(trace_unit, pad(8) + "**** EXIT CRITWS ****");
        }
    };
    // Zero flow has no critical depth: co and o keep whatever the caller had in them.
    if (q == 0.0f) {
        exit_trace();
        return;
    }
    // A flow or ground that is not a finite number: no search (the warm start of the
    // parabolic method and the previous solution are kept), a NaN answer the caller
    // can test through co.is_nan.
    if (!std::isfinite(q) || xs_ground_not_finite(work)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        co.is_nan = true;
        co.is_crit = co.is_conv = false;
        co.wsel = co.eg = co.depth = nan;
        hyd_not_finite(o);
        exit_trace();
        return;
    }
    co.is_nan = false;
    bool computed_search = false;
    // If co.is_crit is already set, the search is skipped and only the properties at the existing
    // co.wsel are computed below.
    if (!co.is_crit) {
        co.wsel_emin = undefined;
        co.emin = undefined;
        ci.is_req = false;
        if (ci.is_reset) {
            exit_trace();
            return;
        }
        for (int i = 2; i <= 3; ++i) co.wsel_cand(i) = co.eg_cand(i) = undefined;
        co.is_par = false;
        bool done = false;
        if (ci.is_par && !work.ice.is_ice) {
            crit_par(q, ci, work, co, o);
            // A converged result with a velocity head above 15 ft, roughly 31 ft/s, is not
            // accepted, and the slice search runs instead.
            if (co.is_conv && o.hp.vhead > 15.0f) co.is_conv = false;
            if (co.is_conv) {
                co.is_par = true;
                co.n_cand = 1;
                done = true;
                tr(4, [&] { return pad(8) + "PARABOLIC METHOD CONVERGED"; });
                report(co);
            } else {
                if (work.num_se == 1 && work.is_egcont) local.set_warn(47);
                tr(4, [&] { return pad(8) + "PARABOLIC METHOD DID NOT CONVERGE -- TRY SLICE/SECANT METHOD"; });
            }
        }
        if (!done) {
            computed_search = true;
            // the refinements below take the energies the search computed at a water surface
            const crit_memo_scope memo_scope(xs);
            // A local copy, because a changed range drops the limits without altering the caller's
            // co.is_el_lim.
            bool limited = co.is_el_lim;
            co.is_crit = true;
            int changes = 0;
            bool fetch_top = true, lowered = false, raised = false;
            const float el_diff = el_max_all(work) - el_q_se(work, 1);
            crit_range r;
            bool saved = false;
            int n_cand = 0;
            // Each pass samples the curve, collects candidates and chooses one. A choice at an end
            // of the range leads to another pass with a changed range. A lowered range is never
            // raised later, nor a raised one lowered, and the count of changes is bounded, so the
            // loop ends.
            for (;;) {
                crit_samples& s = sc.s;
                s.num = 0;
                co.is_single = co.is_multi = co.is_conv = false;
                co.is_cand_brk.fill(false);
                n_cand = 0;
                // A raised range keeps its r.elmin and the elmax set at the end of the previous
                // pass, so crit_inc must not run again.
                if (!raised) crit_inc(work, q, co, limited, fetch_top, raised, lowered, r);
                else r.is_split = false;
                int npts, npts_max;
                float sampled_top = r.elmax;
                if (limited) {
                    // The sample count follows the share of the full height: 5 ft of 20 ft gives
                    // 10 + 2 = 12. It is held between 5 and 80, and a section without height gets
                    // 5.
                    const float rr = el_diff > 0.0f ? 40.0f * (r.elmax - r.elmin) / el_diff : 0.0f;
                    npts = std::min(static_cast<int>(rr) + 2, 80);
                    if (npts <= 5) npts = 5;
                    npts_max = npts;
                    // Widens a very thin limited range to 0.01 ft per sample, while sampled_top
                    // keeps the real limit for the continuous curve.
                    r.elmax = std::max(r.elmax, r.elmin + 0.01f * static_cast<float>(npts));
                } else {
                    npts_max = 80;
                    npts = 40;
                }
                eg_breaks& brk = sc.brk;
                brk.num = 0;
                if (lowered || work.is_egcont) {
                    crit_sub sub;
                    sub.low = r.elmin;
                    if (limited) {
                        sub.top = sampled_top;
                        sub.npts = npts;
                    } else if (r.is_split) {
                        // Spends half the samples below the split: for 100 to 130 split at 109 the
                        // step is 0.225 ft below and 0.525 ft above.
                        sub.top = r.el_split;
                        sub.npts = 40;
                        sub.is_cut = true;
                        sub.split_top = r.elmax;
                        sub.npts_split = 40;
                    } else {
                        sub.top = r.elmax;
                        sub.npts = 40;
                    }
                    crit_eg(q, work, o, sub, s);
                } else {
                    wsegbr(q, work, co.el_lim_max, co.el_lim_min, limited, brk);
                    if (brk.num > 0) {
                        // Leaves at least 0.1 ft above the last break, so that its upper sub-range
                        // is not empty.
                        if (!limited) r.elmax = std::max(r.elmax, brk.el(brk.num) + 0.1f);
                        for (int j = 1; j <= brk.num; ++j) {
                            // The energy jumps at a break, so both sides are tested for the
                            // overall minimum; the upper side is assigned to a water surface 0.01
                            // ft above the break.
                            if (co.emin >= brk.eg_below(j)) {
                                co.emin = brk.eg_below(j);
                                co.wsel_emin = brk.el(j);
                            }
                            if (co.emin >= brk.eg_above(j)) {
                                co.emin = brk.eg_above(j);
                                co.wsel_emin = brk.el(j) + 0.01f;
                            }
                        }
                    }
                    const crit_sub sub = crit_br(brk, 0, r, npts_max);
                    crit_eg(q, work, o, sub, s);
                    if (brk.num > 0 && s.num >= 1) {
                        // The last sample falls on the first break, where the curve has two
                        // energies. It is overwritten with the one from below, so that this branch
                        // ends on its own value.
                        s.ws(s.num) = brk.el(1);
                        s.eg(s.num) = brk.eg_below(1);
                    }
                }
                if (trace_level > 4) {
                    units::write_line(trace_unit, "");
                    units::write_line(trace_unit, pad(8) + "SLICE" + pad(5) + "WSEL" + pad(11) + "EG");
                }
                // First scan.
                const auto store = [&](bool first_scan, bool is_brk) {
                    // Stores the refined minimum unless it repeats the previous one. With
                    // tolerance 0.01 and 104.50 stored, the first scan rejects 104.51 and accepts
                    // 104.53; the later scan also accepts a closer, higher one if its energy is
                    // lower by more than two tolerances. Returns true when the table is full,
                    // which stops both scans.
                    if (n_cand == 0) {
                        n_cand = 1;
                    } else {
                        const float prev_w = co.wsel_cand(n_cand), prev_e = co.eg_cand(n_cand);
                        const bool keep =
                            first_scan ? co.wsel > prev_w + 2.0f * ci.tol
                                       : (co.wsel > prev_w &&
                                          (co.wsel > prev_w + 2.0f * ci.tol || co.eg < prev_e - 2.0f * ci.tol));
                        if (!keep) return false;
                        ++n_cand;
                    }
                    co.wsel_cand(n_cand) = co.wsel;
                    co.eg_cand(n_cand) = co.eg;
                    co.is_cand_brk(n_cand) = is_brk;
                    return n_cand >= crit_cand_max;
                };
                bool full = false;
                const int n1 = s.num;
                for (int i = 1; i <= n1 - 1 && !full; ++i) {
                    if (co.emin >= s.eg(i)) {
                        co.emin = s.eg(i);
                        co.wsel_emin = s.ws(i);
                    }
                    tr(4, [&] {
                        return pad(8) + fmt::I(i, 3) + pad(4) + fmt::F(s.ws(i), 9, 3) + pad(5) + fmt::F(s.eg(i), 10, 4);
                    });
                    float a = 0, b = 0, c = 0;
                    bool is_min = false;
                    // Energy rising from the very first sample means the minimum lies near or
                    // below it, so the bracket gets an artificial low end just above el_q_se.
                    if (i == 1 && s.eg(2) > s.eg(1)) {
                        a = el_q_se(work, 1) + 0.01f;
                        b = s.ws(1);
                        c = s.ws(2);
                        is_min = true;
                    } else if (i >= 2 && s.eg(i - 1) > s.eg(i) && s.eg(i + 1) >= s.eg(i)) {
                        a = s.ws(i - 1);
                        b = s.ws(i);
                        c = s.ws(i + 1);
                        is_min = true;
                    }
                    if (!is_min) continue;
                    tr(4, [&] { return pad(8) + "SEARCH FOR LOCAL MINIMUM"; });
                    const bool bf = crit_mn(a, b, c, q, ci, xs, work, o, brk, co);
                    full = store(true, bf);
                }
                // Scans the sub-ranges above the breaks; a single break at the very top of the
                // range has nothing above it.
                if (!full && (brk.num > 1 || (brk.num == 1 && brk.el(1) != r.elmax))) {
                    for (int j = 1; j <= brk.num && !full; ++j) {
                        crit_sub sub = crit_br(brk, j, r, npts_max);
                        // Taken before the append, so the scan restarts at the last sample of the
                        // previous sub-range and a minimum right at the break is not missed.
                        const int from = s.num;
                        // Supplies the low end that crit_eg does not sample, with the energy from
                        // the upper side of the break.
                        append(s, brk.el(j) + 0.01f, brk.eg_above(j));
                        sub.low = brk.el(j) + 0.01f;
                        crit_eg(q, work, o, sub, s);
                        if (j < brk.num && s.num >= 1) {
                            s.ws(s.num) = brk.el(j + 1);
                            s.eg(s.num) = brk.eg_below(j + 1);
                        }
                        for (int i = std::max(from, 2); i <= s.num - 1 && !full; ++i) {
                            const bool is_min = (s.eg(i - 1) > s.eg(i) && s.eg(i + 1) >= s.eg(i)) ||
                                                (s.eg(i - 1) >= s.eg(i) && s.eg(i + 1) > s.eg(i));
                            if (!is_min) continue;
                            tr(4, [&] { return pad(8) + "SEARCH FOR LOCAL MINIMUM"; });
                            const bool bf = crit_mn(s.ws(i - 1), s.ws(i), s.ws(i + 1), q, ci, xs, work, o, brk, co);
                            full = store(false, bf);
                        }
                    }
                }
                bool lowest = false;
                const bool brk_flag = crit_chk(ci, work, brk, n_cand, s, co, lowest);
                if (co.is_multi) {
                    if (lowest) local.set_note(36);
                    else local.set_note(2);
                }
                const int n = s.num;
                // The end tests below read the second and the next-to-last sample.
                if (n < 2) break;
                // The answer lies at the bottom of the samples, so the minimum may be hidden below
                // the first step; the range is retried up to the second sample with a finer step.
                // For 100 to 120 with 40 samples the new top is 101 and the step 0.025 ft. The 0.5
                // ft test then stops further lowering.
                if (!raised && (s.ws(1) >= co.wsel || co.eg > s.eg(1) || (s.eg(2) > s.eg(1) && brk_flag))) {
                    if (changes < 3 && s.ws(2) > el_q_se(work, 1) + 0.5f) {
                        lowered = true;
                        limited = false;
                        if (changes == 0 && n_cand > 0) {
                            // Kept in case a later pass finds no candidate at all; its water
                            // surface is then used after the loop.
                            sc.first = co;
                            saved = true;
                        }
                        ++changes;
                        r.elmax = s.ws(2);
                        fetch_top = false;
                        continue;
                    }
                    if (s.ws(2) >= co.wsel && n_cand == 0) n_cand = 1;
                }
                if (!lowered && (co.wsel >= s.ws(n) || co.eg > s.ws(n) || (s.eg(n - 1) > s.eg(n) && brk_flag))) {
                    raised = true;
                    limited = false;
                    if (changes >= 5) {
                        local.err[0] = true;
                        break;
                    }
                    if (changes == 0 && n_cand > 0) {
                        sc.first = co;
                        saved = true;
                    }
                    ++changes;
                    local.set_warn(13);
                    fetch_top = false;
                    // Triples the height of the range: 100 to 120 becomes 100 to 160.
                    r.elmax = r.elmax + 2.0f * (r.elmax - r.elmin);
                    continue;
                }
                break;
            }
            if (!co.is_conv) local.set_warn(12);
            if (n_cand == 0 && saved) co.wsel = sc.first.wsel;
            if (!co.is_multi) co.n_cand = std::max(n_cand, 1) == 1 ? 1 : n_cand;
            report(co);
        }
    }
    (void)computed_search;
    // Keeps the final water surface off the base elevation, the same 0.01 ft used for the lowest
    // bracket.
    if (co.wsel == el_q_se(work, 1)) co.wsel += 0.01f;
    // The memo scope has ended by now, so this computes the section in full and leaves o holding
    // the properties at the final water surface, also when the search was skipped.
    eval(co.wsel, q, work, o);
    co.eg = o.hp.eg;
    // A channel minimum above 1.0e38 is treated as not set, and the minimum of set 1 is used for
    // the depth.
    co.depth = co.wsel - (el_min_ch(work) > 1.0e38f ? el_min_se(work, 1) : el_min_ch(work));
    co.wsel_last = co.wsel;
    co.q_last = q;
    co.i_xs_last = work.nxs;
    // With a single result, candidate 1 is brought into line with the final water surface and its
    // recomputed energy.
    if (co.n_cand <= 1) {
        co.wsel_cand(1) = co.wsel;
        co.eg_cand(1) = co.eg;
        co.n_cand = 1;
    }
    if (co.eg <= co.emin) {
        co.wsel_emin = co.wsel;
        co.emin = co.eg;
    }
    f_add(local, flags);
    exit_trace();
}

void critws(const job_c& jc, float q, crit_ctl& ci, const xs_i& xs, crit_o& co, xs_o& o, flag_set& flags) {
    // The destructor puts the level back to 0 on any exit, exceptions included, so a later direct
    // call of the other overload does not inherit this trace.
    struct restore {
        ~restore() { trace_level = 0; }
    } guard;
    // Quiet lowers the level by two: a log level of 5 gives 3, which drops the slice table but
    // keeps the final block of report().
    trace_level = jc.log_level - (ci.is_quiet ? 2 : 0);
    trace_unit = jc.unit_log > 0 ? jc.unit_log : 6;
    critws(q, ci, xs, co, o, flags);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(trace_level, trace_unit);
}  // namespace wep
