// Structure flows of the finite-volume 1D network inside the outer iterations: a lateral weir
// cut into three pieces gives each side the free-weir flow of its piece (truth: the closed form
// C dx (h_a^2.5 - h_b^2.5) / (2.5 (h_a - h_b)) over a head falling linearly along the crest),
// a pump side carries its station's flow unchanged, two calls give the same arrays, the result
// and storage records take the total; a network without structures changes nothing; a family of
// rating curves gives its face the flow of its free-flow curve (hand values), reversed when the
// downstream cell stands higher, and decides the outer-convergence switch by the 0.1 % rule;
// an undefined total enters a storage area as 0; and a side whose flow leaves the network is
// solved with its derivatives (truth: the cell's volume balance).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coupling/q1d_compute.h"
#include "coupling/q1d_jobinit_struct.h"
#include "coupling/q1d_region.h"
#include "solver/fv1d_builder.h"
#include "solver/fv1d_region_fixture.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_unsteady_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using hydraulicsetup::HydraulicSetup;

constexpr float coef = 2.6f;

// One reach of two cross sections (nodes 1 and 2) and storage area 1: storage cell 1, reach
// cell 2, end cells 3 (upstream) and 4 (downstream); face 1: 3 -> 2, face 2: 2 -> 4. A weir
// 100 ft long with its crest level at 100 ft along the reach cell, stationing 0, 30, 60, 100
// (three pieces), spilling into the storage area; then a pump from cross section 1 into the
// storage area. Sides 3..5 are the pieces, side 6 the pump.
struct ComputeNet {
    solverregion1d::SolverRegion1D& r = mod_q1d::solverregion;
    test::fv1d_network net;
    solvercontrol::SolverControl control;

    explicit ComputeNet(bool with_weir = true) {
        test::fv1d_reach a;
        a.cell_length = {100.0};
        net.reaches = {a};
        net.nstorage = 1;
        gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
        test::build(g, net);
        const int32_t ns = with_weir ? 4 : 0;
        g.nsides = ns;
        g.facecell_us.reallocate(g.nxsfaces + ns);
        g.facecell_ds.reallocate(g.nxsfaces + ns);
        test::two_section_network();
        mod_ibc::node2ics.allocate(2);
        mod_ibc::node2ics(1) = 1;
        mod_ibc::node2ics(2) = 2;
        mod_q1d::nsa2ncsa.allocate(1);
        mod_q1d::nsa2ncsa(1) = 1;
        mod_data::store_a.allocate(1);
        for (auto* a : {&mod_qvx_best::store_qvx_a, &mod_qvx_best::store_qvx_best_a}) a->allocate(1);
        mod_time::d_time_delta = 1.0 / 60.0;
        mod_tepo::job_c.is_unsteady = true;
        mod_tepo::job_c.num_l_weir = 0;
        hydraulicsetup::inithydraulicsetup(r.hydraulics, nullptr, g.ncells, g.nxsfaces, g.nsides, false, false);
        r.engine.cellwsel.allocate(g.ncells);
        r.engine.faceflow.allocate(g.nxsfaces + g.nsides);
        r.engine.faceflow(1) = 40.0;
        r.engine.faceflow(2) = 35.0;
        if (!with_weir) return;

        mod_tepo::job_c.num_l_weir = 1;
        mod_data::l_weir_i_a.allocate(1);
        l_weir_i& rec = mod_data::l_weir_i_a(1);
        rec.nlw = 1;
        rec.is_hw_river = true;
        rec.is_hw_ws() = true;  // works on water surfaces
        mod_lw_un::rec_a.assign(1, lw_un_rec{});
        lw_un_rec& s = mod_lw_un::rec_a[0];
        test::two_section_setup(s, 100.0f);
        s.su.sta_new = {0.0f, 30.0f, 60.0f, 100.0f};
        s.su.sta_new_hw_int = s.su.sta_new_tw_int = {1, 1, 1};
        s.su.sta_new_hw_node = {2, 2, 2, 2};
        s.su.sta_new_tw_node = {1, 1, 1, 1};
        s.su.wcrest_sta = s.su.sta_new;
        s.su.wcrest_el.assign(4, 100.0f);
        s.su.n_wcrest = s.su.n_wcrest_alloc = 4;
        lw_un_records(rec, s);
        s.weir.coef = coef;
        for (auto* a : {&mod_qvx_best::l_weir_qvx_a, &mod_qvx_best::l_weir_qvx_best_a}) a->allocate(1);

        mod_pump::num_pump = 1;
        mod_data::pump_i_a.allocate(1);
        pump_i& p = mod_data::pump_i_a(1);
        p.loc_in = 1;
        p.is_sa_out = true;
        p.use_out = p.loc_out = 1;
        mod_pump::pump_c_a.allocate(1);
        mod_pump::pump_c_a(1).q = 7.0f;
        mod_pump::pump_c_a(1).dq_dzin = -0.5f;
        mod_pump::pump_c_a(1).dq_dzout = 0.25f;

        Array1<int32_t> face_pt_a(4), bdry_a(4);
        jobinit_q1d_f_con(mod_tepo::job_c, r, face_pt_a, bdry_a);
        jobinit_q1d_f_con_bdry(mod_tepo::job_c, r, face_pt_a, bdry_a, 4);
    }
    // Headwater stages at the two sections (the tailwater area lies below the crest).
    static void stages(float z_up, float z_dn) {
        mod_ccomp::z(1) = z_up;
        mod_ccomp::z(2) = z_dn;
        mod_storage::zsa(1) = 99.0f;
    }
};

