// Per-profile start of the structures: whatever an earlier profile left in the structures'
// state, a profile starts from its own first guesses, unbreached weirs, the reference crest
// and cleared counters. Truths: the values the test puts into the model as first guesses
// and references; hand-known dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "steady/steady_profile.h"
#include "steady/steady_profile_init.h"
#include "steady/steady_pump.h"
#include "state/inline_structure.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "steady/profile_records.h"
#include "steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

json crest(double z) { return json::array({{0, z + 6}, {0.0, z}, {40, z}, {40, z + 6}}); }

// River North (200 cfs) with a breaching dam, a plain weir, a breaching lateral spill into
// Pond and a pump lifting into Lake; Pond and Lake joined by a weir; river South (100 cfs).
json plan() {
    json d = plan_json(json::array(
        {{{"name", "North"},
          {"reaches", json::array({reach_json("Upper", 200, flow_end(200), normal_end(0.0005),
                                              rect_sections(6, 1000, 0.0005, 100, 40, 0.03, 6000))})}},
         {{"name", "South"},
          {"reaches", json::array({reach_json("Lower", 100, flow_end(100), normal_end(0.0005),
                                              rect_sections(4, 1000, 0.0005, 100, 40, 0.03, 4000))})}}}));
    d["storage_areas"] = {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 95}},
                          {{"name", "Lake"}, {"area", 80}, {"min_elevation", 90}}};
    const json breach_dam = {{"center_station", 20}, {"final_width", 30}, {"final_bottom", 98}, {"side_slopes", {1, 1}},
                             {"form_time", 2}, {"trigger", {{"elevation", 104}}}};
    const json breach_lev = {{"center_station", 200}, {"final_width", 50}, {"final_bottom", 100}, {"form_time", 1},
                             {"trigger", {{"elevation", 103.5}}}};
    d["structures"] = {
        {{"type", "lateral"}, {"name", "Spill"}, {"river", "North"}, {"reach", "Upper"}, {"station", "5500"},
         {"weir", {{"coefficient", 2.0}, {"crest", {{100, 104}, {300, 104}}}}}, {"to", "Pond"}, {"breach", breach_lev}},
        {{"type", "inline"}, {"name", "Dam"}, {"river", "North"}, {"reach", "Upper"}, {"station", "3500"},
         {"weir", {{"coefficient", 3.1}, {"crest", crest(102)}}}, {"breach", breach_dam}},
        {{"type", "inline"}, {"name", "Weir"}, {"river", "North"}, {"reach", "Upper"}, {"station", "2500"},
         {"weir", {{"coefficient", 3.0}, {"crest", crest(100)}}}},
        {{"type", "connection"}, {"name", "Pond to Lake"}, {"from", "Pond"}, {"to", "Lake"},
         {"weir", {{"coefficient", 2.5}, {"crest", {{0, 99}, {50, 99}}}}}},
        {{"type", "pump"}, {"name", "Lift"}, {"inlet", {{"river", "North"}, {"reach", "Upper"}, {"station", "2000"}}},
         {"outlet", {{"storage_area", "Lake"}}},
         {"groups", json::array({json{{"name", "Small"}, {"curve", {{30, 5}, {20, 15}}},
                                      {"pumps", {{{"name", "P1"}, {"on", 99}, {"off", 98}}}}}})}}};
    return d;
}

// Builds and reads the plan: the model of the initial conditions' profile 1, not computed.
job_c read_plan(const test::TempDir& dir) {
    namespace pb = wep::planbuilder;
    test::CaptureOutput quiet;  // the host lines of the reading
    const pb::PlanFileNames names = pb::build_plan(pb::parse_description(plan()), dir.path().string());
    units::close_all();
    set_command_line({dir.file(names.table), names.run_arg});
    openfiles("", false, {.read_sizes = read_siz});
    read_model();
    units::close_all();
    job_c jc = mod_tepo::job_c;
    jc.is_unsteady = jc.is_icond = jc.is_subcritical = true;
    jc.npr = mod_data::npr = 1;
    mod_data::job_c_sav = jc;
    return jc;
}

// Node of the first structure of a node type named `name` (0: none).
int32_t node_of(int32_t type, const std::string& name = "") {
    for (int32_t n = 1; n <= static_cast<int32_t>(mod_data::node_a.size()); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type == type && (name.empty() || rtrim(nd.node_name) == name)) return n;
    }
    return 0;
}

}  // namespace

