// A small network for the sediment readers' tests: two reaches meeting at a junction,
// reach 1 with a lateral structure and a bridge. Nodes (type, cross-section index):
//   reach 1: 1 XS (1), 2 XS (2), 3 lateral structure 1, 4 bridge (internal sections 3, 4),
//            5 XS (5);   reach 2: 6 XS (6), 7 XS (7), 8 XS (8).
// The lateral structure lies along nodes 1, 2 and 5. Main-channel bank stations 50 and
// 150 ft at every section. Run-file records are written from their layout with i8 / f8.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_sed_loads.h"
#include "state/bridge_culvert_weir.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep::test {

inline std::string i8(long v) {
    std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
}
inline std::string f8(const std::string& v) { return std::string(8 - v.size(), ' ') + v; }
inline std::string text_lines(const std::vector<std::string>& r) {
    std::string t;
    for (const auto& l : r) t += l + "\n";
    return t;
}

inline const std::string sed_read_lines =
    " An error occurred while reading sediment data\n at\n Review your data at this location for completeness and "
    "consistency\n";
inline const std::string failure_ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";

// The two-reach network and the sediment records sized for it.
inline void sed_two_reach_model(job_c& job) {
    using namespace mod_sed;
    reset_run_state();
    job = job_c{};
    const int types[8] = {1, 1, 6, 3, 1, 1, 1, 1};
    const int nxs[8] = {1, 2, 0, 3, 5, 6, 7, 8};
    const char* rs[8] = {"500", "400", "350", "300", "200", "900", "800", "700"};
    mod_data::node_a.allocate(8);
    for (int k = 1; k <= 8; ++k) {
        node& n = mod_data::node_a(k);
        n = node{};
        n.node_type = types[k - 1];
        n.nxs = nxs[k - 1];
        n.ns = k;
        n.type_pt = types[k - 1] == 6 ? 1 : 0;
        n.reach_pt = k <= 5 ? 1 : 2;
        n.river_name = "Creek";
        n.reach_name = k <= 5 ? "Upper" : "Lower";
        n.rs_text = rs[k - 1];
    }
    mod_data::reach.allocate(2);
    mod_data::reach(1).node_first = 1;
    mod_data::reach(1).node_last = 5;
    mod_data::reach(2).node_first = 6;
    mod_data::reach(2).node_last = 8;
    mod_data::l_weir_i_a.allocate(1);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.hw.num = 3;
    lw.hw.node_a.allocate(3);
    lw.hw.node_a(1) = 1;
    lw.hw.node_a(2) = 2;
    lw.hw.node_a(3) = 5;
    mod_data::size.num_xs = 8;
    mod_data::chst_l_a.allocate_fill(1, 8, 50.0f);
    mod_data::chst_r_a.allocate_fill(1, 8, 150.0f);
    job.num_reach = 2;
    job.num_junction = 1;
    job.num_node = 8;
    job.num_xs = 8;
    job.num_l_weir = 1;
    job.num_prof = 2;
    job.w24 = 2;
    ms_init(2, 2, 8);
    ms_init_sed_xs(8);
    ms_init_sed_struc(1, 0);
    sed_con.class_first = 20;
    sed_con.class_last = 1;
}

