// Step listings of the text output file: extension warnings and the diagnostics listing,
// against lines written out by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "run/step_listings.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;

namespace {

// Blanks that stand for padding or empty columns in the expected text. The count must not be
// negative, as the cast to an unsigned size would turn it into a huge length.
std::string b(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Each entry is closed with a newline, so an empty entry stands for an empty line of the listing,
// also at the start or the end of the list.
std::string lines(const std::vector<std::string>& l) {
    std::string s;
    for (const std::string& x : l) s += x + "\n";
    return s;
}

// The listings read global model state and write to a file unit, so each test sets the state,
// calls one writer and compares the whole file with text(). Settings a test leaves alone come from
// SetUp, not from the test before it.
class StepListings : public ::testing::Test {
protected:
    void SetUp() override {
        units::close_all();
        // The resets run before the assignments below, so that they cannot undo what SetUp puts
        // into the shared blocks.
        shared_blocks_reset();
        step_listings_reset();
        path_ = dir_.file("out.txt");
        units::open(16, path_, UnitForm::text, OpenStatus::replace);
        cio.unit_out() = 16;
        mod_un_con::is_bco_print = true;
        mod_misc::is_unstable = false;
        mod_misc::is_xsec_extrapolated_best = mod_misc::is_xsec_extrapolated_ever = false;
        mod_misc::is_wsel_below_invert = false;
        mod_misc::n_is_wsel_below_invert = 0;
        mod_data::is_q1d = false;
        // With factors of one the printed numbers equal the stored ones; the metric test overrides
        // the length factor.
        mod_data::si_feet = mod_data::si_cfs = 1.0f;
        mod_storage::nsa = 0;
        hy_tepo::num_hy = 0;
        // The extension warnings print this clock: hour 9.5 appears as 09:30:00.
        c_job_cont.month = 3;
        c_job_cont.day = 5;
        c_job_cont.year = 2021;
        c_job_cont.hour = 9.5;
    }
    // reaches of n sections; node = section; stations 100 * (n - i).
    void network(int reaches, int n) {
        // Nodes are numbered through all reaches: with network(2, 8) the second reach holds nodes
        // 9 to 16, and its first node has station 100 * (8 - 1) = 700. Stations fall from the
        // first node of a reach to the last, which has station 0.
        const int total = reaches * n;
        mod_data::job_c_sav.num_reach = reaches;
        mod_data::reach.allocate(reaches);
        mod_tepo::node2ics.allocate(total);
        mod_tepo::ics2node.allocate(total);
        mod_data::node_a.allocate(total);
        mod_ccomp::z.allocate(total);
        mod_ccomp::q.allocate(total);
        mod_ccomp::vavg.allocate(total);
        // 3.4e38 marks a section without a recorded level. The record keeps the lower of two
        // levels, so a first real level replaces it. The loop goes over pointers because an
        // initializer list of arrays would hold copies.
        for (Array1<float>* a : {&mod_misc::wsel_ext_best_a, &mod_misc::wsel_ext_ever_a, &mod_misc::wsel_below_a})
            a->allocate_fill(1, total, 3.4e38f);
        for (int r = 1; r <= reaches; ++r) {
            mod_data::reach(r).node_first = (r - 1) * n + 1;
            mod_data::reach(r).node_last = r * n;
            for (int i = 1; i <= n; ++i) {
                const int k = (r - 1) * n + i;
                // Node and section numbers are made equal, so the tests can index either kind of
                // array with the same k.
                mod_tepo::node2ics(k) = mod_tepo::ics2node(k) = k;
                node& nd = mod_data::node_a(k);
                nd = node{};
                nd.river_name = "Creek";
                nd.reach_name = "R" + std::to_string(r);
                nd.rs_text = std::to_string(100 * (n - i));
            }
        }
    }
    // The units are closed first so that buffered output is in the file before it is read. Unit 16
    // is closed from then on, so a test calls this once, after its last write.
    std::string text() {
        units::close_all();
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    test::TempDir dir_;
    std::string path_;
};

// Sections 3, 4, 5 and 8 of a reach; the first section of the next reach is marked too
// but its run does not join the previous reach's last section.
TEST_F(StepListings, ExtrapolatedRunsAndEverRecord) {
    // Nodes 8 and 9 have consecutive numbers but lie in different reaches, which is what tests the
    // break between runs.
    network(2, 8);
    mod_misc::is_xsec_extrapolated_best = true;
    // Node 4 gets 104 in this step but already holds 50, so it must keep 50, while node 3 goes
    // from the marker to 103.
    mod_misc::wsel_ext_ever_a(4) = 50.0f;
    for (int k : {3, 4, 5, 8, 9}) mod_misc::wsel_ext_best_a(k) = 100.0f + static_cast<float>(k);
    write_extension_warnings(0);
    EXPECT_TRUE(mod_misc::is_xsec_extrapolated_ever);
    EXPECT_EQ(mod_misc::wsel_ext_ever_a(3), 103.0f);
    EXPECT_EQ(mod_misc::wsel_ext_ever_a(4), 50.0f);  // the lower one stays
    EXPECT_EQ(mod_misc::wsel_ext_ever_a(6), 3.4e38f);
    const std::string r1 = "  in River/Reach Creek           R1              ";
    const std::string r2 = "  in River/Reach Creek           R2              ";
    // The 35 blanks are as wide as the "to R.S. ... W.S. = ..." part of a range line, so the river
    // and reach stay in the same column for a single section.
    EXPECT_EQ(text(), lines({"",
                             "WARNING! at 3/ 5/2021 at Time  09:30:00    Extrapolated above the top of the property table at XSEC(S): ",
                             "From R.S. 500      W.S. =    103.00  to R.S. 300      W.S. =    105.00" + r1,
                             "At   R.S. 0        W.S. =    108.00" + b(35) + r1,
                             "At   R.S. 700      W.S. =    109.00" + b(35) + r2, ""}));
}

// An unstable step: the run-long record is not touched and nothing but the rating-curve
// warning is written.
TEST_F(StepListings, UnstableStepListsOnlyRatingCurves) {
    // Both section warnings are switched on and node 1 carries a level, so their absence from the
    // file can only come from the unstable flag.
    network(1, 3);
    mod_misc::is_unstable = true;
    mod_misc::is_xsec_extrapolated_best = true;
    mod_misc::is_wsel_below_invert = true;
    mod_misc::wsel_ext_best_a(1) = 100.0f;
    mod_qvx_best::ibc_qvx_best_a.allocate(2);
    mod_qvx_best::ibc_qvx_best_a(1) = ibc_qvx{};
    mod_qvx_best::ibc_qvx_best_a(2) = ibc_qvx{};
    // Only the second of the two records is marked. Its node 2 has station 100 * (3 - 2) = 100,
    // the one location expected in the list.
    mod_qvx_best::ibc_qvx_best_a(2).is_extrapolated = true;
    mod_qvx_best::ibc_qvx_best_a(2).node = 2;
    write_extension_warnings(2);
    EXPECT_FALSE(mod_misc::is_xsec_extrapolated_ever);
    EXPECT_EQ(mod_misc::wsel_ext_ever_a(1), 3.4e38f);
    EXPECT_EQ(mod_misc::n_is_wsel_below_invert, 0);
    EXPECT_EQ(text(), lines({"", "WARNING! at 3/ 5/2021 at Time  09:30:00    Extrapolated above rating curves at: ",
                             "    Creek           R1              100     "}));
}

TEST_F(StepListings, BelowInvertInMetric) {
    network(1, 3);
    // The stored levels stay in feet and are converted on output: 100 becomes 30.48 and 200
    // becomes 60.96.
    mod_data::si_feet = 0.3048f;
    mod_misc::is_wsel_below_invert = true;
    mod_misc::wsel_below_a(1) = 100.0f;
    mod_misc::wsel_below_a(2) = 200.0f;
    write_extension_warnings(0);
    // Two sections are below the invert, yet the count rises by one for the call.
    EXPECT_EQ(mod_misc::n_is_wsel_below_invert, 1);
    EXPECT_EQ(text(), lines({"", "WARNING!  Water surface during matrix solution returned lower than cross invert at XSEC(S):",
                             "(Adding a pilot channel or increasing the minimum flow might help)",
                             "From R.S. 200      W.S. =     30.48  to R.S. 100      W.S. =     60.96"
                             "  in River/Reach Creek           R1              ",
                             ""}));
}

// 13 locations of one reach (5 rows: 5, 5 and 3 entries) and one location alone in the
// next reach under its own heading; flows of 12000 switch to whole numbers.
TEST_F(StepListings, DiagnosticsRowsAndHighFlow) {
    // The 13 entries run down the columns: the first row holds entries 1, 6 and 11, the third 3, 8
    // and 13, and the last two rows have no third entry. Entry 14 is the first node of the second
    // reach.
    network(2, 13);
    hy_tepo::num_hy = 14;
    hy_tepo::hy_tepo_a.allocate(14);
    for (int c = 1; c <= 13; ++c) hy_tepo::hy_tepo_a(c) = c;
    hy_tepo::hy_tepo_a(14) = 14;
    for (int k = 1; k <= 26; ++k) {
        mod_ccomp::z(k) = 100.0f + static_cast<float>(k);
        mod_ccomp::q(k) = 12000.0f;
        mod_ccomp::vavg(k) = 2.5f;
    }
    mod_ccomp::q(14) = 500.0f;
    c_job_cont.is_detail_step = true;
    // The heading of this listing takes its date and hour from these end-of-step values, hence
    // 10:00:00 and not the 09:30:00 of the warnings.
    mod_time::year_end = 2021;
    mod_time::month_end = 3;
    mod_time::day_of_month_end = 5;
    mod_time::d_hour_of_day_end = 10.0;
    listing_switches sw;
    w_diagnostics(sw, 2.0f, 3, c_job_cont.dt_sec);
    // One expected entry, 8 + 10 + 9 + 7 + 2 = 36 characters wide, which is why b(36) stands for a
    // missing one. The station is worked out from the place within the reach: node 14 gives place
    // 1 and station 1200.
    const auto entry = [](int k, bool high) {
        const std::string rs = std::to_string(100 * (13 - ((k - 1) % 13 + 1)));
        return b(8 - static_cast<int>(rs.size())) + rs + fmt::F(100.0 + k, 10, 2) +
               (high ? std::string("   12000.") : std::string("   500.00")) + "   2.50" + "  ";
    };
    std::string head;
    for (int i = 0; i < 3; ++i) head += "Riv. Station     Z        Q      V        ";
    std::vector<std::string> want{"", b(6) + "COMPUTED STAGES AND DISCHARGES AT T =      2.0000 HOURS -  3/ 5/2021 AT TIME  10:00:00",
                                  "", b(15) + "Creek            R1              ", "", head};
    for (int i = 1; i <= 5; ++i)
        want.push_back(entry(i, true) + b(6) + entry(5 + i, true) + b(6) + (10 + i <= 13 ? entry(10 + i, true) : b(36)));
    want.insert(want.end(), {"", b(15) + "Creek            R2              ", "", head});
    // the high-flow switch stays on above 1000 (500 < 1000: off again)
    want.push_back(entry(14, false) + b(6) + b(36) + b(6) + b(36));
    EXPECT_EQ(text(), lines(want));
}

// No section is listed, so the storage-area table follows the heading directly. Four areas give
// one full line and one line with a single entry.
TEST_F(StepListings, StorageAreasThreeToALine) {
    network(1, 1);
    hy_tepo::num_hy = 0;
    mod_storage::nsa = 4;
    mod_storage::zsa.allocate(4);
    mod_data::store_a.allocate(4);
    mod_qvx_best::store_qvx_best_a.allocate(4);
    for (int s = 1; s <= 4; ++s) {
        mod_data::store_a(s) = store{};
        mod_data::store_a(s).name = "Pond " + std::to_string(s);
        mod_storage::zsa(s) = 90.0f + static_cast<float>(s);
        mod_qvx_best::store_qvx_best_a(s) = store_qvx{};
        mod_qvx_best::store_qvx_best_a(s).flow_net = -12.5f * static_cast<float>(s);
    }
    c_job_cont.is_detail_step = true;
    mod_time::year_end = 2021;
    mod_time::month_end = 3;
    mod_time::day_of_month_end = 5;
    mod_time::d_hour_of_day_end = 10.0;
    listing_switches sw;
    // The end hour is 10.0 here too, but with time -1 and a third argument of 0 the heading is
    // expected to show 0:00:00, with the date unchanged.
    w_diagnostics(sw, -1.0f, 0, c_job_cont.dt_sec);
    // An entry is 16 + 8 + 3 + 8 + 4 = 39 characters wide, the same as one piece of the column
    // heading.
    const auto sa = [](int s) {
        return "Pond " + std::to_string(s) + b(10) + fmt::F(90.0 + s, 8, 2) + b(3) + fmt::F(-12.5 * s, 8, 2) + b(4);
    };
    std::string head;
    for (int i = 0; i < 3; ++i) head += "NAME           ELEVATION      NET Q    ";
    EXPECT_EQ(text(), lines({"", b(6) + "COMPUTED STAGES AND DISCHARGES AT T =     -1.0000 HOURS -  3/ 5/2021 AT TIME   0:00:00",
                             "", "", b(19) + "Storage Areas", "", head, sa(1) + sa(2) + sa(3), sa(4)}));
}

}  // namespace

namespace {

// The fatal stop's message: three empty lines, then "+" and the message; a shorter
// message after a longer one gets a "+" line first (sent without its trailing blanks).
TEST(Wscreen, BlankLinesAndShorterMessage) {
    // The length of the last message is kept between calls, so it is cleared here; otherwise an
    // earlier, longer message could add a "+" line to the first output.
    step_listings_reset();
    test::CaptureOutput out;
    wscreen(2, "Run stopped at step 12   ");
    EXPECT_EQ(out.text(), "\n\n\n+Run stopped at step 12\n");
    // This empties only the captured text. The length of the first message is still remembered,
    // and the extra "+" line before "Short" depends on it.
    out.clear();
    wscreen(0, "Short");
    EXPECT_EQ(out.text(), "+\n+Short\n");
}

}  // namespace
