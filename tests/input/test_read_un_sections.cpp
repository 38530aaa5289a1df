// Boundary, interior, groundwater, lateral, structure and observed series and the
// ungaged areas read from a small hand-written fixture (tests/fixtures/unsteady/
// interior_ungaged.txt, its label lines say what each block holds) on a hand-built
// model of one reach: nodes 1-12 and 14-18 and 20 cross sections, 13 an inline
// structure, 19 a bridge; every reach length 100 ft. Truth: the fixture's values and
// hand sums of the uniform-inflow lengths.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_hydro_reach.h"
#include "input/read_ungaged.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;
using wep::test::CaptureOutput;

namespace {

job_c one_reach_model() {
    constexpr int nn = 20;
    mod_data::node_a.allocate(nn);
    mod_tepo::node2ics.allocate(nn);
    mod_tepo::ics2node.allocate(18);
    int ics = 0;
    for (int n = 1; n <= nn; ++n) {
        node& nd = mod_data::node_a(n);
        nd.node_type = n == 13 ? 5 : n == 19 ? 3 : 1;
        nd.type_pt = n == 13 ? 1 : 0;
        nd.river_name = fit("Creek", 16);
        nd.reach_name = fit("Main", 16);
        nd.rs_text = fit(std::to_string(100 * (nn - n)), 8);
        if (nd.node_type == 1) {
            ++ics;
            mod_tepo::ics2node(ics) = n;
        }
        mod_tepo::node2ics(n) = ics;  // a structure maps to the section before it
    }
    mod_cxs::slgv.allocate(18);
    for (int i = 1; i <= 18; ++i) mod_cxs::slgv(i) = 100.0f;
    mod_data::reach.allocate(1);
    reach& r = mod_data::reach(1);
    r.node_first = 1;
    r.node_last = nn;
    r.is_ext_us = r.is_ext_ds = true;
    r.is_store_us = r.is_store_ds = false;
    mod_data::i_weir_i_a.allocate(1);
    mod_un_data::size_un = size_un_rec{};
    mod_un_data::size_un.num_reach = 1;
    mod_un_data::mod_size_un_alloc_reach_un();
    mod_un_data::total_un = total_un_rec{};
    mod_un_con::is_input_ts_print = false;
    mod_un_con::is_hydro_q_critical = false;
    mod_storage::is_store_gw = false;
    // first steady profile: locations at nodes 1 and 9; a second profile column
    mod_data::q_num_a.allocate(2);
    mod_data::q_num_a(1) = 2;
    mod_data::q_num_a(2) = 2;
    mod_data::q_node_a.allocate(2, 2);
    mod_data::q_a.allocate(2, 2);
    mod_data::q_node_a(1, 1) = 1;
    mod_data::q_a(1, 1) = 100.0f;
    mod_data::q_node_a(2, 1) = 9;
    mod_data::q_a(2, 1) = 150.0f;
    job_c job;
    job.num_node = nn;
    job.num_reach = 1;
    return job;
}

}  // namespace

