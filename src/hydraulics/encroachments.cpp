// Floodway encroachments: the entry, methods 1 to 4, recording, reloading and the
// station search for a conveyance reduction.
#include "hydraulics/encroachments.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/conveyance.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// Places encroachment stations on a cross section and later records what they removed. encroach
// puts the base-profile conveyance and the section's options into the shared work_rec and hands
// over to the chosen method. Methods 3 and 4 reduce to a conveyance to take from each overbank,
// which e_m3_sta turns into stations by repeated hydpar calls with trial stations switched on in
// xs.encrbl. A later call with is_record set goes to e_end, which reads the stations and base
// water surface still in work_rec, so a section has to be computed before it is recorded.
encr_c work_rec;

std::unique_ptr<xs_o> scratch_rec_o = std::make_unique<xs_o>();  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(scratch_rec_o);

xs_o& scratch_rec() {
    return *scratch_rec_o;
}

// An undefined conveyance counts as zero, which keeps the sums and differences of sides without
// flow finite.
float k_or_0(float k) { return k < 1.0e38f ? k : 0.0f; }

void stations_on(encrbl& e, float l, float r) {
    e.sta_l = l;
    e.sta_r = r;
    e.is_sta = e.is_sta_l = e.is_sta_r = true;
}
// Clears the switches only; the station values stay in the record.
void stations_off(encrbl& e) { e.is_sta = e.is_sta_l = e.is_sta_r = false; }

// Switches on the sides whose stations are defined (below 1.0e38).
void switches_by_station(encrbl& e) {
    // The common switch goes on even when both sides are undefined; the two side switches then
    // carry the difference.
    e.is_sta = true;
    e.is_sta_l = e.sta_l < 1.0e38f;
    e.is_sta_r = e.sta_r < 1.0e38f;
}

// Bank stations moved out by positive offsets.
float limit_l(const xs_i& xs, const encr_c& ec) { return ec.off_l > 0.0f ? xs.chst_l - ec.off_l : xs.chst_l; }
float limit_r(const xs_i& xs, const encr_c& ec) { return ec.off_r > 0.0f ? xs.chst_r + ec.off_r : xs.chst_r; }

void copy_options(const xs_i& xs, encr_c& ec) {
    const encr_opt& e = xs.encr_opt;
    ec.tol_ws = e.tol_1;
    ec.tol_k = e.tol_2;
    ec.max_trial = e.max_iter;
    ec.off_l = e.opt_1;
    ec.off_r = e.opt_2;
    ec.is_equal = e.opt_3 != 0;
}

}  // namespace

encr_c& encr_work() { return work_rec; }

void encr_reset() { work_rec = encr_c{}; }

// Tests the pointer first, so a record set without a section counts as not encroached.
bool encr_active(const step_recs& s) { return s.xs && s.xs->encr_opt.is_encr; }

// ---------------------------------------------------------------------------
void e_k_red(const region4& k, float red, bool is_fraction, bool is_equal, float& red_l, float& red_r) {
    // A fraction refers to the total conveyance k(1); otherwise red is already a conveyance. For a
    // total of 10000, a fraction of 0.1 gives 1000.
    const float r = is_fraction ? red * k_or_0(k(1)) : red;
    if (is_equal) {
        // Halves the reduction whatever each overbank carries; e_m3_sta moves any part a side
        // cannot deliver to the other side.
        red_l = red_r = r / 2.0f;
        return;
    }
    const float kl = k_or_0(k(2)), kr = k_or_0(k(4));
    const float kb = kl + kr;
    // Proportional split: a reduction of 1000 with overbanks of 3000 and 1000 becomes 750 and 250.
    // Without noticeable overbank conveyance the division has no meaning, and both reductions are
    // zero.
    if (kb > 0.1f) {
        red_l = r * kl / kb;
        red_r = r * kr / kb;
    } else {
        red_l = red_r = 0.0f;
    }
}

