// Early versions of the small geometry routines the cross-section accessors call,
// and the hook table that later work points at the full routines.
#include "state/xs_hooks_standin.h"

#include <algorithm>
#include <string>
#include <vector>

#include "services/mod_writ.h"
#include "services/se_clip.h"
#include "services/se_points.h"
#include "services/xs_elev_summary.h"

namespace wep::xs_hooks {

namespace {

// Holds a table of replaceable functions through which cross-section code reaches geometry and
// other services, together with simple routines that serve as defaults. reset fills the table,
// either with these routines, with thin wrappers around library functions or with stubs that do
// nothing, and it runs once during static initialisation. The routines that build lines or
// stations collect them in growing vectors first and check the count against the fixed room before
// copying, so an overflow stops the run instead of writing past an array.
[[noreturn]] void too_many_points(const char* what, int limit) {
    mod_writ::error_stop({std::string("Too many points in ") + what,
                          "The limit of " + std::to_string(limit) + " was exceeded."});
}

struct Pt {
    float s, e;
};

// The points are held in v, so out may be the very line they were built from, as in encr_se_basic.
// Vector index 0 becomes position 1 of the line.
void put_line(const std::vector<Pt>& v, se_line& out, const char* what) {
    if (static_cast<int>(v.size()) > se_line_max) too_many_points(what, se_line_max);
    out.num = static_cast<int32_t>(v.size());
    for (int k = 0; k < out.num; ++k) {
        out.sta(k + 1) = v[static_cast<std::size_t>(k)].s;
        out.el(k + 1) = v[static_cast<std::size_t>(k)].e;
    }
}

}  // namespace

namespace {
// An empty line gives 0 instead of reaching the lookup. The ::wep prefix is needed because hooks
// of the same name in this namespace would hide the library function.
float seintr_y(const se_line& se, float x) { return se.num >= 1 ? ::wep::seintr(se, x).y : 0.0f; }
float seintr_r_y(const se_line& se, float x) { return se.num >= 1 ? ::wep::seintr_r(se, x).y : 0.0f; }
}  // namespace

// Applies the blocks one after another, each to the line the previous one left, so overlapping
// blocks end at the higher top.
void encr_se_basic(const encrbl& e, se_line& se) {
    for (int b = 1; b <= e.num_bl; ++b) {
        if (se.num <= 0) break;
        const float first = se.sta(1), last = se.sta(se.num);
        // The block is cut to the extent of the section; one lying wholly outside gives end < beg
        // and is skipped.
        const float beg = std::max(e.bl_sta_beg(b), first);
        const float end = std::min(e.bl_sta_end(b), last);
        const float h = e.bl_el(b);
        if (end < beg) continue;
        std::vector<Pt> v;
        int k = 1;
        for (; k <= se.num && se.sta(k) < beg; ++k) v.push_back({se.sta(k), se.el(k)});
        const float g_beg = seintr_y(se, beg);
        // Two points at the same station form the vertical side of the block. Flat ground at 10
        // and a block from 100 to 120 with top 15 give (100, 10), (100, 15), (120, 15), (120, 10).
        v.push_back({beg, g_beg});
        v.push_back({beg, std::max(g_beg, h)});
        // Old points exactly at beg or end are dropped, as the pairs added for the two sides
        // replace them. Ground higher than the block keeps its own elevation.
        for (; k <= se.num && se.sta(k) <= end; ++k)
            if (se.sta(k) > beg && se.sta(k) < end) v.push_back({se.sta(k), std::max(se.el(k), h)});
        const float g_end = seintr_r_y(se, end);
        v.push_back({end, std::max(g_end, h)});
        v.push_back({end, g_end});
        for (int j = 1; j <= se.num; ++j)
            if (se.sta(j) > end) v.push_back({se.sta(j), se.el(j)});
        put_line(v, se, "the encroachment of a cross section");
    }
    // Drop points that repeat the station and elevation of the point before.
    int n = 0;
    // Compacts in place: n never passes k, so no point is overwritten before it is read. Repeats
    // arise where the ground already stands above a block, since both points of a side are then
    // equal.
    for (int k = 1; k <= se.num; ++k) {
        if (n >= 1 && se.sta(k) == se.sta(n) && se.el(k) == se.el(n)) continue;
        ++n;
        se.sta(n) = se.sta(k);
        se.el(n) = se.el(k);
    }
    se.num = n;
}

void ice_get_basic(const Array1<wsprof>& wsprof_ice, xs_i& xs) {
    // A section without a stored profile entry, or whose entry has no ice result, keeps the ice
    // values it had.
    if (xs.nxs < wsprof_ice.lbound() || xs.nxs > wsprof_ice.ubound()) return;
    const wsprof& w = wsprof_ice(xs.nxs);
    if (!w.is_ice_res) return;
    // Positions 1 to 4 take the four thicknesses and 5 to 8 the four roughness values, so val(5)
    // comes from ice_n[0].
    for (int k = 1; k <= 4; ++k) xs.ice.val(k) = w.ice_thick[k - 1];
    for (int k = 5; k <= 8; ++k) xs.ice.val(k) = w.ice_n[k - 5];
    for (int k = 1; k <= 3; ++k)
        if (!xs.ice.is_thick(k)) xs.ice.thick(k) = 0.0f;
}

void q_d_sta_basic(float chst_l, float chst_r, const se_line& se, const ineff& in, const levee& lv, const clip& /*cl*/,
                   q_dist& qd) {
    if (se.num <= 0) {
        qd.num = 0;
        return;
    }
    // The four stations bound the left overbank, the channel and the right overbank, with the bank
    // stations held to the ends of the ground.
    const float ends[4] = {se.sta(1), std::max(se.sta(1), chst_l), std::min(se.sta(se.num), chst_r), se.sta(se.num)};
    // Additional break stations: ineffective-area limits and present levees.
    std::vector<float> extra;
    if (in.is_on)
        for (int k = 1; k <= std::min<int>(in.num, ineff_max); ++k) {
            extra.push_back(in.sta_beg(k));
            extra.push_back(in.sta_end(k));
        }
    if (lv.is_l) extra.push_back(lv.sta_l);
    if (lv.is_r) extra.push_back(lv.sta_r);
    std::vector<float> s;
    for (int part = 0; part < 3; ++part) {
        const float x0 = ends[part], x1 = ends[part + 1];
        std::vector<float> br{x0, x1};
        for (float x : extra)
            if (x > x0 && x < x1) br.push_back(x);
        std::sort(br.begin(), br.end());
        // Equal stations must merge, or they would form intervals of zero width. A part of no
        // width keeps one station, has no interval and adds nothing.
        br.erase(std::unique(br.begin(), br.end()), br.end());
        const int nsub = std::max(1, static_cast<int>(qd.num_sub(part + 1)));
        // Spread the requested subdivisions over the intervals between break stations.
        const int nint = static_cast<int>(br.size()) - 1;
        for (int j = 0; j < nint; ++j) {
            // The first intervals take the remainder: 10 subdivisions over 3 intervals become 4, 3
            // and 3. Each interval gets at least one, so 2 over 3 become 1, 1 and 1, more than
            // requested.
            const int m = std::max(1, nsub / std::max(1, nint) + (j < nsub % std::max(1, nint) ? 1 : 0));
            // Only the start of each subdivision is stored, since its end is the start of the
            // next; the last station of the section is added after the loops.
            for (int t = 0; t < m; ++t) s.push_back(br[j] + (br[j + 1] - br[j]) * static_cast<float>(t) / m);
        }
    }
    s.push_back(ends[3]);
    std::vector<float> u;
    // Keeps strictly rising stations, so no subdivision has zero width.
    for (float x : s)
        if (u.empty() || x > u.back()) u.push_back(x);
    if (static_cast<int>(u.size()) > q_dist_sta_max) too_many_points("the flow-distribution stations", q_dist_sta_max);
    for (std::size_t k = 0; k < u.size(); ++k) qd.sta(static_cast<long>(k) + 1) = u[k];
    // num counts the subdivisions, one fewer than the stations.
    qd.num = static_cast<int32_t>(u.size()) - 1;
}

std::function<void(xs_i&, float, float, elmin&, bool&)> se_elmin;
std::function<void(const Array1<wsprof>&, xs_i&)> ice_get;
std::function<void(const encrbl&, se_line&)> encr_se;
std::function<void(xs_i&, float, float, float, float, bool, bool)> i_xs_ch;
std::function<void(const se_line&, const se_line&, bool, se_line&)> linehigh;
std::function<void(const se_line&, const se_line&, clip&)> lineclip;
std::function<float(const se_line&, float)> seintr;
std::function<float(const se_line&, float)> seintr_r;
std::function<void(float, float, const se_line&, const ineff&, const levee&, const clip&, q_dist&)> q_d_sta;
std::function<void(crit_o&)> u_crit_o;
std::function<bool(int32_t, float&)> interior_stage;
std::function<bool(int32_t, float&)> minor_loss;
std::function<bool(int, int32_t, bool&, float&)> sed_roughness;

// Overwrites whatever was assigned to the hooks before, so replacements must be assigned again
// after a call.
void reset() {
    // Turns the returned bool of the library function into the flag argument the hook passes by
    // reference.
    se_elmin = [](xs_i& xs, float l, float r, elmin& out, bool& flag) { flag = ::wep::se_elmin(xs, l, r, out); };
    ice_get = ice_get_basic;
    encr_se = encr_se_basic;
    i_xs_ch = [](xs_i&, float, float, float, float, bool, bool) {};
    linehigh = [](const se_line& a, const se_line& b, bool up, se_line& out) { ::wep::linehigh(a, b, up, out); };
    lineclip = [](const se_line& a, const se_line& b, clip& c) { ::wep::lineclip(a, b, c); };
    seintr = seintr_y;
    seintr_r = seintr_r_y;
    q_d_sta = q_d_sta_basic;
    u_crit_o = [](crit_o&) {};
    // Returning false leaves the float argument as the caller set it. A stub is needed because
    // calling an empty std::function throws.
    interior_stage = [](int32_t, float&) { return false; };
    minor_loss = [](int32_t, float&) { return false; };
    sed_roughness = [](int, int32_t, bool&, float&) { return false; };
}

namespace {
// Must stay below the hook definitions: objects in one source file are initialised in order of
// definition, so the hooks exist before reset assigns them.
const bool hooks_ready = (reset(), true);
}

}  // namespace wep::xs_hooks
