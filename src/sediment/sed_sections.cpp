// Sediment sections of the parameter sets, their subsection stations and neighbour nodes.
#include "sediment/sed_sections.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "sediment/exner_thomas.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Walks the node range of a sediment parameter set, gives each cross section or bridge a column in
// the set's section table, and derives the movable-bed stations of its sections. The records xs
// and br are shared scratch: a section has to be loaded into xs before its stations are worked out
// from it. Linking neighbours is a separate pass over the finished tables, so it can run only
// after the sets have been registered.
bool is_sed_node_type(int32_t type) { return type == node_kind::cross_section || type == node_kind::bridge; }

// The movable-bed limit outside its section: three sends, then the failure ending.
[[noreturn]] void limit_outside_stop(int32_t ns) {
    using mod_writ::line_a;
    std::string where = " at river station ";
    // The names are looked up only for a node number inside the table, so a bad number still ends
    // in the message and not in an out-of-range read.
    if (ns >= mod_data::node_a.lbound() && ns <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(ns);
        where += rtrim(nd.rs_text) + " in reach " + rtrim(nd.reach_name) + " in river " + rtrim(nd.river_name);
    } else {
        where += " in reach  in river ";
    }
    line_a(1) = "FONT= RED LARGE";
    line_a(2) = " ";
    line_a(3) = "ERROR with Sediment Data";
    mod_writ::mwr_l_all(3);
    line_a(1) = "FONT= RED";
    line_a(2) = " ";
    mod_writ::mwr_l_all(2);
    line_a(1) = "The movable sediment bed station is outside of the cross section";
    line_a(2) = where;
    line_a(3) = " Review your data at this location for completeness and consistency";
    mod_writ::error_stop(3);
}

// Subsection stations and the sed_xs fields of section s of node n (i_br_sec 1 or 2).
void register_section(const job_c& job, int32_t n, int32_t s, int32_t i_br_sec, const sed_i& set,
                      Array1<sed_xs>& sed_xs_a, Array1<sed_sta>& sed_sta_a, const xs_i& xs) {
    sed_sta& sta = sed_sta_a(s);
    sta.num_sub = 3;
    if (job.is_sed_transport) {
        sed_xs& x = sed_xs_a(s);
        x.i_br_sec = i_br_sec;
        x.ics = n;
        x.node = n;
        x.nxs = s;
        x.is_exner5_new = sed_is_exner5_new(n);
        sed_data_init2b2(set, sta, xs);
        // These copies have to follow sed_data_init2b2, which sets the limits and range fields
        // they take from sta.
        x.sta_move_l = sta.ls_sed;
        x.sta_move_r = sta.rs_sed;
        x.is_multi_range = sta.is_multi_range;
        x.num_mov_range = sta.num_mov_range;
    } else {
        sed_data_init2b2(set, sta, xs);
    }
}


}  // namespace

void sed_data_init2(const job_c& job, sed_con_rec& con, sed_i& set, Array1<sed_xs>& sed_xs_a,
                    const Fixed1<sed_class_size, num_class_max>& class_size_a, Array1<sed_sta>& sed_sta_a, br_i& br,
                    xs_i& xs) {
    int32_t count = 0;
    for (int32_t n = set.node_first; n <= set.node_last; ++n) {
        const int32_t type = mod_data::node_a(n).node_type;
        if (!is_sed_node_type(type)) continue;
        // Only cross sections are loaded here; a bridge's section numbers are not known until
        // sed_data_init2b has read its record.
        if (type == node_kind::cross_section) md_xs_i(n, xs);
        sed_data_init2b(job, con, n, set, sed_xs_a, sed_sta_a, count, br, xs);
    }
    // Stored only after the loop, because sed_data_init2b2 tests the earlier value of num_node
    // while the nodes are being registered.
    set.num_node = count;

    // Bed area of one ton of each class in use, one and two diameters thick.
    using namespace mod_sed;
    for (int k = 1; k <= num_class_all; ++k) {
        d_si_sq_ft_per_ton_a(k) = 0.0f;
        d_2si_sq_ft_per_ton_a(k) = 0.0f;
    }
    // The range is clamped to the table, and classes outside it keep the zeros set above. With a
    // unit weight of 0.05 and a mean diameter of 0.01, one ton covers 1 / 0.0005 = 2000 at one
    // diameter and 1000 at two.
    for (int32_t k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k) {
        d_si_sq_ft_per_ton_a(k) = 1.0f / (unit_weight_tons_a(k) * class_size_a(k).mean);
        d_2si_sq_ft_per_ton_a(k) = 0.5f * d_si_sq_ft_per_ton_a(k);
    }
}

