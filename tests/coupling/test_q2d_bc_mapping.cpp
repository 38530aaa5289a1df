// Boundary conditions of a 2D area mapped onto its cells. Fixture: four cells in a row
// (widths 100, 100, 200, 100 ft, flat at 0) with ten perimeter faces, each carrying one
// kind of boundary. Truth: the lists, codes and positions by hand; the shares and
// balances of the worked cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "coupling/q2d_bc_mapping.h"
#include "coupling/q2d_fixture.h"
#include "coupling/q2d_setup.h"
#include "solver/grid_test_stop.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "test_util.h"

using namespace wep;

namespace {

template <class Line>
void put_line(Line& l, const std::vector<int32_t>& cells, const solverregion2d::SolverRegion2D& r) {
    l.num = static_cast<int32_t>(cells.size());
    l.cell_a.allocate(l.num);
    l.face_a.allocate(l.num);
    l.val_a.allocate(l.num);
    for (int32_t j = 1; j <= l.num; ++j) {
        l.cell_a(j) = cells[static_cast<std::size_t>(j - 1)];
        l.face_a(j) = r.geometry.bdry.bdrycellface(l.cell_a(j));
    }
}

// Faces: S1 S2 S3 flow line (40 cfs), cell 2 internal line (10 cfs), N1 stage line (3 ft,
// "Use Initial Stage"), W1 normal depth, E4 rating curve, N2 reach end flowing in (100 cfs),
// N3 reach end leaving (no flow yet), N4 flow-form structure 1 (with velocity), S4
// stage-form structure 2 (tailwater cell 4), pumps into cell 1 and out of cell 3 twice,
// a remote outlet of structure 1 in cell 2.
struct Plan : test::Areas {
    Array1<q2d_area> areas{q2d_area{}};
    Array1<hydro> hydros;
    q2d_links links;
    q2d_run_settings s;
    int32_t v(int32_t c, char side) { return test::virtual_cell(region(), c, side); }
    Plan() : test::Areas({[] {
          test::TestMesh m = test::strip_mesh({0, 100, 200, 400, 500}, 50.0);
          test::flat_tables(m, [](int) { return 0.0; }, 0.04);
          return m;
      }()}) {
        q2d_area& a = areas(1);
        a.nqd = 1;
        a.name = "Basin";
        hydros.allocate(3);
        a.bc_hydro_a.allocate(3);  // external line, internal line, precipitation slot
        a.num_hydro = 2;
        a.is_bc_hydro = true;
        put_line(a.bc_hydro_a(1), {v(1, 's'), v(2, 's'), v(3, 's')}, region());
        a.bc_hydro_a(1).face_frac_a.allocate(3);
        a.bc_hydro_a(1).face_frac_a.fill(1.0f);
        a.bc_hydro_a(1).nh_pt = 1;
        hydro& h1 = hydros(1);
        h1.is_flow = true;
        h1.flow = 40.0f;
        h1.bc_line = 1;
        h1.num_cell = 3;
        h1.frac_a.allocate(3);
        h1.vel_a.allocate(3);
        q2d_bc_flow& in = a.bc_hydro_a(2);
        in.num = 1;
        in.cell_a = Array1<int32_t>{2};
        in.val_a.allocate(1);
        in.is_internal = true;
        in.nh_pt = 2;
        hydro& h2 = hydros(2);
        h2.is_flow = h2.is_internal = true;
        h2.flow = 10.0f;
        h2.bc_line = 2;
        h2.num_cell = 1;
        h2.frac_a = Array1<float>{1.0f};
        h2.vel_a.allocate(1);
        a.bc_stage_a.allocate(1);
        a.num_stage = 1;
        a.is_bc_stage = true;
        put_line(a.bc_stage_a(1), {v(1, 'n')}, region());
        a.bc_stage_a(1).nh_pt = 3;
        a.bc_stage_a(1).is_use_initial_stage = true;
        hydros(3).is_stage = true;
        hydros(3).stage = 3.0f;
        a.bc_nd_a.allocate(1);
        a.num_nd = 1;
        a.is_bc_nd = true;
        put_line(a.bc_nd_a(1), {v(1, 'w')}, region());
        a.bc_rc_a.allocate(1);
        a.num_rc = 1;
        a.is_bc_rc = true;
        put_line(a.bc_rc_a(1), {v(4, 'e')}, region());
        // reaches: 1 flows in at N2, 2 leaves at N3
        a.reach_con_a = Array1<int32_t>{1, 2};
        a.num_reach_con = 2;
        links.reaches.resize(2);
        links.reaches[0].ds = {true, 1, {v(2, 'n')}, {region().geometry.bdry.bdrycellface(v(2, 'n'))}, 100.0f};
        links.reaches[1].us = {true, 1, {v(3, 'n')}, {region().geometry.bdry.bdrycellface(v(3, 'n'))}, 3.4e38f};
        links.reaches[1].node_us = 9;
        // structures: 1 flow form at N4 with velocity and a remote outlet in cell 2; 2 stage
        // form at S4
        links.lats.resize(2);
        q2d_lat_link& l1 = links.lats[0];
        l1.nqd_hw = 1;
        l1.is_hw_q2d = true;
        l1.is_q2d_vel = true;
        l1.seg_cell_hw = {v(4, 'n')};
        l1.outlets = {{true, {2}}, {false, {1}}};  // the tailwater outlet lies in no area of ours
        q2d_lat_link& l2 = links.lats[1];
        l2.nqd_tw = 1;
        l2.is_tw_q2d = true;
        l2.is_q2d_stage = true;
        l2.seg_cell_tw = {v(4, 's')};
        l2.cell_tw = {4};
        l2.location = "Creek Upper 1200";
        links.pumps = {{true, 1, 1, true, 1, 3}, {false, 0, 0, true, 1, 3}};
        links.stores.resize(1);
        links.stores[0].lat_con = {1, 2};
        links.stores[0].lat_stage = {2};
        links.stores[0].name = "Basin           ";
    }
    // starting surfaces at the bottoms, then the mapping, as at job start
    void map() {
        q2d_wsel_list cells;
        jobinit_q2d(multi, states, links.stores, s, cells);
        jobinit_q2d_bc(multi, areas, states, hydros, links, s);
    }
    hydraulicsetup::HydraulicSetup& store() { return region().setup; }
};

std::vector<int32_t> list(const Array1<int32_t>& a) { return {a.begin(), a.end()}; }

}  // namespace

