// Reach order of the plan files: a tree of reaches described breadth-first (outlet
// first) is written in network order, every reach after the reaches that flow into it,
// with the same skyline store as its tributaries-first description; every cross section
// is still found by its names. Truth: the tree's own junction links (a reach's
// tributaries end at the junction where it starts) and the profile of the
// tributaries-first description.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "planbuilder/plan_model.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using namespace wep::test::networks;

namespace {

constexpr int count = 15;  // a binary tree: reach k (0 the outlet) is joined by 2k+1 and 2k+2

std::string name_of(int k) { return "R" + std::to_string(k + 1); }

// The description, breadth-first (reach k at position k) or tributaries first (depth
// first, the reach after its two subtrees). Sections per reach vary with the level in
// the tree, so the two subtrees of a junction are alike.
json tree(bool breadth_first) {
    std::vector<int> order;
    if (breadth_first) {
        for (int k = 0; k < count; ++k) order.push_back(k);
    } else {
        std::function<void(int)> visit = [&](int k) {
            for (int t : {2 * k + 1, 2 * k + 2})
                if (t < count) visit(t);
            order.push_back(k);
        };
        visit(0);
    }
    json rivers = json::array();
    for (int k : order) {
        const bool leaf = 2 * k + 1 >= count;
        const json up = leaf ? flow_bc() : junc("J" + std::to_string(k + 1));
        const json down = k == 0 ? normal_bc() : junc("J" + std::to_string((k - 1) / 2 + 1));
        int level = 0;
        for (int j = k + 1; j > 1; j /= 2) ++level;
        rivers.push_back(river(name_of(k), json::array({reach("Reach", 100.0 + 5.0 * k, 3 + level % 3, up, down)})));
    }
    json junctions = json::array();
    for (int k = 0; 2 * k + 1 < count; ++k) junctions.push_back({{"name", "J" + std::to_string(k + 1)}, {"length", 100}});
    return json{{"rivers", rivers}, {"junctions", junctions}, {"simulation", sim()}};
}

int tree_index(const std::string& river) { return std::stoi(river.substr(1)) - 1; }

}  // namespace

TEST(PlanBuilderReachOrder, BreadthFirstTreeIsWrittenInNetworkOrder) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(tree(true)));
    ASSERT_EQ(m.d.reaches.size(), static_cast<std::size_t>(count));
    std::vector<int> position(count, -1);
    for (int r = 0; r < count; ++r) position[static_cast<std::size_t>(tree_index(m.d.reaches[static_cast<std::size_t>(r)].river))] = r;
    for (int k = 0; k < count; ++k) ASSERT_GE(position[static_cast<std::size_t>(k)], 0) << name_of(k);
    for (int k = 1; k < count; ++k)  // every reach before the reach it joins
        EXPECT_LT(position[static_cast<std::size_t>(k)], position[static_cast<std::size_t>((k - 1) / 2)]) << name_of(k);
    EXPECT_EQ(position[0], count - 1);  // the outlet last
    // Rows follow the file order: each reach's rows come right after the previous reach's.
    for (int r = 1; r < count; ++r)
        EXPECT_EQ(m.reaches[static_cast<std::size_t>(r)].row_base,
                  m.reaches[static_cast<std::size_t>(r - 1)].row_base +
                      2 * (m.reaches[static_cast<std::size_t>(r - 1)].last_xs - m.reaches[static_cast<std::size_t>(r - 1)].first_xs + 1));
}

TEST(PlanBuilderReachOrder, EitherDescriptionOrderGivesTheTributariesFirstProfile) {
    const pb::PlanModel bfs = pb::build_model(pb::parse_description(tree(true)));
    const pb::PlanModel dfs = pb::build_model(pb::parse_description(tree(false)));
    EXPECT_EQ(bfs.sky.nrow, dfs.sky.nrow);
    EXPECT_EQ(bfs.sky.nsky, dfs.sky.nsky);
    // The tributaries-first description is already in network order and kept as it is.
    const pb::Description described = pb::parse_description(tree(false));
    for (std::size_t r = 0; r < static_cast<std::size_t>(count); ++r) EXPECT_EQ(dfs.d.reaches[r].river, described.reaches[r].river) << r;
}

TEST(PlanBuilderReachOrder, EverySectionIsFoundByItsNames) {
    const json desc = tree(true);
    const pb::PlanModel m = pb::build_model(pb::parse_description(desc));
    for (const auto& rv : desc["rivers"]) {
        const std::string rname = rv["name"];
        const auto& xs = rv["reaches"][0]["cross_sections"];
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const int node = pb::find_xs_node(m, rname, "Reach", xs[i]["station"]);
            ASSERT_GT(node, 0) << rname;
            const pb::ModelNode& n = m.nodes[static_cast<std::size_t>(node - 1)];
            ASSERT_GE(n.reach, 1);
            EXPECT_EQ(m.d.reaches[static_cast<std::size_t>(n.reach - 1)].river, rname);
            // The node's section is the i-th of its reach, with the described invert.
            const auto& [r, k] = m.xs[static_cast<std::size_t>(n.xs - 1)];
            EXPECT_EQ(r, n.reach - 1);
            EXPECT_EQ(k, static_cast<int>(i)) << rname;
            EXPECT_EQ(pb::section(m, n.xs).station, xs[i]["station"].get<std::string>());
        }
    }
}
