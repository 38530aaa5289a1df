// The plan builder end to end: the error table of bad descriptions (field and reason
// named, nothing written), the file set written into a directory under the names the
// engine derives from its command line, and the plan HDF5 file read back.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "planbuilder/drop_warnings.h"
#include "planbuilder/fields.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/sediment.h"
#include "test_util.h"

namespace pb = wep::planbuilder;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json good() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
    json j = json::parse(in);
    j["storage_areas"] = {{{"name", "Pond"}, {"curve", {{0, 0}, {5, 10}, {10, 40}}}}};
    j["junctions"] = json::array();
    return j;
}

json& xs(json& j, int k) { return j["rivers"][0]["reaches"][0]["cross_sections"][k]; }
json& rc(json& j) { return j["rivers"][0]["reaches"][0]; }

struct ErrorCase {
    const char* what;
    std::function<void(json&)> edit;
    const char* field;
    const char* reason;  // a part of the reason
};

}  // namespace

// Each bad description is refused with the field and the reason (truth: the rules of
// the description), and build_plan writes nothing for it.
TEST(PlanBuilderFiles, BadDescriptionsNameFieldAndReason) {
    const std::vector<ErrorCase> cases = {
        {"missing simulation", [](json& j) { j.erase("simulation"); }, "simulation", "missing value"},
        {"missing n", [](json& j) { xs(j, 1).erase("n"); }, "rivers[0].reaches[0].cross_sections[1].n", "missing value"},
        {"river stations rising", [](json& j) { xs(j, 2)["station"] = "1500"; }, "rivers[0].reaches[0].cross_sections[2].station", "stations out of order"},
        {"ground stations falling", [](json& j) { xs(j, 0).erase("shape"); xs(j, 0)["points"] = {{0, 5}, {10, 0}, {8, 0}, {20, 5}}; xs(j, 0)["banks"] = {0, 20}; },
         "rivers[0].reaches[0].cross_sections[0].points[2]", "stations out of order"},
        {"same point twice", [](json& j) { xs(j, 0).erase("shape"); xs(j, 0)["points"] = {{0, 5}, {10, 0}, {10, 0}, {20, 5}}; xs(j, 0)["banks"] = {0, 20}; },
         "rivers[0].reaches[0].cross_sections[0].points[2]", "the same point twice"},
        {"zero channel length", [](json& j) { xs(j, 0)["lengths"] = {100, 0, 100}; }, "rivers[0].reaches[0].cross_sections[0].lengths[1]", "non-positive"},
        {"negative length", [](json& j) { xs(j, 1)["lengths"] = {-1, 100, 100}; }, "rivers[0].reaches[0].cross_sections[1].lengths[0]", "negative length"},
        {"zero n", [](json& j) { xs(j, 1)["n"] = {0.03, 0, 0.03}; }, "rivers[0].reaches[0].cross_sections[1].n[1]", "non-positive Manning"},
        {"unknown junction", [](json& j) { rc(j)["downstream"] = {{"type", "junction"}, {"name", "J9"}}; }, "rivers[0].reaches[0].downstream.name", "unknown junction"},
        {"unknown storage area", [](json& j) { rc(j)["downstream"] = {{"type", "storage_area"}, {"name", "Lake"}}; }, "rivers[0].reaches[0].downstream.name", "unknown storage area"},
        {"unknown reach", [](json& j) { j["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "1000"}, {"series", {{0, 1}}}}}; },
         "lateral_inflows[0].reach", "unknown reach"},
        {"unknown station", [](json& j) { j["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1234"}, {"series", {{0, 1}}}}}; },
         "lateral_inflows[0].station", "no cross section"},
        {"unknown boundary kind", [](json& j) { rc(j)["downstream"]["type"] = "weir"; }, "rivers[0].reaches[0].downstream.type", "unknown boundary kind"},
        {"normal depth upstream", [](json& j) { rc(j)["upstream"] = {{"type", "normal_depth"}, {"slope", 0.001}}; }, "rivers[0].reaches[0].upstream.type", "downstream condition"},
        {"non-positive slope", [](json& j) { rc(j)["downstream"]["slope"] = 0; }, "rivers[0].reaches[0].downstream.slope", "non-positive slope"},
        {"series times falling", [](json& j) { rc(j)["upstream"]["series"] = {{0, 1}, {2, 3}, {1, 2}}; }, "rivers[0].reaches[0].upstream.series[2]", "times out of order"},
        {"empty series", [](json& j) { rc(j)["upstream"]["series"] = json::array(); }, "rivers[0].reaches[0].upstream.series", "missing value"},
        {"one cross section", [](json& j) { rc(j)["cross_sections"].erase(1); rc(j)["cross_sections"].erase(1); }, "rivers[0].reaches[0].cross_sections", "at least 2"},
        {"long reach name", [](json& j) { rc(j)["name"] = "A reach name too long"; }, "rivers[0].reaches[0].name", "longer than 16"},
        {"long station", [](json& j) { xs(j, 0)["station"] = "123456789"; }, "rivers[0].reaches[0].cross_sections[0].station", "longer than 8"},
        {"station not a number", [](json& j) { xs(j, 0)["station"] = "up"; }, "rivers[0].reaches[0].cross_sections[0].station", "not a number"},
        {"bank outside", [](json& j) { xs(j, 0)["banks"] = {-5, 20}; }, "rivers[0].reaches[0].cross_sections[0].banks", "outside the ground line"},
        {"unknown shape", [](json& j) { xs(j, 0)["shape"]["type"] = "circle"; }, "rivers[0].reaches[0].cross_sections[0].shape.type", "unknown shape"},
        {"non-positive width", [](json& j) { xs(j, 0)["shape"]["width"] = 0; }, "rivers[0].reaches[0].cross_sections[0].shape.width", "must be positive"},
        {"unit system", [](json& j) { j["units"] = "imperial"; }, "units", "unknown unit system"},
        {"bad date", [](json& j) { j["simulation"]["start"] = "31FEB2000,0000"; }, "simulation.start", "not a date"},
        {"window reversed", [](json& j) { j["simulation"]["end"] = "31DEC1999,2300"; }, "simulation.end", "ends before it starts"},
        {"bad interval", [](json& j) { j["simulation"]["interval"] = "0MIN"; }, "simulation.interval", "interval text"},
        {"storage curve falling", [](json& j) { j["storage_areas"][0]["curve"] = {{0, 0}, {5, 10}, {4, 20}}; }, "storage_areas[0].curve[2]", "out of order"},
        {"junction with one end", [](json& j) { j["junctions"] = {{{"name", "J"}}}; rc(j)["downstream"] = {{"type", "junction"}, {"name", "J"}}; },
         "junctions[0]", "at least one reach ending and one reach starting"},
        {"mixed regime not a logical", [](json& j) { j["simulation"]["mixed_regime"] = 1; }, "simulation.mixed_regime", "true or false"},
        {"output location", [](json& j) { j["simulation"]["output_locations"] = {"Creek/Main/77"}; }, "simulation.output_locations[0]",
         "\"Creek/Main/77\": no cross section \"77\" in reach Creek/Main (its cross sections run from 2000 to 0)"},
        {"output location in a misspelt reach", [](json& j) { j["simulation"]["output_locations"] = {"Creek/Mian/1000"}; },
         "simulation.output_locations[0]", "\"Creek/Mian/1000\": no reach \"Creek/Mian\" (did you mean \"Creek/Main\"?)"},
        {"misspelt reach", [](json& j) { j["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Mian"}, {"station", "1000"}, {"series", {{0, 1}}}}}; },
         "lateral_inflows[0].reach", "unknown reach \"Creek/Mian\" (did you mean \"Creek/Main\"?)"},
        {"structure outside its reach", [](json& j) { j["structures"] = {{{"type", "inline"}, {"name", "Weir"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
                                                                        {"weir", {{"coefficient", 3}, {"crest", {{0, 8}, {20, 8}}}}}}}; },
         "structures[0].station", "must lie strictly between two cross sections of reach Creek/Main (its cross sections run from 2000 to 0)"},
        {"number where text", [](json& j) { j["title"] = 5; }, "title", "must be a text"},
        {"line break in a title", [](json& j) { j["title"] = "two\nlines"; }, "title", "not printable"},
        {"huge interval", [](json& j) { j["simulation"]["interval"] = "99999999999MIN"; }, "simulation.interval", "interval text"},
        {"not an object", [](json& j) { j["rivers"][0]["reaches"] = {5}; }, "rivers[0].reaches[0]", "must be an object"},
        // a key the builder does not read, named by its JSON pointer
        {"misspelt key", [](json& j) { xs(j, 1)["shapee"] = xs(j, 1)["shape"]; }, "/rivers/0/reaches/0/cross_sections/1/shapee", "unknown key"},
        {"misspelt top-level key", [](json& j) { j["simulaton"] = j["simulation"]; }, "/simulaton", "unknown key"},
        {"key of another boundary kind", [](json& j) { rc(j)["downstream"]["series"] = {{0, 1}, {1, 1}}; }, "/rivers/0/reaches/0/downstream/series", "unknown key"},
        {"shape beside points", [](json& j) { const json s = xs(j, 0)["shape"]; xs(j, 0)["points"] = {{0, 5}, {10, 0}, {20, 5}}; xs(j, 0)["banks"] = {0, 20}; xs(j, 0)["shape"] = s; },
         "/rivers/0/reaches/0/cross_sections/0/shape", "unknown key"},
        {"nested unknown key", [](json& j) { j["simulation"]["adaptive"] = {{"max_courant", 1.0}, {"max_courrant", 2.0}}; }, "/simulation/adaptive/max_courrant", "unknown key"},
        {"slash and tilde escaped", [](json& j) { j["storage_areas"][0]["a/b~c"] = 1; }, "/storage_areas/0/a~1b~0c", "unknown key"},
        // a misspelt key is refused as unknown, with the key it is near that the object lacks
        {"misspelt optional key", [](json& j) { xs(j, 0)["expnasion"] = 0.3; }, "/rivers/0/reaches/0/cross_sections/0/expnasion",
         "unknown key (did you mean \"expansion\"?)"},
        {"misspelt required key", [](json& j) { j["simulaton"] = j["simulation"]; j.erase("simulation"); }, "/simulaton",
         "unknown key (did you mean \"simulation\"? it is required here)"},
        {"required key with two letters swapped", [](json& j) { rc(j)["cross_sectoins"] = rc(j)["cross_sections"]; rc(j).erase("cross_sections"); },
         "/rivers/0/reaches/0/cross_sectoins", "unknown key (did you mean \"cross_sections\"? it is required here)"},
        {"one-letter required key in capitals", [](json& j) { xs(j, 1)["N"] = xs(j, 1)["n"]; xs(j, 1).erase("n"); },
         "/rivers/0/reaches/0/cross_sections/1/N", "unknown key (did you mean \"n\"? it is required here)"},
        // a key near the missing one that the object does read leaves the missing key named
        {"required key missing beside a key near it",
         [](json& j) { j["structures"] = {{{"type", "inline"}, {"name", "Weir"}, {"river", "Creek"}, {"station", "1500"},
                                            {"weir", {{"coefficient", 3}, {"crest", {{0, 8}, {20, 8}}}}}, {"breach", {{"final_width", 10}}}}}; },
         "structures[0].reach", "missing value"},
    };
    wep::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json j = good();
        ASSERT_NO_THROW(pb::build_model(pb::parse_description(j)));
        c.edit(j);
        try {
            pb::build_plan(pb::parse_description(j), dir.file("out"));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
        EXPECT_FALSE(fs::exists(dir.file("out")) && !fs::is_empty(dir.file("out")));
    }
}

