// The steady profile of a planbuilder plan writes its node blocks into the steady
// results file and then fills the cumulative volumes and travel times of every node
// (block record 7) without any call of the test. Truth: a prismatic rectangular reach
// 100 ft wide, 7200 ft long, at normal depth 5 ft and 1000 cfs holds 500 ft2 x 7200 ft
// / 43560 = 82.645 acre-ft and takes 7200 ft / 2 ft/s = 1.000 h; the profile's own
// depths give the exact trapezoidal volume. The file is read with a plain
// little-endian decoder (64-byte records, record r from 1, word f from 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "output/steady_results_file.h"
#include "steady_test_plans.h"

namespace wep {
namespace {

using namespace steady_test;

float word(const std::vector<unsigned char>& b, int r, int f) {
    const std::size_t at = (static_cast<std::size_t>(r) - 1) * 64 + 4 * (static_cast<std::size_t>(f) - 1);
    if (at + 4 > b.size()) return -1.0f;
    const uint32_t v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
    float y;
    std::memcpy(&y, &v, 4);
    return y;
}

TEST(SteadyVolumeRun, ProfileFillsVolumesAndTravelTimesOfAPrismaticReach) {
    // Normal depth 5 ft: Q = 1.486/n A R^(2/3) S^(1/2) with A = 500, R = 500/110.
    const double r = 500.0 / 110.0;
    const double s0 = std::pow(1000.0 / (1.486 / 0.03 * 500.0 * std::pow(r, 2.0 / 3.0)), 2.0);
    const json plan = plan_json(json::array({{{"name", "River"},
                                              {"reaches", json::array({reach_json(
                                                              "Reach", 1000.0, flow_end(1000.0), normal_end(s0),
                                                              rect_sections(3, 3600.0, s0, 100.0, 100.0, 0.03, 7200.0))})}}}));
    test::TempDir dir;
    const std::string path = dir.file("steady.O01");
    run_plan(plan, dir, [&](job_c& jc) {
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        jc.writers = &steady_results_writers();
        op_head_of_run(jc);
    });

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(b.empty());
    const int32_t rr = reach_named("River", "Reach");
    ASSERT_GT(rr, 0);
    const std::vector<int32_t> nodes = xs_nodes(rr);
    ASSERT_EQ(nodes.size(), 3u);
    const int h = steady_output_hooks::layout.header;
    const auto rec7 = [&](int32_t n) { return h + mod_data::node_a(n).op_pos + 7; };

    // Independent volume from the computed depths (trapezoidal rule over 3600 ft).
    double vol = 0.0;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        const double a0 = 100.0 * (ws_at(nodes[i]) - invert_at(nodes[i]));
        const double a1 = 100.0 * (ws_at(nodes[i + 1]) - invert_at(nodes[i + 1]));
        vol += 0.5 * (a0 + a1) * 3600.0 / 43560.0;
    }
    const int32_t ds = nodes.back();
    EXPECT_REL(word(b, rec7(ds), 5), vol, 1e-3);       // main-channel volume (acre-ft)
    EXPECT_REL(word(b, rec7(ds), 3), vol, 1e-3);       // total volume
    EXPECT_REL(word(b, rec7(ds), 5), 82.645, 0.01);    // normal depth within 1%
    EXPECT_REL(word(b, rec7(ds), 1), 1.000, 0.01);     // travel time total (h)
    EXPECT_REL(word(b, rec7(ds), 2), 1.000, 0.01);     // travel time main channel (h)
    EXPECT_EQ(word(b, rec7(ds), 15), 7200.0f);         // channel length
    // Upstream end: nothing accumulated yet; middle: about half.
    EXPECT_EQ(word(b, rec7(nodes.front()), 1), 0.0f);
    EXPECT_REL(word(b, rec7(nodes[1]), 3), 0.5 * 82.645, 0.01);
}

}  // namespace
}  // namespace wep