// Free weir flow over [a, b] with the head h(x) = h0 + (h1 - h0) x / 100.
double piece_flow(double a, double b, double h0, double h1) {
    const double ha = h0 + (h1 - h0) * a / 100.0, hb = h0 + (h1 - h0) * b / 100.0;
    return coef * (b - a) * (std::pow(ha, 2.5) - std::pow(hb, 2.5)) / (2.5 * (ha - hb));
}

std::vector<double> values(const Array1<double>& a) { return std::vector<double>(a.data(), a.data() + a.size()); }

TEST(Q1dStructCompute, ThreePiecesAndAPumpTakeTheirFlows) {
    ComputeNet n;
    ComputeNet::stages(102.0f, 101.0f);
    HydraulicSetup& hs = n.r.hydraulics;
    for (auto* a : {&hs.latr_face.val, &hs.latr_face.dup, &hs.latr_face.ddn}) a->fill(1.0e6);  // stale values
    q1d_compute(n.control);

    const double pieces[3][2] = {{0, 30}, {30, 60}, {60, 100}};
    double total = 0.0;
    for (int k = 1; k <= 3; ++k) {
        const double q = piece_flow(pieces[k - 1][0], pieces[k - 1][1], 2.0, 1.0);
        total += q;
        EXPECT_REL(hs.latr_face.val(k), q, 1e-4) << k;
        // dq/dz of the headwater: the closed form's change with both sections raised
        const double dq = (piece_flow(pieces[k - 1][0], pieces[k - 1][1], 2.01, 1.01) -
                           piece_flow(pieces[k - 1][0], pieces[k - 1][1], 1.99, 0.99)) / 0.02;
        EXPECT_REL(hs.latr_face.dup(k), dq, 0.02) << k;
        EXPECT_ABS(hs.latr_face.ddn(k), 0.0, 1e-3) << k << ": free flow does not feel the tailwater";
    }
    // the pump's side holds the station's flow and derivatives, nothing else
    EXPECT_EQ(hs.latr_face.val(4), 7.0);
    EXPECT_EQ(hs.latr_face.dup(4), -0.5);
    EXPECT_EQ(hs.latr_face.ddn(4), 0.25);

    // results: the total and the face flows at the first and last headwater sections
    for (const l_weir_qvx* res : {&mod_qvx_best::l_weir_qvx_a(1), &mod_qvx_best::l_weir_qvx_best_a(1)}) {
        EXPECT_REL(res->flow_total, total, 1e-4);
        EXPECT_EQ(res->flow_hw_us, 40.0f);
        EXPECT_EQ(res->flow_hw_ds, 35.0f);
    }
    // the storage area takes the total as its inflow of the step
    const store_qvx& cur = mod_qvx_best::store_qvx_a(1);
    EXPECT_REL(cur.flow_net, total, 1e-4);
    EXPECT_REL(cur.flow_in, total, 1e-4);
    EXPECT_EQ(cur.flow_out, 0.0f);
    EXPECT_REL(mod_qvx_best::store_qvx_best_a(1).flow_net, total, 1e-4);

    // a second call at the same stages gives the same arrays (cleared before they are summed)
    const std::vector<double> q1 = values(hs.latr_face.val), d1 = values(hs.latr_face.dup),
                              t1 = values(hs.latr_face.ddn);
    q1d_compute(n.control);
    EXPECT_EQ(values(hs.latr_face.val), q1);
    EXPECT_EQ(values(hs.latr_face.dup), d1);
    EXPECT_EQ(values(hs.latr_face.ddn), t1);
}

