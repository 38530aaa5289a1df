// Sediment parameter sets, flow profiles, dredging events and the bank input: records
// written from their layout on the two-reach network and read back field by field; the
// step count against the single-precision recurrence worked by hand; the SI conversions
// from the stated constants; the refusals of bad records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/run_stop.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed_trans.h"
#include "services/calendar.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;
using test::f8;
using test::i8;

class SedSets : public ::testing::Test {
protected:
    test::TempDir dir;
    job_c job;
    TextFile f;

    void SetUp() override {
        test::sed_two_reach_model(job);
        // The sediment run starts 01JAN2000 at 00:00.
        sed_con.year_start = 2000;
        sed_con.month_start = 1;
        sed_con.day_start = 1;
        sed_con.hour_start = 0.0f;
    }
    void read(const std::vector<std::string>& r) {
        test::write_records(f, dir.file("sets.x01"), r);
        read_sed_trans_sets(job);
        read_sed_trans_profiles(job, f);
        const bank_options banks = read_sed_trans_dredging_banks(job, f);
        if (banks.is_read && banks.num > 0) read_sed_trans_sed_bank(f, banks);
    }
    std::string read_stops(const std::vector<std::string>& r) {
        test::CaptureOutput out;
        try {
            read(r);
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        return out.text();
    }
};

// Two profiles, then the file ends at the dredging count.
const std::vector<std::string> profiles_only{f8("24") + f8("10"), f8("24") + f8("4"), f8("60") + f8("65")};

// One set per reach, a copy of set 1 with the reach's node range: the bridge counts as
// one node and two sections, the lateral structure not at all (truth: the model above).
TEST_F(SedSets, OneSetPerReachWithItsNodes) {
    sed_i_a(1).shape_factor = 0.8f;
    read(profiles_only);
    const sed_i& s1 = sed_i_a(1);
    const sed_i& s2 = sed_i_a(2);
    EXPECT_EQ(s1.temperature, 55.0f);
    EXPECT_EQ(s1.depth_method, 1);
    EXPECT_TRUE(s1.is_all_classes);
    EXPECT_EQ(unit_wt_water, 62.4f);
    EXPECT_EQ(s1.node_first, 1);
    EXPECT_EQ(s1.node_last, 5);
    EXPECT_EQ(s1.num_node, 4);
    EXPECT_EQ(s1.num_nxs, 5);
    EXPECT_EQ(s1.nsec_a.extent(2), 4);
    EXPECT_EQ(s2.node_first, 6);
    EXPECT_EQ(s2.node_last, 8);
    EXPECT_EQ(s2.num_node, 3);
    EXPECT_EQ(s2.num_nxs, 3);
    EXPECT_EQ(s2.shape_factor, 0.8f);  // the copy carries set 1's options
    EXPECT_EQ(s2.temperature, 55.0f);
    // the profiles
    EXPECT_EQ(sed_con.num_prof, 2);
    EXPECT_EQ(sed_con.prof_dur_a(2), 10.0f);
    EXPECT_EQ(sed_con.prof_inc_a(2), 4.0f);
    EXPECT_EQ(sed_con.temp_a(1), 60.0f);
    EXPECT_EQ(sed_con.temp_a(2), 65.0f);
    EXPECT_EQ(num_sed_comp_steps, 3);  // 1, then the integer part of 1 + 2.5
    EXPECT_FALSE(is_any_dredge_block);
    EXPECT_EQ(mod_sed_bank::num_sed_bank, 0);
}

// The step count: the increment cut to its duration, the integer part after each profile,
// in single precision (truth: the recurrence worked by hand for each case).
TEST_F(SedSets, StepCountSinglePrecisionRecurrence) {
    struct Case {
        std::vector<const char*> dur, inc;
        int32_t count;
        std::vector<float> inc_after;
    };
    const std::vector<Case> cases{
        {{"24", "10"}, {"24", "4"}, 3, {24, 4}},               // 1, then int(1 + 2.5)
        {{"10", "10"}, {"4", "4"}, 4, {4, 4}},                 // int(2.5) = 2, then int(2 + 2.5) = 4, not 5
        {{"6"}, {"24"}, 1, {6}},                               // the increment cut to the duration
        {{"1", "1", "1"}, {"0.3", "0.3", "0.3"}, 9, {0.3f, 0.3f, 0.3f}},  // 1 / 0.3f = 3.3333333: 3, 6, 9
        {{"0.7"}, {"0.1"}, static_cast<int32_t>(std::trunc(0.7f / 0.1f)), {0.1f}},  // 6.9999995 in single
        {{}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        job.num_prof = static_cast<int32_t>(c.dur.size());
        std::string d, i, t;
        for (std::size_t k = 0; k < c.dur.size(); ++k) {
            d += f8(c.dur[k]);
            i += f8(c.inc[k]);
            t += f8("55");
        }
        read({d, i, t});
        EXPECT_EQ(num_sed_comp_steps, c.count) << d;
        EXPECT_EQ(sed_con.num_prof, job.num_prof);
        for (std::size_t k = 0; k < c.inc_after.size(); ++k)
            EXPECT_EQ(sed_con.prof_inc_a(static_cast<long>(k + 1)), c.inc_after[k]) << d;
    }
}

// A profile without a positive duration or increment stops the input (it would give no
// step count and a run that never ends): the read-error lines, the line naming the
// profile, the failure ending.
TEST_F(SedSets, ProfileWithoutDurationOrIncrementStops) {
    const std::vector<std::pair<const char*, const char*>> cases{{"0", "1"}, {"24", "0"}, {"-3", "1"}, {"24", "-1"}};
    for (const auto& [dur, inc] : cases) {
        SCOPED_TRACE(std::string(dur) + " " + inc);
        SetUp();
        job.num_prof = 1;
        const std::string text = read_stops({f8(dur), f8(inc), f8("55")});
        EXPECT_NE(text.find(test::sed_read_lines.substr(0, 40)), std::string::npos) << text;
        EXPECT_NE(text.find("flow profile 1 has duration"), std::string::npos) << text;
        EXPECT_NE(text.find("both must be positive"), std::string::npos) << text;
        EXPECT_NE(text.find(test::failure_ending), std::string::npos) << text;
    }
}

// Increments the single-precision clock cannot count stop the input, naming the profile:
// one that does not move the clock at its profile's end (an endless run), and step counts
// beyond 2^24; a small increment the clock resolves is kept (truth: float spacing at the
// clock: 2^-19 h at 24 h, 2^-20 h at 10 h and 2^-19 h at 20 h; 10 h / 1e-6 h is 1e7).
TEST_F(SedSets, IncrementsTheClockCannotCountStop) {
    const struct {
        std::vector<const char*> dur, inc;
        const char* stop;  // empty: read
        int32_t count;
    } cases[] = {
        {{"24"}, {"1e-30"}, "flow profile 1 has increment 1e-30 h, too small to advance the run's clock at 24 h", 0},
        {{"24", "1"}, {"1", "1e-7"}, "flow profile 2 has increment 1e-07 h, too small to advance the run's clock at 25 h", 0},
        {{"10", "10"}, {"1e-6", "1e-6"}, "computation increments; at most 16777216 can be counted", 0},
        {{"10"}, {"1e-6"}, "", static_cast<int32_t>(std::trunc(10.0f / 1.0e-6f))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inc.back());
        SetUp();
        job.num_prof = static_cast<int32_t>(c.dur.size());
        std::string d, i, t;
        for (std::size_t k = 0; k < c.dur.size(); ++k) {
            d += f8(c.dur[k]);
            i += f8(c.inc[k]);
            t += f8("55");
        }
        if (*c.stop) {
            const std::string text = read_stops({d, i, t});
            EXPECT_NE(text.find(c.stop), std::string::npos) << text;
            EXPECT_NE(text.find(test::failure_ending), std::string::npos) << text;
        } else {
            read({d, i, t});
            EXPECT_EQ(num_sed_comp_steps, c.count);
        }
    }
}

// Dredging events with and without dates, reintroduction, and every kind of region
// (truth: the records written here, the method-code table and the dates worked by hand).
TEST_F(SedSets, DredgingEventsReadBack) {
    mod_data::node_a(1).node_name = "Template";
    std::vector<std::string> r = profiles_only;
    const std::vector<std::string> events{
        i8(3),
        // 1: dated 02JAN2000 06:00 to 03JAN2000 12:30, centre and width, reintroduction
        "       F",
        "02JAN2000 060003JAN2000 1230",
        "Dredging Event 1",
        i8(1) + i8(1),
        i8(5) + f8("50") + i8(0),
        i8(1),
        i8(2) + f8("100") + f8("40") + f8("95.5") + f8("90"),
        // 2: no dates, width about the bank-station centre, two sections
        "       T",
        "Dredging Event 2",
        i8(2) + i8(0),
        i8(2),
        i8(2) + f8("999") + f8("40") + f8("94") + f8("0"),
        i8(5) + f8("10") + f8("20") + f8("93") + f8("1"),
        // 3: starting before the run, no end date, amounts by uniform depth
        "       F",
        "31DEC1999 1200",
        "Dredging Event 3",
        i8(5) + i8(0),
        i8(1),
        i8(2) + f8("30") + f8("70") + f8("500") + f8("2"),
    };
    r.insert(r.end(), events.begin(), events.end());
    read(r);
    EXPECT_TRUE(is_any_dredge_block && is_dredge && is_dredge_only);
    EXPECT_FALSE(is_block || is_block_only);
    ASSERT_EQ(sed_dredge_a.size(), 3);
    const sed_dredge& e1 = sed_dredge_a(1);
    EXPECT_TRUE(e1.is_dredge && !e1.is_block && !e1.is_no_dates);
    EXPECT_EQ(e1.time_start, 30.0f);
    EXPECT_TRUE(e1.is_time_end);
    EXPECT_EQ(e1.time_end, 60.5f);
    EXPECT_TRUE(e1.is_reintro);
    EXPECT_EQ(e1.node_reintro, 5);
    EXPECT_EQ(e1.frac_reintro, 0.5f);
    EXPECT_EQ(e1.num_reintro, 20);  // 0 given
    EXPECT_TRUE(sed_dredge_extra_a(5).mass_a.allocated());
    ASSERT_EQ(e1.num_time, 1);
    EXPECT_EQ(e1.node_a(1), 2);
    EXPECT_EQ(e1.sta_l_a(1), 80.0f);
    EXPECT_EQ(e1.sta_r_a(1), 120.0f);
    EXPECT_EQ(e1.el_target_a(1), 95.5f);
    EXPECT_EQ(e1.val5_a(1), 90.0f);
    EXPECT_TRUE(e1.is_el_target && !e1.is_amount_target && !e1.is_method_5_6 && !e1.is_done);
    const sed_dredge& e2 = sed_dredge_a(2);
    EXPECT_TRUE(e2.is_no_dates && !e2.is_time_end && !e2.is_reintro);
    ASSERT_EQ(e2.num_time, 2);
    EXPECT_EQ(e2.sta_l_a(1), 80.0f);  // centre 100 of the bank stations 50 and 150, whatever X says
    EXPECT_EQ(e2.sta_r_a(1), 120.0f);
    EXPECT_EQ(e2.sta_l_a(2), 90.0f);
    EXPECT_EQ(e2.sta_r_a(2), 110.0f);
    EXPECT_EQ(e2.el_target_a(2), 93.0f);
    const sed_dredge& e3 = sed_dredge_a(3);
    EXPECT_EQ(e3.time_start, -12.0f);
    EXPECT_TRUE(e3.is_done);  // over before the run starts
    EXPECT_FALSE(e3.is_time_end);
    EXPECT_EQ(e3.sta_l_a(1), 30.0f);
    EXPECT_EQ(e3.sta_r_a(1), 70.0f);
    EXPECT_EQ(e3.amount_a(1), 500.0f);
    EXPECT_EQ(e3.el_target_a(1), 0.0f);  // an amount leaves the elevation as allocated
    EXPECT_TRUE(e3.is_amount_target && !e3.is_el_target && e3.is_method_5_6);
    // the nodes' entries
    const sed_node_dredge& n2 = sed_node_dredge_a(2);
    EXPECT_EQ(n2.num_event, 3);  // dredged by events 1, 2 and 3
    EXPECT_TRUE(n2.is_dredged && n2.is_dredged_b && n2.is_template);
    EXPECT_EQ(n2.ev_a(2).sta_l, 80.0f);
    EXPECT_EQ(n2.ev_a(2).i_event, 2);
    EXPECT_TRUE(n2.ev_a(2).is_no_dates);
    EXPECT_EQ(n2.ev_a(3).amount_step, 500.0f);
    EXPECT_EQ(n2.ev_a(3).val5, 2.0f);
    EXPECT_EQ(n2.ev_a(3).result, undefined);
    EXPECT_TRUE(n2.ev_a(3).is_method_5_6 && n2.ev_a(3).is_amount_target);
    EXPECT_EQ(n2.ev_a(1).el_target, 95.5f);
    EXPECT_EQ(sed_node_dredge_a(5).num_event, 2);
    EXPECT_FALSE(sed_node_dredge_a(1).is_dredged);
}

// Method codes 0 to 7 for X = 100, Y = 40 (truth: the method-code table).
TEST_F(SedSets, DredgeMethodCodes) {
    struct Case {
        int code;
        float l, r;
        bool el, uniform;
    };
    const std::vector<Case> cases{{0, 100, 40, true, false},  {1, 80, 120, true, false}, {2, 80, 120, true, false},
                                  {3, 100, 40, false, false}, {4, 80, 120, false, false}, {5, 100, 40, false, true},
                                  {6, 80, 120, false, true},  {7, 0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetUp();
        std::vector<std::string> r = profiles_only;
        for (const std::string& l : {i8(1), std::string("       T"), std::string("label"), i8(c.code) + i8(0), i8(1),
                                     i8(7) + f8("100") + f8("40") + f8("12") + f8("0")})
            r.push_back(l);
        read(r);
        const sed_dredge& d = sed_dredge_a(1);
        EXPECT_EQ(d.sta_l_a(1), c.l);
        EXPECT_EQ(d.sta_r_a(1), c.r);
        EXPECT_EQ(d.is_el_target, c.el);
        EXPECT_EQ(d.is_amount_target, !c.el);
        EXPECT_EQ(c.el ? d.el_target_a(1) : d.amount_a(1), 12.0f);
        EXPECT_EQ(d.is_method_5_6, c.uniform);
        EXPECT_FALSE(sed_node_dredge_a(7).is_template);
    }
}

// A model whose first node is named "Blocked" gets one block record without events.
TEST_F(SedSets, BlockedModelGetsABlockRecord) {
    mod_data::node_a(1).node_name = "Blocked";
    std::vector<std::string> r = profiles_only;
    r.push_back(i8(0));
    read(r);
    EXPECT_TRUE(is_any_dredge_block && is_block && is_block_only);
    EXPECT_FALSE(is_dredge || is_dredge_only);
    ASSERT_EQ(sed_dredge_a.size(), 1);
    EXPECT_TRUE(sed_dredge_a(1).is_block && !sed_dredge_a(1).is_dredge);
}

// Bank input: one section with a two-layer left bank and a one-layer right bank, root
// rows on both, a right stop date (truth: the values written, converted with the stated
// constants computed here; values read from 8-column fields compared to 1e-6, as the
// layout does not say whether they are read in single or double precision).
TEST_F(SedSets, BanksTwoLayersRootRowsAndSiConversions) {
    // The section's movable limits: the left toe on the left limit, one movable range.
    sed_sta_a(5).ls_sed = 150.0f;
    sed_sta_a(5).rs_sed = 200.0f;
    sed_con.class_first = 20;
    sed_con.class_last = 1;
    auto layer = [](const std::string& uw, const std::string& phi, const std::string& c, const std::string& phib,
                    const std::string& tau, const std::string& erod, const std::string& v8, const std::string& v9,
                    const std::vector<std::string>& pct, int roots) {
        std::string s = "Layer   " + f8(uw) + f8(phi) + f8(c) + f8(phib) + f8(tau) + f8(erod) + f8("9999") + f8(v8) +
                        f8(v9) + f8("9999");
        for (int k = 0; k < 20; ++k) s += k < static_cast<int>(pct.size()) ? f8(pct[k]) : f8("100");
        return s + i8(roots);
    };
    std::vector<std::string> r = profiles_only;
    const std::vector<std::string> banks{
        i8(0),
        "Sediment Bank Data",
        i8(1) + i8(1) + i8(2) + i8(50) + i8(3) + f8("25") + i8(1) + i8(2) + i8(3) + i8(0) + i8(1),
        i8(5) + f8("150") + f8("120") + i8(2) + f8("210") + f8("230") + i8(1) + f8("95") + " " +
            std::string(9, ' ') + " " + "15MAR2001",
        layer("120", "30", "100", "15", "0.5", "0.1", "90", "0.4", {"10", "50", "", "100"}, 0),
        layer("110", "20", "50", "10", "0.2", "0.2", "80", "0.6", {"0", "0", "0", "0", "0", "0", "50"}, 2),
        i8(3) + f8("1.5") + f8("2.5") + f8("3.5"),
        i8(4) + f8("4.5") + f8("5.5") + f8("6.5"),
        layer("100", "25", "40", "12", "0.3", "0.3", "0.7", "77", {"0", "0", "0", "0", "0", "0", "0", "100"}, 1),
        i8(9) + f8("7") + f8("8") + f8("9"),
    };
    r.insert(r.end(), banks.begin(), banks.end());
    read(r);
    using namespace mod_sed_bank;
    const double ft = 0.3048, uw = 16.018463134765625 * 9.806650161743164, pa = 47.88029861450195,
                 er = 0.006369399838149548, rad = static_cast<double>(3.1415927f / 180.0f);
    // options line
    EXPECT_EQ(num_sed_bank, 1);
    EXPECT_TRUE(sed_bank_con.is_method_1 && !sed_bank_con.is_method_other);
    EXPECT_EQ(cintbaseelevations, 50);
    EXPECT_EQ(sed_bank_time_steps_bank, 3);
    EXPECT_EQ(sed_bank_threshold, 0.25f);
    EXPECT_EQ(i_method_sed_capacity, 2);
    EXPECT_EQ(i_method_grain, 2);
    EXPECT_EQ(i_method_erosion, 3);
    EXPECT_TRUE(sed_con.is_bank);
    ASSERT_EQ(sed_bank_xs_a.size(), 1);
    const sed_bank_xs& b = sed_bank_xs_a(1);
    EXPECT_EQ(b.node, 5);
    EXPECT_EQ(b.nxs, 5);
    EXPECT_TRUE(sed_xs_a(5).is_bank);
    EXPECT_EQ(sed_xs_a(5).i_bank, 1);
    EXPECT_TRUE(b.is_gw_dynamic);
    EXPECT_EQ(b.el_gw, 95.0 * ft);
    // stations, the right ones negated; toe switches
    EXPECT_EQ(b.left.sta_toe, 150.0 * ft);
    EXPECT_EQ(b.left.sta_top_org, 120.0 * ft);
    EXPECT_REL(b.right.sta_toe, -64.008, 1e-12);
    EXPECT_REL(b.right.sta_top, -70.104, 1e-12);
    EXPECT_TRUE(b.left.is_toe_at_mov_l);
    EXPECT_FALSE(b.right.is_toe_at_mov_r);
    EXPECT_EQ(b.left.el_top, undefined_d);
    EXPECT_EQ(b.right.dz_ref, undefined_d);
    // stop dates: the right one only
    EXPECT_FALSE(b.left.is_stop);
    EXPECT_TRUE(b.right.is_stop);
    EXPECT_EQ(b.right.date_stop, "15MAR2001");
    int32_t jul = 0, status = 0;
    datjul("15MAR2001", jul, status);
    EXPECT_EQ(b.right.jday_stop, jul);
    // left bank, two layers
    ASSERT_EQ(b.num_layer_l, 2);
    ASSERT_EQ(b.num_layer_r, 1);
    EXPECT_EQ(b.left.unit_wt_a(1), 120.0 * uw);
    EXPECT_REL(b.left.unit_wt_a(1), 18850.4957, 1e-7);
    EXPECT_REL(b.left.phi_a(1), 30.0 * rad, 1e-6);
    EXPECT_REL(b.left.phi_a(1), 0.5235988, 1e-7);
    EXPECT_EQ(b.left.cohesion_a(1), 100.0 * pa);
    EXPECT_REL(b.left.phi_b_a(2), 10.0 * rad, 1e-6);
    EXPECT_REL(b.left.tau_c_a(2), 0.2 * pa, 1e-6);
    EXPECT_REL(b.left.erod_a(1), 0.1 * er, 1e-6);
    EXPECT_EQ(b.left.el_layer_a(2), 90.0 * ft);
    EXPECT_EQ(b.left.el_layer_a(3), 80.0 * ft);
    EXPECT_EQ(b.left.el_layer_a(1), -undefined_d);
    // right bank, one layer: the eighth value is the water-table coefficient
    EXPECT_EQ(b.right.unit_wt_a(1), 100.0 * uw);
    EXPECT_EQ(b.right.cohesion_a(1), 40.0 * pa);
    EXPECT_EQ(b.right.el_layer_a(2), -undefined_d);  // no line of a one-layer bank sets it
    EXPECT_REL(b.input.gw_coef_a(1), 0.7, 1e-6);  // the right bank's, read last
    EXPECT_REL(b.input.gw_coef_a(2), 0.6, 1e-6);  // the left bank's second layer
    EXPECT_EQ(b.input.coef_a(1), 0.3);
    // gradations: the blank restarts the curve; the input table holds the values read last
    EXPECT_EQ(b.input.frac_a(1, 8), 1.0);  // right layer 1: all in class 8
    EXPECT_EQ(b.input.frac_a(2, 7), 0.5);  // left layer 2
    EXPECT_EQ(b.input.frac_a(2, 8), 0.5);
    EXPECT_EQ(sed_con.class_first, 1);
    EXPECT_EQ(sed_con.class_last, 8);
    // median diameters. Left layer 1: fractions 0.1, 0.4, 0, 1.0 over the range 1-4 then in
    // use, normalised to 6.7, 33.3, 33.3 and 100 % finer at 0.004 ... 0.032 mm: D50 lies
    // log-linearly 3/4 of the way down from 0.032 mm to 0.016 mm, 0.032 x 2^-0.75 mm.
    EXPECT_REL(b.left.d50_mm_a(1), 0.032 * std::pow(2.0, -0.75), 1e-5);
    const double d50_right = static_cast<double>(class_size_a(8).upper) * ft * 1000.0;  // all in class 8
    EXPECT_REL(b.right.d50_mm_a(1), d50_right, 1e-6);
    // root rows
    EXPECT_TRUE(b.is_root && b.is_root_l && b.is_root_r);
    ASSERT_EQ(b.root_l_a.size(), 2);
    EXPECT_FALSE(b.root_l_a(1).is_root);
    ASSERT_EQ(b.root_l_a(2).num_row, 2);
    EXPECT_EQ(b.root_l_a(2).i_code_a(2), 4);
    EXPECT_EQ(b.root_l_a(2).val1_a(1), 1.5f);
    EXPECT_EQ(b.root_l_a(2).val3_a(2), 6.5f);
    ASSERT_EQ(b.root_r_a.size(), 1);
    EXPECT_EQ(b.root_r_a(1).i_code_a(1), 9);
    EXPECT_EQ(b.root_r_a(1).val2_a(1), 8.0f);
}

// "SED_BANK_STOP" gives every left bank 3 July 1975 unless its line has a left date.
TEST_F(SedSets, SedBankStopDatesTheLeftBanks) {
    mod_data::node_a(1).node_name = "SED_BANK_STOP";
    std::vector<std::string> r = profiles_only;
    for (const std::string& l : {i8(0), std::string("banks"),
                                 i8(2) + i8(2) + i8(0) + i8(0) + i8(0) + f8("20") + i8(0) + i8(0) + i8(0) + i8(0) + i8(0),
                                 i8(5) + f8("1") + f8("2") + i8(0) + f8("3") + f8("4") + i8(0) + f8("5"),
                                 i8(6) + f8("1") + f8("2") + i8(0) + f8("3") + f8("4") + i8(0) + f8("5") + " " +
                                     "01FEB2002"})
        r.push_back(l);
    read(r);
    using namespace mod_sed_bank;
    ASSERT_EQ(sed_bank_xs_a.size(), 2);
    EXPECT_EQ(sed_bank_threshold, -9999.0f);  // cohesive switch 0
    EXPECT_TRUE(sed_bank_con.is_method_other);
    EXPECT_TRUE(sed_bank_xs_a(1).left.is_stop);
    EXPECT_EQ(sed_bank_xs_a(1).left.date_stop, "03JUL1975");
    EXPECT_EQ(sed_bank_xs_a(1).left.jday_stop, iymdjl(1975, 7, 3));
    EXPECT_EQ(sed_bank_xs_a(2).left.date_stop, "01FEB2002");
    EXPECT_FALSE(sed_bank_xs_a(1).right.is_stop || sed_bank_xs_a(2).right.is_stop);
    EXPECT_EQ(sed_bank_xs_a(2).left.num_layer, 0);
}

// Bad records stop with the sediment read lines, a line naming the file and the record,
// the failure ending and exit status 1 (truth: the node, profile and count rules of the
// sediment input).
TEST_F(SedSets, BadRecordsStop) {
    const std::string bank_opts = i8(1) + i8(1) + i8(0) + i8(0) + i8(0) + f8("20") + i8(0) + i8(0) + i8(0) + i8(0) + i8(1);
    struct Case {
        const char* what;
        std::vector<std::string> r;
        const char* says;
    };
    const std::vector<Case> cases{
        {"duration 0", {f8("24") + f8("0"), f8("24") + f8("4"), ""}, "flow profile 2 has duration 0"},
        {"increment below 0", {f8("24") + f8("10"), f8("-1") + f8("4"), ""}, "flow profile 1 has duration 24"},
        {"event count beyond the file", {profiles_only[0], profiles_only[1], profiles_only[2], i8(9)},
         "9 dredging events"},
        {"dredged node not a cross section",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(1), "       T", "l", i8(0) + i8(0), i8(1),
          i8(3) + f8("1") + f8("2") + f8("3") + f8("4")},
         "names node 3, which is not a cross-section node"},
        {"reintroduction outside the model",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(1), "       T", "l", i8(0) + i8(1),
          i8(99) + f8("50") + i8(0), i8(0)},
         "names node 99, which is not a cross-section node"},
        {"dredged sections beyond the file",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(1), "       T", "l", i8(0) + i8(0), i8(7)},
         "7 dredged sections of event 1"},
        {"bank node not a cross section",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(0), "b", bank_opts,
          i8(4) + f8("1") + f8("2") + i8(0) + f8("3") + f8("4") + i8(0) + f8("5")},
         "bank section 1 names node 4"},
        {"negative layer count",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(0), "b", bank_opts,
          i8(5) + f8("1") + f8("2") + i8(-1) + f8("3") + f8("4") + i8(0) + f8("5")},
         "bank section 1 gives -1 and 0 layers"},
        {"layer lines beyond the file",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(0), "b", bank_opts,
          i8(5) + f8("1") + f8("2") + i8(3) + f8("3") + f8("4") + i8(0) + f8("5")},
         "bank section 1 gives 3 and 0 layers"},
        {"unreadable event count", {profiles_only[0], profiles_only[1], profiles_only[2], "   three"}, "line 4"},
        {"unreadable dredged section",
         {profiles_only[0], profiles_only[1], profiles_only[2], i8(1), "       T", "l", i8(0) + i8(0), i8(1),
          i8(2) + f8("1.2.3")},
         "line 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::string text = read_stops(c.r);
        EXPECT_EQ(text.rfind(test::sed_read_lines, 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find(dir.file("sets.x01")), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - test::failure_ending.size()), test::failure_ending) << text;
    }
}

}  // namespace
}  // namespace wep