// An error inside a river, reach, cross section or structure names them by their names
// beside the field's list positions, in what the command line shows; the field itself
// stays the description's path. An unknown boundary kind lists the kinds there are.
TEST(PlanBuilderFiles, ErrorsNameTheRiverReachAndStation) {
    const struct {
        const char* what;
        std::function<void(json&)> edit;
        const char* shown;  // a part of what() after the field
    } cases[] = {
        {"point out of order", [](json& j) { xs(j, 1)["points"] = {{0, 5}, {10, 0}, {5, 5}}; xs(j, 1)["banks"] = {0, 10}; xs(j, 1).erase("shape"); },
         "rivers[0].reaches[0].cross_sections[1].points[2] (river Creek, reach Main, cross section 1000): stations out of order"},
        {"unknown key by its pointer", [](json& j) { xs(j, 2)["shapee"] = 1; },
         "/rivers/0/reaches/0/cross_sections/2/shapee (river Creek, reach Main, cross section 0): unknown key"},
        {"boundary kind", [](json& j) { rc(j)["upstream"]["type"] = "flow"; },
         "rivers[0].reaches[0].upstream.type (river Creek, reach Main): unknown boundary kind \"flow\" (flow_hydrograph, "
         "stage_hydrograph, stage_and_flow, normal_depth, rating_curve, junction or storage_area)"},
        {"storage area", [](json& j) { j["storage_areas"][0]["curve"] = {{0, 0}, {5, 10}, {4, 20}}; },
         "storage_areas[0].curve[2] (storage area Pond): points out of order"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json j = good();
        c.edit(j);
        try {
            pb::parse_description(j);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.shown), std::string::npos) << e.what();
        }
    }
}