// ---------------------------------------------------------------------------
namespace {

// Working values of one side of the station search.
struct side {
    float sta = 0.0f;
    // On the left lo is the smaller station, on the right the larger one, which is why the
    // formulas for the two sides are mirrored.
    float lo = 0.0f, hi = 0.0f;    // outer (less encroached) and inner bounds
    float k_lo = 0.0f, k_hi = 0.0f;  // conveyance at those bounds
    float target = 0.0f;           // conveyance that is to remain
    int dir = 0;                   // direction of the point walk
    int np = 0;                    // ground point the walk goes to next
    bool fin = false;              // finished from the start (no or total reduction)
    bool done = false;
};

// Stations inside an ineffective area in force are moved to just inside its far edge.
void ineff_rule(const xs_i& xs, float ws, const encr_c& ec, side& l, side& r) {
    const ineff& in = xs.ineff;
    if (!in.is_on) return;
    for (int k = 1; k <= std::min<int>(in.num, ineff_max); ++k) {
        // An area counts only while its elevation is at or above the water surface. With an area
        // from 100 to 200 and tol_sta 0.1, a left station of 150 moves to 199.9 and a right one to
        // 100.1, neither going past its inner bound.
        if (in.el(k) < ws) continue;
        if (!l.fin && in.sta_beg(k) <= l.sta && l.sta < in.sta_end(k) - ec.tol_sta)
            l.sta = std::min(in.sta_end(k) - ec.tol_sta, l.hi);
        if (!r.fin && in.sta_beg(k) + ec.tol_sta <= r.sta && r.sta <= in.sta_end(k))
            r.sta = std::max(in.sta_beg(k) + ec.tol_sta, r.hi);
    }
}

int first_right_of(const se_line& se, float x) {
    // A point exactly at x is passed over, so the walk does not start where it already stands.
    // Beyond the last point the result stays at the last index.
    int j = 1;
    while (j <= se.num && se.sta(j) <= x) ++j;
    return std::min(j, se.num);
}
int last_left_of(const se_line& se, float x) {
    int j = se.num;
    while (j >= 1 && se.sta(j) >= x) --j;
    return std::max(j, 1);
}

}  // namespace

