// Reach, junction and small structure records: module variables and allocators.
#include "state/reach_records.h"

#include <algorithm>

#include "state/element_check.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "services/mod_writ.h"

#include <string>
#include "core/state_reset.h"

namespace wep::mod_data {

Array1<::wep::fam_rc> fam_rc_a;
Array1<::wep::reach> reach;
Array1<::wep::junction> junction;
Array1<::wep::pier_line> pier_line_a;
Array1<::wep::ext_rating_curve> ext_rating_curve_a;
Array1<::wep::gate_rating_curve> gate_rating_curve_a;
old_river_rec old_river;
Array1<breach_i> levee_breach_a;

void md_init_reach_j_ws(int32_t num_reach, int32_t num_junction, int32_t num_xs) {
    // Allocating anew releases the elements' per-profile and connection arrays.
    reach.allocate(std::max<int32_t>(num_reach, 0));
    junction.allocate(std::max<int32_t>(num_junction, 0));
    wsprof.allocate(std::max<int32_t>(num_xs, 0));
    const int32_t nprof = std::max<int32_t>(size.num_prof, 0);
    for (i = 1; i <= num_reach; ++i) {
        ::wep::reach& r = reach(i);
        for (bc_block* b : {&r.bc_us, &r.bc_ds}) {
            b->bc_type_a.allocate(nprof);
            b->bc_val2_a.allocate(nprof);
            b->bc_val1_a.allocate(nprof);
        }
    }
    for (i = 1; i <= num_junction; ++i) {
        ::wep::junction& j = junction(i);
        j.w86 = j.w87 = j.w88 = 0;
        j.w89 = false;
        j.is_momentum = false;
        j.w96 = 0;
        j.w97 = j.w98 = false;
        j.is_multi_us = j.is_multi_ds = j.is_split_opt = false;
    }
    for (i = 1; i <= num_xs; ++i) wsprof_init(wsprof(i));
}

void md_pier_line(int32_t npp, int32_t n) {
    check_element(pier_line_a, npp, "the pier outlines");
    pier_line_a(npp).pts.allocate(std::max<int32_t>(n, 0), 2, 2);
}

void md_init_ext_rating_curve(int32_t i_rc, int32_t n) {
    check_element(ext_rating_curve_a, i_rc, "the external rating curves");
    ext_rating_curve& c = ext_rating_curve_a(i_rc);
    c.wsel_a.allocate(std::max<int32_t>(n, 0));
    c.flow_a.allocate(std::max<int32_t>(n, 0));
    c.num = n;
}

void md_init_gate_rating_curve(int32_t i_rc, int32_t ng, int32_t nw) {
    check_element(gate_rating_curve_a, i_rc, "the gate rating curves");
    gate_rating_curve& c = gate_rating_curve_a(i_rc);
    c.open_a.allocate(std::max<int32_t>(ng, 0));
    c.wsel_a.allocate(std::max<int32_t>(nw, 0));
    c.flow_a.allocate(std::max<int32_t>(nw, 0), std::max<int32_t>(ng, 0));
}

void md_init_levee_breach(int32_t n) { levee_breach_a.allocate(std::max<int32_t>(n, 0)); }

void link_junction_reaches(::wep::junction& jn, same_river_test same_river) {
    const auto valid = [](int32_t r) { return r >= 1 && r <= reach.ubound(); };
    // The last reach of the list `others` (n long) that carries the river of reach k, 0 when none.
    const auto partner = [&](const Fixed1<int32_t, 5>& others, int32_t n, int32_t k) {
        int32_t found = 0;
        for (int32_t q = 1; q <= n; ++q)
            if (valid(others(q)) && same_river(reach(others(q)), reach(k))) found = others(q);
        return found;
    };
    // The reaches of one side (`mine`, n_mine long): their end at the junction (`end_node`),
    // junction flag and place, and the main pair with the other side's reaches.
    using list = Fixed1<int32_t, 5>;
    using rec = ::wep::reach;
    const auto link_side = [&](const list& mine, int32_t n_mine, list& nodes, int32_t rec::*end_node,
                               bool rec::*at_junction, int32_t rec::*place, const list& others,
                               int32_t n_others, int32_t& main_mine, int32_t& main_other) {
        for (int32_t p = 1; p <= n_mine; ++p) {
            const int32_t k = mine(p);
            if (!valid(k)) continue;
            rec& rc = reach(k);
            rc.*at_junction = true;
            nodes(p) = rc.*end_node;
            rc.*place = p;
            if (n_mine <= 1) continue;
            if (const int32_t o = partner(others, n_others, k)) {
                main_mine = k;
                main_other = o;
            }
        }
    };
    link_side(jn.reach_us, jn.num_us, jn.node_us, &rec::node_last, &rec::is_jct_ds,
              &rec::jct_ds_pos, jn.reach_ds, jn.num_ds, jn.reach_main_us, jn.reach_main_ds);
    link_side(jn.reach_ds, jn.num_ds, jn.node_ds, &rec::node_first, &rec::is_jct_us,
              &rec::jct_us_pos, jn.reach_us, jn.num_us, jn.reach_main_ds, jn.reach_main_us);
}

}  // namespace wep::mod_data

namespace wep::mod_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(levee_breach_a, reach, junction, gate_rating_curve_a, ext_rating_curve_a, pier_line_a, fam_rc_a,
                 old_river);
}  // namespace wep::mod_data
