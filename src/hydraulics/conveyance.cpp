// Conveyance subdivision and Manning conveyance of the slices of a section.
#include "hydraulics/conveyance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "hydraulics/hydpar.h"
#include "services/mod_writ.h"
#include "state/se_points.h"
#include "model_services/slices.h"
#include "model_services/ws_intersect.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Settings of the conveyance summation held in the section record: three reals
// and a logical, each one 4-byte word.
float ksum_real(const xs_i& xs, int word) { return std::bit_cast<float>(xs.ksum[word - 1]); }
// Only the lowest bit of the word decides, so any odd value reads as true.
bool ksum_flag(const xs_i& xs, int word) { return (xs.ksum[word - 1] & 1) != 0; }

// n region holding station x: the last breakpoint at or left of x, at least 1.
int n_region(const xs_i& xs, float x) {
    // Breakpoints must ascend. With breakpoints 0, 100 and 200, x = 100 gives region 2, and a
    // station left of the first breakpoint still gives region 1.
    int nr = 1;
    while (nr < xs.num_n && xs.n_sta(nr + 1) <= x) ++nr;
    return nr;
}

// First slice whose right station is at or right of x, the next one when x equals
// that right station (num + 1 when none).
int slice_holding(const float* x2, int num, float x) {
    int k = 1;
    while (k <= num && x2[k - 1] < x) ++k;
    // A cut station belongs to the slice on its right: with right stations 10, 20, 30, x = 10
    // gives 2 and x = 30 gives 4, which callers must test against num before using it as an index.
    if (k <= num && x2[k - 1] == x) ++k;
    return k;
}

// Ice-blended n: ((n^1.5 + ni^1.5)/2)^(2/3).
inline float blend_ice_n(float n, float ni) {
    // Bed and ice weigh equally, so equal values give the same n back.
    return std::pow((std::pow(n, 1.5f) + std::pow(ni, 1.5f)) / 2.0f, 2.0f / 3.0f);
}

// Negative slice area: the message block goes to the host; the run stops unless
// it is the post-processing of unsteady results, which goes on with the next slice.
void negative_area(const kslice& ksl, int i) {
    const auto field = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%10.2f", static_cast<double>(v));
        std::string s(buf);
        return s.substr(s.find_first_not_of(' ') == std::string::npos ? 0 : s.find_first_not_of(' '));
    };
    hyd_message_names();
    const std::string where = rtrim(mod_data::hydpar_river_name) + " " + rtrim(mod_data::hydpar_reach_name) + " " +
                              rtrim(mod_data::hydpar_river_station);
    const std::vector<std::string> lines = {
        "NEGATIVE AREA IN SUBROUTINE CONVEY   ",
        "BETWEEN STATION " + field(ksl.sta_beg(i)) + " AND " + field(ksl.sta_end(i)),
        where,
        "THIS IS USUALLY CAUSED BY BAD STATION/ELEVATION DATA",
        "IF THIS NODE HAS A WEIR (BRIDGE etc.) CHECK THE ROAD DECK DATA CAREFULLY",
        "--PROGRAM ABORTED--"};
    if (!mod_data::job_c_sav.is_post_processor) mod_writ::error_stop(lines);
    for (std::size_t j = 0; j < lines.size(); ++j) mod_writ::line_a(static_cast<int>(j) + 1) = lines[j];
    mod_writ::mwr_l_all(static_cast<int>(lines.size()));
}

}  // namespace

// Splits slice i at x: (0,10),(10,30) with i = 2 and x = 18 becomes (0,10),(10,18),(18,30). Only
// stations move up, not areas, perimeters or conveyances, so cutting has to be finished before
// those are filled. The caller makes sure that x lies inside slice i.
void newksl(kslice& ksl, int i, float x) {
    if (ksl.num >= slice_max) {
        hyd_message_names();
        mod_writ::error_stop({"Subroutine NEWKSL", "More than 750 conveyance slices at river station " +
                                                       rtrim(mod_data::hydpar_river_station)});
    }
    // Runs from the last slice down so that no station is overwritten before it is copied. Slice i
    // + 1 thereby receives the old right end of slice i before that end is replaced by x.
    for (int j = ksl.num; j >= i; --j) {
        ksl.sta_beg(j + 1) = ksl.sta_beg(j);
        ksl.sta_end(j + 1) = ksl.sta_end(j);
    }
    ksl.sta_end(i) = x;
    ksl.sta_beg(i + 1) = x;
    ++ksl.num;
}

