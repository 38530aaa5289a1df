// Control volumes of the sediment sections and the transport segments.
#include "sediment/sed_control_volumes.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/markers.h"
#include "model_services/xs_elev_summary.h"
#include "sediment/exner_layers.h"
#include "state/mod_sed_loads.h"
#include "sediment/movable_bed.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_section_hydraulics.h"
#include "sediment/sed_sections.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"

namespace wep {

namespace {

using Len4 = Fixed1<float, 4>;  // total (channel), left overbank, channel, right overbank

const node& node_at(int32_t k) { return mod_data::node_a(k); }
bool is_node(int32_t k) { return k >= mod_data::node_a.lbound() && k <= mod_data::node_a.ubound(); }
bool is_bridge_node(int32_t k) { return is_node(k) && node_at(k).node_type == node_kind::bridge; }

// The bridge record of bridge node k.
br_i bridge_of(int32_t k) {
    br_i b;
    md_br(node_at(k).type_pt, b);
    return b;
}
float len_up(const br_i& b) { return b.len_r(2); }  // upstream bounding section to the upstream internal section
float len_br(const br_i& b) { return b.len_r(1); }  // between the internal sections
float len_dn(const br_i& b) { return b.len_r(3); }  // downstream internal section to the downstream bounding section

Len4 all4(float v) {
    Len4 l;
    l.fill(v);
    return l;
}
// The lengths of node k to the next node downstream.
Len4 node_lengths(int32_t k) {
    const node& nd = node_at(k);
    Len4 l;
    l(1) = nd.len_ch;
    l(2) = nd.len_lob;
    l(3) = nd.len_ch;
    l(4) = nd.len_rob;
    return l;
}

// First and second sediment section of sediment node k (0 when it has none).
int32_t first_section(int32_t k) {
    if (!is_node(k)) return 0;
    if (node_at(k).node_type == node_kind::bridge) return bridge_of(k).nxs;
    return node_at(k).node_type == node_kind::cross_section ? node_at(k).nxs : 0;
}
int32_t second_section(int32_t k) { return is_bridge_node(k) ? bridge_of(k).nxs2 : 0; }
bool has_section(int32_t s) { return s >= 1 && s <= mod_sed::sed_xs_a.ubound(); }

float highest(const se_line& l) {
    float m = -1.0e38f;
    for (int32_t i = 1; i <= l.num; ++i) m = std::max(m, l.el(i));
    return m;
}

// The work records of the start-up flow distribution.
struct work {
    xs_ctl xc;
    sed_c c;
};

// The start of a section's ground line (steps 4.3 to 4.6): its lowest point between the
// movable-bed limits, the invert of the run's start, and the bed widths and areas of a unit
// flow at el_bed_max.
void start_geometry(int32_t n, const sed_i& set, sed_xs& sx, sed_sta& sta, xs_i& xs, xs_o& xo, work& w) {
    // Lowest point between the movable-bed limits.
    elmin em;
    se_elmin(xs, sx.sta_move_l, sx.sta_move_r, em);
    const float z = em.w(elpos::el_min);
    sx.el_min = sx.el_min_0 = z;
    sx.el_min_a.fill(z);
    // The invert of the run's start: the reference of the bed adjustment and the results.
    sx.bottom = sx.bottom_init = sx.invert_old = sx.invert_max = sx.invert_min = z;
    // Flow distribution of a unit flow at el_bed_max: bed widths, areas at el_bed_max.
    u_xs_c(w.xc);
    sed_q_dist(sx.el_bed_max, 1.0f, n, xs, w.xc, xo, set, w.c, sta);
    sed_xsec_width(set, w.c, sta, sx);
    sed_area_at_max(sx, xs, w.xc, xo);
    sx.el_eff_max = sx.eff_bottom;
    sx.el_eff_max_0 = sx.el_eff_max;
    sx.eff_bottom_init = sx.eff_bottom;
    sx.area_max_new = sx.area_max;
    sx.area_max_new_a = sx.area_max_a;
}

// Steps 4.1 and 4.3 to 4.8 for a section of node n (loaded in xs), with its lengths.
void section_volume(int32_t n, const Len4& l_us, const Len4& l_ds, const sed_i& set, sed_xs& sx,
                    sed_sta& sta, xs_i& xs, xs_o& xo, work& w) {
    sx.is_no_scour_a.fill(false);
    // Measuring elevation of the start-up: 4 ft above the section's top.
    float top = highest(xs.se);
    if (xs.num_se >= 1 && xs.num_se <= 3) top = std::max(top, highest(xs.se_set(xs.num_se)));
    sx.el_bed_max = 4.0f + top;
    start_geometry(n, set, sx, sta, xs, xo, w);
    const float z = sx.el_min;
    sx.length_us_a = l_us;
    sx.length_ds_a = l_ds;
    sx.length_us = l_us(1);
    sx.length_ds = l_ds(1);
    // Bottom of the movable bed below the lowest point, under the user bed layers.
    const float b = sed_depth_bed_layers(sx);
    if (sx.depth_bed_max >= 1.0e38f) {
        sx.el_bed_min = std::min(sx.el_bed_min, z - 0.01f);
        sx.depth_bed_max = z - sx.el_bed_min;
        if (b > 0.0f) sx.el_bed_min -= b;
    } else {
        if (sx.depth_bed_max == 0.0f) sx.is_no_scour_a.fill(true);
        sx.depth_bed_max = std::max(sx.depth_bed_max, 0.01f);
        sx.el_bed_min = z - sx.depth_bed_max - b;
    }
    if (z <= sx.el_bed_min + 0.005f) sx.is_no_scour_a.fill(true);
}

// Step 1 for one cross-section node n: its section's flags, lengths and volume.
void cross_section_node(int32_t n, const sed_i& set, Array1<sed_xs>& sed_xs_a, Array1<sed_sta>& sed_sta_a,
                        xs_i& xs, xs_o& xo, work& w, int32_t& count) {
    md_xs_i(n, xs);
    const int32_t s = node_at(n).nxs;
    sed_xs& sx = sed_xs_a(s);
    sx.nxs_br = s == 1 ? 2 : 1;
    const int32_t u = sx.ns_us, d = sx.ns_ds;
    if (n - u == 1) sx.is_us_normal = true;
    else sed_data_init4_internal(sx, n, u, true);
    if (d - n == 1) sx.is_ds_normal = true;
    else sed_data_init4_internal(sx, n, d, false);
    if (mod_sed::is_dredge && n <= mod_sed::sed_node_dredge_a.ubound() && mod_sed::sed_node_dredge_a(n).is_template) {
        sed_node_dredge& dn = mod_sed::sed_node_dredge_a(n);
        const int32_t np = xs.se.num;
        dn.tmpl_sta_a.allocate(std::max<int32_t>(np, 1));
        dn.tmpl_el_a.allocate(std::max<int32_t>(np, 1));
        for (int32_t i = 1; i <= np; ++i) {
            dn.tmpl_sta_a(i) = xs.se.sta(i);
            dn.tmpl_el_a(i) = xs.se.el(i);
        }
        dn.num_tmpl = np;
        dn.tmpl_lo = undefined;
        dn.tmpl_hi = -undefined;
        dn.tmpl_state = 0;
    }
    if (u == 0) ++count;
    // Lengths to the neighbour nb on one side: across a bridge there, the bridge's length on
    // that side (the section passes the bridge, its internal section on that side named);
    // else the reach lengths of the upstream node of the pair.
    const auto side = [&](int32_t nb, bool upstream, bool& is_pass) -> Len4 {
        if (!is_bridge_node(nb)) return node_lengths(upstream ? nb : n);
        const br_i b = bridge_of(nb);
        sx.is_br_next = is_pass = true;
        sx.node_br = nb;
        sx.nxs_br = upstream ? b.nxs2 : b.nxs;
        return all4(upstream ? len_dn(b) : len_up(b));
    };
    Len4 l_us = all4(0.0f), l_ds = all4(0.0f);
    if (u != 0) l_us = side(u, true, sx.is_br_pass_us);
    if (d != 0) l_ds = side(d, false, sx.is_br_pass_ds);
    section_volume(n, l_us, l_ds, set, sx, sed_sta_a(s), xs, xo, w);
}

// Step 1 for a bridge node n: its two internal sections.
void bridge_node(int32_t n, const sed_i& set, Array1<sed_xs>& sed_xs_a, Array1<sed_sta>& sed_sta_a, br_i& br,
                 xs_i& xs, xs_o& xo, work& w, int32_t& count) {
    md_br(node_at(n).type_pt, br);
    const int32_t s1 = br.nxs, s2 = br.nxs2;
    sed_xs& a = sed_xs_a(s1);
    a.is_bridge_section = a.is_bridge_us = true;
    sed_bridge_section(n, s1, br.is_pier, br.nxs_pier, xs);
    if (a.ns_us == 0) ++count;
    section_volume(n, all4(len_up(br)), all4(len_br(br)), set, a, sed_sta_a(s1), xs, xo, w);
    if (!has_section(s2)) return;
    sed_xs& b = sed_xs_a(s2);
    b.is_bridge_section = b.is_bridge_ds = true;
    sed_bridge_section(n, s2, br.is_pier, br.nxs_pier2, xs);
    section_volume(n, all4(len_br(br)), all4(len_dn(br)), set, b, sed_sta_a(s2), xs, xo, w);
}

// The ends of a finished segment from the reaches its first and last node end.
void segment_ends(sed_tran& t) {
    t.is_us_bc = t.is_ds_bc = t.is_us_junc = t.is_ds_junc = t.is_us_store = t.is_ds_store = false;
    if (t.num_sec < 1) return;
    const int32_t a = t.sec_a(1, 1), z = t.sec_a(1, t.num_sec);
    for (long k = mod_data::reach.lbound(); k <= mod_data::reach.ubound(); ++k) {
        const ::wep::reach& r = mod_data::reach(k);
        if (a == r.node_first) {
            if (r.is_ext_us) t.is_us_bc = true;
            if (!r.is_ext_us && !r.is_store_us) {
                t.nj_us = r.jct_us;
                t.i_slot_us = r.jct_us_pos;
                t.is_us_junc = true;
            }
        }
        if (z == r.node_last) {
            if (r.is_ext_ds) t.is_ds_bc = true;
            if (!r.is_ext_ds && !r.is_store_ds) {
                t.nj_ds = r.jct_ds;
                t.i_slot_ds = r.jct_ds_pos;
                t.is_ds_junc = true;
            }
        }
    }
}

// Closes the unbounded outlines of the pier set npp of an internal section 10 ft beyond
// the section, with the bottom of the outside section's movable bed as the low mark.
void close_pier_lines(int32_t npp, const xs_i& xs, float el_bed_min_out) {
    if (npp < 1 || npp > mod_data::pier_line_a.ubound()) return;
    pier_line& pl = mod_data::pier_line_a(npp);
    const se_line& l1 = xs.num_se >= 1 && xs.se_set(1).num > 0 ? xs.se_set(1) : xs.se;
    if (l1.num < 1 || !pl.pts.allocated()) return;
    const float x_first = l1.sta(1), x_last = l1.sta(l1.num);
    const int32_t nmax = static_cast<int32_t>(pl.pts.ubound(1));
    const int32_t n_lo = std::min(pl.num_1, nmax), n_hi = std::min(pl.num_2, nmax);
    if (n_lo >= 1) {
        pl.pts(1, 1, 1) = x_first;
        pl.pts(n_lo, 1, 1) = x_last;
        float m = el_bed_min_out;
        for (int32_t k = 1; k <= n_lo; ++k)
            if (pl.pts(k, 2, 1) > -1.0e38f) m = std::min(m, pl.pts(k, 2, 1));
        for (int32_t k = 1; k <= n_lo; ++k) pl.pts(k, 2, 1) = std::max(pl.pts(k, 2, 1), m - 10.0f);
    }
    if (n_hi >= 1) {
        pl.pts(1, 1, 2) = x_first;
        pl.pts(n_hi, 1, 2) = x_last;
        float m = highest(xs.se);
        for (int32_t k = 1; k <= n_hi; ++k)
            if (pl.pts(k, 2, 2) < 1.0e38f) m = std::max(m, pl.pts(k, 2, 2));
        for (int32_t k = 1; k <= n_hi; ++k) pl.pts(k, 2, 2) = std::min(pl.pts(k, 2, 2), m + 10.0f);
    }
}

void add_lengths(Len4& to, float& to_total, const Len4& from, float from_total) {
    for (int k = 1; k <= 4; ++k) to(k) += from(k);
    to_total += from_total;
}

// The control-volume lengths of a section start as its reach lengths.
void cv_lengths_from_reach(sed_xs& sx) {
    sx.length_us_cv_a = sx.length_us_a;
    sx.length_ds_cv_a = sx.length_ds_a;
    sx.length_us_cv = sx.length_us;
    sx.length_ds_cv = sx.length_ds;
}

}  // namespace

void sed_section_start_geometry(int32_t n, int32_t s, const sed_i& set, xs_i& xs, xs_o& xo) {
    if (!is_node(n) || !has_section(s) || s > mod_sed::sed_sta_a.ubound()) return;
    if (is_bridge_node(n)) {
        const br_i b = bridge_of(n);
        if (s != b.nxs && s != b.nxs2) return;
        sed_bridge_section(n, s, b.is_pier, s == b.nxs ? b.nxs_pier : b.nxs_pier2, xs);
    } else if (node_at(n).node_type == node_kind::cross_section && node_at(n).nxs == s) {
        md_xs_i(n, xs);
    } else {
        return;
    }
    auto w = std::make_unique<work>();
    start_geometry(n, set, mod_sed::sed_xs_a(s), mod_sed::sed_sta_a(s), xs, xo, *w);
}

[[noreturn]] void sed_structure_stop(int32_t n) {
    using mod_writ::line_a;
    const auto field = [](const std::string& t, std::size_t w) {
        std::string s = t.substr(0, std::min(t.size(), w));
        return s + std::string(w - s.size(), ' ');
    };
    std::string where;
    if (is_node(n)) {
        const node& nd = node_at(n);
        where = field(nd.river_name, 16) + field(nd.reach_name, 16) + field(nd.rs_text, 8);
    } else {
        where = std::string(40, ' ');
    }
    line_a(1) = " The cross section at " + where;
    line_a(2) = "is immediately adjacent to a bridge/culvert/inline structure on the upstream";
    line_a(3) = "and the downstream sides.  The sediment computations do not allow this.";
    line_a(4) = "Making a copy of this cross section (a short distance away) should fix the problem.";
    mod_writ::error_stop(4);
}

void sed_data_init4_internal(sed_xs& sx, int32_t n, int32_t ns, bool is_us) {
    if (ns == 0) return;
    bool is_normal = true;
    const int32_t step = is_us ? -1 : 1;
    for (int32_t k = n;; k += step) {
        if (is_node(k)) {
            switch (node_at(k).node_type) {
                case node_kind::culvert:
                    (is_us ? sx.is_struc_us : sx.is_struc_ds) = true;
                    (is_us ? sx.is_culvert_us : sx.is_culvert_ds) = true;
                    is_normal = false;
                    break;
                case node_kind::bridge:
                    (is_us ? sx.is_bridge_us : sx.is_bridge_ds) = true;
                    is_normal = false;
                    break;
                case node_kind::multiple_opening:
                    (is_us ? sx.is_struc_us : sx.is_struc_ds) = true;
                    is_normal = false;
                    break;
                case node_kind::inline_structure:
                    (is_us ? sx.is_struc_us : sx.is_struc_ds) = true;
                    (is_us ? sx.is_inline_us : sx.is_inline_ds) = true;
                    is_normal = false;
                    break;
                default: break;
            }
        }
        if (k == ns) break;
    }
    (is_us ? sx.is_us_normal : sx.is_ds_normal) = is_normal;
}

void sed_data_init4(const job_c& job, sed_con_rec& con, Array1<sed_i>& sed_i_a, Array1<sed_xs>& sed_xs_a,
                    Array1<sed_sta>& sed_sta_a, br_i& br, xs_i& xs, xs_o& xo) {
    con.log_level = 0;
    con.log_unit = 9;
    con.class_sand_first = std::max(6, con.class_first);
    con.class_sand_last = std::min(10, con.class_last);
    const int32_t num_set = std::min<int32_t>(job.w24, sed_i_a.ubound());
    const auto cols = [&](const sed_i& set) { return set.nsec_a.allocated() ? std::min<int32_t>(set.num_node, set.nsec_a.ubound(2)) : 0; };

    // Step 1: every section's lengths, flags, volume and bottom.
    auto w = std::make_unique<work>();
    int32_t count = 0;
    for (int32_t i = 1; i <= num_set; ++i) {
        const sed_i& set = sed_i_a(i);
        for (int32_t j = 1; j <= cols(set); ++j) {
            const int32_t n = set.nsec_a(1, j);
            if (node_at(n).node_type == node_kind::bridge)
                bridge_node(n, set, sed_xs_a, sed_sta_a, br, xs, xo, *w, count);
            else cross_section_node(n, set, sed_xs_a, sed_sta_a, xs, xo, *w, count);
        }
    }

    // Step 2: segments, one per chain of sets from a section without an upstream neighbour
    // to one without a downstream neighbour.
    const auto last_ends = [&](const sed_i& set) { return sed_xs_a(set.nsec_a(2, cols(set))).ns_ds == 0; };
    const auto first_starts = [&](const sed_i& set) { return sed_xs_a(set.nsec_a(2, 1)).ns_us == 0; };
    int32_t num_end = 0;
    for (int32_t i = 1; i <= num_set; ++i)
        if (cols(sed_i_a(i)) >= 1 && last_ends(sed_i_a(i))) ++num_end;
    mod_sed::ms_init_sed_tran(std::max(count, num_end));
    {
        int32_t t = 1, c = 0;
        for (int32_t i = 1; i <= num_set; ++i) {
            sed_i& set = sed_i_a(i);
            if (cols(set) < 1) continue;
            c += cols(set);
            set.i_sed_tran = t;
            if (last_ends(set)) {
                mod_sed::ms_init_sed_tran_nsec(t, c);
                ++t;
                c = 0;
            }
        }
    }

    // Step 3: the segments' section tables and ends.
    {
        int32_t t = 1, k = 0;
        for (int32_t i = 1; i <= num_set; ++i) {
            const sed_i& set = sed_i_a(i);
            if (cols(set) < 1 || t > con.tran_a.ubound()) continue;
            sed_tran& tr = con.tran_a(t);
            for (int32_t j = 1; j <= cols(set) && k < tr.sec_a.ubound(2); ++j) {
                ++k;
                for (int r = 1; r <= 3; ++r) tr.sec_a(r, k) = set.nsec_a(r, j);
            }
            if (first_starts(set)) tr.nsi_first = i;
            con.num_sed_tran = t;
            if (last_ends(set)) {
                tr.num_sec = k;
                tr.nsi_last = i;
                k = 0;
                ++t;
                segment_ends(tr);
            }
        }
    }

    // Step 4: pier lines of the bridges with pier sets.
    for (int32_t i = 1; i <= num_set; ++i) {
        const sed_i& set = sed_i_a(i);
        for (int32_t j = 1; j <= cols(set); ++j) {
            const int32_t n = set.nsec_a(1, j);
            if (!is_bridge_node(n)) continue;
            md_br(node_at(n).type_pt, br);
            if (!br.is_pier) continue;
            const int32_t out_us = is_node(br.node_no - 1) ? node_at(br.node_no - 1).nxs : 0;
            const int32_t out_ds = is_node(br.node_no + 1) ? node_at(br.node_no + 1).nxs : 0;
            const br_i b = br;
            sed_bridge_section(n, b.nxs, true, b.nxs_pier, xs);
            close_pier_lines(b.nxs_pier, xs, has_section(out_us) ? sed_xs_a(out_us).el_bed_min : 1.0e38f);
            sed_bridge_section(n, b.nxs2, true, b.nxs_pier2, xs);
            close_pier_lines(b.nxs_pier2, xs, has_section(out_ds) ? sed_xs_a(out_ds).el_bed_min : 1.0e38f);
        }
    }

    // Step 5: the check of sections between two structures, control-volume lengths.
    for (int32_t i = 1; i <= num_set; ++i) {
        const sed_i& set = sed_i_a(i);
        for (int32_t j = 1; j <= cols(set); ++j) {
            const int32_t n = set.nsec_a(1, j), s = set.nsec_a(2, j);
            sed_xs& sx = sed_xs_a(s);
            if ((sx.is_br_pass_us || sx.is_struc_us) && (sx.is_br_pass_ds || sx.is_struc_ds)) sed_structure_stop(n);
            cv_lengths_from_reach(sx);
            if (!is_bridge_node(n)) {
                if (!sx.is_br_next) continue;
                // The bridge's internal section next to this one: its lengths toward it.
                if (!sx.is_br_pass_us) {
                    const int32_t b = first_section(sx.ns_ds);
                    if (has_section(b))
                        add_lengths(sx.length_ds_cv_a, sx.length_ds_cv, sed_xs_a(b).length_ds_a, sed_xs_a(b).length_ds);
                } else {
                    const int32_t b = second_section(sx.ns_us);
                    if (has_section(b))
                        add_lengths(sx.length_us_cv_a, sx.length_us_cv, sed_xs_a(b).length_us_a, sed_xs_a(b).length_us);
                }
                continue;
            }
            const int32_t us = first_section(sx.ns_us);
            if (has_section(us))
                add_lengths(sx.length_us_cv_a, sx.length_us_cv, sed_xs_a(us).length_us_a, sed_xs_a(us).length_us);
            const int32_t s2 = set.nsec_a(3, j);
            if (!has_section(s2)) continue;
            sed_xs& sy = sed_xs_a(s2);
            cv_lengths_from_reach(sy);
            const int32_t ds = first_section(sy.ns_ds);
            if (has_section(ds))
                add_lengths(sy.length_ds_cv_a, sy.length_ds_cv, sed_xs_a(ds).length_ds_a, sed_xs_a(ds).length_ds);
        }
    }
}

}  // namespace wep