TEST(Q2dBcMapping, EveryKindIsRegistered) {
    for (const bool vel_off : {false, true}) {
        Plan p;
        p.s.is_vel_off = vel_off;
        p.map();
        hydraulicsetup::HydraulicSetup& s = p.store();
        const std::vector<int32_t> line{p.v(1, 's'), p.v(2, 's'), p.v(3, 's')};
        std::vector<int32_t> qv = line;
        if (!vel_off) qv.push_back(p.v(2, 'n'));
        qv.push_back(p.v(4, 'n'));
        std::vector<int32_t> qv_cells, qv_faces;
        for (long j = 1; j <= s.flowvel_cells.extent(2); ++j) {
            qv_cells.push_back(s.flowvel_cells(1, j));
            qv_faces.push_back(s.flowvel_cells(2, j));
        }
        EXPECT_EQ(qv_cells, qv);
        for (std::size_t j = 0; j < qv.size(); ++j)
            EXPECT_EQ(qv_faces[j], p.region().geometry.bdry.bdrycellface(qv[j]));
        EXPECT_EQ(list(s.flow_cells), vel_off ? std::vector<int32_t>{p.v(2, 'n')} : std::vector<int32_t>{});
        EXPECT_EQ(list(s.ratc_cells), std::vector<int32_t>{p.v(4, 'e')});
        EXPECT_EQ(list(s.ratc_curve), std::vector<int32_t>{1});
        EXPECT_EQ(list(s.stage_cells), (std::vector<int32_t>{p.v(1, 'n'), p.v(3, 'n'), p.v(4, 's')}));
        EXPECT_EQ(list(s.fgrad_cells), std::vector<int32_t>{p.v(1, 'w')});
        EXPECT_EQ(s.grad_cells.size(), 0);
        // pump in at 1, internal line and remote outlet at 2, pumps out at 3, stage-form tail at 4
        EXPECT_EQ(list(s.int_flow_cells), (std::vector<int32_t>{1, 2, 3, 4}));
        EXPECT_EQ(p.states(1).num_int_cell, 4);
        EXPECT_EQ(p.states(1).int_flow_a.size(), 4);
        EXPECT_EQ(s.cell_type(p.v(1, 'n')), 2);
        EXPECT_EQ(s.cell_type(p.v(2, 'n')), vel_off ? 3 : 107);
        EXPECT_EQ(s.cell_type(p.v(1, 'w')), 5);
        EXPECT_EQ(s.cell_type(p.v(4, 'e')), 8);
        EXPECT_EQ(s.cell_type(2), -3);
        for (long j = 1; j <= s.flowvel_val.extent(2); ++j) EXPECT_EQ(s.flowvel_val(1, j), 0.0);
        // work arrays sized by the flow-form faces without velocity (none here)
        EXPECT_EQ(p.states(1).lat_face_wk1_a.size(), 0);
        EXPECT_EQ(p.areas(1).bc_rc_a(1).low_cell_pos, 1);
    }
    // "Q2D_NORM": normal depth as a water-surface slope
    Plan p;
    p.s.is_q2d_norm = true;
    p.map();
    EXPECT_EQ(list(p.store().grad_cells), std::vector<int32_t>{p.v(1, 'w')});
    EXPECT_EQ(p.store().fgrad_cells.size(), 0);
}