// A pump station starts the profile at the profile's first-guess flow with both run counters
// cleared, whatever the previous profile's passes left; its flow bracket carries over.
TEST(SteadyProfileInit, PumpStationStartsAtItsFirstGuessFlow) {
    test::TempDir dir;
    job_c jc = read_plan(dir);
    const int32_t n = node_of(12);
    ASSERT_GT(n, 0) << "no pump-station node";
    const int32_t k = mod_data::node_a(n).type_pt;
    for (const float first : {40.0f, 0.0f}) {
        mod_profile::pump_q_out_first_prof_a(1, k) = first;
        pump_c& c = mod_pump::pump_c_a(k);
        // what the passes of an earlier profile leave behind
        c.q = 123.0f;
        c.q_prev = 120.0f;
        c.n_rise = 3;
        c.n_fall = 2;
        c.q_lo = 10.0f;
        c.q_hi = 200.0f;
        prof_ini(jc, steady_calls{});
        EXPECT_EQ(c.q, first);
        EXPECT_EQ(c.q_prev, first);
        EXPECT_EQ(c.n_rise, 0);
        EXPECT_EQ(c.n_fall, 0);
        EXPECT_EQ(c.q_lo, 10.0f);
        EXPECT_EQ(c.q_hi, 200.0f);
    }
}

// The pass over the pump stations takes each station as the current profile gives it: a
// group whose running pumps are given per profile runs the profile's count, not the count
// the model record was read with.
TEST(SteadyProfileInit, PumpPassRunsThePumpsOnOfTheProfile) {
    test::TempDir dir;
    job_c jc = read_plan(dir);
    const int32_t k = mod_data::node_a(node_of(12)).type_pt;
    pump_grp& g = mod_data::pump_i_a(k).grp(1);
    g.is_on_prof = true;
    g.num_on_prof = 0;
    mod_profile::pump_num_prof_on_a(1, g.ngrp) = 1;
    prof_ini(jc, steady_calls{});
    test::CaptureOutput quiet;
    pump(jc, false);
    EXPECT_EQ(mod_pump::pump_c_a(k).grp_c(1).num_on_prof, 1);
}

// The flow of a storage-area connection in the split-flow list starts undefined, or at the
// profile's first guess when one is given, defined and positive; the list keeps the nodes
// that the set-up linked to the entry.
TEST(SteadyProfileInit, SplitFlowEntryStartsFromTheProfileFirstGuess) {
    test::TempDir dir;
    job_c jc = read_plan(dir);
    // The weir connection from Pond to Lake (an inline structure between them) gets
    // split-flow entry 1, as the set-up links one.
    const int32_t n = node_of(10, "Pond to Lake"), pond = node_of(8, "Pond"), lake = node_of(8, "Lake");
    ASSERT_TRUE(n > 0 && pond > 0 && lake > 0);
    i_weir_i& iw = mod_data::i_weir_i_a(mod_data::node_a(n).type_pt);
    ASSERT_TRUE(iw.is_sa_conn && iw.is_sa_us && iw.is_sa_ds);
    EXPECT_EQ(iw.node_us, pond);
    EXPECT_EQ(iw.node_ds, lake);
    const int32_t e = iw.nsp = 1;
    mod_spec::msp_init(1);
    mod_spec::spec_a(e).node_us = pond;
    mod_spec::spec_a(e).node_ds = lake;
    jc.is_conn = true;
    struct Case {
        bool given;
        float first, expected;
    };
    const std::vector<Case> cases = {
        {false, 25.0f, undefined}, {true, 25.0f, 25.0f}, {true, 0.0f, undefined}, {true, undefined, undefined}};
    for (const Case& c : cases) {
        iw.is_q_first_prof = c.given;
        mod_profile::iw_sc_q_out_first_prof_a(1, iw.niw) = c.first;
        mod_spec::spec_a(e).q = 77.0f;  // the flow an earlier profile settled on
        prof_ini(jc, steady_calls{});
        EXPECT_EQ(mod_spec::spec_a(e).q, c.expected) << "given " << c.given << ", first guess " << c.first;
        EXPECT_EQ(mod_spec::spec_a(e).node_us, pond);
        EXPECT_EQ(mod_spec::spec_a(e).node_ds, lake);
    }
}

