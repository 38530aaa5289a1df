// Structures through a restart, the run continued from the file written mid-flood against
// the uninterrupted run (truth: the uninterrupted run):
//   a. lateral: a reach carrying a flood spills over a lateral weir into a pond; the same
//      with a sluice gate cut into the crest, with that gate under elevation control while it
//      opens, and with a levee breach that has begun to grow when the file is written;
//      a weir into a 2D floodplain in the flow form and in the stage form, whose volume in
//      flight goes through the file;
//   b. inline: a dam across a reservoir with a spillway and a gate under elevation control,
//      with a breach that has begun to grow, and as a navigation dam working its gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/binary_stream.h"
#include "coupling/q1d_solve.h"
#include "coupling/q2d_restart.h"
#include "run/restart_fixture.h"
#include "state/network_unknowns.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;

// The reach of 9 rectangular sections (stations 3200 .. 0) with the flood at its head and a
// lateral weir at station 1800 (crest 200 ft long at crest ft) into "Pond" (100 acres,
// starting at 96 ft); the window starts shift hours after the flood's.
json lateral_plan(const std::string& start, double shift, double crest, const json& extra) {
    const json inflow = shifted({{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}}, shift);
    json lat{{"type", "lateral"},
             {"name", "Spill"},
             {"river", "Creek"},
             {"reach", "Main"},
             {"station", "1800"},
             {"to", "Pond"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest}, {200, crest}}}}}};
    lat.update(extra);
    return json{{"units", "us"},
                {"stem", "spill"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {spill_reach(inflow)}}}})},
                {"storage_areas", json::array({json{{"name", "Pond"}, {"curve", {{95, 0}, {115, 2000}}},
                                                    {"initial_elevation", 96.0}}})},
                {"structures", json::array({lat})},
                {"simulation",
                 {{"start", start}, {"end", "01JAN2001,0800"}, {"interval", "2MIN"}, {"hydrograph_output", "10MIN"}, {"mapping_output", "10MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

// The breach of the structure at Creek Main 1800 began before hour t (its host line's stamp).
void expect_breach_before(const std::string& text, double t) {
    const std::string key = "Breach at   Creek Main 1800   at   01JAN2001 ";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    const std::string stamp = text.substr(at + key.size(), 5);
    EXPECT_LT(std::stod(stamp.substr(0, 2)) + std::stod(stamp.substr(3, 2)) / 60.0, t) << stamp;
}

// Restarted at 3.5 h, on the rising flood: the weir spills, the gate passes flow, the breach
// (trigger 104 ft, reached at 3.3 h) grows. Norms: every later output of the continued run against the
// uninterrupted run's at the same hour: stages within 1e-4 ft, flows within 1e-4 cfs + 1e-4
// of the flow.
TEST(RestartLateral, StructuresRestartedMidFloodMatchTheUninterruptedRun) {
    constexpr double t_write = 3.5;  // hours
    struct Case {
        std::string name;
        double crest;
        json extra;
    };
    const json gate{{"name", "Sluice"}, {"width", 10}, {"height", 3}, {"sill", 99.5}, {"stations", {100}},
                    {"coefficient", 0.6}, {"initial_opening", 1.0}};
    json controlled = gate;
    controlled["elevation_control"] = {{"open_elevation", 103.5}, {"close_elevation", 103.2}, {"rate_open", 0.05},
                                       {"rate_close", 0.05}, {"max_opening", 3.0}, {"initial_opening", 0.0}};
    const json breach{{"center_station", 100.0}, {"final_width", 40.0}, {"final_bottom", 100.0},
                      {"side_slopes", {1.0, 1.0}}, {"form_time", 1.0}, {"trigger", {{"elevation", 104.0}}}};
    const std::vector<Case> cases = {
        {"weir", 103.0, json::object()},
        {"gate", 103.0, json{{"gates", json::array({gate})}}},
        {"gate under elevation control", 103.0, json{{"gates", json::array({controlled})}}},
        {"breach", 108.0, json{{"breach", breach}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            expect_continued(lateral_plan("01JAN2001,0000", 0.0, c.crest, c.extra),
                             lateral_plan("01JAN2001,0330", t_write, c.crest, c.extra), t_write,
                             {{"Cross Sections/Water Surface", 1e-4, 0.0}, {"Cross Sections/Flow", 1e-4, 1e-4},
                              {"Storage Areas/Water Surface", 1e-4, 0.0}});
        if (c.name == "breach") expect_breach_before(text, t_write);
    }
}

// The weir with the network solved by the finite-volume method: the weir's pieces are sides
// of the region, whose cells and face flows the file holds. Norms as above, and the region's
// cells within 1e-4 ft.
TEST(RestartLateral, FiniteVolumeWeirRestartedMidFloodMatchesTheUninterruptedRun) {
    constexpr double t_write = 3.5;  // hours
    json d1 = lateral_plan("01JAN2001,0000", 0.0, 103.0, json::object());
    json d2 = lateral_plan("01JAN2001,0330", t_write, 103.0, json::object());
    for (json* d : {&d1, &d2}) (*d)["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
    expect_continued(d1, d2, t_write,
                     {{"Cross Sections/Water Surface", 1e-4, 0.0}, {"Cross Sections/Flow", 1e-4, 1e-4},
                      {"Cross Sections/Cells", 1e-4, 0.0}, {"Storage Areas/Water Surface", 1e-4, 0.0}});
}

// The file of the weir read into a fresh model of the same plan: the structure's working
// record holds the last evaluation's water surfaces along the weir, each between the stages of
// the two sections beside it (the weir's stations lie between them on a reach whose stages fall
// downstream; truth: the stages of the sections, read from the file's section A), and the file
// written again from the model gives the same bytes after the time items.
TEST(RestartLateral, WorkingRecordsReadBackUnchanged) {
    TempDir dir1;
    const json desc1 = lateral_plan("01JAN2001,0000", 0.0, 103.0, json::object());
    const ChildRun r1 = run_restart(dir1, desc1, 3.5, "");
    ASSERT_EQ(r1.status, 0) << tail_of(r1.text);
    const std::string rst = find_rst(dir1);
    ASSERT_FALSE(rst.empty());

    TempDir dir2;
    expect_reread_unchanged(dir2, lateral_plan("01JAN2001,0330", 3.5, 103.0, json::object()), rst, {}, [] {
        const std::vector<float>& ws = lw_un_rec_of(1).st.c.ws_sta_hw;
        const float lo = std::min(mod_ccomp::z(4), mod_ccomp::z(5)) - 1e-3f;
        const float hi = std::max(mod_ccomp::z(4), mod_ccomp::z(5)) + 1e-3f;
        return !ws.empty() && std::all_of(ws.begin(), ws.end(), [&](float v) { return v >= lo && v <= hi; });
    });
}

// The reservoir of the inline cases: a pool 1000 ft wide (4 sections, bed 100 ft) behind a
// dam at station 1800 (top 120 ft, a 50 ft spillway at 115 ft), a 200 ft channel below it;
// 300 cfs rising to 3000 cfs over two hours; the window starts shift hours after the flood's.
json inline_plan(const std::string& start, double shift, const json& extra) {
    const auto section = [](const std::string& station, double width, double invert, double length) {
        return json{{"station", station},
                    {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 30}, {"invert", invert}}},
                    {"n", {0.03, 0.03, 0.03}},
                    {"lengths", {length, length, length}}};
    };
    json xs = json::array();
    for (const char* st : {"5000", "4000", "3000"}) xs.push_back(section(st, 1000.0, 100.0, 1000));
    xs.push_back(section("2000", 1000.0, 100.0, 400));
    const char* down[] = {"1600", "1200", "800", "400", "0"};
    for (int k = 0; k < 5; ++k) xs.push_back(section(down[k], 200.0, 90.0 - 0.8 * k, k < 4 ? 400 : 0));
    json reach{{"name", "Main"},
               {"initial_flow", 300},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", shifted({{0, 300}, {2, 3000}, {10, 3000}}, shift)}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.002}}}};
    json dam{{"type", "inline"},
             {"name", "Dam"},
             {"river", "Creek"},
             {"reach", "Main"},
             {"station", "1800"},
             {"weir", {{"coefficient", 3.0}, {"crest", {{0, 115}, {50, 115}, {50, 120}, {1000, 120}}}}}};
    dam.update(extra);
    return json{{"units", "us"},
                {"stem", "dam"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", {dam}},
                {"simulation",
                 {{"start", start}, {"end", "01JAN2001,0600"}, {"interval", "1MIN"}, {"hydrograph_output", "10MIN"},
                  {"mapping_output", "10MIN"}, {"tolerance_wsel", 0.002}, {"tolerance_storage", 0.002}}}};
}

// Restarted at 2 h, the gate opening, the breach (trigger 118 ft, reached at 1.45 h, formed
// in an hour) growing; the navigation dam (two 20 ft gates, sill 105 ft, its pool held at the
// section before it in the band 111.8..112.2 ft, decided every quarter hour on the flow at the
// head of the reach) restarted on one of its decision times and between two (2 h 10 min), its gates
// working the rising flood. Norms as above.
TEST(RestartInline, StructuresRestartedMidFloodMatchTheUninterruptedRun) {
    const json gate{{"name", "Sluice"}, {"width", 20}, {"height", 10}, {"sill", 105.0}, {"stations", {500}},
                    {"coefficient", 0.6}, {"initial_opening", 0.0},
                    {"elevation_control", {{"open_elevation", 114.0}, {"close_elevation", 112.0}, {"rate_open", 0.05},
                                           {"rate_close", 0.05}, {"max_opening", 10.0}, {"initial_opening", 0.0}}}};
    const json breach{{"center_station", 500.0}, {"final_width", 60.0}, {"final_bottom", 105.0},
                      {"form_time", 1.0}, {"weir_coefficient", 2.6}, {"trigger", {{"elevation", 118.0}}}};
    const json nav_gates = json::array({{{"name", "Left"}, {"width", 20.0}, {"height", 10.0}, {"sill", 105.0}, {"stations", {300}}},
                                        {{"name", "Right"}, {"width", 20.0}, {"height", 10.0}, {"sill", 105.0}, {"stations", {700}}}});
    const json navigation{{"control_points",
                           {{{"river", "Creek"},
                             {"reach", "Main"},
                             {"station", "2000"},
                             {"levels", {115, 114, 113, 112.2, 112, 111.8, 111, 110.5, 110}},
                             {"flows", {50000, 1.5, 1.2, 0.5, 0.8, 10}}}}},
                          {"flow_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}}}},
                          {"time_of_day", 0},
                          {"interval", 0.25},
                          {"lag", 0.1},
                          {"scheduled", true},
                          {"min_opening", 0},
                          {"max_opening", 10},
                          {"rate_open", 0.5},
                          {"rate_close", 0.5},
                          {"pool", 112}};
    const json nav{{"gates", nav_gates}, {"navigation", navigation}};
    struct Case {
        std::string name;
        json extra;
        double t_write;     // hours
        std::string start;  // of the continued run
    };
    const std::vector<Case> cases = {
        {"gate under elevation control", json{{"gates", json::array({gate})}}, 2.0, "01JAN2001,0200"},
        {"breach", json{{"breach", breach}}, 2.0, "01JAN2001,0200"},
        {"navigation dam, on a decision", nav, 2.0, "01JAN2001,0200"},
        {"navigation dam, between decisions", nav, 2.0 + 10.0 / 60.0, "01JAN2001,0210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            expect_continued(inline_plan("01JAN2001,0000", 0.0, c.extra), inline_plan(c.start, c.t_write, c.extra),
                             c.t_write,
                             {{"Cross Sections/Water Surface", 1e-4, 0.0}, {"Cross Sections/Flow", 1e-4, 1e-4}});
        if (c.name == "breach") expect_breach_before(text, c.t_write);
    }
}

// A lateral weir spilling into a 2D floodplain (2000 x 1000 ft of 100 ft cells, flat at
// 101 ft, closed) through its west side between y = 600 and 400 ft; the floodplain fills up
// behind the crest and drowns it. With stage, the structure gives the floodplain's boundary
// cells a stage and the river gives up in each step what the floodplain took in the step
// before. The window starts shift hours after the flood's.
json spill_2d_restart_plan(const std::string& start, double shift, bool stage) {
    json lat{{"type", "lateral"},
             {"name", "Spill"},
             {"river", "Creek"},
             {"reach", "Main"},
             {"station", "1800"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, 103.0}, {200, 103.0}}}}},
             {"to", "Floodplain"},
             {"tailwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}, {"stage", stage}}}};
    json area{{"rectangle", {0, 0, 2000, 1000}},
              {"cell_size", 100},
              {"terrain", {{"plane", {{"elevation", 101.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}}};
    const json inflow = shifted({{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}}, shift);
    return json{{"units", "us"},
                {"stem", "spill2d"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {spill_reach(inflow)}}}})},
                {"structures", json::array({lat})},
                {"storage_areas", json::array({json{{"name", "Floodplain"}, {"initial_elevation", 101.0},
                                                    {"area_2d", area}}})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation",
                 {{"start", start}, {"end", "01JAN2001,0700"}, {"interval", "2MIN"}, {"hydrograph_output", "10MIN"},
                  {"mapping_output", "10MIN"}, {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001},
                  {"max_iterations", 30}}}};
}

// Restarted at 3.5 h, the weir spilling; in the stage form the river still owes the
// floodplain's take of the step before the restart, which the continued run's first step
// gives up. Norms as above, and the floodplain's cell water surfaces within 1e-4 ft.
TEST(RestartLateral, WeirIntoA2dAreaRestartedMidFloodMatchesTheUninterruptedRun) {
    constexpr double t_write = 3.5;  // hours
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage form" : "flow form");
        expect_continued(spill_2d_restart_plan("01JAN2001,0000", 0.0, stage),
                         spill_2d_restart_plan("01JAN2001,0330", t_write, stage), t_write,
                         {{"Cross Sections/Water Surface", 1e-4, 0.0}, {"Cross Sections/Flow", 1e-4, 1e-4},
                          {"2D Flow Areas/Floodplain/Water Surface", 1e-4, 0.0}});
    }
}

// The stage form's file read into a fresh model of the same plan: section F ends with the
// structure's segment count and the volume in flight of each segment (decoded by the layout,
// not through the engine's reader); the structure's record holds those volumes for the run's
// first step (which begins at 0 h), and the area's take the river gives up in that step (over
// the crest at 103 ft, rising with the river's stage); something is in flight mid-flood (what
// the area took in the step beyond the take the river gave up with it: tens of ft^3), and the
// file written again from the model has the same bytes there, in the blocks after it, and
// the same length.
TEST(RestartLateral, StageFormVolumeInFlightReadsBackUnchanged) {
    TempDir dir1;
    const ChildRun r1 = run_restart(dir1, spill_2d_restart_plan("01JAN2001,0000", 0.0, true), 3.5, "");
    ASSERT_EQ(r1.status, 0) << tail_of(r1.text);
    const std::string rst = find_rst(dir1);
    ASSERT_FALSE(rst.empty());
    const std::vector<uint8_t> written = file_bytes(rst);
    TempDir dir2;
    const std::string again = dir2.file("again.bin");
    run_ops ops;
    ops.rdintc = [again, written](q2d_run* areas) {
        rdintc(areas);
        put_bytes(again, restart_image(0, 0, 0, false, [areas](BinaryWriter& w) { q2d_restart_write(areas, w); },
                                       [areas](BinaryWriter& w) { restart_blocks_write(areas, q1d_step_state{}, w); }));
        const lw_stage_2d& g = lw_un_rec_of(1).stage;
        const std::size_t m = g.vol.size();
        const std::size_t end_f = blocks_start(written);
        bool ok = m >= 1 && end_f > 4 + 8 * m && g.t_end == 0.0;
        const std::size_t off = end_f - 8 * m - 4;
        ok = ok && decode_i4(&written[off]) == static_cast<int32_t>(m);
        double sum = 0.0;
        for (std::size_t j = 0; ok && j < m; ++j) {
            ok = decode_r8(&written[off + 4 + 8 * j]) == g.vol[j];
            sum += g.vol[j];
        }
        // the area's take for that step, on both segments, the weir spilling
        ok = ok && g.t_take == 0.0 && g.take_q.size() == m && g.take_r.size() == m && g.take_free.size() == m &&
             g.take_ws.size() == m && g.take_tw.size() == m;
        for (std::size_t j = 0; ok && j < m; ++j)
            ok = g.take_q[j] > 0.0f && g.take_r[j] > 0.0f && g.take_free[j] > 0.0f && g.take_ws[j] > 103.0f &&
                 g.take_tw[j] < g.take_ws[j];
        _exit(ok && std::fabs(sum) > 1.0 ? 40 : 41);
    };
    const ChildRun r2 = run_restart(dir2, spill_2d_restart_plan("01JAN2001,0330", 3.5, true), -1.0, rst, ops);
    ASSERT_EQ(r2.status, 40) << (r2.status == 41 ? "the model read is not as expected" : tail_of(r2.text));
    const std::vector<uint8_t> reread = file_bytes(again);
    ASSERT_EQ(reread.size(), written.size());
    const std::size_t m = 2;  // the crest's two stationing segments, one per tailwater face
    const long end_f = static_cast<long>(blocks_start(written));
    EXPECT_TRUE(std::equal(written.begin() + end_f - static_cast<long>(4 + 8 * m), written.end(),
                           reread.begin() + end_f - static_cast<long>(4 + 8 * m)));
}

// A stage-form file that does not fit the model is refused through the failure path, the given
// file left as it was: a segment count of its volumes in flight other than the structure's, and
// a file cut short inside those volumes.
TEST(RestartLateral, StageFormFileThatDoesNotFitIsRefused) {
    TempDir dir1;
    const ChildRun r1 = run_restart(dir1, spill_2d_restart_plan("01JAN2001,0000", 0.0, true), 3.5, "");
    ASSERT_EQ(r1.status, 0) << tail_of(r1.text);
    const std::string rst = find_rst(dir1);
    ASSERT_FALSE(rst.empty());
    const std::vector<uint8_t> good = file_bytes(rst);
    constexpr std::size_t m = 2;  // segments of the structure
    const std::size_t end_f = blocks_start(good);  // section F ends with them
    ASSERT_GT(end_f, 4 + 8 * m);
    struct Case {
        std::string name;
        std::function<void(std::vector<uint8_t>&)> patch;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"another segment count",
         [end_f](auto& b) { b[end_f - 8 * m - 4] = 3; },
         "section F, volume in flight of lateral structure Creek Main 1800 = 3 segments (the structure has 2)"},
        {"cut short", [end_f](auto& b) { b.resize(end_f - 8); }, "An error occurred while reading the restart file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir2;
        std::vector<uint8_t> b = good;
        c.patch(b);
        const std::string path = dir2.file("given.rst");
        put_bytes(path, b);
        const ChildRun r = run_restart(dir2, spill_2d_restart_plan("01JAN2001,0330", 3.5, true), -1.0, path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos) << tail_of(r.text);
        EXPECT_EQ(file_bytes(path), b) << "the given file was changed";
    }
}

}  // namespace
}  // namespace wep::test::validation