TEST(Q2dBcMapping, StartingStagesFaceFlowsAndReachStart) {
    Plan p;
    mod_data::q_num_a = Array1<int32_t>{2};
    mod_data::q_node_a.allocate(2, 1);
    mod_data::q_a.allocate(2, 1);
    mod_data::q_node_a(1, 1) = 7;
    mod_data::q_node_a(2, 1) = 9;
    mod_data::q_a(1, 1) = 5.0f;
    mod_data::q_a(2, 1) = 5.0f;
    p.map();
    // the stage line floods the flat strip to its first stage
    for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(p.store().wsel_start(c), 3.0);
    EXPECT_TRUE(p.states(1).is_wet);
    // shares of the external line by face length 100, 100, 200 of 40 cfs
    const hydro& h = p.hydros(1);
    EXPECT_EQ(h.frac_a(1), 0.25f);
    EXPECT_EQ(h.frac_a(3), 0.5f);
    const q2d_bc_flow& l = p.areas(1).bc_hydro_a(1);
    EXPECT_EQ(l.val_a(1), 10.0f);
    EXPECT_EQ(l.val_a(2), 10.0f);
    EXPECT_EQ(l.val_a(3), 20.0f);
    EXPECT_EQ(p.areas(1).bc_hydro_a(2).val_a(1), 10.0f);  // internal line: its whole flow
    // the leaving reach starts with what enters: 100 + 40 + 10
    EXPECT_EQ(p.links.reaches[1].us.q_bc, 150.0f);
    EXPECT_EQ(mod_data::q_a(2, 1), 150.0f);
    EXPECT_EQ(mod_data::q_a(1, 1), 5.0f);

    struct Case {
        int leaving;        // reaches leaving without a flow
        bool user;          // the first leaving reach has a user starting flow of 30
        float entering;     // flow of the reach flowing in
        float expect;       // starting flow of the first leaving reach
    };
    for (const Case c : {Case{2, false, 100.0f, 75.0f}, Case{1, true, 100.0f, 30.0f},
                         Case{1, false, 3.4e38f, 3.4e38f}, Case{1, false, -200.0f, 3.4e38f}}) {
        Plan q;
        q.hydros(1).flow = 0.0f;
        q.hydros(2).flow = 50.0f;
        q.links.reaches[0].ds.q_bc = c.entering;
        q.links.reaches[1].is_q_ic_user = c.user;
        q.links.reaches[1].q_ic_user = 30.0f;
        if (c.leaving == 2) {
            q.links.reaches.push_back(q.links.reaches[1]);
            q.links.reaches[2].us.link_cell.clear();
            q.links.reaches[2].us.link_face.clear();
            q.areas(1).reach_con_a = Array1<int32_t>{1, 2, 3};
            q.areas(1).num_reach_con = 3;
        }
        q.map();
        EXPECT_EQ(q.links.reaches[1].us.q_bc, c.expect) << c.leaving << c.user << c.entering;
        if (c.leaving == 2) {
            EXPECT_EQ(q.links.reaches[2].us.q_bc, c.expect);
        }
    }
}