void e_m3_sta(const job_c& jc, float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec) {
    if (jc.log_level > 3) {
        steady_trace(jc, 3, "");
        steady_trace(jc, 3, std::string(8, ' ') + "**** E_M3_STA ****" + std::string(12, ' ') +
                                "PERFORM ENCROACHMENT METHOD 3");
    }
    encrbl& eb = xs.encrbl;
    // The full conveyances kl0 and kr0 below must come from a section without encroachment,
    // whatever an earlier call left switched on.
    stations_off(eb);
    const se_line& se = xs.se;
    const float cl = limit_l(xs, ec), cr = limit_r(xs, ec);
    side l, r;
    l.hi = cl;
    r.hi = cr;
    l.lo = se.num >= 1 ? se.sta(1) : cl;
    r.lo = se.num >= 1 ? se.sta(se.num) : cr;
    // A third ground line that reaches further out widens the outer bounds of the search.
    if (xs.num_se == 3 && xs.se_set(3).num >= 1) {
        l.lo = std::min(l.lo, xs.se_set(3).sta(1));
        r.lo = std::max(r.lo, xs.se_set(3).sta(xs.se_set(3).num));
    }
    const float first = l.lo, last = r.lo;
    // A side with no reduction is finished at once and keeps its station at the end of the
    // section, where it takes nothing away.
    l.fin = ec.k_red_l <= 0.0f;
    r.fin = ec.k_red_r <= 0.0f;
    l.sta = first;
    r.sta = last;

    hydpar(ws, q, xs, xc, o);
    const float kl0 = k_or_0(o.hp.k(2)), kr0 = k_or_0(o.hp.k(4));
    float klm = 0.0f, krm = 0.0f;
    // Positive offsets hold the stations away from the banks, so some overbank conveyance cannot
    // be removed. If the left side has 3000 and 400 remains at the limit, al is 2600. Without
    // offsets the whole overbank is available.
    if (ec.off_l > 0.0f || ec.off_r > 0.0f) {
        stations_on(eb, cl, cr);
        hydpar(ws, q, xs, xc, scratch);
        klm = k_or_0(scratch.hp.k(2));
        krm = k_or_0(scratch.hp.k(4));
        stations_off(eb);
    }
    const float al = kl0 - klm, ar = kr0 - krm;

    // Sides that cannot deliver their reduction pass the shortfall to the other side.
    bool all_total = false;
    {
        // True when the side is asked for at least as much as it can give; its station then
        // belongs at the limit.
        bool tl = !l.fin && al <= ec.k_red_l;
        bool tr = !r.fin && ar <= ec.k_red_r;
        if (!l.fin) l.sta = cl;
        if (!r.fin) r.sta = cr;
        if (tl && tr) {
            all_total = true;
        } else if (tl || tr) {
            if (tl) {
                // With 500 available on the left and 750 asked, the right side takes on the
                // missing 250. A right side that had nothing to do is made active again for it.
                ec.k_red_r += ec.k_red_l - al;
                if (r.fin && ec.k_red_r > 0.0f) r.fin = false, r.sta = cr;
            } else {
                ec.k_red_l += ec.k_red_r - ar;
                if (l.fin && ec.k_red_l > 0.0f) l.fin = false, l.sta = cl;
            }
            // The transferred amount may now exceed what the receiving side has, so both tests are
            // repeated.
            tl = !l.fin && al <= ec.k_red_l;
            tr = !r.fin && ar <= ec.k_red_r;
            if (tl && tr) all_total = true;
            if (tl) l.fin = true, l.sta = cl;
            if (tr) r.fin = true, r.sta = cr;
        }
    }

    if (!all_total && !(l.fin && r.fin)) {
        // An active side was asked for less than it can give, so its target lies above the
        // conveyance left at the limit. This is what makes a bracket possible.
        l.target = kl0 - ec.k_red_l;
        r.target = kr0 - ec.k_red_r;
        l.k_lo = kl0;
        l.k_hi = klm;
        r.k_lo = kr0;
        r.k_hi = krm;

        // First estimate from the cumulative conveyance, with the slices cut at the ground breaks.
        const int32_t sum_by_se = xs.ksum[3];
        // When bit 0 of ksum[3] is clear, the setting is changed for this one hydpar call and put
        // back right after it, so that later computations keep the section's own summation. When
        // it is set, the result in o already serves.
        if ((sum_by_se & 1) == 0) {
            xs.ksum[3] = -1;
            hydpar(ws, q, xs, xc, scratch);
        } else {
            scratch = o;
        }
        xs.ksum[3] = sum_by_se;
        if (!l.fin) l.sta = k_find(scratch.ksl, scratch.sl, l.lo, ec.k_red_l, +1);
        if (!r.fin) r.sta = k_find(scratch.ksl, scratch.sl, r.lo, ec.k_red_r, -1);

        float kl = 0.0f, kr = 0.0f;
        // One hydpar call yields both overbank conveyances, so the two sides are searched
        // together; a finished side keeps its station while the other moves on.
        const auto trial = [&] {
            stations_on(eb, l.sta, r.sta);
            hydpar(ws, q, xs, xc, scratch);
            ineff_rule(xs, ws, ec, l, r);
            kl = k_or_0(scratch.hp.k(2));
            kr = k_or_0(scratch.hp.k(4));
        };

        // Trial 0: which way the walk goes.
        trial();
        if (!l.fin) {
            // Too much conveyance left means the station is an outer bound and the walk goes
            // inward; too little makes it an inner bound and the walk goes outward.
            if (kl >= l.target) {
                l.lo = l.sta, l.k_lo = kl, l.dir = 1, l.np = first_right_of(se, l.sta);
            } else {
                l.k_hi = kl, l.hi = std::min(l.hi, l.sta), l.dir = -1, l.np = last_left_of(se, l.sta);
            }
        }
        if (!r.fin) {
            if (kr >= r.target) {
                // Inward on the right side means toward smaller stations, hence the opposite
                // directions.
                r.lo = r.sta, r.k_lo = kr, r.dir = -1, r.np = last_left_of(se, r.sta);
            } else {
                r.hi = r.sta, r.k_hi = kr, r.dir = 1, r.np = first_right_of(se, r.sta);
            }
        }

        // Walk from ground point to ground point until the target is bracketed; never past the limits.
        l.done = l.fin || se.num < 1 || se.sta(l.np) >= cl;
        r.done = r.fin || se.num < 1 || se.sta(r.np) <= cr;
        // The first change of side closes the bracket. Walking inward with a target of 2000, a
        // conveyance of 2600 at station 50 and 1700 at station 80 leave the bracket 50 to 80.
        while (!(l.done && r.done)) {
            if (!l.done) l.sta = se.sta(l.np);
            if (!r.done) r.sta = se.sta(r.np);
            trial();
            if (!l.done) {
                if (kl < l.target) {
                    l.k_hi = kl, l.hi = std::min(l.hi, l.sta);
                    if (l.dir == 1) l.done = true;
                } else {
                    l.lo = l.sta, l.k_lo = kl;
                    if (l.dir == -1) l.done = true;
                }
                if (!l.done) {
                    l.np += l.dir;
                    // Running out of points or reaching the limit also ends the walk; the bound on
                    // that side then remains the one set earlier.
                    if (l.np < 1 || l.np > se.num || se.sta(l.np) >= cl) l.done = true;
                }
            }
            if (!r.done) {
                if (kr < r.target) {
                    r.hi = r.sta, r.k_hi = kr;
                    if (r.dir == -1) r.done = true;
                } else {
                    r.lo = r.sta, r.k_lo = kr;
                    if (r.dir == 1) r.done = true;
                }
                if (!r.done) {
                    r.np += r.dir;
                    if (r.np > se.num || r.np < 1 || se.sta(r.np) <= cr) r.done = true;
                }
            }
        }

        // Refinement: three bisections, then false position.
        l.done = l.fin;
        // The flags change meaning here: in the walk they said the target was bracketed, from now
        // on they say the station is found.
        r.done = r.fin;
        for (int n = 1;; ++n) {
            trial();
            // Bisection stops early when few trials are allowed. With max_trial 4 only trials 1
            // and 2 bisect, so the rest can use false position.
            const bool bisect = n <= 3 && n + 2 <= ec.max_trial;
            if (!l.done) {
                // Either test is enough: the conveyance is close to its target in relative terms,
                // or the bracket is too narrow for the station to matter.
                if (std::fabs(1.0f - kl / l.target) <= ec.tol_k || l.hi - l.lo <= ec.tol_sta) {
                    l.done = true;
                } else {
                    const float mid = (l.lo + l.hi) / 2.0f;
                    const float old = l.sta;
                    float next;
                    // A conveyance equal to a stored bound adds no new point, as when the first
                    // trial repeats the last station of the walk, and interpolation could divide
                    // by zero. The midpoint is taken instead.
                    if (kl == l.k_hi || kl == l.k_lo) {
                        next = mid;
                    } else if (kl >= l.target) {
                        l.lo = old, l.k_lo = kl;
                        // With 2600 at station 50, 1700 at station 80 and a target of 2000, the
                        // next station is 50 + 30 * (-600) / (-900) = 70.
                        next = old + (l.hi - old) * (l.target - kl) / (l.k_hi - kl);
                    } else {
                        l.hi = std::min(old, l.hi), l.k_hi = kl;
                        next = l.lo + (old - l.lo) * (l.target - l.k_lo) / (kl - l.k_lo);
                    }
                    // The negated test also catches a result that is not a number, so the next
                    // station stays within the bracket.
                    if (!(next > l.lo && next < l.hi)) next = (l.lo + l.hi) / 2.0f;
                    if (bisect) next = (l.lo + l.hi) / 2.0f;
                    l.sta = next;
                }
            }
            if (!r.done) {
                if (std::fabs(1.0f - kr / r.target) <= ec.tol_k || r.lo - r.hi <= ec.tol_sta) {
                    r.done = true;
                } else {
                    const float mid = (r.lo + r.hi) / 2.0f;
                    const float old = r.sta;
                    float next;
                    if (kr == r.k_hi || kr == r.k_lo) {
                        next = mid;
                    } else if (kr >= r.target) {
                        r.lo = old, r.k_lo = kr;
                        // Mirrored form measured from the inner bound: with 1700 at station 200,
                        // 2600 at 230 and a target of 2000, the next station is 200 + 30 * 300 /
                        // 900 = 210.
                        next = r.hi + (old - r.hi) * (r.target - r.k_hi) / (kr - r.k_hi);
                    } else {
                        r.hi = old, r.k_hi = kr;
                        next = r.lo - (r.lo - old) * (r.k_lo - r.target) / (r.k_lo - kr);
                    }
                    if (!(next > r.hi && next < r.lo)) next = (r.lo + r.hi) / 2.0f;
                    if (bisect) next = (r.lo + r.hi) / 2.0f;
                    r.sta = next;
                }
            }
            if (jc.log_level > 2) {
                steady_trace(jc, 2, "");
                steady_trace(jc, 2, " TRIAL     STA_L       K_L  K_L_TARGET     STA_R       K_R  K_R_TARGET");
                steady_trace(jc, 2, fmt::I(n, 4) + "  " + fmt::F(l.sta, 8, 2) + " " + fmt::F(kl, 10, 0) +
                                        fmt::F(l.target, 10, 0) + std::string(6, ' ') + fmt::F(r.sta, 8, 2) + " " +
                                        fmt::F(kr, 10, 0) + fmt::F(r.target, 10, 0) + std::string(6, ' '));
            }
            // When the trial limit ends the loop, an unfinished side leaves with its next estimate
            // as the station.
            if ((l.done && r.done) || n >= ec.max_trial) break;
        }
    }

    // The stations stay switched on after the return, and method 5 depends on that for the
    // standard step that follows.
    stations_on(eb, l.sta, r.sta);
    ec.sta_l = l.sta;
    ec.sta_r = r.sta;
    if (jc.log_level > 3) {
        steady_trace(jc, 3, "");
        steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT E_M3_STA ****");
    }
}

