// Restart files of plans with 2D flow areas, through whole runs in child processes:
//   a. restarted mid-run, a basin filled through a flow line (diffusion wave), a dam break
//      (shallow-water equations) and a river flowing through a basin match the uninterrupted
//      run at every later output time (truth: the uninterrupted run);
//   b. the file read into a fresh model of the same plan and written again gives the same
//      bytes after the time items, and its 2D section holds, decoded by offset from the
//      layout (not through the engine's reader), the mesh counts and the cell water
//      surfaces the first run's results hold at the restart time; its block of the area's
//      step results the line's inflow and the restart row's face velocities and shear;
//   c. files that do not fit (another mesh, cut short in the 2D section, bytes after it, a
//      step-results block of other areas or cells) are refused with their messages and a
//      non-zero status.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/binary_stream.h"
#include "coupling/q2d_restart.h"
#include "run/restart_fixture.h"
#include "test_util.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;

constexpr double t_restart = 1.0;  // hours: the basin is half filled, the inflow still runs
const std::string basin_ws = "2D Flow Areas/Basin/Water Surface";

// A closed 400 x 200 ft basin on the plane 10 + 0.002 x, cells of cell_size ft, filled
// through a flow line on its west side; the window starts shift hours after the inflow does.
json basin_plan(const std::string& start, double shift, double cell_size = 50.0) {
    const std::vector<std::pair<double, double>> q = {{0, 50}, {1.5, 50}, {2, 0}, {4, 0}};
    json area{{"rectangle", {0, 0, 400, 200}},
              {"cell_size", cell_size},
              {"terrain", {{"plane", {{"elevation", 10.0}, {"slope_x", 0.002}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}},
              {"boundary_lines", json::array({json{{"name", "Inflow"},
                                                   {"type", "flow"},
                                                   {"from", {0, 200}},
                                                   {"to", {0, 0}},
                                                   {"series", shifted(q, shift)}}})}};
    return json{{"title", "2D basin"},
                {"units", "us"},
                {"stem", "basin"},
                {"rivers", side_river(10.0)},
                {"simulation", {{"start", start}, {"end", "01JAN2000,0300"}, {"interval", "1MIN"},
                                {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Basin"}, {"area_2d", area}}})}};
}

// Three rectangular sections (50 ft wide, n 0.03, 500 ft apart) falling from invert z0.
json reach_sections(double z0) {
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", z0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    return xs;
}

// A river through a basin: reach "Up" (a flood at its head) ends along the middle of the
// basin's west side, reach "Down" leaves along the middle of its east side and ends in
// normal depth; the basin (800 x 400 ft, 100 ft cells) falls 0.001 ft/ft eastwards.
json river_plan(const std::string& start, double shift) {
    const std::vector<std::pair<double, double>> q = {{0, 50}, {0.5, 50}, {1.5, 200}, {2.5, 80}, {4, 80}};
    json up{{"name", "Up"},
            {"initial_flow", 50},
            {"cross_sections", reach_sections(97.0)},
            {"upstream", {{"type", "flow_hydrograph"}, {"series", shifted(q, shift)}}},
            {"downstream", {{"type", "storage_area"}, {"name", "Basin"}}}};
    json down{{"name", "Down"},
              {"initial_flow", 50},
              {"cross_sections", reach_sections(95.2)},
              {"upstream", {{"type", "storage_area"}, {"name", "Basin"}}},
              {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    const json joints =
        json::array({json{{"reach", "River/Up"}, {"end", "downstream"}, {"from", {0, 300}}, {"to", {0, 100}}},
                     json{{"reach", "River/Down"}, {"end", "upstream"}, {"from", {800, 100}}, {"to", {800, 300}}}});
    json area{{"rectangle", {0, 0, 800, 400}},
              {"cell_size", 100},
              {"terrain", {{"plane", {{"elevation", 96.0}, {"slope_x", -0.001}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.04},
              {"samples", 2},
              {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}},
              {"reach_connections", joints}};
    return json{{"title", "River through a basin"},
                {"units", "us"},
                {"stem", "thru"},
                {"rivers", json::array({json{{"name", "River"}, {"reaches", {up, down}}}})},
                {"simulation", {{"start", start}, {"end", "01JAN2000,0300"}, {"interval", "1MIN"},
                                {"hydrograph_output", "10MIN"}, {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Basin"}, {"initial_elevation", 97.0}, {"area_2d", area}}})}};
}

struct FirstRun {
    TempDir dir;
    json desc = basin_plan("01JAN2000,0000", 0.0);
    ChildRun run;
    std::string rst;
};

// The uninterrupted run, writing its restart file at t_restart; whether it did.
bool first_run(FirstRun& f) {
    f.run = run_restart(f.dir, f.desc, t_restart, "");
    f.rst = find_rst(f.dir);
    EXPECT_EQ(f.run.status, 0) << tail_of(f.run.text);
    return f.run.status == 0 && !f.rst.empty();
}

// Every later cell water surface of the continued run against the uninterrupted run's.
// Norm: largest difference of any cell's water surface at any common output time after the
// restart below 1e-4 ft (the 1D restart's stage tolerance).
void expect_continued_area(const json& desc1, const json& desc2, double t_write) {
    const std::string area = desc1["storage_areas"][0]["name"].get<std::string>();
    expect_continued(desc1, desc2, t_write, {{"2D Flow Areas/" + area + "/Water Surface", 1e-4, 0.0}});
}

// Diffusion wave.
TEST(Restart2D, BasinRestartedMidFillMatchesTheUninterruptedRun) {
    expect_continued_area(basin_plan("01JAN2000,0000", 0.0), basin_plan("01JAN2000,0100", t_restart), t_restart);
}

// Shallow-water equations: the face velocities carry the flow on. A channel 3000 x 30 ft of
// 10 ft cells, flat and nearly frictionless, 1 ft deep but upstream of the dam at 1500 ft,
// where "2D_X_WSEL" raises it to 10 ft; restarted after one of two minutes, the bore on its way.
TEST(Restart2D, DamBreakRestartedMidRunMatchesTheUninterruptedRun) {
    const auto plan = [](const std::string& start) {
        json area{{"rectangle", {0, 0, 3000.0, 30.0}},
                  {"cell_size", 10.0},
                  {"terrain", {{"plane", {{"elevation", 0.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                  {"mannings_n", 0.001},
                  {"samples", 1},
                  {"parameters", {{"equation_set", "Momentum"}, {"ws_tolerance", 0.001}, {"max_iterations", 20}}}};
        return json{{"title", "2D dam break"},
                    {"units", "us"},
                    {"stem", "dambreak"},
                    {"rivers", side_river(10.0)},
                    {"simulation",
                     {{"start", start}, {"end", "01JAN2000,0002"}, {"interval", "1SEC"}, {"mapping_output", "10SEC"}}},
                    {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                    {"custom_flags", json::array({json{{"keyword", "2D_X_WSEL"}, {"values", {1500.0, 10.0}}}})},
                    {"storage_areas", json::array({json{{"name", "Channel"}, {"initial_elevation", 1.0}, {"area_2d", area}}})}};
    };
    expect_continued_area(plan("01JAN2000,0000"), plan("01JAN2000,0001"), 1.0 / 60.0);
}

// The 2D section decoded from the end of the file by the layout and the mesh's counts; the
// file read into a fresh model of the same plan and written again.
TEST(Restart2D, FileHoldsTheAreaStateAndReadsBackUnchanged) {
    FirstRun f;
    ASSERT_TRUE(first_run(f)) << "no restart file written";
    const std::vector<uint8_t> written = file_bytes(f.rst);

    // Section F ends before the blocks: wet flag, three counts, nc R8, flag, nf R8, no linked
    // reaches. The mesh: 8 x 4 real cells, 24 virtual cells outside the perimeter faces, 9 x 5
    // face points, 8 x 5 + 9 x 4 faces.
    const Rows a = result_rows(hdf_of(f.dir, f.desc), basin_ws, 0.0);
    std::size_t row = a.hours.size();
    for (std::size_t i = 0; i < a.hours.size(); ++i)
        if (std::fabs(a.hours[i] - t_restart) < 1e-4) row = i;
    ASSERT_LT(row, a.hours.size()) << "no output at the restart time";
    constexpr std::size_t nc = 32 + 24, np = 45, nf = 76;
    const std::size_t end_f = blocks_start(written);
    ASSERT_LT(end_f, written.size()) << "no blocks after the last section";
    ASSERT_GT(end_f, 16 + 8 * nc + 4 + 8 * nf);
    const std::size_t off = end_f - (16 + 8 * nc + 4 + 8 * nf);
    EXPECT_NE(decode_i4(&written[off]), 0) << "wet flag";
    EXPECT_EQ(decode_i4(&written[off + 4]), static_cast<int32_t>(nc));
    EXPECT_EQ(decode_i4(&written[off + 8]), static_cast<int32_t>(np));
    EXPECT_EQ(decode_i4(&written[off + 12]), static_cast<int32_t>(nf));
    EXPECT_EQ(decode_i4(&written[off + 16 + 8 * nc]), 0) << "diffusion wave";
    ASSERT_GE(nc, a.cols);
    for (std::size_t c = 0; c < a.cols; ++c)
        EXPECT_ABS(decode_r8(&written[off + 16 + 8 * c]), a.v[row * a.cols + c], 1e-5) << "cell " << c;

    // The blocks: the area's step results. The cells' flows (positive out of the area) add up
    // to minus the inflow of the line at the restart time (50 cfs); the face velocities the
    // step set apart from the engine's and the shear of every face are the restart row's.
    std::size_t p = end_f;
    std::size_t q2d = 0;
    while (p + 12 <= written.size()) {
        if (std::string(reinterpret_cast<const char*>(&written[p]), 8) == restart_block_2d_step) q2d = p + 12;
        p += 12 + static_cast<std::size_t>(decode_i4(&written[p + 8]));
    }
    ASSERT_GT(q2d, 0u) << "no 2D step block";
    EXPECT_EQ(decode_i4(&written[q2d]), 1) << "areas";
    std::size_t at = q2d + 4;
    const int32_t nb = decode_i4(&written[at]);
    at += 4;
    double inflow = 0.0;
    for (int32_t k = 0; k < nb; ++k, at += 12) {
        const int32_t cell = decode_i4(&written[at]);
        EXPECT_GE(cell, 1);
        EXPECT_LE(cell, static_cast<int32_t>(nc));
        inflow -= decode_r8(&written[at + 4]);
    }
    EXPECT_NEAR(inflow, 50.0, 1e-3);
    const Rows vel = result_rows(hdf_of(f.dir, f.desc), "2D Flow Areas/Basin/Face Velocity", 0.0);
    const Rows shear = result_rows(hdf_of(f.dir, f.desc), "2D Flow Areas/Basin/Face Shear Stress", 0.0);
    ASSERT_EQ(vel.cols, nf);
    ASSERT_EQ(shear.cols, nf);
    const int32_t nv = decode_i4(&written[at]);
    at += 4;
    for (int32_t k = 0; k < nv; ++k, at += 8) {
        const int32_t face = decode_i4(&written[at]);
        ASSERT_GE(face, 1);
        ASSERT_LE(face, static_cast<int32_t>(nf));
        EXPECT_EQ(decode_r4(&written[at + 4]), vel.v[row * nf + static_cast<std::size_t>(face - 1)]) << "face " << face;
    }
    ASSERT_EQ(decode_i4(&written[at]), static_cast<int32_t>(nf)) << "shear values";
    at += 4;
    for (std::size_t j = 0; j < nf; ++j)
        EXPECT_EQ(decode_r4(&written[at + 4 * j]), shear.v[row * nf + j]) << "face " << j + 1;

    TempDir dir2;
    expect_reread_unchanged(dir2, basin_plan("01JAN2000,0100", t_restart), f.rst, q2d_restart_write);
}

// Offset of the body of the block of the areas' step results (the size when there is none).
std::size_t step_block(const std::vector<uint8_t>& b) {
    const std::string name = restart_block_2d_step;
    const auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
    return at == b.end() ? b.size() : static_cast<std::size_t>(at - b.begin()) + restart_block_head_bytes;
}

TEST(Restart2D, FilesThatDoNotFitAreRefused) {
    FirstRun f;
    ASSERT_TRUE(first_run(f)) << "no restart file written";
    const std::vector<uint8_t> good = file_bytes(f.rst);
    struct Case {
        std::string name;
        double cell_size;
        std::function<void(std::vector<uint8_t>&)> patch;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"another mesh", 40.0, [](auto&) {}, "The geometry (number of cells/faces) for 2D Area Basin"},
        {"cut short", 50.0, [](auto& b) { b.resize(blocks_start(b) - 12); }, "An error occurred while reading the restart file"},
        {"bytes after", 50.0, [](auto& b) { b.resize(b.size() + 8, 0); }, "section F, bytes after the last section = 8"},
        {"areas of the step block", 50.0, [](auto& b) { encode_i4(&b[step_block(b)], 2); }, "block Q2DSTEP, areas = 2 (room for 1)"},
        {"cell of the step block", 50.0, [](auto& b) { encode_i4(&b[step_block(b) + 8], 1000); },
         "block Q2DSTEP, 2D Area Basin, boundary cell = 1000 (room for 56)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir2;
        const json desc2 = basin_plan("01JAN2000,0100", t_restart, c.cell_size);
        std::vector<uint8_t> b = good;
        c.patch(b);
        const std::string path = dir2.file("given.rst");
        put_bytes(path, b);
        const ChildRun r = run_restart(dir2, desc2, -1.0, path);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
        EXPECT_EQ(file_bytes(path), b) << "the given file was changed";
    }
}

// A flood passing from a reach through the basin into the next reach, restarted on its rising
// limb: the reach ends' exchange values come back with the basin's state.
// Norms: every later output of the continued run against the uninterrupted run's at the same
// hour: cell water surfaces and cross-section stages within 1e-4 ft, cross-section flows
// within 1e-4 cfs + 1e-4 of the flow.
TEST(Restart2D, RiverThroughABasinRestartedOnTheRisingFloodMatchesTheUninterruptedRun) {
    expect_continued(river_plan("01JAN2000,0000", 0.0), river_plan("01JAN2000,0100", t_restart), t_restart,
                     {{basin_ws, 1e-4, 0.0}, {"Cross Sections/Water Surface", 1e-4, 0.0}, {"Cross Sections/Flow", 1e-4, 1e-4}});
}

}  // namespace
}  // namespace wep::test::validation