void ks_fr_ps(const prop_slices& sl, kslice& ksl) {
    ksl.num = sl.num;
    for (int i = 1; i <= sl.num; ++i) {
        ksl.sta_beg(i) = sl.sta_beg(i);
        ksl.sta_end(i) = sl.sta_end(i);
    }
}

// Cuts conveyance slices at the n breakpoints strictly inside the channel or strictly outside it,
// by in_channel. A breakpoint exactly on a bank station is skipped both ways, because the channel
// slice made by k_ch_br already ends there.
void k_man_br(const xs_i& xs, kslice& ksl, float chst_l, float chst_r, bool in_channel) {
    if (xs.num_n < 2) return;
    for (int j = 1; j <= xs.num_n; ++j) {
        const float s = xs.n_sta(j);
        const bool inside = chst_l < s && s < chst_r;
        if (in_channel ? !inside : !(s < chst_l || s > chst_r)) continue;
        const int k = slice_holding(ksl.sta_end.data(), ksl.num, s);
        // No slice reaches beyond this breakpoint, and as breakpoints ascend, none of the later
        // ones can cut anything either.
        if (k > ksl.num) return;
        // A breakpoint at the start of a slice, or in a dry gap before it, needs no cut; cutting
        // there would make an empty or reversed slice.
        if (s > ksl.sta_beg(k)) newksl(ksl, k, s);
    }
}

// The counterpart of k_man_br for property slices, used when the channel gets one composite n. The
// conveyance slice stays whole, while each property slice falls in a single n region, which
// mann_ch relies on when it takes n at the slice midpoint.
void p_man_br(const xs_i& xs, prop_slices& sl, float chst_l, float chst_r) {
    if (xs.num_n < 2) return;
    for (int j = 1; j <= xs.num_n; ++j) {
        const float s = xs.n_sta(j);
        if (!(chst_l < s && s < chst_r)) continue;
        const int k = slice_holding(sl.sta_end.data(), sl.num, s);
        if (k > sl.num) return;
        if (s > sl.sta_beg(k)) {
            int count = sl.num;
            new_sl(sl, count, k, s);
            sl.num = count;
        }
    }
}

// Replaces whatever lies between the banks by one slice from chst_l to chst_r. With slices
// (0,40),(40,60),(60,100) and banks 30 and 70 the result is (0,30),(30,70),(70,100). Cuts made
// earlier inside the channel are lost, so in-channel cuts have to come afterwards.
void k_ch_br(kslice& ksl, float chst_l, float chst_r) {
    int k = slice_holding(ksl.sta_end.data(), ksl.num, chst_l);
    if (k > ksl.num) return;
    // The slice stations as they were on entry: the first num are copied, and only
    // those are read (left uninitialised beyond: this runs for every conveyance).
    struct {
        std::array<float, slice_max> beg, end;
        int num;
        float sta_beg(long j) const {
            WEP_ARRAY_CHECK("k_ch_br copy", j, 1L, static_cast<long>(slice_max));
            return beg[static_cast<std::size_t>(j - 1)];
        }
        float sta_end(long j) const {
            WEP_ARRAY_CHECK("k_ch_br copy", j, 1L, static_cast<long>(slice_max));
            return end[static_cast<std::size_t>(j - 1)];
        }
    } copy;
    // The copy is needed because slices are written ahead of those still to be read: a single
    // slice (0,100) with banks 30 and 70 becomes three, and its own right end 100 is replaced by
    // 30 before the third is built.
    copy.num = ksl.num;
    std::copy_n(ksl.sta_beg.data(), ksl.num, copy.beg.data());
    std::copy_n(ksl.sta_end.data(), ksl.num, copy.end.data());
    if (chst_l > ksl.sta_beg(k)) {
        ksl.sta_end(k) = chst_l;
        ++k;
        if (k > slice_max) return;
    } else if (ksl.sta_beg(k) >= chst_r || (ksl.sta_beg(k) == chst_l && ksl.sta_end(k) == chst_r)) {
        return;
    }
    ksl.sta_beg(k) = chst_l;
    ksl.sta_end(k) = chst_r;
    const int kc = slice_holding(copy.end.data(), copy.num, chst_r);
    int num = k;
    for (int j = kc; j <= copy.num && num < slice_max; ++j) {
        ++num;
        // Only the first slice kept right of the channel may straddle the right bank, so only its
        // start is moved to the bank; later ones keep their own start.
        ksl.sta_beg(num) = j == kc ? std::max(chst_r, copy.sta_beg(j)) : copy.sta_beg(j);
        ksl.sta_end(num) = copy.sta_end(j);
    }
    ksl.num = num;
}