// ---------------------------------------------------------------------------
void e_meth1(const node& nd, xs_i& xs, encr_c& ec) {
    encrbl& eb = xs.encrbl;
    // Method 1 takes its two values directly as stations, without moving them to the bank limits.
    ec.sta_l = eb.sta_l = xs.encr_opt.val_l;
    ec.sta_r = eb.sta_r = xs.encr_opt.val_r;
    eb.is_sta = true;
    const se_line& se = xs.se;
    // An undefined side (1.0e38 or more) has no encroachment and cannot block the section.
    const bool r_blocks = ec.sta_r < 1.0e38f && se.num >= 1 && ec.sta_r <= se.sta(1);
    // A right station at or before the first ground point, or a left one at or after the last,
    // leaves no section to compute, and the run stops.
    const bool l_blocks = ec.sta_l < 1.0e38f && se.num >= 1 && ec.sta_l >= se.sta(se.num);
    if (r_blocks || l_blocks) {
        mod_writ::error_stop({" The encroachment at river station " + fit(nd.rs_text, 8) + " in reach " +
                                  fit(nd.reach_name, 16),
                              " blocks out the cross section", " check your data at this location carefully",
                              " Subroutine E_METH1"});
    }
}

void e_meth2(xs_i& xs, encr_c& ec) {
    // The width is centred between the banks but may not cut into the limits. With banks at 100
    // and 140 and no offsets, a width of 100 gives 70 and 170, while a width of 30 gives 100 and
    // 140.
    const float c = (xs.chst_l + xs.chst_r) / 2.0f;
    const float tw = xs.encr_opt.val_l;
    const float cl = xs.encr_opt.opt_1 > 0.0f ? xs.chst_l - xs.encr_opt.opt_1 : xs.chst_l;
    const float cr = xs.encr_opt.opt_2 > 0.0f ? xs.chst_r + xs.encr_opt.opt_2 : xs.chst_r;
    ec.sta_l = std::min(c - tw / 2.0f, cl);
    ec.sta_r = std::max(c + tw / 2.0f, cr);
    stations_on(xs.encrbl, ec.sta_l, ec.sta_r);
}