// The builder's warnings on values a plan most likely holds by a slip (each in the plan's
// units, naming the place), and none for the plan without them: an upstream flow hydrograph
// below zero, a downstream rating curve that ends below the peak inflow (200 cfs here), a
// Manning's n of 0.35, a channel length of 15,000 ft beside overbanks of 1,500 ft.
TEST(PlanBuilderFiles, WarningsOnValuesHeldBySlip) {
    const auto warnings = [](const json& j) { return pb::plan_value_warnings(pb::build_model(pb::parse_description(j))); };
    EXPECT_TRUE(warnings(good()).empty());
    const struct {
        const char* what;
        std::function<void(json&)> edit;
        const char* line;
    } cases[] = {
        {"inflow below zero", [](json& j) { rc(j)["upstream"]["series"][2][1] = -100; },
         "warning: the flow hydrograph at the upstream end of reach Creek/Main falls below zero (-100.00 cfs at 4.00 h)"},
        {"rating curve below the peak inflow",
         [](json& j) { rc(j)["downstream"] = {{"type", "rating_curve"}, {"points", {{0, 0}, {5, 150}}}}; },
         "warning: the rating curve at the downstream end of reach Creek/Main ends at 150.00 cfs, below the plan's peak "
         "inflow of 200.00 cfs"},
        {"n of 0.35", [](json& j) { xs(j, 1)["n"] = {0.035, 0.35, 0.035}; },
         "warning: Manning's n of 0.350 at reach Creek/Main, cross section 1000 is above 0.30"},
        {"channel length ten times the overbanks", [](json& j) { xs(j, 0)["lengths"] = {1500, 15000, 1500}; },
         "warning: the channel length 15000.0 ft at reach Creek/Main, cross section 2000 is more than 3 times the overbank "
         "lengths beside it (1500.0 and 1500.0 ft)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json j = good();
        c.edit(j);
        const std::vector<std::string> w = warnings(j);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].rfind(c.line, 0), 0u) << w[0];
    }
    // a gate whose sill lies 8 ft below the ground of the sections beside it (inverts 2 and 1
    // ft), and the same gate on the ground, which gets no warning
    for (const double sill : {-7.0, 1.5}) {
        json j = good();
        j["structures"] = {{{"type", "inline"}, {"name", "Gated weir"}, {"river", "Creek"}, {"reach", "Main"},
                            {"station", "1500"},
                            {"weir", {{"coefficient", 3.0}, {"crest", {{0, 11}, {20, 11}}}}},
                            {"gates", {{{"name", "Sluice"}, {"width", 5}, {"height", 5}, {"sill", sill},
                                        {"stations", {10}}, {"initial_opening", 1.0}}}}}};
        const std::vector<std::string> w = warnings(j);
        if (sill > 0.0) {
            EXPECT_TRUE(w.empty()) << w[0];
            continue;
        }
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0], "warning: the sill of gate group \"Sluice\" of structure \"Gated weir\" at -7.00 ft lies 8.00 ft "
                        "below the lowest ground of the cross sections beside it (1.00 ft at cross section 1000 of reach "
                        "Creek/Main): that part of the opening stands in the ground");
    }
    // output intervals that no whole number of 7-minute steps makes (10 and 15 minutes are
    // written every 14 and 21), or shorter than the 5-minute step (1 minute written every 5)
    {
        const auto interval_lines = [&](const char* dt, const char* hyd, const char* map, const char* det) {
            json j = good();
            j["simulation"]["interval"] = dt;
            j["simulation"]["hydrograph_output"] = hyd;
            j["simulation"]["mapping_output"] = map;
            j["simulation"]["detailed_output"] = det;
            return warnings(j);
        };
        EXPECT_TRUE(interval_lines("5MIN", "15MIN", "1HOUR", "1HOUR").empty());
        const std::vector<std::string> w7 = interval_lines("7MIN", "10MIN", "15MIN", "7MIN");
        ASSERT_EQ(w7.size(), 2u);
        EXPECT_EQ(w7[0], "warning: simulation.hydrograph_output of 10MIN is not a whole number of the computation interval "
                         "steps (7MIN): the engine writes these results every 14 min");
        EXPECT_NE(w7[1].find("simulation.mapping_output of 15MIN"), std::string::npos) << w7[1];
        EXPECT_NE(w7[1].find("every 21 min"), std::string::npos) << w7[1];
        const std::vector<std::string> w5 = interval_lines("5MIN", "1MIN", "1HOUR", "1HOUR");
        ASSERT_EQ(w5.size(), 1u);
        EXPECT_EQ(w5[0], "warning: simulation.hydrograph_output of 1MIN is shorter than the computation interval 5MIN: the "
                         "engine writes these results every 5 min");
    }
    // the command line prints them and writes the plan all the same
    wep::test::TempDir dir;
    json j = good();
    xs(j, 1)["n"] = {0.035, 0.35, 0.035};
    std::ofstream(dir.file("d.json")) << j.dump();
    std::ostringstream out, err;
    EXPECT_EQ(pb::planbuilder_main({dir.file("d.json"), dir.file("out")}, out, err), 0) << err.str();
    EXPECT_NE(err.str().find("planbuilder: warning: Manning's n of 0.350"), std::string::npos) << err.str();
}