// Cuts a slice after a steep fall, a flatter stretch and a steep rise. Slopes are run over rise,
// measured from a reference point and not from the previous point. With se_slope 2, no distance
// limit and ground (0,10),(2,5),(20,4),(22,9),(40,10), the fall ends at 20 (20/6 = 3.3), which
// becomes the reference; 22 is still steep (2/5 = 0.4), 40 is not, so the cut is at 22.
void sebrek(const se_line& se, kslice& ksl, float se_dist, float se_slope) {
    constexpr float flat = 1.0e30f;
    // A limit that is not positive becomes a large negative number, so its test never holds. With
    // both limits off, each ground point inside a slice ends up as a cut.
    const float d = se_dist > 0.0f ? se_dist : -undefined;
    const float s = se_slope > 0.0f ? se_slope : -undefined;
    const auto ratio = [&](float dx, float dy) { return dy == 0.0f ? flat : std::fabs(dx / dy); };
    for (int j = 1; j <= ksl.num; ++j) {
        const float xa = ksl.sta_beg(j), xb = ksl.sta_end(j);
        // Reference point: the last ground point at xa, or xa on its segment.
        const se_at r0 = seintr_r(se, xa);
        float rx = xa, ry = r0.y;
        int p = r0.next;
        if (p < 1) p = 1;
        while (p <= se.num && se.sta(p) <= xa) ++p;
        int phase = 1;
        int prev = 0;  // index of the ground point visited before p (0: the reference)
        // One point of the walk at (px, py); true when the slice was cut.
        const auto visit = [&](float px, float py) {
            const float dx = px - rx, dy = py - ry;
            // Phase 1 goes on while the ground falls steeply from the reference, phase 2 while it
            // rises steeply; in both, points nearer than d are passed over whatever their slope.
            const bool go_on = phase == 1 ? ((py <= ry && ratio(dx, dy) <= s) || std::fabs(dx) < d)
                                          : ((py >= ry && ratio(dx, dy) <= s) || std::fabs(dx) < d);
            if (go_on) return false;
            if (phase == 1) {
                rx = px;
                ry = py;
                phase = 2;
                return false;
            }
            const float xs_cut = prev > 0 ? se.sta(prev) : rx;
            // After a cut, slice j ends at xs_cut and the rest becomes slice j + 1. The outer loop
            // reads ksl.num anew each turn, so the rest is walked with its own reference point.
            if (xs_cut > xa && xs_cut < xb) newksl(ksl, j, xs_cut);
            return true;
        };
        bool is_cut = false;
        float last = xa;  // station of the last point visited
        while (p <= se.num && se.sta(p) <= xb) {
            last = se.sta(p);
            if (visit(se.sta(p), se.el(p))) {
                is_cut = true;
                break;
            }
            prev = p;
            ++p;
        }
        // A slice that ends at a water's edge inside a segment: its end is the walk's last
        // point, so that its last ground point is tested like the others.
        if (!is_cut && last < xb && se.num >= 1 && xb <= se.sta(se.num)) visit(xb, seintr(se, xb).y);
    }
}