void e_meth3(const job_c& jc, float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec) {
    // The value is a percentage of the total base conveyance, so 10 becomes the fraction 0.1.
    ec.k_red = xs.encr_opt.val_l / 100.0f;
    e_k_red(ec.k_base, ec.k_red, true, ec.is_equal, ec.k_red_l, ec.k_red_r);
    e_m3_sta(jc, ws, q, xs, xc, o, scratch, ec);
}

void e_m4_sta(const job_c& jc, float& ws, float q, float dws, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch,
              encr_c& ec) {
    stations_off(xs.encrbl);
    hydpar(ws, q, xs, xc, o);
    const float k0 = k_or_0(o.hp.k(1));
    // The caller's water surface is raised as well and stays raised after the return.
    ws += dws;
    hydpar(ws, q, xs, xc, scratch);
    // The reduction is the conveyance gained by the rise: 10000 at the base and 11500 at the
    // raised surface give 1500. Removing it leaves the narrowed section, at the raised surface,
    // about the conveyance it had before.
    ec.k_red = k_or_0(scratch.hp.k(1)) - k0;
    // Split by the overbank conveyances at the raised surface, where the stations are then
    // searched, and not by those in ec.k_base.
    e_k_red(scratch.hp.k, ec.k_red, false, ec.is_equal, ec.k_red_l, ec.k_red_r);
    e_m3_sta(jc, ws, q, xs, xc, o, scratch, ec);
}

