// Station-elevation working copies of the sediment sections.
#include "sediment/sed_working_lines.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/text.h"
#include "state/se_points.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

namespace {

constexpr float add_tol = 0.01f;    // a point this close to a station serves for it (ft)
constexpr float end_tol = 0.15f;    // no extra points this close to the working ends (ft)
constexpr float beside = 0.1f;      // offset of the extra points (ft)

// One warning line per section when a point finds no room.
void note_skip(se_room_note& note) {
    // The post-increment counts every skipped point but lets just the first one through to the
    // warning.
    if (note.skipped++ > 0) return;
    std::string where;
    if (note.ns >= mod_data::node_a.lbound() && note.ns <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(note.ns);
        where = " at river station " + rtrim(nd.rs_text) + " in reach " + rtrim(nd.reach_name) + " in river " +
                rtrim(nd.river_name);
    }
    mod_writ::line_a(1) = "WARNING: sediment working line of the cross section" + where + " is full (" +
                          std::to_string(se_line_max) + " points); further points are not added";
    mod_writ::mwr_l_all(1);
}

// Adds a point at station s unless one lies within the tolerance; a full line skips it.
void add_point(se_line& c, float s, se_room_note& note) {
    // In a full line, a point that an existing station already serves returns without a warning,
    // since nothing is lost.
    if (c.num >= se_line_max) {
        for (int32_t k = 1; k <= c.num; ++k)
            if (near(s, c.sta(k), add_tol)) return;
        note_skip(note);
        return;
    }
    se_add_if_check(c, s, add_tol);
}

// Builds the working lines of a section whose record is loaded in xs.
void build_section(int32_t nxs, int32_t offset, xs_i& xs, sed_sta& sta) {
    sed_data_se_init2(nxs, offset, xs, sta, mod_data::se_data_a(nxs));
}

void load_pier_section(int32_t n, int32_t s, int32_t pier, xs_i& xs) {
    int32_t npp = pier;
    md_xs_pi(n, s, npp, xs);
}

}  // namespace

void sed_data_se_init(const job_c& job, br_i& br, Array1<sed_sta>& sed_sta_a) {
    // One record serves all nodes in turn, so each section must be built before the next load
    // replaces what xs holds.
    auto xs_ptr = std::make_unique<xs_i>();
    xs_i& xs = *xs_ptr;
    for (int32_t n = 1; n <= job.num_node; ++n) {
        const node& nd = mod_data::node_a(n);
        const int32_t s = nd.nxs;
        if (nd.node_type == node_kind::cross_section) {
            md_xs_i(n, xs);
            mod_data::md_init_se_data_line(s, std::min<int32_t>(xs.num_se, 2));
            build_section(s, 0, xs, sed_sta_a(s));
        } else if (nd.node_type == node_kind::bridge) {
            // The bridge node's own two sections: the whole section is movable.
            int32_t num_line = 0;
            for (int32_t t = s; t <= s + 1; ++t) {
                md_nxs_i(n, t, xs);
                if (t == s) num_line = std::min<int32_t>(xs.num_se, 2);
                sed_sta& st = sed_sta_a(t);
                // build_section reads ls_sed and rs_sed for its wall tests and extra points, so
                // they are set first. The max keeps the index at 1 when the line has no points.
                st.sta_bound_a(1) = xs.se.sta(1);
                st.sta_bound_a(2) = xs.se.sta(std::max<int32_t>(xs.se.num, 1));
                st.ls_sed = st.sta_bound_a(1);
                st.rs_sed = st.sta_bound_a(2);
                st.num_bound = 2;
                mod_data::md_init_se_data_line(t, num_line);
                build_section(t, 0, xs, st);
            }
            // The internal sections: lines 1-2 without the piers, 3-4 with them.
            md_br(nd.type_pt, br);
            const int32_t num_l = br.is_pier ? 4 : 2;
            const int32_t inner[2] = {br.nxs, br.nxs2};
            const int32_t pier[2] = {br.nxs_pier, br.nxs_pier2};
            for (int k = 0; k < 2; ++k) {
                const int32_t t = inner[k];
                mod_data::md_init_se_data_line(t, num_l);
                md_nxs_i(n, t, xs);
                build_section(t, 0, xs, sed_sta_a(t));
                if (br.is_pier) {
                    load_pier_section(n, t, pier[k], xs);
                    build_section(t, 2, xs, sed_sta_a(t));
                }
            }
        }
    }
}