namespace {
// Property slices cut at the conveyance slices, the ineffective areas, the
// station breaks and the flow-distribution stations.
void break_property_slices(float ws, const xs_ctl& xc, const se_line& se, const xs_i& xs, const kslice& ksl,
                           prop_slices& sl) {
    // The count passes through the cutting calls by reference, and sl.num takes it only after the
    // last of them.
    int count = sl.num;
    sl_break(sl, count, ksl.sta_beg.data(), ksl.num, slice_max);
    if (xs.ineff.is_on) sl_ineff(ws, xs.ineff, xc, se, sl.is_lid, sl, count);
    if (xc.is_sta_brk) {
        const float brk[4] = {xc.sta_brk(1), xc.sta_brk(3), xc.sta_brk(2), xc.sta_brk(4)};
        sl_break(sl, count, brk, 4, 0);
    }
    if (xc.is_q_dist && xs.q_dist.num > 0) sl_break(sl, count, xs.q_dist.sta.data(), xs.q_dist.num + 1, 0);
    sl.num = count;
}

}  // namespace

// Builds both slice lists for one water surface. The conveyance slices are copied from the wet
// stretches before the property slices are cut at ineffective areas, so those areas do not divide
// conveyance. The property slices are then cut at the conveyance slice starts. On a dry section it
// returns early with ksl untouched, so is_dry has to be checked first.
kbreak_flags kbreak(float ws, const xs_ctl& xc, const se_line& se, const xs_i& xs, kslice& ksl, prop_slices& sl) {
    kbreak_flags f;
    const wet_flags w = watbreak(ws, xc, se, xs.levee, xs.encrbl, sl, xs.clip, xs.clip_b);
    f.is_ext_l = w.spill_l;
    f.is_ext_r = w.spill_r;
    if (w.dry || sl.num < 1) {
        f.is_dry = true;
        return f;
    }
    // Taken before any cutting, so that it tells of separate wet stretches and not of cuts.
    f.is_multi_wet = sl.num > 1;
    int count = sl.num;
    if (xs.clip.is_on) sl_check(sl, count, ws, se, xs.clip);
    if (xs.clip_b.is_on) sl_check(sl, count, ws, se, xs.clip_b);
    sl.num = count;
    ks_fr_ps(sl, ksl);
    const float chst_l = xc.chst_l, chst_r = xc.chst_r;
    k_man_br(xs, ksl, chst_l, chst_r, false);
    if (ksum_flag(xs, 4)) sebrek(se, ksl, ksum_real(xs, 2), ksum_real(xs, 1));
    // Follows the overbank and steep-ground cuts because it wipes out those inside the channel,
    // and precedes the in-channel n cuts because it would wipe them out too.
    if (!xc.is_ch_whole_off) k_ch_br(ksl, chst_l, chst_r);
    if (xs.is_channel_subdivided) {
        if (xs.is_channel_composite) p_man_br(xs, sl, chst_l, chst_r);
        else k_man_br(xs, ksl, chst_l, chst_r, true);
    }
    break_property_slices(ws, xc, se, xs, ksl, sl);
    // Cleared as one block: an element-wise fill of the flags, with the null check of the
    // checked build on every store, took a tenth of the run time of whole-plan tests.
    sl.is_wall_slice = {};
    return f;
}