void e_meth4(const job_c& jc, float& ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec) {
    e_m4_sta(jc, ws, q, xs.encr_opt.val_l, xs, xc, o, scratch, ec);
}

// ---------------------------------------------------------------------------
void e_end(float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec,
           const Array1<wsprof>& wsp) {
    const encr_opt& e = xs.encr_opt;
    encr_part& p = o.encr;
    p.chst_l = xs.chst_l;
    p.chst_r = xs.chst_r;
    p.off_l = e.opt_1 < 3.0e38f ? e.opt_1 : undefined;
    p.off_r = e.opt_2 < 3.0e38f ? e.opt_2 : undefined;
    p.method = e.method;
    p.val1 = p.val2 = undefined;
    switch (e.method) {
        case 1: p.val1 = e.val_l, p.val2 = e.val_r; break;
        case 2:
        case 3:
        case 4: p.val1 = e.val_l; break;
        case 5: p.val1 = e.val_l, p.val2 = e.val_r; break;
        default: break;
    }
    // Stations already present in the output are kept; the working record fills in only when
    // neither side has one.
    if (o.sta_encr_l >= 1.0e38f && o.sta_encr_r >= 1.0e38f) {
        o.sta_encr_l = ec.sta_l;
        o.sta_encr_r = ec.sta_r;
    }
    const float c = (xs.chst_l + xs.chst_r) / 2.0f;
    // Distances are measured outward from the midpoint between the banks, so a station on its own
    // side of it gives a positive value.
    p.dist_l = o.sta_encr_l < 1.0e38f ? c - o.sta_encr_l : undefined;
    p.dist_r = o.sta_encr_r < 1.0e38f ? o.sta_encr_r - c : undefined;
    p.is_res = true;

    float w = o.hp.wsel;
    const int32_t nxs = xs.nxs;
    const bool has_base = nxs >= wsp.lbound() && nxs <= wsp.ubound();
    // The percentages must use the water surface the reduction was based on: the base profile for
    // method 3, the raised base for method 4, and the computed surface for the others.
    if (e.method == 3) w = has_base ? wsp(nxs).wsel_prof1 : undefined;
    else if (e.method == 4) w = ec.wsel_base + e.val_l;

    encrbl& eb = xs.encrbl;
    if (w >= 1.0e38f) {
        p.k_red_pct_l = p.k_red_pct_r = undefined;
        // The top width is passed on even without percentages, because method 5 compares the next
        // section with it.
        ec.tw_prev = o.tw(1);
        return;
    }
    // The same water surface is evaluated without and then with the stations, so the difference in
    // conveyance comes from the encroachment alone.
    stations_off(eb);
    hydpar(w, q, xs, xc, scratch);
    ec.k_base = scratch.hp.k;
    eb.sta_l = o.sta_encr_l;
    eb.sta_r = o.sta_encr_r;
    switches_by_station(eb);
    hydpar(w, q, xs, xc, scratch);
    const float k_tot = ec.k_base(1);
    for (int side_k : {2, 4}) {
        const float ku = ec.k_base(side_k);
        float& pct = side_k == 2 ? p.k_red_pct_l : p.k_red_pct_r;
        if (ku >= 1.0e38f || k_tot >= 1.0e38f || k_tot <= 0.0f) {
            pct = undefined;
            continue;
        }
        const float ke = scratch.hp.k(side_k);
        // An undefined conveyance with the stations on means that nothing of the side is left, so
        // all of it counts as removed.
        const float removed = ke < 1.0e38f ? ku - ke : ku;
        // Relative to the total and not to the side: an overbank going from 3000 to 2250 in a
        // section of 10000 gives 7.5 percent.
        pct = 100.0f * removed / k_tot;
    }
    ec.tw_prev = o.tw(1);
}