// A rule set written as the docs show one: a set operation without links ends the pass, so
// the builder closes the set with an empty operation that every such link, and the former
// last operation, lead to; an operation other than a comparison that gives one link is
// followed by it on both results. A set whose pass can reach an operation from which no
// link leads on to the last one is refused there (the engine would stop the run at it).
TEST(PlanBuilderFiles, RuleSetsWhosePassEnds) {
    const auto with_rules = [](const json& rules) {
        json j = good();
        j["structures"] = {{{"type", "inline"}, {"name", "Gated weir"}, {"river", "Creek"}, {"reach", "Main"},
                            {"station", "1500"},
                            {"weir", {{"coefficient", 3.0}, {"crest", {{0, 11}, {20, 11}}}}},
                            {"gates", {{{"name", "Sluices"}, {"width", 5}, {"height", 5}, {"sill", 1.5}, {"stations", {10}},
                                        {"initial_opening", 1.0},
                                        {"rule", {{"max_opening", 5}, {"min_opening", 0.5}, {"rate_open", 0.2},
                                                  {"rate_close", 0.2}, {"initial_opening", 1.0}}}}}},
                            {"rules", rules}}};
        return j;
    };
    const json stage = {{"name", "stage"}, {"next_true", 2},
                        {"get", {{"category", "Cross Sections"}, {"variable", "WS Elevation"},
                                 {"at", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}}}}};
    const json high = {{"name", "high?"}, {"next_true", 3}, {"next_false", 4},
                       {"logic", {{"terms", {{{"operation", 1}}, {{"constant", 8.0}}}}, {"comparisons", {">"}}}}};
    const auto set_to = [](const char* name, double v) {
        return json{{"name", name}, {"set", {{"category", "Inline Structures"}, {"variable", "Gate.Opening"},
                                             {"name", "Sluices"}, {"term", {{"constant", v}}}}}};
    };
    const pb::Description d = pb::parse_description(with_rules({stage, high, set_to("open", 5.0), set_to("close", 1.0)}));
    ASSERT_EQ(d.structures.size(), 1u);
    const std::vector<pb::RuleOperation>& ops = d.structures[0].rules;
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0].next_true, 2);
    EXPECT_EQ(ops[0].next_false, 2);  // one link: followed on both results
    EXPECT_EQ(ops[1].next_true, 3);
    EXPECT_EQ(ops[1].next_false, 4);
    for (int k : {2, 3}) {
        EXPECT_EQ(ops[static_cast<std::size_t>(k)].next_true, 5) << k;
        EXPECT_EQ(ops[static_cast<std::size_t>(k)].next_false, 5) << k;
    }
    EXPECT_EQ(ops[4].kind, pb::RuleOperation::Kind::empty);
    // a set whose last operation ends it as given keeps its operations
    json last = set_to("close", 1.0);
    json open = set_to("open", 5.0);
    open["next_true"] = 4;
    EXPECT_EQ(pb::parse_description(with_rules({stage, high, open, last})).structures[0].rules.size(), 4u);
    // a comparison that can only lead back to the stage read: the pass never ends
    json loop = high;
    loop["next_false"] = 1;
    loop["next_true"] = 1;
    try {
        pb::parse_description(with_rules({stage, loop, open, last}));
        ADD_FAILURE() << "accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "structures[0].rules[0]");
        EXPECT_NE(e.reason().find("never lead on to the set's last operation"), std::string::npos) << e.reason();
    }
}