// Unlike kbreak, it does not rebuild ksl from the wet stretches: the conveyance slices must
// already be there on entry, and get at most the in-channel n cuts before the property slices are
// cut at them. It also reports when only a wall is wet.
kbreak_flags kbreak_x(float ws, const xs_ctl& xc, const se_line& se, const xs_i& xs, kslice& ksl, prop_slices& sl) {
    kbreak_flags f;
    const wet_flags w = watbreak(ws, xc, se, xs.levee, xs.encrbl, sl, xs.clip, xs.clip_b);
    f.is_ext_l = w.spill_l;
    f.is_ext_r = w.spill_r;
    f.is_only_wall = w.wall_only;
    if (w.dry || sl.num < 1) {
        f.is_dry = true;
        return f;
    }
    int count = sl.num;
    if (xs.clip.is_on) sl_check(sl, count, ws, se, xs.clip);
    if (xs.clip_b.is_on) sl_check(sl, count, ws, se, xs.clip_b);
    sl.num = count;
    const float chst_l = xc.chst_l, chst_r = xc.chst_r;
    if (xs.is_channel_subdivided) {
        if (xs.is_channel_composite) p_man_br(xs, sl, chst_l, chst_r);
        else k_man_br(xs, ksl, chst_l, chst_r, true);
    }
    break_property_slices(ws, xc, se, xs, ksl, sl);
    return f;
}

// Manning conveyance K = c/n * A * (A/P)^(2/3) of each slice, whose area and wp must already be
// summed. With c = 1.486, n = 0.03, A = 100 and P = 50, K is about 7863.
void convey(kslice& ksl, const xs_i& xs, float chst_l, float chst_r) {
    const float c = mod_data::mann_coef;
    float n = 0.0f, xl = 0.0f;
    int nr = 1;
    bool locate = true;
    for (int i = 1; i <= ksl.num; ++i) {
        if (!locate) {
            // Slices run left to right, so n and the subsection are kept until a slice ends beyond
            // the subsection's right limit or beyond the next n breakpoint.
            const bool past_region = xs.num_n > 1 && nr < xs.num_n && ksl.sta_end(i) > xs.n_sta(nr + 1);
            locate = ksl.sta_end(i) > xl || past_region;
        }
        if (locate) {
            locate = false;
            // The n at the left station holds for the whole slice, so a channel slice left
            // undivided takes the n found at its left bank.
            nr = xs.num_n > 1 ? n_region(xs, ksl.sta_beg(i)) : 1;
            n = xs.n_val(nr);
            int sub;
            // The right end decides the subsection: with banks 30 and 70, a slice ending at 30 is
            // left overbank and one ending at 70 is channel. The last limit is near the largest
            // float, so no station passes it.
            if (chst_l >= ksl.sta_end(i)) {
                sub = 1;
                xl = chst_l;
            } else if (chst_r >= ksl.sta_end(i)) {
                sub = 2;
                xl = chst_r;
            } else {
                sub = 3;
                xl = 3.1e38f;
            }
            if (xs.ice.is_ice && xs.ice.is_thick(sub)) n = blend_ice_n(n, xs.ice.val(sub + 5));
        }
        const float a = ksl.area(i), p = ksl.wp(i);
        if (p > 0.0f && a > 0.0f) {
            ksl.k(i) = c / n * a * std::pow(a / p, 2.0f / 3.0f);
        } else if (a >= -0.5f) {
            ksl.area(i) = 0.0f;
            ksl.k(i) = 0.0f;
        } else {
            negative_area(ksl, i);
        }
    }
}

// Composite channel n: the perimeter-weighted mean of n^1.5, raised to 2/3. With 0.03 over 40 ft
// and 0.05 over 20 ft it gives about 0.0373. At least one property slice is required.
float mann_ch(const xs_i& xs, const prop_slices& sl, float chst_l, float chst_r, bool& is_valid) {
    is_valid = true;
    int n1 = 1;
    while (n1 <= sl.num && sl.sta_beg(n1) < chst_l) ++n1;
    int n2 = 1;
    while (n2 < sl.num && sl.sta_end(n2) < chst_r) ++n2;
    const auto n_at_mid = [&](int s) {
        const float x = 0.5f * (sl.sta_beg(s) + sl.sta_end(s));
        return xs.n_val(xs.num_n > 1 ? n_region(xs, x) : 1);
    };
    if (n2 <= n1) return n_at_mid(std::min(std::max(n1, 1), sl.num));
    float sum = 0.0f, per = 0.0f, lo = undefined, hi = -undefined;
    for (int s = n1; s <= n2; ++s) {
        // Ineffective slices carry no flow and are left out. The strict comparisons also leave out
        // a zero-width wall slice standing exactly on a bank station.
        if (sl.is_ineff(s) || !(sl.sta_beg(s) < chst_r && sl.sta_end(s) > chst_l)) continue;
        const float nj = n_at_mid(s);
        sum += std::pow(nj, 1.5f) * sl.wp(s);
        per += sl.wp(s);
        lo = std::min(lo, nj);
        hi = std::max(hi, nj);
    }
    if (!(per > 0.0f)) return n_at_mid(n1);
    float n = std::pow(sum / per, 2.0f / 3.0f);
    // A mean with positive weights stays between the smallest and largest n, so only rounding or a
    // negative perimeter leads here; the result is clamped and the caller told through is_valid.
    if (n < lo || n > hi) {
        is_valid = false;
        n = std::clamp(n, lo, hi);
    }
    return n;
}

