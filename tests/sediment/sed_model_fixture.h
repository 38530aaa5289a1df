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
#include "sediment/mod_sed.h"
#include "sediment/mod_sed_bank.h"
#include "sediment/mod_sed_loads.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"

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

// The records written to a file and opened for reading.
inline void write_records(TextFile& f, const std::string& path, const std::vector<std::string>& r) {
    { std::ofstream(path) << text_lines(r); }
    f.open(path);
}

}  // namespace wep::test
