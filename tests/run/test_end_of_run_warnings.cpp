// End-of-run warnings and the 2D volume table. Truth: the message sequences and the
// table lines of the listing, written out by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/end_of_run.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "state/network_unknowns.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_unsteady_fixture.h"
#include "test_util.h"

using namespace wep;

namespace {

std::string lines(const std::vector<std::string>& l) {
    std::string s;
    for (const std::string& x : l) s += x + "\n";
    return s;
}

const std::string note = "       (The extrapolation may have been caused by model instability)";

class EndOfRunWarnings : public ::testing::Test {
protected:
    void SetUp() override {
        units::close_all();
        reset_host_protocol();
        shared_blocks_reset();
        mod_misc::is_unstable = false;
        mod_misc::is_write_error_msg = false;
        mod_misc::is_write_warning_msg = false;
        mod_misc::is_xsec_extrapolated_ever = false;
        mod_ibc::nibc = 0;
        mod_storage::nsa = 0;
        mod_data::job_c_sav.num_i_weir = 0;
        mod_data::job_c_sav.num_l_weir = 0;
        mod_data::job_c_sav.num_reach = 0;
        mod_lw_un::rec_a.clear();
    }
    void TearDown() override { mod_lw_un::rec_a.clear(); }
    // The computation records of lateral structure k as the run left them.
    static lw_un_rec& run_record(int k) {
        if (mod_lw_un::rec_a.size() < static_cast<std::size_t>(k)) mod_lw_un::rec_a.resize(static_cast<std::size_t>(k));
        lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        s.is_set_up = true;
        return s;
    }
    // n lateral structures, structure s at node s (wrapping over the network's nodes).
    void lateral_structures(int n) {
        mod_data::job_c_sav.num_l_weir = n;
        mod_data::l_weir_i_a.allocate(n);
        for (int s = 1; s <= n; ++s) {
            mod_data::l_weir_i_a(s) = l_weir_i{};
            mod_data::l_weir_i_a(s).nsec = (s - 1) % static_cast<int>(mod_data::node_a.size()) + 1;
        }
    }
    // reaches of n sections each; node k = section k; stations 1000 * (n - i) in a reach.
    void network(int reaches, int n) {
        const int total = reaches * n;
        mod_data::job_c_sav.num_reach = reaches;
        mod_data::reach.allocate(reaches);
        mod_tepo::node2ics.allocate(total);
        mod_tepo::ics2node.allocate(total);
        mod_data::node_a.allocate(total);
        mod_misc::wsel_ext_ever_a.allocate(total);
        for (int r = 1; r <= reaches; ++r) {
            mod_data::reach(r).node_first = (r - 1) * n + 1;
            mod_data::reach(r).node_last = r * n;
            for (int i = 1; i <= n; ++i) {
                const int k = (r - 1) * n + i;
                mod_tepo::node2ics(k) = k;
                mod_tepo::ics2node(k) = k;
                node& nd = mod_data::node_a(k);
                nd = node{};
                nd.river_name = "Big Creek";
                nd.reach_name = "R" + std::to_string(r);
                nd.rs_text = std::to_string(1000 * (n - i));
                nd.node_name = "Weir " + std::to_string(k);
                mod_misc::wsel_ext_ever_a(k) = 3.4e38f;
            }
        }
    }
    test::CaptureOutput out;
};

TEST_F(EndOfRunWarnings, NothingExtrapolatedSendsOneEmptyLine) {
    network(1, 3);
    end_of_run_warnings();
    EXPECT_EQ(out.text(), "\n");
    EXPECT_FALSE(mod_misc::is_write_warning_msg);
    EXPECT_FALSE(mod_misc::is_write_error_msg);
}

// Sections 2-4 in a row and section 6 alone, stable run.
TEST_F(EndOfRunWarnings, RunsOfExtrapolatedSections) {
    network(1, 6);
    mod_misc::is_xsec_extrapolated_ever = true;
    for (int k : {2, 3, 4, 6}) mod_misc::wsel_ext_ever_a(k) = 101.0f;
    end_of_run_warnings();
    EXPECT_EQ(out.text(), lines({"", "FONT= RED BOLD", "", "*****  Warning!  Extrapolated above Cross Section Table at:  *****",
                                 "", "FONT= RED", "    Big Creek R1    from R.S.   4000  to  2000",
                                 "    Big Creek R1    R.S.   0", "FONT= NORMAL", ""}));
    EXPECT_TRUE(mod_misc::is_write_warning_msg);
}

// Twelve reaches extrapolated: an unstable run lists ten, then the limit line, and
// nothing else of the step; a stable run lists all twelve.
TEST_F(EndOfRunWarnings, MoreThanTenReachesOnlyWhenUnstable) {
    for (bool unstable : {true, false}) {
        SCOPED_TRACE(unstable);
        out.clear();
        network(12, 1);
        mod_misc::is_xsec_extrapolated_ever = true;
        mod_misc::is_unstable = unstable;
        for (int k = 1; k <= 12; ++k) mod_misc::wsel_ext_ever_a(k) = 1.0f;
        end_of_run_warnings();
        std::vector<std::string> want = unstable ? std::vector<std::string>{"", "FONT= RED", "",
                                                   "*****  Warning!  Extrapolated above Cross Section Table at:  *****", note, ""}
                                                 : std::vector<std::string>{"", "FONT= RED BOLD", "",
                                                   "*****  Warning!  Extrapolated above Cross Section Table at:  *****", "", "FONT= RED"};
        for (int r = 1; r <= (unstable ? 10 : 12); ++r) want.push_back("    Big Creek R" + std::to_string(r) + "    R.S.   0");
        if (unstable) {
            want.push_back("*****  Extrapolated in more than 10 Reaches:  *****");
        } else {
            want.push_back("FONT= NORMAL");
            want.push_back("");
        }
        EXPECT_EQ(out.text(), lines(want));
    }
}

// Fifteen flagged interior boundaries: eleven location lines, fifteen font blocks; the
// second one is a storage connector (blank river name).
TEST_F(EndOfRunWarnings, FifteenRatingCurvesListEleven) {
    network(1, 1);
    mod_ibc::nibc = 15;
    mod_misc::is_extrapolated_above_rating_curve_a.allocate(15);
    varo_ibc::ibc_con.allocate(15);
    for (int i = 1; i <= 15; ++i) {
        mod_misc::is_extrapolated_above_rating_curve_a(i) = true;
        ibc_con_rec& c = varo_ibc::ibc_con(i);
        c = ibc_con_rec{};
        c.river_name = i == 2 ? std::string(16, ' ') : "Big Creek       ";
        c.reach_name = "Upper           ";
        c.river_station = std::to_string(100 * i);
        c.con_name = "Link A          ";
    }
    end_of_run_warnings();
    std::vector<std::string> want{"", "FONT= RED BOLD",
                                  "*****  Error!  Extrapolated above/beyond Rating Curve (Bridge/Culvert/etc.)  *****", "",
                                  "FONT= RED", "FONT= RED", ""};
    for (int i = 1; i <= 15; ++i) {
        if (i <= 11)
            want.push_back(i == 2 ? "    Storage Connector   Link A"
                                  : "    At River   Big Creek      Reach   Upper      R.S.   " + std::to_string(100 * i));
        want.push_back("FONT= NORMAL");
    }
    EXPECT_EQ(out.text(), lines(want));
    EXPECT_TRUE(mod_misc::is_write_error_msg);
    EXPECT_FALSE(mod_misc::is_write_warning_msg);
}

TEST_F(EndOfRunWarnings, StorageAreaCurveUnstable) {
    network(1, 1);
    mod_storage::nsa = 2;
    mod_misc::is_unstable = true;
    mod_misc::is_extrapolated_above_store_a.allocate(2);
    mod_misc::is_extrapolated_above_store_a(1) = false;
    mod_misc::is_extrapolated_above_store_a(2) = true;
    mod_data::store_a.allocate(2);
    mod_data::store_a(2) = store{};
    mod_data::store_a(2).name = "Meadow";
    end_of_run_warnings();
    EXPECT_EQ(out.text(), lines({"", "FONT= RED", "*****  Warning!  Extrapolated beyond Storage VOL vs EL curve  *****", note,
                                 "", "    At Storage Area   Meadow", "FONT= NORMAL"}));
    EXPECT_TRUE(mod_misc::is_write_error_msg);
}

// Two inline structures: the first above its outlet curve, the second with a gate group
// whose curve was left below in water surface and above in opening, and again above
// its outlet curve (no second heading).
TEST_F(EndOfRunWarnings, InlineStructureHeadingsOnce) {
    network(1, 4);
    mod_data::job_c_sav.num_i_weir = 2;
    mod_data::i_weir_i_a.allocate(2);
    mod_data::gate_rating_curve_a.allocate(1);
    mod_data::gate_rating_curve_a(1) = gate_rating_curve{};
    mod_data::gate_rating_curve_a(1).is_below_wsel = true;
    mod_data::gate_rating_curve_a(1).is_above_open = true;
    for (int s = 1; s <= 2; ++s) {
        i_weir_i& iw = mod_data::i_weir_i_a(s);
        iw = i_weir_i{};
        iw.nsec = s + 1;
        iw.is_rc = true;
        iw.is_rc_above = true;
    }
    i_weir_i& iw = mod_data::i_weir_i_a(2);
    iw.is_gate = true;
    iw.num_gate = 1;
    iw.gate(1).is_gate_rc = true;
    iw.gate(1).gate_rc_pt = 1;
    iw.gate(1).name = "Sluice";
    end_of_run_warnings();
    EXPECT_EQ(out.text(),
              lines({"",  // step 1: nothing extrapolated
                     "FONT= RED", "*****  Warning!  Water surface values above Inline Structure rating curve  *****", "",
                     "FONT= BLACK", "Above Outlet Curve at River   Big Creek      Reach   R1      R.S.   2000", "",
                     "Above Outlet Curve at River   Big Creek      Reach   R1      R.S.   1000", "",
                     "FONT= RED", "*****  Warning!  Water surface values below Inline Structure gate rating curve  *****",
                     "The gate water surface values start above the gate inlet.", "", "FONT= BLACK",
                     "FONT= RED", "*****  Warning!  Gate opening values above Inline Structure gate rating curve  *****",
                     "The gate opening values do not go up to the maximum gate opening", "", "FONT= BLACK",
                     "Water Surface below Gate Curve at River   Big Creek      Reach   R1      R.S.   1000     Gate  Sluice", "",
                     "Gate Opening above Gate Curve at River   Big Creek      Reach   R1      R.S.   1000     Gate  Sluice", ""}));
}

// Lateral structures: one heading for the whole step (the outlet problem of structure 1
// comes first, so the gate problems of structure 2 are listed under it); flow flags from
// the structure hydraulics; a headwater off the reaches is named by its structure name.
TEST_F(EndOfRunWarnings, LateralStructuresShareOneHeading) {
    network(1, 4);
    lateral_structures(2);
    mod_data::gate_rating_curve_a.allocate(1);
    mod_data::gate_rating_curve_a(1) = gate_rating_curve{};
    mod_data::gate_rating_curve_a(1).is_above_wsel = true;
    mod_data::gate_rating_curve_a(1).is_below_open = true;
    l_weir_i& a = mod_data::l_weir_i_a(1);
    a.is_rc = true;
    a.is_rc_above = true;
    run_record(1).comp.rc.is_q_low = true;
    run_record(2);
    l_weir_i& b = mod_data::l_weir_i_a(2);
    b.is_hw_2d = true;
    b.num_gate = 2;
    b.gate(2).is_gate_rc = true;
    b.gate(2).gate_rc_pt = 1;
    b.gate(2).name = "Radial";
    mod_misc::is_unstable = true;
    lateral_structure_warnings();
    EXPECT_EQ(out.text(),
              lines({"FONT= RED",
                     "*****  Warning!  Water surface (or gate openings) values beyond Lateral Structure rating curve  *****",
                     "       (This may have been caused by model instability)", "", "FONT= BLACK",
                     "Above Outlet Curve at River   Big Creek      Reach   R1      R.S.   3000", "",
                     "Q below Outlet Curve at River   Big Creek      Reach   R1      R.S.   3000", "",
                     "Water Surface above Gate Curve at Hydraulic Structure   Weir 2     Gate  Radial", "",
                     "Gate Opening below Gate Curve at Hydraulic Structure   Weir 2     Gate  Radial", ""}));
}

// A gate problem alone on a reach: the lateral/hydraulic heading and the river location.
// Zero weir coefficients: the first nine are listed, the tenth ends the listing.
TEST_F(EndOfRunWarnings, LateralGateCurveAndZeroCoefficients) {
    network(1, 4);
    lateral_structures(11);
    mod_data::gate_rating_curve_a.allocate(1);
    mod_data::gate_rating_curve_a(1) = gate_rating_curve{};
    mod_data::gate_rating_curve_a(1).is_below_wsel = true;
    l_weir_i& a = mod_data::l_weir_i_a(3);
    a.num_gate = 1;
    a.gate(1).is_gate_rc = true;
    a.gate(1).gate_rc_pt = 1;
    a.gate(1).name = "Sluice";
    for (int k = 1; k <= 11; ++k) run_record(k).st.c.is_no_weir = true;
    lateral_structure_warnings();
    std::vector<std::string> expect = {
        "FONT= RED",
        "*****  Warning!  Water surface (or gate openings) values beyond Lateral/Hydraulic Structure rating curve  *****",
        "", "FONT= BLACK",
        "Water Surface below Gate Curve at River   Big Creek      Reach   R1      R.S.   1000     Gate  Sluice", "",
        "FONT= RED", "*****  Warning!  Water surface high enough for potential Lateral Structure flow  *****",
        "But the Lateral Structure(s) have a zero (or invalid) weir coefficient", ""};
    const char* stations[] = {"3000", "2000", "1000", "0"};
    for (int s = 1; s <= 9; ++s) {
        const int k = (s - 1) % 4 + 1;
        expect.push_back(std::string("Big Creek      Reach   R1      R.S.   ") + stations[k - 1] + "Weir " +
                         std::to_string(k));
        expect.push_back("");
    }
    expect.push_back("FONT= RED");
    expect.push_back("More than 10 Lateral Structures...");
    EXPECT_EQ(out.text(), lines(expect));
}

// A structure evaluated at an iteration whose headwater (104 at section 1 over a crest at
// 100) stands above the last stage (102) of its outlet rating curve while its weir has a zero
// coefficient: the run ends with the outlet-curve warning and the zero-coefficient warning
// for it. A second structure, evaluated below its crest and inside its curve, stays silent.
TEST_F(EndOfRunWarnings, LateralFlagsFromTheStructuresEvaluation) {
    network(1, 4);
    lateral_structures(2);
    for (auto* a : {&mod_ccomp::z, &mod_ccomp::dz, &mod_ccomp::q, &mod_ccomp::dq}) a->allocate_fill(1, 4, 0.0f);
    mod_storage::zsa.allocate_fill(1, 1, 99.0f);
    mod_storage::dzsa.allocate_fill(1, 1, 0.0f);
    mod_time::is_warmup = false;
    iw_un_env env = test::with_run_clock<iw_un_env>();
    const float stage[] = {104.0f, 99.5f};
    for (int k = 1; k <= 2; ++k) {
        l_weir_i& rec = mod_data::l_weir_i_a(k);
        rec.is_hw_ws() = true;
        rec.nlw = k;
        rec.is_rc = rec.is_rc_weir() = true;  // the curve works beside the weir
        rec.is_rc_elmin = true;             // keyed on the headwater stage
        rec.num_rc = 2;
        rec.rc_elev(1) = 99.0f;
        rec.rc_elev(2) = 102.0f;
        rec.rc_q(1) = 0.0f;
        rec.rc_q(2) = 40.0f;
        lw_un_rec& s = run_record(k);
        test::two_section_setup(s, 100.0f);
        s.su.lrc_sta = 50.0f;
        lw_un_records(rec, s);
        s.weir.coef = 0.0f;
        mod_ccomp::z(1) = mod_ccomp::z(2) = stage[k - 1];
        wl_un_get_wsel(1.0f, 0.0f, 0.0f, rec, s, env);
        wl_un2(0, 0.0f, 60.0f, rec, s, step_clock_of_step());
    }
    lateral_structure_warnings();
    EXPECT_EQ(out.text(),
              lines({"FONT= RED",
                     "*****  Warning!  Water surface (or gate openings) values beyond Lateral Structure rating curve  *****",
                     "", "FONT= BLACK", "Above Outlet Curve at River   Big Creek      Reach   R1      R.S.   3000", "",
                     "FONT= RED", "*****  Warning!  Water surface high enough for potential Lateral Structure flow  *****",
                     "But the Lateral Structure(s) have a zero (or invalid) weir coefficient", "",
                     "Big Creek      Reach   R1      R.S.   3000Weir 1", ""}));
}

// US units: volumes in acre-feet; an area with inflow relative to inflow plus loss; an
// area without inflow relative to its ending volume; one dry and without inflow: 0.
TEST(Q2dVolumeTable, LayoutAndPercentError) {
    test::TempDir dir;
    shared_blocks_reset();
    units::close_all();
    const std::string path = dir.file("out.txt");
    units::open(16, path, UnitForm::text, OpenStatus::replace);
    cio.unit_out() = 16;
    mod_data::is_metric = false;
    const double af = 43560.0;
    write_q2d_volume_table({{"Bay", 10 * af, 12.5 * af, 5 * af, 3 * af},
                            {"Pond", 0.0, 4 * af, 0.0, 0.0},
                            {"Dry", 0.0, 0.0, 0.0, 0.0}});
    units::close_all();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string blank16(16, ' ');
    const std::string want = lines({"", "", "",
                                    std::string(17, ' ') + "Volume Accounting for 2D Flow Area in Acre Feet" + std::string(17, ' '),
                                    "",
                                    "           2D Area    Starting Vol      Ending Vol      Cum Inflow     Cum Outflow"
                                    "           Error   Percent Error",
                                    "           *******    ************      **********      **********     ***********"
                                    "           *****    ************",
                                    "", "",
                                    "  Bay                       10.000           12.50           5.000           3.000"
                                    "          0.5000          10.000",
                                    // 4 af gained without inflow: error 4 af, 100 % of the ending volume
                                    "  Pond            " + blank16 + "           4.000" + blank16 + blank16 +
                                        "           4.000          100.00",
                                    "  Dry             " + blank16 + blank16 + blank16 + blank16 + blank16 + blank16});
    EXPECT_EQ(ss.str(), want);
}

}  // namespace
