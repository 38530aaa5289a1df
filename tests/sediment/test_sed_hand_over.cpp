// The hand-over of a section's load to the next section in the sweep, without and with the
// suspended-sediment solver (truth: the source and carried-mass formulas by hand: a source
// is tons x 2000 / (seconds x lb/ft3), the carried mass c Q rho / 2000 x seconds).
#include <gtest/gtest.h>

#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "sediment/sed_sweep.h"
#include "sediment/skyseddata.h"
#include "state/mod_hdf_sed.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

namespace sk = skyseddata;

struct SedHandOver : ::testing::Test {
    sed_con_rec con;
    sed_xs sx;
    sed_t_mass_rec tm;
    void SetUp() override {
        reset_model_state();
        // one reach of three rows: area 10 ft2, flow 5 cfs, 100 ft apart
        mod_cbnd::alloc_cbnd(1);
        mod_cbnd::nrch = 1;
        mod_cbnd::icsu(1) = 1;
        mod_cbnd::icsd(1) = 3;
        mod_ccomp::q.allocate_fill(1, 3, 5.0f);
        mod_ccomp::length_weighted_a.allocate_fill(1, 3, 100.0f);
        sk::section_hydraulics = [](int32_t, float& a, float& v, float& cv) {
            a = cv = 10.0f;
            v = 0.1f;
        };
        mod_ibc::node2ics.allocate(3);
        for (int i = 1; i <= 3; ++i) mod_ibc::node2ics(i) = i;
        con.dt = 1.0f;  // hours
        con.class_first = con.class_last = 9;
        mod_sed::unit_weight_lbs_a(9) = 100.0f;
        mod_hdf_output::hdf_sed_concentration_a.allocate(3, 2);
        sk::initskysedgeom(1);
        sk::initskysedconc();
        sk::setconcxs(2, 1, 0.001f);
        sx.ics = 2;  // the node of row 2
        tm.mass_in_a(9) = 2.0f;
        tm.mass_out_a(9) = 5.0f;
        tm.mass_out_a(21) = 5.0f;
    }
    void TearDown() override { reset_model_state(); }
};

TEST_F(SedHandOver, WithoutTheSolverTheOutflowGoesOn) {
    sed_seg_hand_over(con, sx, tm);
    EXPECT_EQ(tm.mass_in_a(9), 5.0f);
    EXPECT_EQ(tm.mass_in_a(21), 5.0f);
    EXPECT_EQ(tm.mass_out_a(9), 0.0f);
}

// The first of the step's two passes, a trial that sets the solver's sources: the source is
// the section's net supply, the carried mass what the row passes at its last concentration.
TEST_F(SedHandOver, ThroughTheSolver) {
    sk::is_adv_dif_transport = true;
    // carried: c Q rho / 2000 x 3600 s = 0.001 x 5 x 100 / 2000 x 3600 = 0.9 tons
    sed_seg_hand_over(con, sx, tm, true);  // the trial pass
    EXPECT_REL(sk::srcexs(2, 1), (5.0 - 2.0) / 3600.0 / 100.0 * 2000.0, 1e-6);
    EXPECT_REL(tm.mass_in_a(9), 0.9, 1e-5);
    EXPECT_EQ(tm.mass_out_a(9), 0.0f);
    // the result in mg/l: 0.001 ft3 of deposit at 100 lb/ft3 in a ft3 of water is 0.1 lb/ft3,
    // 1601.85 mg/l (1 lb = 453592.37 mg, 1 ft3 = 28.316847 l)
    EXPECT_REL(mod_hdf_output::hdf_sed_concentration_a(2, 1), 0.1 * 453592.37 / 28.316847, 1e-5);
    EXPECT_EQ(mod_hdf_output::hdf_sed_concentration_a(2, 2), mod_hdf_output::hdf_sed_concentration_a(2, 1));  // the total of one class
    // an inner section with a lateral load: what entered it came through the solver's rows
    // above, so only its net supply is a source (the whole outflow would count the entering
    // mass twice)
    sx.is_load_bc = true;
    tm.mass_in_a(9) = 2.0f;
    tm.mass_out_a(9) = 5.0f;
    sed_seg_hand_over(con, sx, tm, true);  // the trial pass
    EXPECT_REL(sk::srcexs(2, 1), (5.0 - 2.0) / 3600.0 / 100.0 * 2000.0, 1e-6);
    EXPECT_REL(tm.mass_in_a(9), 0.9, 1e-5);
    // the first row of the reach, a network head, takes nothing from other rows: the whole
    // outflow of its section is its source
    sx.ics = 1;
    tm.mass_in_a(9) = 2.0f;
    tm.mass_out_a(9) = 5.0f;
    sed_seg_hand_over(con, sx, tm, true);  // the trial pass
    EXPECT_REL(sk::srcexs(1, 1), 5.0 / 3600.0 / 100.0 * 2000.0, 1e-6);
    // a section without a computational index passes nothing and sets no source
    sx.ics = 0;
    sk::initskysedstep();
    tm.mass_out_a(9) = 5.0f;
    sed_seg_hand_over(con, sx, tm, true);  // the trial pass
    EXPECT_EQ(tm.mass_in_a(9), 0.0f);
    EXPECT_EQ(sk::srcexs(2, 1), 0.0f);
}

// The second pass, after the solver's step of 3600 s: the row takes its concentration from
// what the section lets pass (5 tons, 0.027778 ft3/s of deposit at 100 lb/ft3) and what it
// held (c_old 0.001 in A L = 10 x 100 ft3). Truth, by hand: c = (c_old A L / dt + supply) /
// (A L / dt + Q) = (2.7778e-4 + 0.027778) / (0.27778 + 5) = 0.0053158; the carried mass
// c Q rho / 2000 x dt = 4.7842 tons; the row's water gains what the section let pass less
// what it carried on: (c - c_old) A L rho / 2000 = 5 - 4.7842 tons.
TEST_F(SedHandOver, SecondPassRowTakesWhatTheSectionLetsPass) {
    sk::is_adv_dif_transport = true;
    sk::initskysedstep();
    sk::solveskysedstep(3600.0f);
    sed_seg_hand_over(con, sx, tm);
    const double c = (0.001 * 1000.0 / 3600.0 + 5.0 * 2000.0 / 3600.0 / 100.0) / (1000.0 / 3600.0 + 5.0);
    EXPECT_REL(sk::getconcxs(2, 1), c, 1e-5);
    EXPECT_REL(tm.mass_in_a(9), c * 5.0 * 100.0 / 2000.0 * 3600.0, 1e-5);
    EXPECT_REL((sk::getconcxs(2, 1) - 0.001) * 1000.0 * 100.0 / 2000.0, 5.0 - tm.mass_in_a(9), 1e-5);
    // the rows below that no section supplies follow: row 3 takes what row 2 passed
    sk::setsectionrows({1, 2});
    tm.mass_out_a(9) = 5.0f;
    tm.mass_in_a(9) = 2.0f;
    sk::solveskysedstep(3600.0f);
    sed_seg_hand_over(con, sx, tm);
    EXPECT_TRUE(sk::is_row_done(3));
    EXPECT_REL(tm.mass_in_a(9), sk::getpassedxs(3, 1) * 100.0f / 2000.0f * 3600.0f, 1e-6);
}

}  // namespace
}  // namespace wep