// A weir that can breach starts the profile with its breach range unset; a weir without a
// breach keeps its range.
TEST(SteadyProfileInit, BreachRangesAreUnsetForWeirsThatCanBreach) {
    test::TempDir dir;
    job_c jc = read_plan(dir);
    const auto weir_range = [](const std::string& name) -> weir_c_sta& {
        const i_weir_i& iw = mod_data::i_weir_i_a(mod_data::node_a(node_of(5, name)).type_pt);
        return mod_data::weir_c_sta_a(mod_data::weir_i_a(iw.nw).nwc);
    };
    const int32_t nl = node_of(6, "Spill");
    ASSERT_TRUE(node_of(5, "Dam") > 0 && node_of(5, "Weir") > 0 && nl > 0);
    l_weir_i& lw = mod_data::l_weir_i_a(mod_data::node_a(nl).type_pt);
    ASSERT_TRUE(lw.is_breach);
    lw.nlwc = lw.nlw;  // the lateral-structure set-up gives each structure its own entry
    weir_c_sta& lat = mod_data::l_weir_c_sta_a(lw.nlwc);
    weir_c_sta& dam = weir_range("Dam");
    weir_c_sta& plain = weir_range("Weir");
    ASSERT_NE(&dam, &plain);
    dam.is_set = plain.is_set = lat.is_set = true;  // ranges cut by the breaches of an earlier profile
    prof_ini(jc, steady_calls{});
    EXPECT_FALSE(dam.is_set);
    EXPECT_FALSE(lat.is_set);
    EXPECT_TRUE(plain.is_set);
}

// A lateral structure whose crest in use was cut (more points, another allocation) starts
// the profile from its reference crest, shape included.
TEST(SteadyProfileInit, LateralCrestReturnsToItsReference) {
    test::TempDir dir;
    job_c jc = read_plan(dir);
    l_weir_i& lw = mod_data::l_weir_i_a(mod_data::node_a(node_of(6, "Spill")).type_pt);
    const std::vector<float> sta = {100, 180, 300}, elev = {104, 103.5f, 104};
    lw.ref.sta_a.allocate(3);
    lw.ref.elev_a.allocate(3);
    for (int i = 1; i <= 3; ++i) {
        lw.ref.sta_a(i) = sta[i - 1];
        lw.ref.elev_a(i) = elev[i - 1];
    }
    lw.ref.num_pt = lw.ref.num_alloc = 3;
    lw.cur.sta_a.allocate(8);
    lw.cur.elev_a.allocate(8);
    for (int i = 1; i <= 8; ++i) {
        lw.cur.sta_a(i) = 90.0f + 30 * i;
        lw.cur.elev_a(i) = 100.0f;
    }
    lw.cur.num_pt = 6;
    lw.cur.num_alloc = 8;
    prof_ini(jc, steady_calls{});
    ASSERT_EQ(lw.cur.sta_a.size(), 3u);
    ASSERT_EQ(lw.cur.elev_a.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(lw.cur.sta_a(i), sta[i - 1]);
        EXPECT_EQ(lw.cur.elev_a(i), elev[i - 1]);
    }
    EXPECT_EQ(lw.cur.num_pt, 3);
    EXPECT_EQ(lw.cur.num_alloc, 3);
}

// A lateral structure that discharges into another reach changes the flow along the reach
// that holds its receiving node; one that discharges elsewhere leaves that reach alone.
TEST(SteadyProfileInit, ReachReceivingALateralStructureHasLateralFlow) {
    test::TempDir dir;
    job_c jc = read_plan(dir);
    l_weir_i& lw = mod_data::l_weir_i_a(mod_data::node_a(node_of(6, "Spill")).type_pt);
    const int32_t south = reach_named("South", "Lower");
    ASSERT_GT(south, 0);
    const int32_t recv = xs_nodes(south)[1];
    for (const bool to_reach : {false, true}) {
        lw.is_tw_reach() = to_reach;
        lw.tw_node() = recv;
        prof_ini(jc, steady_calls{});
        EXPECT_EQ(mod_steady::reach_a(south).is_q_lat, to_reach);
    }
}

// A post-processing profile named by a date takes that date; a profile of maxima, a name that
// is no date, and any profile of a run that is not post-processing keep the run's date.
TEST(SteadyProfileInit, PostProcessingProfileTakesTheDateOfItsName) {
    struct Case {
        bool post;
        std::string name;
        int32_t year, month, day;
    };
    const std::vector<Case> cases = {{true, "02JAN2020 1200", 2020, 1, 2},
                                     {true, "15AUG1999 2400", 1999, 8, 15},
                                     {true, "Max WS", 2001, 3, 4},
                                     {true, "PF 1", 2001, 3, 4},
                                     {false, "02JAN2020 1200", 2001, 3, 4}};
    mod_profile::prof_name_a.allocate(1);
    mod_data::npr = 1;
    for (const Case& c : cases) {
        job_c jc;
        jc.is_post_processor = c.post;
        jc.year = 2001;
        jc.month = 3;
        jc.day = 4;
        mod_data::job_c_sav = jc;
        mod_profile::prof_name_a(1) = c.name;
        prof_ini_post_date(jc);
        EXPECT_EQ(jc.year, c.year) << c.name;
        EXPECT_EQ(jc.month, c.month) << c.name;
        EXPECT_EQ(jc.day, c.day) << c.name;
        EXPECT_EQ(mod_data::job_c_sav.day, c.day) << c.name;
    }
}