TEST(Q2dBcMapping, PrecipitationTakesEveryRealCell) {
    Plan p;
    q2d_bc_flow& pr = p.areas(1).bc_hydro_a(3);
    pr.is_precip = true;
    pr.name = "Basin Precipitation";
    p.areas(1).num_hydro = 3;
    p.map();
    EXPECT_EQ(list(p.store().int_flow_cells), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(pr.precip_q_a.size(), 4);
    EXPECT_EQ(p.states(1).num_int_cell, 4);
    // a second precipitation line stops the run
    Plan q;
    q.areas(1).bc_hydro_a(2).is_precip = true;
    q.areas(1).bc_hydro_a(3).is_precip = true;
    q.areas(1).bc_hydro_a(3).name = "Second";
    q.areas(1).num_hydro = 3;
    const std::string out = test::stop_lines([&] { q.map(); });
    EXPECT_NE(out.find("second precipitation line, \"Second\""), std::string::npos) << out;
}

TEST(Q2dBcMapping, LateralStructuresSharingACell) {
    // a second stage-form structure ending in the same cell stops the run, naming it
    Plan p;
    p.links.lats.push_back(p.links.lats[1]);
    p.links.lats[2].location = "Creek Lower 800";
    p.links.stores[0].lat_stage = {2, 3};
    const std::string out = test::stop_lines([&] { p.map(); });
    EXPECT_NE(out.find("ERROR  WITH LS/2D AREA"), std::string::npos);
    EXPECT_NE(out.find("For the 2D area Basin has a cell (cell #       3)"), std::string::npos) << out;
    EXPECT_NE(out.find("(lateral structure Creek Lower 800)"), std::string::npos);
    // the same when only its last cell is taken
    Plan last;
    last.links.lats.push_back(last.links.lats[1]);
    last.links.lats[2].seg_cell_tw = {last.v(3, 's'), last.v(4, 's')};
    last.links.stores[0].lat_stage = {2, 3};
    EXPECT_NE(test::stop_lines([&] { last.map(); }).find("(cell #       3)"), std::string::npos);
    // a stage-form structure ending where a flow-form one ends stops the run too
    Plan q;
    q.links.lats[1].seg_cell_tw = {q.v(4, 'n')};
    test::stop_lines([&] { q.map(); });
    // two flow-form structures may share a cell; a single-cell stage-form structure passes
    Plan r;
    r.links.lats.push_back(r.links.lats[0]);
    r.links.stores[0].lat_con = {1, 2, 3};
    r.map();
    EXPECT_EQ(r.store().flowvel_cells.extent(2), 6);  // three line cells, the reach end, N4 twice
}