// Section tables for the two-reach network, so that the section and bridge accessors
// (md_xs_i, md_nxs_i, md_br) work: every cross-section index k = 1..8 is a rectangle from
// station 0 to 200 with its bottom at bottom[k-1] and walls 10 ft high, n 0.03, banks 50
// and 150; node 4 is bridge 1 with internal sections 3 and 4 (no piers; room for two pier
// sets, se_pt_ap, whose points a test may add from se_sta_a / se_el_a entry 33 on). The profile
// records mod_data::wsprof are allocated for the 8 sections, and profile 1's flow table
// has one entry per node (node k's flow is mod_data::q_a(k, 1), 0 here). Call after
// sed_two_reach_model; it keeps that model's nodes and sediment records.
inline void sed_two_reach_geometry(const float (&bottom)[8]) {
    const Array1<node> nodes = mod_data::node_a;
    size_rec z;
    z.num_node = 8;
    z.num_xs = 8;
    z.num_xs_pier = 2;
    z.num_se = 80;
    z.num_mann = 16;
    z.num_prof = 2;
    z.num_q_change = 8;
    z.num_coef = 1;
    z.num_wsel_chg = 1;
    z.num_io_encr = 1;
    z.num_wsel_obs = 1;
    z.num_wsel_obs_rtc = 1;
    z.num_q_dist = 1;
    z.num_q_dist_sta = 1;
    z.num_p_debris = 1;
    z.num_mann_tab_flow_geo = 1;
    z.num_mann_tab_flow_plan = 1;
    z.num_mann_tab_seasonal_geo = 1;
    z.num_mann_tab_seasonal_plan = 1;
    z.num_in_rc = 1;
    z.num_mann_v = 1;
    z.num_ib = 1;
    z.num_br = 1;
    z.num_weir = 1;
    z.num_reach = 2;
    z.num_l_weir = 1;
    mod_data::size = z;
    mod_data::md_init();
    l_weir_i& lw = mod_data::l_weir_i_a(1);  // as sed_two_reach_model has it
    lw.hw.num = 3;
    lw.hw.node_a.allocate(3);
    lw.hw.node_a(1) = 1;
    lw.hw.node_a(2) = 2;
    lw.hw.node_a(3) = 5;
    mod_data::md_init_se_data(8);
    mod_data::is_use_se_data = false;
    mod_data::node_a = nodes;
    mod_data::node_a(4).type_pt = 1;
    job_c& jc = mod_data::job_c_sav;
    jc = job_c{};
    jc.num_prof = 2;
    jc.num_xs = 8;
    jc.num_coef = 1;
    for (int k = 0; k < 4; ++k) mod_data::ksumtype_sav[k] = k + 1;
    int32_t next_se = 1;
    for (int32_t k = 1; k <= 8; ++k) {
        mod_data::chst_l_a(k) = 50.0f;
        mod_data::chst_r_a(k) = 150.0f;
        mod_data::mann_pt_a(1, k) = k;
        mod_data::mann_pt_a(2, k) = 1;
        mod_data::mann_sta_a(k) = 0.0f;
        mod_data::mann_val_a(k) = 0.03f;
        const float b = bottom[k - 1];
        const float pts[4][2] = {{0.0f, b + 10.0f}, {0.0f, b}, {200.0f, b}, {200.0f, b + 10.0f}};
        mod_data::se_pt_a(1, 1, k) = next_se;
        mod_data::se_pt_a(2, 1, k) = 4;
        for (const auto& p : pts) {
            mod_data::se_sta_a(next_se) = p[0];
            mod_data::se_el_a(next_se) = p[1];
            ++next_se;
        }
        mod_data::num_se_a(k) = 1;
    }
    mod_data::npr = 1;
    mod_data::q_num_a(1) = 8;
    for (int32_t k = 1; k <= 8; ++k) {
        mod_data::q_node_a(k, 1) = k;
        mod_data::q_a(k, 1) = 0.0f;
    }
    mod_data::br_i_a(1).nxs = 3;
    mod_data::br_i_a(1).nxs2 = 4;
    mod_data::br_i_a(1).node_no = 4;
    mod_data::wsprof.allocate(8);
}