// The restart options go to the unsteady run file as the engine reads them: the time to write
// a file (hours, or a date and time, from the window's start) with its repeat interval and
// the end-of-run switch, and the file to start from; series times may be given by date and
// time too. Without them both switches stay off. Options that cannot hold are refused.
TEST(PlanBuilderFiles, RestartOptionsAndTimesByDate) {
    wep::test::TempDir dir;
    const auto unsteady = [&](const json& j) {
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(j), dir.file("out"));
        std::ifstream in(dir.file("out/" + f.unsteady));
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto label = [](const std::string& l) { return l + std::string(26 - l.size(), ' '); };
    const auto L = [](bool b) { return pb::logical_field(b); };
    const auto R = [](double v) { return pb::real_field(v); };
    const std::string off = unsteady(good());
    EXPECT_NE(off.find("\n" + label("Restart files") + L(false) + L(false) + "\nInput"), std::string::npos) << off;
    EXPECT_NE(off.find("\nRESTART\n" + L(false) + "\n"), std::string::npos);
    json j = good();
    j["simulation"]["restart"] = {{"write_at", "01JAN2000,0230"}, {"every", 1}, {"at_end", true}, {"start_from", "/data/a b.rst"}};
    rc(j)["upstream"]["series"] = {{"01JAN2000,0000", 100}, {"01JAN2000,0200", 200}, {4, 100}, {"01JAN2000,0600", 100}};
    // a file at the run's end alone: its switch stands without a restart time
    {
        json e = good();
        e["simulation"]["restart"] = {{"at_end", true}};
        const std::string end_only = unsteady(e);
        EXPECT_NE(end_only.find("\n" + label("Restart files") + L(false) + L(true) + "\nInput"), std::string::npos) << end_only;
    }
    // a file to start from that is not there yet: the builder warns and writes the plan
    {
        EXPECT_EQ(pb::restart_source_warning(pb::parse_description(good()), dir.file("out")), "");
        json e = good();
        e["simulation"]["restart"] = {{"start_from", "first.rst"}};
        const pb::Description de = pb::parse_description(e);
        EXPECT_EQ(pb::restart_source_warning(de, dir.file("out")),
                  "warning: simulation.restart.start_from: no restart file \"first.rst\" (looked for at " +
                      dir.file("out") + "/first.rst): the engine refuses to start the run until it is there");
        fs::create_directories(dir.file("out"));
        std::ofstream(dir.file("out/first.rst")) << "x";
        EXPECT_EQ(pb::restart_source_warning(de, dir.file("out")), "");
    }
    const std::string on = unsteady(j);
    EXPECT_NE(on.find("\n" + label("Restart files") + L(true) + L(true) + "\n" + label("Restart time") + R(2.5) + R(1) + "\n"),
              std::string::npos)
        << on;
    EXPECT_NE(on.find("\nRESTART\n" + L(true) + "\nRestart file name\n/data/a b.rst\n"), std::string::npos) << on;
    // the series by date is the series in hours
    EXPECT_EQ(on.substr(on.find("FLOW HYDROGRAPH")), off.substr(off.find("FLOW HYDROGRAPH")));
    // so is a 2D boundary line's (the example's inflow line, 0.25 h as 01JAN2000 0015)
    {
        std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_2d.json");
        const json ex = json::parse(in);
        json by_date = ex;
        json& line = by_date["storage_areas"][0]["area_2d"]["boundary_lines"][0]["series"];
        ASSERT_EQ(line[1][0].get<double>(), 0.25);
        line[1][0] = "01JAN2000,0015";
        EXPECT_EQ(pb::parse_description(by_date).storage_areas[0].area_2d->lines[0].series,
                  pb::parse_description(ex).storage_areas[0].area_2d->lines[0].series);
    }

    const struct {
        const char* what;
        json restart;
        const char* field;
        const char* reason;
    } bad[] = {
        {"after the window", {{"write_at", 7}}, "simulation.restart.write_at", "outside the simulation window (0 to 6 h)"},
        {"before the window", {{"write_at", "31DEC1999,2300"}}, "simulation.restart.write_at", "outside the simulation window"},
        {"no date", {{"write_at", "01JAN2000"}}, "simulation.restart.write_at", "not a date and time"},
        {"repeat without a first time", {{"every", 1}}, "simulation.restart.every", "start at write_at"},
        {"blank file", {{"start_from", "  "}}, "simulation.restart.start_from", "must not be blank"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        json b = good();
        b["simulation"]["restart"] = c.restart;
        try {
            pb::parse_description(b);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
    }
}

// The hydrographs of reach ends and lateral inflows must reach the end of the window (past
// their last point the engine extrapolates them along the last interval); a series that
// stops short is refused at its last point and nothing is written. Series that reach the
// end, go past it or hold one value are taken, and so is an interior hydrograph, which
// stops imposing at its end. Truth: the fixture's window of 6 h.
TEST(PlanBuilderFiles, BoundarySeriesReachTheEndOfTheWindow) {
    const std::vector<ErrorCase> refused = {
        {"flow hydrograph", [](json& j) { rc(j)["upstream"]["series"] = {{0, 100}, {2, 200}, {4, 100}}; },
         "rivers[0].reaches[0].upstream.series[2]", "the series ends at 4 h, before the end of the simulation window at 6 h"},
        {"stage hydrograph downstream",
         [](json& j) { rc(j)["downstream"] = {{"type", "stage_hydrograph"}, {"series", {{0, 1}, {5.5, 2}}}}; },
         "rivers[0].reaches[0].downstream.series[1]", "ends at 5.5 h, before the end of the simulation window at 6 h"},
        {"stage and flow", [](json& j) { rc(j)["upstream"] = {{"type", "stage_and_flow"}, {"series", {{0, 3, 100}, {3, 3.5, 120}}}}; },
         "rivers[0].reaches[0].upstream.series[1]", "ends at 3 h"},
        {"lateral inflow",
         [](json& j) { j["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"series", {{0, 1}, {2, 3}}}}}; },
         "lateral_inflows[0].series[1]", "ends at 2 h"},
        {"window longer than the series", [](json& j) { j["simulation"]["end"] = "01JAN2000,1200"; },
         "rivers[0].reaches[0].upstream.series[3]", "ends at 6 h, before the end of the simulation window at 12 h"},
    };
    wep::test::TempDir dir;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        json j = good();
        c.edit(j);
        try {
            pb::build_plan(pb::parse_description(j), dir.file("out"));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
        EXPECT_FALSE(fs::exists(dir.file("out")) && !fs::is_empty(dir.file("out")));
    }
    const std::vector<std::pair<const char*, std::function<void(json&)>>> taken = {
        {"to the end", [](json&) {}},
        {"past the end", [](json& j) { rc(j)["upstream"]["series"] = {{0, 100}, {10, 100}}; }},
        {"one value", [](json& j) {
             j["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"series", {{0, 5}}}}};
         }},
        {"interior hydrograph", [](json& j) {
             j["interior_hydrographs"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"kind", "flow"},
                                           {"series", {{0, 10}, {2, 12}}}}};
         }},
    };
    for (const auto& [what, edit] : taken) {
        SCOPED_TRACE(what);
        json j = good();
        edit(j);
        EXPECT_NO_THROW(pb::build_model(pb::parse_description(j)));
    }
}

// A failing write leaves nothing behind (truth: the output directory is a plain file).
TEST(PlanBuilderFiles, FailedWriteLeavesNothing) {
    wep::test::TempDir dir;
    { std::ofstream(dir.file("blocked")) << "x"; }
    EXPECT_ANY_THROW(pb::build_plan(pb::parse_description(good()), dir.file("blocked")));
    EXPECT_TRUE(fs::is_regular_file(dir.file("blocked")));
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) n += e.path().filename() != "blocked";
    EXPECT_EQ(n, 0);
}

// The command line keeps the results of an earlier run: a folder whose plan HDF5 file holds
// "/Results" is refused with a message naming the file and what to do, and every file in it
// stays byte for byte; --overwrite replaces the plan, and a folder whose plan has not been
// run is rebuilt without a word. Truth: the files before each start; the usage of the
// builder's command line.
TEST(PlanBuilderFiles, CommandLineKeepsTheResultsOfAnEarlierRun) {
    wep::test::TempDir dir;
    { std::ofstream(dir.file("plan.json")) << good().dump(); }
    const std::string desc = dir.file("plan.json"), out = dir.file("run");
    const std::string hdf = out + "/small.p01.tmp.hdf";
    const auto files_of = [&] {
        std::map<std::string, std::string> m;
        for (const auto& e : fs::directory_iterator(out)) {
            std::ifstream in(e.path(), std::ios::binary);
            m[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return m;
    };
    // what an engine run leaves in the plan file: its results group with the run's marker
    const auto add_results = [&] {
        const hid_t f = H5Fopen(hdf.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        const hid_t l = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(l, 1);
        H5Gclose(H5Gcreate2(f, "Results/Unsteady/Summary", l, H5P_DEFAULT, H5P_DEFAULT));
        H5Pclose(l);
        H5Fclose(f);
    };
    struct Start {
        int status;
        std::string out, err;
    };
    const auto start = [](const std::vector<std::string>& args) {
        std::ostringstream o, e;
        const int st = pb::planbuilder_main(args, o, e);
        return Start{st, o.str(), e.str()};
    };

    Start s = start({desc, out});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(pb::earlier_results_in(hdf), "");
    s = start({desc, out});  // a plan that has not been run is simply written again
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out.find("replaced"), std::string::npos) << s.out;

    add_results();
    EXPECT_EQ(pb::earlier_results_in(hdf), "/Results");
    const auto before = files_of();
    s = start({desc, out});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, "planbuilder: " + hdf + " holds the results of an earlier run (/Results); nothing was written.\n"
                     "Write the plan into another folder, or give --overwrite to replace its files and those results.\n");
    EXPECT_TRUE(files_of() == before) << "a file of the earlier run changed";

    s = start({"--overwrite", desc, out});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out.rfind("replaced the plan HDF5 file " + hdf + " and the results of an earlier run in it\n", 0), 0u) << s.out;
    EXPECT_EQ(pb::earlier_results_in(hdf), "");

    // wrong command lines: usage, status 2, nothing written
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {desc}, {"--force", desc, out}, {desc, out, "extra"}}) {
        s = start(args);
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(s.err.rfind("usage: planbuilder [--overwrite] DESCRIPTION.json OUTDIR\n", 0), 0u) << s.err;
    }
    // a file that is not an HDF5 file, or none, holds no results
    EXPECT_EQ(pb::earlier_results_in(desc), "");
    EXPECT_EQ(pb::earlier_results_in(dir.file("none.hdf")), "");
}