// Conveyance of the channel taken as one unit, from region 3 of area and wp. Without n data it
// returns before touching k(3) and n(3); with n data but no positive, defined area it leaves both
// at zero.
cnvych_result cnvych(const xs_i& xs, const prop_slices& sl, float chst_l, float chst_r, const region4& area,
                     const region4& wp, region4& k, region4& n) {
    cnvych_result r;
    if (xs.num_n == 0) return r;
    r.is_composite = xs.is_channel_composite;
    k(3) = 0.0f;
    n(3) = 0.0f;
    const float a = area(3);
    if (!(a > 0.0f) || !is_defined(a)) return r;
    float nch;
    if (xs.is_channel_composite) {
        nch = mann_ch(xs, sl, chst_l, chst_r, r.is_valid);
    } else {
        int nr = 1;
        if (xs.num_n > 1) {
            // The n is read where the first property slice starting inside the channel begins,
            // else at the channel middle. With banks 30 and 70, slice starts 0, 35, 80 give
            // station 35, while 0, 80 give 50.
            float x = 0.5f * (chst_l + chst_r);
            for (int s = 1; s <= sl.num; ++s) {
                if (sl.sta_beg(s) >= chst_l) {
                    if (sl.sta_beg(s) < chst_r) x = sl.sta_beg(s);
                    break;
                }
            }
            nr = std::clamp(n_region(xs, x), 1, xs.num_n);
        }
        nch = xs.n_val(nr);
        if (xs.ice.is_ice && xs.ice.is_thick(2)) nch = blend_ice_n(nch, xs.ice.val(7));
    }
    const float p = wp(3);
    const float rf = (p > 0.0f && is_defined(p)) ? std::pow(a / p, 2.0f / 3.0f) : 0.0f;
    k(3) = mod_data::mann_coef / nch * a * rf;
    n(3) = nch;
    r.n_ch = nch;
    return r;
}

// Finds whether n changes inside the channel and whether the ground there is steep enough for a
// composite n. The elevations compared are those at the channel ends and at the breakpoints
// between them.
chaninit_result chaninit(const float* sta, const float* el, int npt, const float* n_sta, int num_n,
                         float slope_comp, float chst_l, float chst_r) {
    chaninit_result r;
    if (npt < 1) return r;
    const float cl = std::max(sta[0], chst_l);
    const float cr = std::min(sta[npt - 1], chst_r);
    if (num_n < 2) return r;
    int nr = 0;
    while (nr < num_n && n_sta[nr] <= cr) ++nr;
    // Leaves nl + 1 to nr as the breakpoints strictly inside the channel. For breakpoints 0, 30,
    // 50, 70 and a channel from 30 to 70, nr drops from 4 to 3 and nl is 2, so only 50 counts.
    if (nr >= 1 && n_sta[nr - 1] == cr) --nr;
    int nl = 0;
    while (nl < num_n && n_sta[nl] <= cl) ++nl;
    if (nr <= nl) return r;
    r.has_breaks = true;
    if (mod_data::is_composite_off) return r;
    float x0 = cl, y0 = seintr(sta, el, npt, cl).y;
    // The extra turn at nr + 1 tests the stretch from the last breakpoint to the right end of the
    // channel.
    for (int j = nl + 1; j <= nr + 1; ++j) {
        const float x1 = j <= nr ? n_sta[j - 1] : cr;
        const float y1 = seintr(sta, el, npt, x1).y;
        const float dy = y1 - y0;
        // Stretches with less than 0.01 ft of rise count as level, which also avoids a division by
        // zero. With slope_comp 5, a run of 20 ft rising 5 ft gives 4 and makes the channel
        // composite.
        if (std::fabs(dy) >= 0.01f && std::fabs((x1 - x0) / dy) < slope_comp) {
            r.is_composite = true;
            return r;
        }
        x0 = x1;
        y0 = y1;
    }
    return r;
}