// The two-reach network with its geometry loaded into the model arrays, for the sediment
// start-up. Every cross section (and both internal sections of the bridge) is the
// trapezoid (0, 10) (20, 0) (80, 0) (100, 10) above its invert, banks at 20 and 80, n 0.035.
// Inverts fall 1 ft per section index from 110 ft. Node lengths (all three the same):
// 1000, 400, 0, 0, 0 in reach 1 and 800, 600, 0 in reach 2; the bridge's lengths up,
// through and down are 30, 40 and 50 ft. Reach 1 starts at an external boundary and
// ends at junction 1 (slot 1), where reach 2 starts (slot 2) to end at a boundary.
// Two lateral structures lie along nodes (1, 2, 5) and (2, 5). A variant network can
// be given by node types, cross-section numbers and reach ranges.
struct sed_geo_net {
    std::vector<int> types{1, 1, 6, 3, 1, 1, 1, 1};
    std::vector<int> nxs{1, 2, 0, 3, 5, 6, 7, 8};
    std::vector<float> len{1000, 400, 0, 0, 0, 800, 600, 0};
    int reach1_last = 5;
};
inline void sed_two_reach_geometry(job_c& job, const sed_geo_net& g = {}) {
    using namespace mod_sed;
    reset_run_state();
    const int nn = static_cast<int>(g.types.size());
    size_rec z;
    z.num_node = nn;
    z.num_xs = 8;
    z.num_xs_pier = 1;
    z.num_se = 200;
    z.num_mann = 20;
    z.num_prof = 2;
    z.num_q_change = 1;
    z.num_coef = 1;
    z.num_wsel_chg = 1;
    z.num_io_encr = 1;
    z.num_wsel_obs = 1;
    z.num_wsel_obs_rtc = 1;
    z.num_q_dist = 1;
    z.num_q_dist_sta = 1;
    z.num_p_debris = 1;
    z.num_mann_tab_flow_geo = 1;
    z.num_mann_tab_flow_plan = 1;
    z.num_mann_tab_seasonal_geo = 1;
    z.num_mann_tab_seasonal_plan = 1;
    z.num_in_rc = 1;
    z.num_mann_v = 1;
    z.num_ib = 1;
    z.num_br = 1;
    z.num_weir = 1;
    z.num_reach = 2;
    mod_data::size = z;
    mod_data::md_init();
    mod_data::md_init_se_data(8);
    mod_data::is_use_se_data = false;
    job_c& jc = mod_data::job_c_sav;
    jc = job_c{};
    jc.num_prof = 2;
    jc.num_xs = 8;
    jc.num_coef = 1;
    for (int k = 1; k <= nn; ++k) {
        node& n = mod_data::node_a(k);
        n = node{};
        n.node_type = g.types[k - 1];
        n.nxs = g.nxs[k - 1];
        n.ns = k;
        n.type_pt = g.types[k - 1] == 3 || g.types[k - 1] == 6 ? 1 : 0;
        n.reach_pt = k <= g.reach1_last ? 1 : 2;
        n.len_lob = n.len_ch = n.len_rob = g.len[k - 1];
        n.river_name = "Creek";
        n.reach_name = k <= g.reach1_last ? "Upper" : "Lower";
        n.rs_text = std::to_string(1000 - 100 * k);
    }
    if (mod_data::reach.ubound() < 2) mod_data::reach.allocate(2);
    ::wep::reach& r1 = mod_data::reach(1);
    ::wep::reach& r2 = mod_data::reach(2);
    r1.node_first = 1;
    r1.node_last = g.reach1_last;
    r2.node_first = g.reach1_last + 1;
    r2.node_last = nn;
    r1.is_ext_us = true;
    r1.is_jct_ds = true;
    r1.jct_ds = 1;
    r1.jct_ds_pos = 1;
    r2.is_jct_us = true;
    r2.jct_us = 1;
    r2.jct_us_pos = 2;
    r2.is_ext_ds = true;
    for (int k = 0; k < 4; ++k) mod_data::ksumtype_sav[k] = k + 1;
    int32_t next_se = 1, next_mann = 1;
    for (int32_t s = 1; s <= 8; ++s) {
        const float inv = 110.0f - static_cast<float>(s);
        mod_data::chst_l_a(s) = 20.0f;
        mod_data::chst_r_a(s) = 80.0f;
        mod_data::mann_pt_a(1, s) = next_mann;
        mod_data::mann_pt_a(2, s) = 1;
        mod_data::mann_sta_a(next_mann) = 0.0f;
        mod_data::mann_val_a(next_mann) = 0.035f;
        ++next_mann;
        const float pts[4][2] = {{0, 10}, {20, 0}, {80, 0}, {100, 10}};
        mod_data::se_pt_a(1, 1, s) = next_se;
        mod_data::se_pt_a(2, 1, s) = 4;
        for (const auto& p : pts) {
            mod_data::se_sta_a(next_se) = p[0];
            mod_data::se_el_a(next_se) = inv + p[1];
            ++next_se;
        }
        mod_data::num_se_a(s) = 1;
    }
    mod_data::npr = 1;
    if (mod_data::br_i_a.ubound() < 1) mod_data::br_i_a.allocate(1);
    br_i& b = mod_data::br_i_a(1);
    b.nxs = 3;
    b.nxs2 = 4;
    b.node_no = 4;
    b.len_r(1) = 40.0f;  // through the bridge
    b.len_r(2) = 30.0f;  // upstream bounding section to the upstream internal section
    b.len_r(3) = 50.0f;  // downstream internal section to the downstream bounding section
    mod_data::l_weir_i_a.allocate(2);
    const std::vector<std::vector<int32_t>> along = {{1, 2, 5}, {2, 5}};
    for (int L = 1; L <= 2; ++L) {
        l_weir_i& lw = mod_data::l_weir_i_a(L);
        lw.nsec = 3;
        lw.hw.num = static_cast<int32_t>(along[L - 1].size());
        lw.hw.node_a.allocate(lw.hw.num);
        for (int e = 1; e <= lw.hw.num; ++e) lw.hw.node_a(e) = along[L - 1][e - 1];
    }
    job = job_c{};
    job.num_reach = 2;
    job.num_junction = 1;
    job.num_node = nn;
    job.num_xs = 8;
    job.num_l_weir = 2;
    job.num_prof = 2;
    job.w24 = 2;
    job.is_sed = true;
    job.is_sed_transport = true;
    ms_init(2, 2, 8);
    ms_init_sed_xs(8);
    ms_init_sed_struc(1, 0);
    sed_con.class_first = 20;
    sed_con.class_last = 1;
    sed_i_a(1).node_first = 1;
    sed_i_a(1).node_last = g.reach1_last;
    sed_i_a(2).node_first = g.reach1_last + 1;
    sed_i_a(2).node_last = nn;
    for (int i = 1; i <= 2; ++i) {
        int c = 0;
        for (int k = sed_i_a(i).node_first; k <= sed_i_a(i).node_last; ++k)
            if (g.types[k - 1] == 1 || g.types[k - 1] == 3) ++c;
        sed_i_a(i).num_node = c;
        sed_i_a(i).temperature = 60.0f;
    }
    for (int s = 1; s <= 8; ++s) {
        sed_sta_a(s).sta_bound_a(1) = 20.0f;
        sed_sta_a(s).sta_bound_a(2) = 80.0f;
        sed_xs_a(s).depth_bed_max = 3.4e38f;
        sed_xs_a(s).el_bed_min = 3.4e38f;
    }
}

// The records written to a file and opened for reading.
inline void write_records(TextFile& f, const std::string& path, const std::vector<std::string>& r) {
    { std::ofstream(path) << text_lines(r); }
    f.open(path);
}

}  // namespace wep::test