// The file set lands under the names the engine derives from "stem.c01" and "b01"
// (truth: project stem + "x" + plan number, + "b01", + "p01.tmp.hdf"); no temporary
// directory is left.
TEST(PlanBuilderFiles, FileSetUnderDerivedNames) {
    wep::test::TempDir dir;
    json j = good();
    j["plan_number"] = "03";
    j["run_number"] = "07";
    const auto names = pb::build_plan(pb::parse_description(j), dir.file("plan"));
    EXPECT_EQ(names.table, "small.c03");
    EXPECT_EQ(names.geometry, "small.x03");
    EXPECT_EQ(names.unsteady, "small.b07");
    EXPECT_EQ(names.run_arg, "b07");
    EXPECT_EQ(names.hdf, "small.p07.tmp.hdf");
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.file("plan"))) {
        ++files;
        EXPECT_TRUE(e.is_regular_file()) << e.path();
        EXPECT_GT(fs::file_size(e.path()), 0u);
    }
    EXPECT_EQ(files, 4);
    const pb::PlanModel m = pb::build_model(pb::parse_description(j));
    std::ifstream g(dir.file("plan/small.x03"));
    std::string text((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, pb::geometry_file_text(m));
}

namespace {
std::size_t string_attr_size(hid_t loc, const char* name) {
    hid_t a = H5Aopen(loc, name, H5P_DEFAULT);
    EXPECT_GE(a, 0) << name;
    if (a < 0) return 0;
    hid_t t = H5Aget_type(a);
    EXPECT_EQ(H5Tget_class(t), H5T_STRING) << name;
    const std::size_t n = H5Tget_size(t);
    H5Tclose(t);
    H5Aclose(a);
    return n;
}
int int_attr(hid_t loc, const char* name) {
    int v = -999;
    hid_t a = H5Aopen(loc, name, H5P_DEFAULT);
    EXPECT_GE(a, 0) << name;
    if (a < 0) return v;
    EXPECT_GE(H5Aread(a, H5T_NATIVE_INT, &v), 0);
    H5Aclose(a);
    return v;
}
std::vector<float> read_floats(hid_t loc, const char* name, std::vector<hsize_t>& dims) {
    hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
    EXPECT_GE(d, 0) << name;
    hid_t s = H5Dget_space(d);
    dims.assign(static_cast<std::size_t>(H5Sget_simple_extent_ndims(s)), 0);
    H5Sget_simple_extent_dims(s, dims.data(), nullptr);
    hsize_t n = 1;
    for (auto x : dims) n *= x;
    std::vector<float> v(n);
    EXPECT_GE(H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    H5Sclose(s);
    H5Dclose(d);
    return v;
}
}  // namespace

// The plan HDF5 file holds what the plan reader needs for a 1D run, in the plan's
// units (truth: attribute rules "True" has 4 characters, 13 characters select the
// finite-volume network; metric stations in metres).
TEST(PlanBuilderFiles, PlanHdfReadBack) {
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        wep::test::TempDir dir;
        json j = good();
        if (metric) j["units"] = "metric";
        j["storage_areas"].push_back({{"name", "Lake"}, {"area", 3}, {"min_elevation", 1}});
        j["simulation"]["adaptive"] = {{"max_halving", 3}, {"max_doubling", 2}, {"count_to_double", 4}};
        const pb::PlanModel m = pb::build_model(pb::parse_description(j));
        const std::string path = dir.file("p.hdf");
        pb::write_plan_hdf(m, path);
        hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        hid_t par = H5Gopen2(f, "Plan Data/Plan Parameters", H5P_DEFAULT);
        ASSERT_GE(par, 0);
        EXPECT_EQ(string_attr_size(par, "2D Only"), 5u);
        EXPECT_NE(string_attr_size(par, "1D Methodology"), 13u);
        EXPECT_EQ(string_attr_size(par, "Pardiso Solver"), 5u);
        for (const char* a : {"HDF Write Warmup", "HDF Flush Buffer", "HDF Write Time Slices"}) EXPECT_EQ(string_attr_size(par, a), 5u);
        EXPECT_EQ(int_attr(par, "HDF Compression"), 1);
        for (const char* a : {"HDF Chunk Size", "HDF Fixed Rows", "HDF Spatial Parts", "HDF Use Max Rows"}) EXPECT_GT(H5Aexists(par, a), 0) << a;
        H5Gclose(par);
        hid_t info = H5Gopen2(f, "Plan Data/Plan Information", H5P_DEFAULT);
        ASSERT_GE(info, 0);
        EXPECT_GT(string_attr_size(info, "Time Window"), 0u);
        EXPECT_EQ(int_attr(info, "Computation Time Step Max Halving"), 3);
        EXPECT_EQ(int_attr(info, "Computation Time Step Max Doubling"), 2);
        EXPECT_EQ(int_attr(info, "Computation Time Step Count To Double"), 4);
        H5Gclose(info);
        hid_t fd = H5Gopen2(f, "Geometry/Cross Sections/Flow Distribution", H5P_DEFAULT);
        ASSERT_GE(fd, 0);
        std::vector<hsize_t> di, ds, dw, dv;
        hid_t d = H5Dopen2(fd, "Info", H5P_DEFAULT);
        hid_t s = H5Dget_space(d);
        di.resize(2);
        H5Sget_simple_extent_dims(s, di.data(), nullptr);
        std::vector<int> infov(di[0] * di[1]);
        H5Dread(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, infov.data());
        H5Sclose(s);
        H5Dclose(d);
        const auto st = read_floats(fd, "Stations", ds);
        const auto ws = read_floats(fd, "Water Surface", dw);
        const auto vf = read_floats(fd, "Flow Normalized Velocity Factor", dv);
        ASSERT_EQ(di[0], 3u);
        ASSERT_GE(di[1], 3u);
        for (hsize_t i = 0; i < di[0]; ++i) {
            const int h = infov[i * di[1]], w = infov[i * di[1] + 1], ns = infov[i * di[1] + 2];
            EXPECT_LE(static_cast<hsize_t>(h + w), dw[0]);
            EXPECT_LE(static_cast<hsize_t>(ns), ds[1]);
            EXPECT_LE(static_cast<hsize_t>(ns), dv[1]);
            // The rectangle of the first cross section spans 20 plan units.
            EXPECT_REL(st[i * ds[1] + static_cast<hsize_t>(ns) - 1], 20.0, 1e-6);
        }
        // Top water surface of the first section: invert 2 + height 10 (plan units).
        EXPECT_REL(ws[4], 12.0, 1e-6);
        // Uniform velocity over a rectangle: factor 1/A, A = 20 x 10 (plan units) at the top.
        EXPECT_REL(vf[4 * dv[1] + 1], 1.0 / 200.0, 1e-5);
        H5Gclose(fd);
        hid_t sa = H5Gopen2(f, "Geometry/Storage Areas", H5P_DEFAULT);
        ASSERT_GE(sa, 0);
        std::vector<hsize_t> da;
        // Only the constant-area storage area has a polygon: the curve gives the other's
        // surface area (3 acres, or 3 m2 in a metric plan).
        const auto area = read_floats(sa, "Polygon Area", da);
        ASSERT_EQ(area.size(), 1u);
        EXPECT_REL(area[0], metric ? 3.0 : 3.0 * 43560.0, 1e-4);  // through an 8-column field in acres
        H5Gclose(sa);
        EXPECT_GT(H5Lexists(f, "Event Conditions", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
}

// The files of a bundled example plan (examples/<folder>/<stem>.*) are those the builder
// writes from its description examples/<folder>.json (truth: the committed copies; they
// must be rebuilt when the builder changes), and its plan HDF5 file holds no results.
// Returns the plan's model.
namespace {
pb::PlanModel expect_bundled_example(const std::string& folder, const std::string& stem) {
    const std::string dir = std::string(WEP_SOURCE_DIR) + "/examples/";
    const pb::PlanModel m = pb::build_model(pb::load_description(dir + folder + ".json"));
    auto slurp = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        EXPECT_TRUE(in.good()) << p;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string files = dir + folder + "/" + stem;
    EXPECT_EQ(slurp(files + ".x01"), pb::geometry_file_text(m));
    EXPECT_EQ(slurp(files + ".b01"), pb::unsteady_file_text(m));
    const auto tab = pb::table_file_bytes(m);
    EXPECT_EQ(slurp(files + ".c01"), std::string(tab.begin(), tab.end()));
    EXPECT_TRUE(fs::exists(files + ".p01.tmp.hdf"));
    EXPECT_EQ(pb::earlier_results_in(files + ".p01.tmp.hdf"), "") << "the bundled plan holds the results of a run";
    return m;
}
}  // namespace

TEST(PlanBuilderFiles, BundledExampleUpToDate) {
    const pb::PlanModel m = expect_bundled_example("small_river", "smallriver");
    // Two reaches meet a third at the junction; one storage area feeds the brook.
    ASSERT_EQ(m.junctions.size(), 1u);
    EXPECT_EQ(m.junctions[0].us_reaches.size(), 2u);
    EXPECT_EQ(m.junctions[0].ds_reaches.size(), 1u);
    EXPECT_EQ(m.storages.size(), 1u);
}

// The mobile-bed example: one reach of six sections with a sediment load at its head.
TEST(PlanBuilderFiles, BundledMobileBedExampleUpToDate) {
    const pb::PlanModel m = expect_bundled_example("small_mobile_bed", "mobilebed");
    EXPECT_TRUE(m.junctions.empty());
}

// The unsteady sediment example: the sediment records after the unsteady-flow data.
TEST(PlanBuilderFiles, BundledUnsteadySedExampleUpToDate) {
    const pb::PlanModel m = expect_bundled_example("small_unsteady_sed", "unsteadysed");
    ASSERT_TRUE(m.d.sediment != nullptr);
    EXPECT_TRUE(m.d.sediment->unsteady);
}

// The 2D example: a plan of one 2D flow area only.
TEST(PlanBuilderFiles, BundledTwoDExampleUpToDate) {
    const pb::PlanModel m = expect_bundled_example("small_2d", "small2d");
    EXPECT_EQ(m.storages.size(), 1u);
}

// Custom flags: the section's count covers keyword, comment and value lines; integer
// values stay integers and real values carry a decimal point (truth: the layout of
// the custom-flag section).
TEST(PlanBuilderFiles, CustomFlagSection) {
    json j = good();
    j["custom_flags"] = {"MESSAGE", "! a comment", {{"keyword", "GRAVITY"}, {"values", {32.2}}},
                         {{"keyword", "2D_INIT"}, {"values", {3, 1.5, 2.0}}}};
    const std::string u = pb::unsteady_file_text(pb::build_model(pb::parse_description(j)));
    const std::string tail = u.substr(u.find("CUSTOM FLAGS\n"));
    EXPECT_EQ(tail, "CUSTOM FLAGS\n       8\nMESSAGE\n! a comment\nGRAVITY\n32.2\n2D_INIT\n3\n1.5\n2.\n");
    j["custom_flags"] = {"XS_TAB\nMESSAGE"};
    try {
        pb::parse_description(j);
        ADD_FAILURE() << "accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "custom_flags[0]");
    }
}

// The description page names every key the builder reads (truth: the key texts of the
// description reader's source, each found among the page's code spans), so a key added
// to the reader without its documentation fails here.
TEST(PlanBuilderFiles, DescriptionPageNamesEveryKey) {
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string src;
    for (const char* reader : {"description.cpp", "sediment_description.cpp", "plan_2d_description.cpp", "plan_2d_reach.cpp"})
        src += slurp(std::string(WEP_SOURCE_DIR) + "/tools/planbuilder/" + reader);
    const std::string doc = slurp(std::string(WEP_SOURCE_DIR) + "/tools/planbuilder/DESCRIPTION.md");
    const std::regex word("[a-z][a-z_0-9]*");
    std::set<std::string> documented;
    const std::regex span("`([^`]*)`");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), span); it != std::sregex_iterator(); ++it) {
        const std::string s = (*it)[1].str();
        for (auto w = std::sregex_iterator(s.begin(), s.end(), word); w != std::sregex_iterator(); ++w) documented.insert(w->str());
    }
    const std::regex literal("\"([a-z][a-z_0-9]*)\"");
    int keys = 0;
    for (auto it = std::sregex_iterator(src.begin(), src.end(), literal); it != std::sregex_iterator(); ++it, ++keys)
        EXPECT_TRUE(documented.count((*it)[1].str())) << (*it)[1].str() << " is not in DESCRIPTION.md";
    EXPECT_GT(keys, 200);
}