TEST(Q1dStructCompute, NoStructuresChangeNothing) {
    ComputeNet n(false);
    mod_ibc::nibc = 0;
    HydraulicSetup& hs = n.r.hydraulics;
    const int32_t faces[] = {1};
    hydraulicsetup::sethydraulicsfacebdryfmrc(hs, hydraulicsetup::list_of(faces, 1));
    hs.fmrc_face.val(1) = 5.0;
    for (bool sw : {false, true}) {
        n.control.check_outer_conv = sw;
        q1d_compute(n.control);
        EXPECT_EQ(n.control.check_outer_conv, sw);
        EXPECT_EQ(hs.fmrc_face.val(1), 5.0);
    }
}

// A family whose free-flow curve rises from 0 at 100 ft to 1000 cfs at 110 ft (no submerged
// curves), on face 1 between end cell 3 (upstream) and reach cell 2.
struct ComputeFamily : ComputeNet {
    ComputeFamily() : ComputeNet(false) {
        mod_ibc::nibc = 2;
        varo_ibc::ibc_con.allocate(2);
        varo_ibc::ibc_con(1).ibc_kind = 2;  // another kind first: skipped
        varo_ibc::ibc_con(2).ibc_kind = 5;
        varo_ibc::ibc_con(2).ics_up = 1;
        varo_ibc::ibc_con(2).node_num = 1;
        varo_ibc::ibc_con(2).table_pt = 1;
        mod_qvx_best::ibc_qvx_a.allocate(2);
        mod_data::fam_rc_a.allocate(1);
        fam_rc& f = mod_data::fam_rc_a(1);
        f.num_free = 2;
        f.free_start = 2;
        f.free_elev(1) = 100.0f;
        f.free_elev(2) = 110.0f;
        f.free_flow(1) = 0.0f;
        f.free_flow(2) = 1000.0f;
        jobinit_q1d_f_con_ib(mod_tepo::job_c, r);
    }
    void at(double z_up, double z_dn, double qface) {
        r.engine.cellwsel(3) = z_up;
        r.engine.cellwsel(2) = z_dn;
        r.engine.faceflow(1) = qface;
    }
};

TEST(Q1dStructCompute, FamilyFaceFlowsAndTheOuterSwitch) {
    ComputeFamily n;
    HydraulicSetup& hs = n.r.hydraulics;
    ASSERT_EQ(hs.fmrc_faces.size(), 1);
    struct Case {
        double z_up, z_dn, qface;
        double q, d_up, d_dn;  // the face's flow and derivatives (hand values)
        bool sw;               // the switch after the call (false before)
    };
    const Case cases[] = {
        {105.0, 101.0, 500.0, 500.0, 100.0, 0.0, true},         // the solver's flow is the family's
        {105.0, 101.0, 500.0 * (1 - 0.0009), 500.0, 100.0, 0.0, true},   // within 0.1 %
        {105.0, 101.0, 500.0 * (1 - 0.002), 500.0, 100.0, 0.0, false},   // 0.2 % off
        {101.0, 105.0, -500.0, -500.0, 0.0, -100.0, true},      // downstream higher: reversed
        {101.0, 105.0, 500.0, -500.0, 0.0, -100.0, false},      // reversed, the solver's the other way
        {100.0, 99.0, 50.0, 0.0, 0.0, 0.0, true},               // headwater at the curve's foot: no flow
    };
    for (const Case& c : cases) {
        n.at(c.z_up, c.z_dn, c.qface);
        n.control.check_outer_conv = false;
        q1d_compute(n.control);
        EXPECT_ABS(hs.fmrc_face.val(1), c.q, 1e-3) << c.z_up << " " << c.z_dn << " " << c.qface;
        EXPECT_ABS(hs.fmrc_face.dup(1), c.d_up, 1e-3) << c.z_up << " " << c.z_dn;
        EXPECT_ABS(hs.fmrc_face.ddn(1), c.d_dn, 1e-3) << c.z_up << " " << c.z_dn;
        EXPECT_EQ(n.control.check_outer_conv, c.sw) << c.z_up << " " << c.z_dn << " " << c.qface;
        // the 1D unknowns of the boundary's two sections take the surfaces and the face flow
        EXPECT_EQ(mod_ccomp::z(1), static_cast<float>(c.z_up));
        EXPECT_EQ(mod_ccomp::z(2), static_cast<float>(c.z_dn));
        EXPECT_EQ(mod_ccomp::q(1), static_cast<float>(c.qface));
        EXPECT_EQ(mod_ccomp::dz(1), 0.0f);
    }
    // internal boundaries of other kinds only: the switch is set at every call, no value written
    varo_ibc::ibc_con(2).ibc_kind = 7;
    hs.fmrc_face.val(1) = 3.0;
    n.control.check_outer_conv = false;
    q1d_compute(n.control);
    EXPECT_TRUE(n.control.check_outer_conv);
    EXPECT_EQ(hs.fmrc_face.val(1), 0.0) << "cleared, not set";
}

