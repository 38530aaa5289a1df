// Volume accounting: the number fields of the printed tables, the step volumes of the
// external boundaries and lateral inflows (hand-computed), the storage-connection test
// and the balance tables of a run with hydrograph inflows only.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "coupling/q1d_solve.h"
#include "run/run_sequence.h"
#include "run/volume_accounting.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock_fixture.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace wep;

// Decimals by magnitude of the signed value: the fields of the three tables.
TEST(VolumeAccounting, NumberFieldsChooseTheirDecimalsByValue) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {1500.25, "           1500."}, {123.45, "           123.5"}, {12.345, "           12.35"},
        {1.5, "           1.500"},    {0.5, "          0.5000"},  {0.05, "         0.05000"},
        {0.001, "        0.001000"},  {-3.5, "       -3.500000"}, {1.0e20, "****************"},
    };
    for (const Case& c : cases) EXPECT_EQ(final_volume_accounting_ch(c.x), c.text) << c.x;
}

// The higher of the two stages decides, against its own bottom.
TEST(VolumeAccounting, StorageConnectionPassesFlowWhenTheHigherStageIsAboveItsBottom) {
    EXPECT_TRUE(lsa_flow(10.0f, 5.0f, 8.0f, 9.0f));
    EXPECT_FALSE(lsa_flow(10.0f, 11.0f, 8.0f, 0.0f));
    EXPECT_TRUE(lsa_flow(7.0f, 8.0f, 9.0f, 8.5f));
    EXPECT_FALSE(lsa_flow(7.0f, 0.0f, 9.0f, 9.0f));
    EXPECT_FALSE(lsa_flow(9.0f, 9.0f, 9.0f, 0.0f));  // equal stages: the first decides
}

namespace {

// One reach, nodes 1..3, upstream and downstream ends external.
void one_reach_state() {
    mod_cbnd::nrch = 1;
    mod_cbnd::nodeu.allocate(1);
    mod_cbnd::noded.allocate(1);
    mod_cbnd::nodeu(1) = 1;
    mod_cbnd::noded(1) = 3;
    mod_data::reach.allocate(1);
    mod_data::reach(1) = reach{};
    mod_data::reach(1).is_ext_us = true;
    mod_data::reach(1).is_ext_ds = true;
    mod_ccomp::q.allocate(3);
    mod_ccomp::dq.allocate(3);
    mod_data::is_no_1d_xsec = false;
    mod_qvx_best::num_l_weir_qvx = 0;
    mod_qvx_best::num_pump_qvx = 0;
    mod_qvx_best::num_gw_qvx = 0;
    cvol_act = cvol_act_t{};
    mod_un_data::qltot = 0.0f;
    mod_un_data::d_q_reach_hydro_lat = 0.0;
    mod_un_data::d_q_sa_hydro = 0.0;
    mod_un_data::d_vol_reach_hydro_lat = 0.0;
    mod_un_data::d_vol_sa_hydro = 0.0;
    mod_un_data::qgw_total_d = 0.0;
}

}  // namespace

// Boundary volumes are the theta-weighted mean of start and end flow times the step.
TEST(VolumeAccounting, StepVolumesOfExternalEndsAndLateralInflows) {
    one_reach_state();
    c_job_cont.dt_sec = 600.0f;
    c_job_cont.theta = 0.6f;
    mod_time::d_time_delta = 600.0 / 3600.0;
    mod_ccomp::q(1) = 1000.0f;  // end of step; start was 800
    mod_ccomp::dq(1) = 200.0f;
    mod_ccomp::q(3) = 500.0f;  // steady
    mod_ccomp::dq(3) = 0.0f;
    mod_un_data::qltot = 43.56f;
    mod_un_data::d_q_reach_hydro_lat = 43.56;
    mod_un_data::d_q_sa_hydro = 10.0;

    inflow_accounting(test::clock_as_stored());
    inflow_accounting(test::clock_as_stored());

    // upstream: (800 + 0.6*200) * 600 / 43560 per step
    EXPECT_TRUE(test::near(cvol_act.tqus, 2.0 * 920.0 * 600.0 / 43560.0, 1e-6));
    EXPECT_TRUE(test::near(cvol_act.tqds, 2.0 * 500.0 * 600.0 / 43560.0, 1e-6));
    EXPECT_TRUE(test::near(cvol_act.tqlat, 2.0 * 0.6, 1e-6));  // 43.56 cfs for 600 s = 0.6 acre-ft
    EXPECT_TRUE(test::near(mod_un_data::d_vol_reach_hydro_lat, 2.0 * 43.56 * 600.0, 1e-9));  // ft3 during the run
    EXPECT_TRUE(test::near(mod_un_data::d_vol_sa_hydro, 2.0 * 10.0 * 600.0, 1e-9));
}

// A model without cross sections (reach terms 0) and without storage areas: the balance
// is the hydrograph inflow with nothing stored, so the error is minus the inflow.
TEST(VolumeAccounting, BalanceAndTablesOfAModelWithoutStorage) {
    one_reach_state();
    mod_data::is_no_1d_xsec = true;
    mod_cbnd::nrch = 0;
    mod_storage::nsa = 0;
    mod_data::job_c_sav.num_store = 0;
    mod_data::is_metric = false;
    mod_un_data::d_vol_reach_hydro_lat = 43560.0 * 2.5;  // ft3
    mod_un_data::d_vol_sa_hydro = 0.0;
    cvol_act.tqus = 7.0;  // cleared: no cross sections

    test::TempDir dir;
    units::close_all();
    const std::string path = dir.file("out.txt");
    units::open(16, path, UnitForm::text, OpenStatus::replace);
    cio.unit_out() = 16;
    final_volume_accounting(nullptr, q1d_step_state{});
    units::close_all();
    cio.unit_out() = 0;

    EXPECT_DOUBLE_EQ(cvol_act.tqus, 0.0);
    EXPECT_DOUBLE_EQ(cvol_act.tqlat, 2.5);
    EXPECT_DOUBLE_EQ(mod_un_data::vol_act_err_d, -2.5);
    EXPECT_DOUBLE_EQ(mod_un_data::vol_acc_err_per_d, 100.0);

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[3], std::string(17, ' ') + "Volume Accounting in Acre Feet");
    EXPECT_EQ(lines[5], std::string(26, ' ') + " External Boundary Flux of Water");
    EXPECT_EQ(lines[7].substr(0, 34), "         US Inflow       Lat Hydro");
    // US Inflow blank (0), Lat Hydro 2.5 with three decimals, the rest blank.
    EXPECT_EQ(lines[9], "  " + std::string(16, ' ') + "           2.500" + std::string(96, ' '));
    EXPECT_EQ(lines[20], std::string(18, ' ') + "       -2.500000" + "          100.00");
}