// Sums the active sets 1 to 3 into set 4, whose stations must already be in place. Each slice goes
// whole into the set 4 slice found by its midpoint; an end station would be ambiguous, being
// shared by two neighbours. Both lists ascend, so pos only moves forward.
void k_add(slice_slots& s, const Fixed1<bool, 3>& is_active) {
    kslice& c = s.ksl(4);
    for (int i = 1; i <= c.num; ++i) c.area(i) = c.wp(i) = 0.0f;
    for (int set = 1; set <= 3; ++set) {
        if (!is_active(set)) continue;
        const kslice& k = s.ksl(set);
        int pos = 1;
        for (int i = 1; i <= k.num; ++i) {
            const float x = 0.5f * (k.sta_beg(i) + k.sta_end(i));
            while (pos <= c.num && c.sta_end(pos) < x) ++pos;
            if (pos > c.num) break;
            c.wp(pos) += k.wp(i);
            // The area of set 2 is taken off, while its perimeter is added like that of the
            // others.
            if (set == 2) c.area(pos) -= k.area(i);
            else c.area(pos) += k.area(i);
        }
    }
}

// Station at which the conveyance gathered from x0 in direction dir reaches target. For slices
// (0,10) with K 100 and (10,30) with K 300 and area 60, target 250 from 0 leaves 150 for the
// second slice, which is 30 of its area; spread evenly over the width, that is station 20. If the
// slices run out first, the outer end of the last one is returned.
float k_find(const kslice& ksl, const prop_slices& sl, float x0, float target, int dir) {
    if (ksl.num < 1) return x0;
    // Effective area of property slice j beyond station x in the direction of travel.
    const auto part_area = [&](int j, float x) {
        if (sl.is_ineff(j)) return 0.0f;
        const float w = sl.sta_end(j) - sl.sta_beg(j);
        if (w <= 0.0f) return 0.0f;
        const float beyond = dir > 0 ? sl.sta_end(j) - std::max(x, sl.sta_beg(j)) : std::min(x, sl.sta_end(j)) - sl.sta_beg(j);
        return sl.area(j) * std::clamp(beyond / w, 0.0f, 1.0f);
    };
    int k;
    float entry;
    if (dir > 0) {
        k = slice_holding(ksl.sta_end.data(), ksl.num, x0);
        if (k > ksl.num) return ksl.sta_end(ksl.num);
        entry = ksl.sta_beg(k);
    } else {
        k = ksl.num;
        while (k >= 1 && ksl.sta_beg(k) > x0) --k;
        // Mirrors slice_holding: going left, a slice that starts at x0 has nothing to give, so the
        // one before it is taken.
        if (k >= 1 && ksl.sta_beg(k) == x0) --k;
        if (k < 1) return ksl.sta_beg(1);
        entry = ksl.sta_end(k);
    }
    float kk;
    // Within 0.01 ft of the side where the walk enters, or before it in a gap, the whole slice
    // counts; otherwise its conveyance is shared by the effective area beyond x0.
    if ((dir > 0 && x0 <= entry + 0.01f) || (dir < 0 && x0 >= entry - 0.01f)) {
        kk = ksl.k(k);
    } else if (ksl.k(k) >= 0.01f) {
        float a = 0.0f;
        for (int j = 1; j <= sl.num; ++j) {
            const float mid = 0.5f * (sl.sta_beg(j) + sl.sta_end(j));
            if (mid < ksl.sta_beg(k) || mid > ksl.sta_end(k)) continue;
            a += part_area(j, x0);
        }
        kk = ksl.area(k) <= 0.001f ? 0.0f : ksl.k(k) * a / ksl.area(k);
    } else {
        kk = 0.0f;
    }
    float rem, x;
    if (kk >= target) {
        rem = target;
        x = dir > 0 ? std::max(ksl.sta_beg(k), x0) : std::min(ksl.sta_end(k), x0);
    } else {
        float sum = kk;
        for (;;) {
            k += dir;
            if (k > ksl.num) return ksl.sta_end(ksl.num);
            if (k < 1) return ksl.sta_beg(1);
            if (sum + ksl.k(k) >= target) break;
            sum += ksl.k(k);
        }
        rem = target - sum;
        x = dir > 0 ? ksl.sta_beg(k) : ksl.sta_end(k);
    }
    // Turns the conveyance still needed into area at the slice's own ratio, since the property
    // slices searched next are measured by area here.
    const float at = ksl.k(k) <= 0.001f ? 0.0f : ksl.area(k) * rem / ksl.k(k);
    float sum = 0.0f;
    if (dir > 0) {
        for (int j = 1; j <= sl.num; ++j) {
            if (sl.sta_end(j) <= x) continue;
            const float a = part_area(j, x);
            // Skips ineffective slices and walls, which also keeps the division by a below from
            // meeting zero.
            if (a <= 0.0f) continue;
            if (sum + a >= at) {
                const float x_in = std::max(x, sl.sta_beg(j));
                return x_in + (at - sum) / a * (sl.sta_end(j) - x_in);
            }
            sum += a;
        }
        return sl.sta_end(sl.num);
    }
    for (int j = sl.num; j >= 1; --j) {
        if (sl.sta_beg(j) >= x) continue;
        const float a = part_area(j, x);
        if (a <= 0.0f) continue;
        if (sum + a >= at) {
            const float x_in = std::min(x, sl.sta_end(j));
            return x_in - (at - sum) / a * (x_in - sl.sta_beg(j));
        }
        sum += a;
    }
    return sl.sta_beg(1);
}

}  // namespace wep

