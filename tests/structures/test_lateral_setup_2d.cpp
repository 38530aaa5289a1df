// The 2D side of the lateral-structure set-up: the stationing of a structure inside one 2D area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/node.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_setup_2d.h"
#include "test_util.h"

namespace wep {
namespace {

// A structure inside one 2D area: its headwater face points are the merged stationing and
// their stations go into the working crest.
TEST(LateralSetup2D, InsideOneAreaFacePointsEnterTheWorkingCrest) {
    std::vector<node> nodes(3);
    for (auto& n : nodes) {
        n.node_type = 1;
        n.len_ch = 100;
        n.river_name = "Creek";
        n.reach_name = "Upper";
        n.rs_text = "1";
    }
    nodes[1].node_type = 6;
    std::vector<std::pair<int32_t, int32_t>> reaches{{1, 3}};
    std::vector<std::string> stores{"Mesh"};
    lw_setup_ctx ctx;
    ctx.lw_hw_list.resize(1);
    ctx.lw_tw_list.resize(1);
    lw_setup_in in;
    in.ns = 2;
    in.lw_pt = 1;
    in.crest_sta = {1000, 1100, 1250};
    in.crest_el = {10, 9, 11};
    in.is_2d_internal = true;
    in.hw = {lw_side_kind::area_2d, 0, 3, 1, true, {1000, 1125, 1250}, {1, 2, 3}};
    in.tw = {lw_side_kind::area_2d, 0, 3, 1, true, {1000, 1125, 1250}, {4, 5, 6}};
    in.weir_coef = 2.6f;
    const auto s = lw_setup(in, {nodes, reaches, stores}, ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.sta_new, (std::vector<float>{0, 125, 250}));
    EXPECT_EQ(s.sta_new_hw_int, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(s.n_wcrest, 4);
    EXPECT_EQ(std::vector<float>(s.wcrest_sta.begin(), s.wcrest_sta.begin() + 4), (std::vector<float>{0, 100, 125, 250}));
    EXPECT_ABS(s.wcrest_el[2], 9.0 + 2.0 * 25.0 / 150.0, 1e-5);
}

}  // namespace
}  // namespace wep