TEST(Q1dStructCompute, UndefinedTotalEntersTheStorageAreaAsZero) {
    ComputeNet n(false);
    mod_data::store_a(1).con_q_a.allocate(2);
    mod_data::store_a(1).con_q_a(2) = 9.0f;
    for (auto* a : {&mod_qvx_best::store_qvx_a, &mod_qvx_best::store_qvx_best_a}) {
        (*a)(1).num_slot = 200;
        (*a)(1).slot_flow(2) = 9.0f;
        (*a)(1).flow_net = (*a)(1).flow_in = (*a)(1).flow_out = 9.0f;
    }
    q1d_store_inflow(mod_tepo::job_c, 1, 2, 3.4e38f);
    EXPECT_EQ(mod_data::store_a(1).con_q_a(2), 0.0f);
    for (auto* a : {&mod_qvx_best::store_qvx_a, &mod_qvx_best::store_qvx_best_a}) {
        EXPECT_EQ((*a)(1).slot_flow(2), 0.0f);
        EXPECT_EQ((*a)(1).flow_net, 0.0f);
    }
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_in, 0.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_out, 0.0f);
    // a defined total: the current record's inflow, the best record's inflow left as it was
    q1d_store_inflow(mod_tepo::job_c, 1, 2, 12.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_in, 12.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_best_a(1).flow_in, 9.0f);
}

// A side from the one reach cell of a closed reach out of the network (to-cell 0), with a flow
// of 12.5 cfs and derivatives by the surfaces of both its ends, over one 30 s step of the
// region (diffusion-wave and shallow-water equation sets): the rows linearise the side about the iterate, so the converged cell
// loses exactly the side's flow over the step (its volume balance), and the end outside the
// network takes no term.
TEST(Q1dStructCompute, SideLeavingTheNetworkIsSolved) {
    for (int solver_type : {1, 2}) {
        test::fv1d_network net;
        test::fv1d_reach a;
        a.cell_length = {100.0};
        net.reaches = {a};
        test::fv1d_channel ch;
        ch.z_up = {10.0};
        ch.slope = {0.0};
        solverregion1d::SolverRegion1D r;
        test::fill_region_geometry(r, net, ch);
        gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
        const int32_t cell = g.facecell_ds(1), side = g.nxsfaces + 1;
        g.nsides = 1;
        g.facecell_us.reallocate(side);
        g.facecell_ds.reallocate(side);
        g.facecell_us(side) = cell;
        g.facecell_ds(side) = 0;
        jobinit_q1d_f_con_sides(g, cell, 1, std::vector<int32_t>{side}, true);
        solvercontrol::SolverControl& c = r.control;
        c.solver_type = solver_type;
        c.init_type = 1;
        c.theta = 1.0;
        c.tol_inner = c.tol_outer = 1e-10;
        c.max_iter = 20;
        c.check_outer_conv = true;
        c.num_threads = 1;
        c.dt = 30.0;
        solverregion1d::initregionsolver(r);
        if (solver_type == 2) r.hydraulics.face_vel_start.fill(0.0);
        const int32_t sides[] = {side}, conns[] = {1};
        hydraulicsetup::sethydraulicsfacebdrylatr(r.hydraulics, hydraulicsetup::list_of(sides, 1),
                                                  hydraulicsetup::list_of(conns, 1));
        r.hydraulics.latr_face.val(1) = 12.5;
        r.hydraulics.latr_face.dup(1) = 5.0;
        r.hydraulics.latr_face.ddn(1) = -3.0;  // the outside end: no cell to act on
        for (int32_t k = 1; k <= g.ncells; ++k) r.hydraulics.wsel_start(k) = 12.0;
        solverregion1d::solveregion(r);
        const double dz = r.engine.cellwsel(cell) - 12.0;
        const double plan = g.cellarea(cell);  // 2000 ft^2
        EXPECT_REL(plan * dz, -12.5 * 30.0, 1e-9) << "the cell's volume balance, equation set " << solver_type;
    }
}

}  // namespace
}  // namespace wep