// ---------------------------------------------------------------------------
void encroach(const job_c& jc, bool is_record, step_recs& s, hyd_pr& known, hyd_pr& calc, Array1<wsprof>& wsp) {
    encr_c& ec = work_rec;
    xs_o& scratch = scratch_rec();
    xs_i& xs = *s.xs;
    xs_o& o = *s.o;
    u_xs_o(scratch);
    const float q = s.nd.q;
    if (is_record) {
        e_end(q, xs, s.xc, o, scratch, ec, wsp);
        return;
    }
    const int32_t method = xs.encr_opt.method;
    if (method < 1 || method > 5) {
        mod_writ::error_stop({" The encroachment method " + std::to_string(method) + " at river station " +
                                  fit(s.nd.rs_text, 8) + " in reach " + fit(s.nd.reach_name, 16),
                              " of profile " + std::to_string(jc.npr) + " is not one of the methods 1 to 5",
                              " check your data at this location carefully", " Subroutine ENCROACH"});
    }
    u_crit_o(s.co);
    o.encr.is_res = true;

    // Method 5 carries counters while its sections follow one another.
    ec.is_above = ec.is_below = ec.is_tw_narrow = false;
    // The counters carry on only when this section is the one the previous call named as next. A
    // jump to another section, another method or a value outside 0 to 9 starts them at zero.
    const bool keep = method == 5 && s.nd.op_pos == ec.node_key && ec.n_above >= 0 && ec.n_above <= 9 &&
                      ec.n_below >= 0 && ec.n_below <= 9;
    if (!keep) ec.n_above = ec.n_below = 0;
    // Has to follow the comparison above, which still needs the key left by the previous call.
    ec.node_key = s.nd.op_pos_prev;

    const int32_t nxs = xs.nxs;
    const bool has_base = nxs >= wsp.lbound() && nxs <= wsp.ubound();
    // A section number outside the profile array is treated like a missing base profile.
    float ws = has_base ? wsp(nxs).wsel_prof1 : undefined;
    stations_off(xs.encrbl);
    if (ws < 1.0e38f) {
        hydpar(ws, q, xs, s.xc, o);
        ec.k_base = o.hp.k;
    } else {
        ec.k_base.fill(undefined);
    }
    ec.wsel_base = ws;
    ec.eg_base = has_base ? wsp(nxs).egl_prof1 : undefined;

    // A copy, so the lower trace level does not reach the caller's settings.
    job_c jl = jc;
    if (jl.log_level_2 >= 1) jl.log_level -= 1;  // nested work traces one level quieter

    copy_options(xs, ec);
    ec.is_reversed = ec.is_converged = false;
    ec.tol_sta = 0.1f;
    // Method 5 uses this as its margin when choosing among trials: rises of 1.0 and 0.8 give 0.04.
    ec.tol = std::min(xs.encr_opt.val_l, xs.encr_opt.val_r) / 20.0f;

    if (method >= 3 && ws >= 1.0e38f) {
        // No base profile at the section: nothing to reduce, no encroachment. Method 5
        // computes the section itself, here with the plain standard step.
        ec.sta_l = ec.sta_r = undefined;
        // Undefined stations make switches_by_station at the end of this function leave both sides
        // off.
        xs.encrbl.sta_l = xs.encrbl.sta_r = undefined;
        if (method == 5) {
            std_brek(jl, s, known, calc);
            s.w.wsel = calc.wsel;
            s.w.wsel_acc = calc.wsel;
        }
    } else switch (method) {
        case 1: e_meth1(s.nd, xs, ec); break;
        case 2: e_meth2(xs, ec); break;
        case 3: e_meth3(jl, ws, q, xs, s.xc, o, scratch, ec); break;
        case 4: e_meth4(jl, ws, q, xs, s.xc, o, scratch, ec); break;
        default:
            // Only method 5 arrives here, since other numbers were stopped above. It computes the
            // section itself, so its water surface is stored as the working value.
            e_meth5(jl, s, known, calc, scratch, ec);
            s.w.wsel = calc.wsel;
            s.w.wsel_acc = calc.wsel;
            break;
    }
    // Critical depth is cleared and computed again after the method has run, since stations change
    // the section it applies to.
    if (s.cc.is_req || xs.num_se >= 2) {
        u_crit_o(s.co);
        s.cc.is_req = true;
        critws(q, s.cc, xs, s.co, scratch, s.flags);
    }
    o.sta_encr_l = ec.sta_l;
    o.sta_encr_r = ec.sta_r;
    o.encr.is_res = true;
    switches_by_station(xs.encrbl);
}

