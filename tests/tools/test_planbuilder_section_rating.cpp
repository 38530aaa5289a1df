// A cross section's own rating curve ("rating_curve" of a section) read back through the
// engine's geometry reader: the section's curve holds the points and the switch as given, the
// size record counts the rated sections, and the copies of a rated section inside a structure
// node carry no curve. Truth: the description.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/mod_data.h"
#include "state/node.h"
#include "state/xs_record.h"
#include "test_util.h"
#include "tools/engine_read.h"
#include "tools/network_descriptions.h"

using nlohmann::json;
using namespace wep::test::networks;

TEST(PlanBuilderSectionRating, CurvesOfRatedSectionsReadBackAsGiven) {
    // Six sections; an inline weir at 2500 copies the sections at 3000 and 2000 into its node.
    json xs = json::array();
    for (int i = 0; i < 6; ++i) xs.push_back(rect(std::to_string(6000 - 1000 * i), 100 - 0.5 * i, i < 5 ? 1000 : 0, 40));
    const std::vector<std::pair<double, double>> above{{98.5, 0}, {100, 50}, {102, 300}};
    const std::vector<std::pair<double, double>> last{{97.5, 0}, {98, 20}, {99, 90}, {101, 400}};
    xs[3]["rating_curve"] = {{"points", above}, {"not_below", true}};
    xs[5]["rating_curve"] = {{"points", last}};
    const json desc{
        {"rivers", {river("Creek", {json{{"name", "Main"}, {"initial_flow", 200}, {"cross_sections", xs},
                                         {"upstream", flow_bc()}, {"downstream", normal_bc()}}})}},
        {"structures",
         {{{"type", "inline"}, {"name", "Weir"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
           {"weir", {{"coefficient", 3.0}, {"crest", {{0, 104}, {0, 101}, {40, 101}, {40, 104}}}}}}}},
        {"simulation", sim()}};
    wep::test::read_through_engine(desc);
    using namespace wep::mod_data;
    EXPECT_EQ(size.num_in_rc, 2);
    auto expect_curve = [](const std::string& station, const std::vector<std::pair<double, double>>& pts, bool not_below) {
        SCOPED_TRACE(station);
        const int n = wep::test::section_node("Creek", "Main", station);
        ASSERT_GE(n, 1);
        const int k = in_rc_pt_a(node_a(n).nxs);
        ASSERT_GE(k, 1);
        const wep::in_rc& rc = in_rc_a(k);
        ASSERT_EQ(rc.num, static_cast<int>(pts.size()));
        for (int j = 1; j <= rc.num; ++j) {
            EXPECT_EQ(rc.el(j), static_cast<float>(pts[j - 1].first));
            EXPECT_EQ(rc.q(j), static_cast<float>(pts[j - 1].second));
        }
        EXPECT_EQ(rc.is_not_below, not_below);
        EXPECT_TRUE(rc.is_on);
    };
    expect_curve("3000", above, true);
    expect_curve("1000", last, false);
    // Every other section, the weir node's internal ones included, has none.
    int rated = 0, sections = 0;
    for (long x = in_rc_pt_a.lbound(); x <= in_rc_pt_a.ubound(); ++x) {
        if (in_rc_pt_a(x) != 0) ++rated;
        ++sections;
    }
    EXPECT_EQ(rated, 2);
    EXPECT_GE(sections, 8) << "six cross sections and the weir's two internal sections";
}