// The whole fixture read in file order; each block's records as the fixture wrote them.
TEST(ReadUnSections, InteriorLateralAndUngagedFixture) {
    job_c job = one_reach_model();
    TextFile f(std::string(WEP_FIXTURE_DIR) + "/unsteady/interior_ungaged.txt");
    CaptureOutput cap;
    read_hydro(f, job);
    read_zqb(f, job);

    // block 1: stage-and-flow imposes the stage first, both flows start at the first flow
    const hydro& h = mod_un_data::hydro_a(1);
    EXPECT_TRUE(h.is_stage_flow && h.is_stage_now && !h.is_flow_now);
    EXPECT_FLOAT_EQ(h.time_switch, 1.5f);
    EXPECT_FLOAT_EQ(h.stage, 10.0f);
    EXPECT_FLOAT_EQ(h.flow, 100.0f);
    EXPECT_FLOAT_EQ(h.flow_prev, 100.0f);
    EXPECT_FLOAT_EQ(h.flow_a(2), 110.0f);
    const reach_un& ru = mod_un_data::reach_un_a(1);
    ASSERT_EQ(ru.num_rating, 3);
    EXPECT_FLOAT_EQ(ru.rating_stage_a(3), 4.0f);
    EXPECT_FLOAT_EQ(ru.rating_flow_a(3), 300.0f);

    // block 2
    ASSERT_EQ(mod_un_data::kib_total, 3);
    const hydro_kib& k1 = mod_un_data::hydro_kib_a(1);
    EXPECT_TRUE(k1.is_flow_now && k1.is_interior_bc && k1.is_active);
    // the flow-change table gained (5, 250) between nodes 1 and 9 and kept one profile
    ASSERT_EQ(mod_data::q_num_a(1), 3);
    EXPECT_EQ(mod_data::q_node_a.extent(2), 1);
    EXPECT_EQ(mod_data::q_node_a(2, 1), 5);
    EXPECT_FLOAT_EQ(mod_data::q_a(2, 1), 250.0f);
    EXPECT_FLOAT_EQ(mod_data::q_a(3, 1), 150.0f);
    const hydro_kib& k2 = mod_un_data::hydro_kib_a(2);
    EXPECT_TRUE(k2.is_first_missing);
    EXPECT_FALSE(k2.is_active || k2.is_stage_now || k2.is_flow_now);
    EXPECT_FLOAT_EQ(k2.stage_a(1), undefined);
    EXPECT_FLOAT_EQ(k2.stage_a(2), 7.0f);
    const hydro_kib& k3 = mod_un_data::hydro_kib_a(3);
    EXPECT_TRUE(k3.is_structure);
    EXPECT_FALSE(k3.is_interior_bc);
    EXPECT_TRUE(mod_data::i_weir_i_a(1).is_kib);
    EXPECT_EQ(mod_data::i_weir_i_a(1).kib_pt, 3);

    // block 3
    const hydro_ground& g = mod_un_data::hydro_ground_a(1);
    EXPECT_TRUE(g.is_reach && !g.is_store);
    EXPECT_EQ(g.node_us, 2);
    EXPECT_EQ(g.node_ds, 4);
    EXPECT_FLOAT_EQ(g.conductivity, 0.5f);
    EXPECT_FLOAT_EQ(g.wsel, 95.0f);

    // block 5: the uniform inflow ends at node 18 (node 19 is a bridge); sections 10-12
    // and 14-17 count, the one at node 18 does not (its next node is the bridge): 7 x 100 ft
    ASSERT_EQ(mod_un_data::size_un.num_lat, 3);
    const hydro_lat& l = mod_un_data::hydro_lat_a(1);
    EXPECT_EQ(l.node_ds, 18);
    EXPECT_EQ(l.ics_ds, 17);
    EXPECT_FLOAT_EQ(l.length_total, 700.0f);
    EXPECT_TRUE(l.is_flow_crit);
    const hydro_other& s = mod_un_data::hydro_other_a(1);
    EXPECT_TRUE(s.is_structure && !s.is_observed);
    EXPECT_EQ(s.name, "Gate flow");
    EXPECT_FLOAT_EQ(s.value_a(1), 20.0f);  // leading gap filled with the first valid value
    EXPECT_FLOAT_EQ(s.value, 20.0f);
    EXPECT_TRUE(mod_data::i_weir_i_a(1).is_q_ts);
    EXPECT_EQ(mod_data::i_weir_i_a(1).q_ts_pt, 1);
    const hydro_other& o = mod_un_data::hydro_other_a(2);
    EXPECT_TRUE(o.is_observed && !o.is_structure);
    EXPECT_FLOAT_EQ(o.flow_change_crit, 0.0f);

    // ungaged section
    ASSERT_EQ(mod_un_data::total_un.n_zqb, 2);
    EXPECT_EQ(mod_un_data::zqb_a(1).obs, 2);
    EXPECT_EQ(mod_data::node_a(16).type_pt, 1);
    const zqb& z2 = mod_un_data::zqb_a(2);
    EXPECT_EQ(z2.kib, 3);  // node 12 + 2 = 14
    EXPECT_EQ(z2.unga, 1);
    EXPECT_TRUE(k3.is_ungaged);
    const ungaged_rec& ug = mod_un_data::ungaged;
    EXPECT_TRUE(ug.is_all_areas && !ug.is_not_all_areas);
    EXPECT_EQ(ug.pass_max, 5);
    const unga& u = mod_un_data::unga_a(1);
    EXPECT_EQ(u.ics_up, 12);
    EXPECT_EQ(u.ics, 13);
    EXPECT_FLOAT_EQ(u.smooth, 0.0f);
    EXPECT_EQ(u.lat_a(1), 2);
    EXPECT_EQ(u.lat_a(2), 3);
    EXPECT_FLOAT_EQ(u.flow_min_a(1), -undefined);  // 3.5e38, beyond single precision: no lower limit
    EXPECT_FLOAT_EQ(u.flow_min_a(2), 0.0f);
    EXPECT_EQ(rtrim(u.lat_name_a(1)), "Ungaged Inflow  1000");
    EXPECT_EQ(rtrim(u.lat_name_a(2)), "Lower ungaged");
    const hydro_lat& ul = mod_un_data::hydro_lat_a(3);
    EXPECT_EQ(ul.node, 15);
    EXPECT_EQ(ul.node_ds, 18);
    EXPECT_FLOAT_EQ(ul.length_total, 300.0f);  // sections at nodes 15, 16, 17
}

// A series whose time goes back stops the run naming the series and the point (the
// boundary look-ups walk every series forward in time); equal times stay allowed.
TEST(ReadUnSections, SeriesTimesThatGoBackStop) {
    struct Case {
        const char* what;
        int line;         // 0-based line of the fixture
        int column;       // 0-based first column of the 8-column time field
        const char* time;
        const char* expect;  // empty: the file reads
    };
    const Case cases[] = {
        {"boundary stage and flow", 6, 24, "    -1.0", "time of point 2 lies before"},
        {"interior flow hydrograph", 15, 16, "    -0.5", "time of point 2 lies before"},
        {"equal times", 15, 16, "     0.0", ""},
    };
    std::vector<std::string> original;
    {
        std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/unsteady/interior_ungaged.txt");
        for (std::string l; std::getline(in, l);) original.push_back(l);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = original;
        lines.at(c.line).replace(c.column, 8, c.time);
        test::TempDir dir;
        {
            std::ofstream out(dir.file("un.txt"));
            for (const auto& l : lines) out << l << "\n";
        }
        job_c job = one_reach_model();
        TextFile f(dir.file("un.txt"));
        CaptureOutput cap;
        if (*c.expect == '\0') {
            EXPECT_NO_THROW(read_hydro(f, job)) << cap.text();
        } else {
            EXPECT_THROW(read_hydro(f, job), RunStop);
            EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
            EXPECT_NE(cap.text().find("BOUNDARY CONDITIONS"), std::string::npos) << cap.text();
        }
    }
}