// The sediment section of the description page has a table row for every key the sediment
// reader takes off the `sediment` object itself (truth: the keys named in the reader's
// calls on that object; a row starts with the key's code span), so that no option is
// documented only in passing.
TEST(PlanBuilderFiles, SedimentOptionsHaveARowEach) {
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string src = slurp(std::string(WEP_SOURCE_DIR) + "/tools/planbuilder/sediment_description.cpp");
    const std::string doc = slurp(std::string(WEP_SOURCE_DIR) + "/tools/planbuilder/DESCRIPTION.md");
    const std::size_t reader = src.find("Sediment parse_sediment(");
    const std::size_t section = doc.find("## `sediment`");
    ASSERT_NE(reader, std::string::npos);
    ASSERT_NE(section, std::string::npos);
    std::set<std::string> rows;  // the code spans of the first cell of each table row
    const std::regex span("`([a-z][a-z_0-9]*)`");
    std::istringstream lines(doc.substr(section));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        for (auto it = std::sregex_iterator(first.begin(), first.end(), span); it != std::sregex_iterator(); ++it)
            rows.insert((*it)[1].str());
    }
    const std::string body = src.substr(reader);
    const std::regex read("\\(o, path, \"([a-z][a-z_0-9]*)\"|o\\.(?:contains|at)\\(\"([a-z][a-z_0-9]*)\"\\)");
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), read); it != std::sregex_iterator(); ++it)
        keys.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    EXPECT_GT(keys.size(), 30u);
    for (const std::string& k : keys) EXPECT_TRUE(rows.count(k)) << "sediment." << k << " has no row in DESCRIPTION.md";
}