void sed_data_init2b(const job_c& job, sed_con_rec& /*con*/, int32_t n, sed_i& set, Array1<sed_xs>& sed_xs_a,
                     Array1<sed_sta>& sed_sta_a, int32_t& count, br_i& br, xs_i& xs) {
    ++count;
    // The reader sizes the table for the set; a node beyond it widens the table.
    if (!set.nsec_a.allocated())
        set.nsec_a.allocate(3, count);
    else if (count > set.nsec_a.ubound(2))
        set.nsec_a.grow(3, count);
    // Column count holds the node in row 1, its first section in row 2 and a bridge's second
    // section in row 3, which is 0 for a cross section.
    set.nsec_a(1, count) = n;
    const node& nd = mod_data::node_a(n);
    if (nd.node_type == node_kind::bridge) {
        md_br(nd.type_pt, br);
        sed_bridge_section(n, br.nxs, br.is_pier, br.nxs_pier, xs);
        set.nsec_a(2, count) = br.nxs;
        set.nsec_a(3, count) = br.nxs2;
        if (job.is_sed_transport) {
            register_section(job, n, br.nxs, 1, set, sed_xs_a, sed_sta_a, xs);
            // xs still holds the first internal section, so the second must replace it before its
            // stations are derived.
            sed_bridge_section(n, br.nxs2, br.is_pier, br.nxs_pier2, xs);
            register_section(job, n, br.nxs2, 2, set, sed_xs_a, sed_sta_a, xs);
        }
    } else {
        const int32_t s = nd.nxs;
        set.nsec_a(2, count) = s;
        set.nsec_a(3, count) = 0;
        register_section(job, n, s, 1, set, sed_xs_a, sed_sta_a, xs);
    }
}

void sed_bridge_section(int32_t n, int32_t s, bool is_pier, int32_t pier, xs_i& xs) {
    if (is_pier) {
        int32_t npp = pier;
        md_xs_pi(n, s, npp, xs);
    } else {
        md_nxs_i(n, s, xs);
    }
}

void sed_data_init2b2(const sed_i& set, sed_sta& sta, const xs_i& xs) {
    const float xl = xs.se.sta(1);
    // The index is kept at 1 or more, so a section with no points does not read station 0.
    const float xr = xs.se.sta(std::max<int32_t>(xs.se.num, 1));
    sta.num_bound = 2;
    // With no nodes counted before this pass, the limits start from chst_l and chst_r; otherwise
    // the limits already in sta are kept and trimmed to the section's ends.
    if (set.num_node == 0) {
        sta.sta_bound_a(1) = xs.chst_l;
        sta.sta_bound_a(2) = xs.chst_r;
    } else {
        sta.sta_bound_a(1) = std::max(sta.sta_bound_a(1), xl);
        sta.sta_bound_a(2) = std::min(sta.sta_bound_a(2), xr);
    }
    // Saved before the shift below moves the limits to other positions.
    sta.ls_sed = sta.sta_bound_a(1);
    sta.rs_sed = sta.sta_bound_a(2);
    // For a section from 0 to 100 with limits 20 and 80, this gives 0, 20, 80 and the next test
    // appends 100, making four bounds. Limits equal to the ends leave two.
    if (sta.sta_bound_a(1) > xl) {
        sta.sta_bound_a(3) = sta.sta_bound_a(2);
        sta.sta_bound_a(2) = sta.sta_bound_a(1);
        sta.sta_bound_a(1) = xl;
        sta.num_bound = 3;
    }
    if (xr > sta.sta_bound_a(sta.num_bound)) {
        ++sta.num_bound;
        sta.sta_bound_a(sta.num_bound) = xr;
    }
    // Trimming moves each limit from one side only, so a left limit of 120 on a section ending at
    // 100 survives to be caught here. A limit that just touches the opposite end also stops the
    // run.
    if (sta.ls_sed >= xr || xl >= sta.rs_sed) limit_outside_stop(xs.ns);
}

void sed_data_init3(const job_c& job, const sed_con_rec& /*con*/, const Array1<sed_i>& sed_i_a,
                    Array1<sed_xs>& sed_xs_a) {
    const int32_t num_set = job.w24;
    // A sediment node strictly between nodes a and b (a < b).
    auto any_between = [](int32_t a, int32_t b) {
        for (int32_t k = a + 1; k < b; ++k)
            if (is_sed_node_type(mod_data::node_a(k).node_type)) return true;
        return false;
    };
    for (int32_t i = 1; i <= num_set; ++i) {
        const sed_i& set = sed_i_a(i);
        const int32_t b = set.node_first, e = set.node_last, m = set.num_node;
        if (m < 1) continue;
        const ::wep::reach& r = mod_data::reach(mod_data::node_a(b).reach_pt);
        int32_t u = 0;
        if (i > 1) {
            const int32_t c = sed_i_a(i - 1).node_last;
            // The previous set's last node counts as upstream neighbour only if it is not before
            // this reach's first node and no sediment node lies in the gap; otherwise 0 means
            // none.
            if (c >= r.node_first) u = any_between(c, b) ? 0 : c;
        }
        int32_t d = 0;
        if (i < num_set) {
            const int32_t c = sed_i_a(i + 1).node_first;
            if (c <= r.node_last) d = any_between(e, c) ? 0 : c;
        }
        const Array2<int32_t>& p = set.nsec_a;
        for (int32_t k = 1; k <= m; ++k) {
            // Inside the set, neighbours are the adjacent columns: for nodes 4, 6, 7 the middle
            // one gets 4 and 7. The end columns take u and d.
            const int32_t us = k == 1 ? u : p(1, k - 1);
            const int32_t ds = k == m ? d : p(1, k + 1);
            const int32_t s = p(2, k);
            sed_xs_a(s).ns_us = us;
            sed_xs_a(s).ns_ds = ds;
            if (mod_data::node_a(p(1, k)).node_type == node_kind::bridge) {
                // Both internal sections get the same outside neighbours, not each other. The
                // second is reached as s + 1, so this relies on the two being numbered
                // consecutively.
                sed_xs_a(s + 1).ns_us = us;
                sed_xs_a(s + 1).ns_ds = ds;
            }
        }
    }
}

}  // namespace wep