namespace wep {

// The merge cuts the union of the two slice lists at every slice end of either
// list: the result covers every station that one of them covers, and a stretch
// where both lists are in a gap stays a gap.
void k_bot_rd(kslice& a, kslice& b, kslice& r) {
    // Room for two ends per slice from two lists. r must be a different object from a and b,
    // because both are still read while r is being filled.
    float ends[4 * slice_max];  // the first n are written, and only those are read
    int n = 0;
    for (const kslice* l : {&a, &b})
        for (int i = 1; i <= l->num; ++i) {
            ends[n++] = l->sta_beg(i);
            ends[n++] = l->sta_end(i);
        }
    std::sort(ends, ends + n);
    // Removing equal stations, which needs the sort, prevents zero-width pieces. Lists (0,20) and
    // (10,40) give ends 0, 10, 20, 40 and so three slices.
    n = static_cast<int>(std::unique(ends, ends + n) - ends);
    const auto covered = [](const kslice& l, float x) {
        for (int i = 1; i <= l.num; ++i)
            if (l.sta_beg(i) <= x && x <= l.sta_end(i)) return true;
        return false;
    };
    r.num = 0;
    for (int i = 0; i + 1 < n && r.num < slice_max; ++i) {
        // The midpoint tells a covered stretch from a gap: with (0,10) and (20,30), the midpoint
        // 15 lies in neither list, so 10 to 20 is dropped, although both its ends are slice ends.
        const float m = 0.5f * (ends[i] + ends[i + 1]);
        if (!covered(a, m) && !covered(b, m)) continue;
        ++r.num;
        r.sta_beg(r.num) = ends[i];
        r.sta_end(r.num) = ends[i + 1];
    }
    // the slices in use: readers stop at the count
    copy_used(a, r);
    copy_used(b, r);
}

}  // namespace wep