// ---------------------------------------------------------------------------
void encr_xs(const job_c& jc, const node& nd, xs_i& xs) {
    // Stations are fetched only for subcritical or mixed-flow runs; otherwise the record stays as
    // it is.
    if (!jc.is_subcritical && !jc.is_mixflow) return;
    float l = undefined, r = undefined;
    steady_writers_of(jc).o_encr(jc, nd, l, r);
    encrbl& eb = xs.encrbl;
    eb.sta_l = l;
    eb.sta_r = r;
    // Sides are only switched on here; an undefined one leaves its switch unchanged.
    if (l < 3.0e38f) eb.is_sta = eb.is_sta_l = true;
    if (r < 3.0e38f) eb.is_sta = eb.is_sta_r = true;
}

void ext_encr(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, int32_t& bc_type, float& bc_wsel,
              Array1<wsprof>& wsp) {
    xs_i& xs = *s.xs;
    u_xs_c(s.xc);
    encr_opt& e = xs.encr_opt;
    const int32_t method = e.method;
    // At a boundary, method 5 runs as method 4 with the smaller of its two rises. The method
    // number is restored after the call, while val_l keeps the smaller value, which is also the
    // rise used for wt below.
    if (method == 5) {
        e.method = 4;
        e.val_l = std::min(e.val_l, e.val_r);
    }
    encroach(jc, false, s, known, calc, wsp);
    e.method = method;
    if ((method != 4 && method != 5) || bc_type == 1) return;
    const float q = s.nd.q;
    const int32_t nxs = xs.nxs;
    const bool has_base = nxs >= wsp.lbound() && nxs <= wsp.ubound();
    const float base_ws = has_base ? wsp(nxs).wsel_prof1 : undefined;
    const float base_eg = has_base ? wsp(nxs).egl_prof1 : undefined;
    const float dws = e.val_l;
    const float deg = e.val_r;
    float wt = (dws < 1.0e38f && base_ws < 1.0e38f) ? base_ws + dws : undefined;
    const float et = (method == 5 && deg < 1.0e38f && base_eg < 1.0e38f) ? base_eg + deg : undefined;
    // Starts so high that a defined energy target governs when there is no water-surface target.
    float e_wt = 3.1e38f;
    if (wt < 1.0e38f) {
        hydpar(wt, q, xs, s.xc, *s.o);
        e_wt = s.o->hp.eg;
    }
    // The stricter target wins. If the surface target 101.0 has an energy of 101.4 and the energy
    // target is 101.2, the boundary takes the surface wsafib finds for 101.2.
    if (et < 1.0e38f && et < e_wt) {
        known = s.o->hp;
        wsafib(jc.is_subcritical, q, et, xs, known, s.cc, false, 0.0f, s.eb, *s.o, calc, s.co, s.flags);
        wt = calc.wsel;
    }
    // Type 3 keeps its own type and water surface; the others become a given water surface.
    if (bc_type != 3) {
        bc_type = 1;
        bc_wsel = wt;
    }
}

void encr_fetch(const job_c& jc, step_recs& s) {
    if (!encr_active(s)) return;
    // The change to method 4 is not undone here, so the section keeps it after the call.
    if (s.xs->encr_opt.method == 5) s.xs->encr_opt.method = 4;
    // Needed only to fill the argument list; method 4 does not use them.
    hyd_pr known, calc;
    encroach(jc, false, s, known, calc, mod_data::wsprof);
}

void put_encr(bool is_on, float sta_l, float sta_r, xs_i& xs, float lim_l, float lim_r) {
    if (!is_on) return;
    encrbl& eb = xs.encrbl;
    eb.is_sta = false;
    eb.sta_l = sta_l;
    eb.sta_r = sta_r;
    // Turns off the computed encroachment, so encr_active returns false and the stations given
    // here stay in force.
    xs.encr_opt.is_encr = false;
    // The absolute value makes a huge negative number count as undefined too. A defined station is
    // held inside its limit: 30 with lim_l 50 becomes 50.
    if (std::fabs(sta_l) < 3.0e38f) {
        eb.sta_l = std::max(sta_l, lim_l);
        eb.is_sta = eb.is_sta_l = true;
    }
    if (std::fabs(sta_r) < 3.0e38f) {
        eb.sta_r = std::min(sta_r, lim_r);
        eb.is_sta = eb.is_sta_r = true;
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(work_rec);
}  // namespace wep