void sed_data_se_init2(int32_t nxs, int32_t offset, xs_i& xs, sed_sta& sta, se_data& se) {
    se_room_note note;
    note.ns = xs.ns;
    if (xs.num_se > 1) sed_data_se_init_wall(xs.se_set(1), xs.se_set(2), sta.ls_sed, sta.rs_sed, note);

    // Vertical walls at the movable limits on line 1: a wall falling toward the channel.
    const se_line& l1 = xs.se_set(1);
    auto wall = [&](float a, int32_t& i, int32_t& j) {
        bool exact = false;
        i = 1;
        findct(&l1.sta(1), l1.num, a, i, exact);
        bool exact_r = false;
        j = l1.num;
        findct_r(&l1.sta(1), l1.num, a, j, exact_r);
        return exact && i != j && i >= 1 && j >= 1 && i <= l1.num && j <= l1.num;
    };
    int32_t i = 0, j = 0;
    sta.is_wall_left = false;
    // With elevation 20 at i and 12 at j the wall falls toward the channel and its top, 20, is
    // kept. The elevation is written only with a true flag, so it has no meaning while the flag is
    // false.
    if (l1.num > 0 && wall(sta.ls_sed, i, j) && l1.el(i) > l1.el(j)) {
        sta.is_wall_left = true;
        sta.el_wall_left = l1.el(i);
    }
    sta.is_wall_right = false;
    if (l1.num > 0 && wall(sta.rs_sed, i, j) && l1.el(j) > l1.el(i)) {
        sta.is_wall_right = true;
        sta.el_wall_right = l1.el(j);
    }

    const int32_t num_line = std::min<int32_t>(xs.num_se, 2);
    for (int32_t k = 1; k <= num_line; ++k) {
        se_line c = xs.se_set(k);
        float xl = sta.ls_sed, xr = sta.rs_sed;
        // With ineffective areas on, the ends widen from the movable limits to the whole section,
        // and the range gaps further down are tested against these wider ends too.
        if (xs.ineff.is_on) {
            xl = xs.se.sta(1);
            xr = xs.se.sta(std::max<int32_t>(xs.se.num, 1));
            for (int32_t m = 1; m <= std::min<int32_t>(xs.ineff.num, ineff_max); ++m) {
                const float l = xs.ineff.sta_beg(m), r = xs.ineff.sta_end(m);
                if (!(l < xr && r > xl)) continue;
                // In a section from 0 to 500, an area from -10 to 120 is clipped to 0 to 120. Its
                // left end lies on the section end and gets nothing; its right end gets points at
                // 119.9 and 120.1.
                const float lp = std::max(l, xl), rp = std::min(r, xr);
                if (!near(lp, xl, end_tol)) {
                    add_point(c, lp - beside, note);
                    add_point(c, lp + beside, note);
                }
                if (!near(rp, xr, end_tol)) {
                    add_point(c, rp - beside, note);
                    add_point(c, rp + beside, note);
                }
            }
        }
        if (sta.is_multi_range) {
            // Each pass takes the gap between range g and the next, so 3 ranges give 2 passes.
            // Here the gap end itself is added as well as the points beside it.
            for (int32_t g = 1; g <= std::min<int32_t>(sta.num_mov_range, 6) - 1; ++g) {
                const float e = sta.mov_range_a(2, g), f = sta.mov_range_a(1, g + 1);
                if (!near(e, xl, end_tol)) {
                    add_point(c, e, note);
                    add_point(c, e - beside, note);
                    add_point(c, e + beside, note);
                }
                if (!near(f, xr, end_tol)) {
                    add_point(c, f, note);
                    add_point(c, f - beside, note);
                    add_point(c, f + beside, note);
                }
            }
        }

        const int32_t d = k + offset;
        const int32_t p = c.num;
        // Spare room grows with the line: 40 points give 40 + 100 + 40 = 180, while 700 points
        // would give 850 and are cut to 750.
        const int32_t len = std::min<int32_t>(p + 100 + std::min<int32_t>(std::max<int32_t>(p, 10), 50), se_line_max);
        mod_data::md_init_se_data_points(nxs, d, len);
        se_data_line& out = se.line_a(d);
        out.num_max = len;
        int32_t n = 0;
        for (int32_t q = 1; q <= p; ++q) {
            const bool inner = q > 1 && q < p;
            // The neighbours are read from c and not from the output, so a run at one station
            // keeps its first and last point: elevations 9, 7, 5, 2 at station 50 leave 9 and 2.
            if (inner && c.sta(q) == c.sta(q - 1) && c.sta(q) == c.sta(q + 1)) continue;
            ++n;
            out.sta_a(n) = c.sta(q);
            out.el_a(n) = c.el(q);
        }
        out.num = n;
    }
}

void sed_data_se_init_wall(se_line& l1, se_line& l2, float mov_left, float mov_right, se_room_note& note) {
    if (l2.num >= 2 && l2.sta(1) == l2.sta(2) && l2.sta(1) == mov_left) {
        int32_t j = l2.num;
        bool exact = false;
        findct_r(&l2.sta(1), l2.num, l2.sta(1), j, exact);
        if (j > 1) {
            const int32_t drop = j - 1;
            // Points move toward the front, so ascending order reads each one before it is
            // overwritten. Stations 10, 10, 10, 25 give j = 3 and drop = 2, leaving 10, 25.
            for (int32_t q = j; q <= l2.num; ++q) {
                l2.sta(q - drop) = l2.sta(q);
                l2.el(q - drop) = l2.el(q);
            }
            l2.num -= drop;
        }
        // This test must follow the trim, because l2.el(1) is now the elevation of the last point
        // that stood on the wall.
        if (l1.num >= 1 && l2.el(1) > l1.el(1)) {
            if (l1.num >= se_line_max) {
                note_skip(note);
            } else {
                int32_t pos = 1;
                se_ad_pt(l1, pos, l1.sta(1), l2.el(1));
            }
        }
    }
    if (l2.num >= 2 && l2.sta(l2.num) == l2.sta(l2.num - 1) && l2.sta(l2.num) == mov_right) {
        int32_t i = 1;
        bool exact = false;
        findct(&l2.sta(1), l2.num, l2.sta(l2.num), i, exact);
        // Lowering the count to the first point on the wall drops those after it: stations 0, 80,
        // 90, 90 give i = 3.
        l2.num = i;
        if (l1.num >= 1) {
            if (l1.num >= se_line_max) {
                note_skip(note);
            } else {
                int32_t pos = l1.num + 1;
                se_ad_pt(l1, pos, l1.sta(l1.num), l2.el(i));
            }
        }
    }
}

}  // namespace wep
