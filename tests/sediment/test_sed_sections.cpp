// Sediment sections: subsection stations from the movable-bed limits, the stop when a limit
// lies outside its section (exact lines, failure ending, non-zero exit), and the neighbour
// nodes of the parameter sets. Truth: the stations and links worked out by hand below.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "host_lines.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "sediment/sed_sections.h"
#include "state/xs_record.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

// A section with stations 0..100 at node ns, banks 40 and 60.
std::unique_ptr<xs_i> section_0_100(int32_t ns) {
    auto xs = std::make_unique<xs_i>();
    const float sta[4] = {0.0f, 30.0f, 70.0f, 100.0f};
    for (int k = 1; k <= 4; ++k) {
        xs->se.sta(k) = sta[k - 1];
        xs->se.el(k) = k == 1 || k == 4 ? 10.0f : 0.0f;
    }
    xs->se.num = 4;
    xs->chst_l = 40.0f;
    xs->chst_r = 60.0f;
    xs->ns = ns;
    return xs;
}

// Subsection stations: the limits clipped to the section and framed by its end stations.
TEST(SedSections, SubsectionStations) {
    struct Case {
        float left, right;
        int num_node;  // count the reader left in the set
        std::vector<float> bounds;
        float mov_l, mov_r;
    };
    const std::vector<Case> cases{
        {5.0f, 95.0f, 3, {0.0f, 5.0f, 95.0f, 100.0f}, 5.0f, 95.0f},
        {0.0f, 100.0f, 3, {0.0f, 100.0f}, 0.0f, 100.0f},
        {-20.0f, 130.0f, 3, {0.0f, 100.0f}, 0.0f, 100.0f},    // clipped to the ends
        {0.0f, 80.0f, 3, {0.0f, 80.0f, 100.0f}, 0.0f, 80.0f},  // left limit on the first station
        {25.0f, 100.0f, 3, {0.0f, 25.0f, 100.0f}, 25.0f, 100.0f},
        {5.0f, 95.0f, 0, {0.0f, 40.0f, 60.0f, 100.0f}, 40.0f, 60.0f},  // no limits read: the banks
    };
    const auto xs = section_0_100(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        sed_i set;
        set.num_node = c.num_node;
        sed_sta sta;
        sta.sta_bound_a(1) = c.left;
        sta.sta_bound_a(2) = c.right;
        sed_data_init2b2(set, sta, *xs);
        ASSERT_EQ(sta.num_bound, static_cast<int>(c.bounds.size()));
        for (int k = 1; k <= sta.num_bound; ++k) EXPECT_EQ(sta.sta_bound_a(k), c.bounds[k - 1]);
        EXPECT_EQ(sta.ls_sed, c.mov_l);
        EXPECT_EQ(sta.rs_sed, c.mov_r);
    }
}

// A limit outside its section stops the run: three sends, the failure ending, exit 1.
TEST(SedSections, LimitOutsideTheSectionStops) {
    job_c job;
    test::sed_two_reach_model(job);
    mod_data::node_a(2).rs_text = "400     ";
    mod_data::node_a(2).reach_name = "Upper           ";
    mod_data::node_a(2).river_name = "Creek           ";
    const auto xs = section_0_100(2);
    const std::string expected =
        "FONT= RED LARGE\n\nERROR with Sediment Data\nFONT= RED\n\n"
        "The movable sediment bed station is outside of the cross section\n"
        " at river station 400 in reach Upper in river Creek\n"
        " Review your data at this location for completeness and consistency\n";
    struct Case {
        float left, right;
    };
    for (const Case& c : std::vector<Case>{{120.0f, 150.0f}, {-50.0f, -10.0f}, {100.0f, 100.0f}}) {
        SCOPED_TRACE(c.left);
        sed_i set;
        set.num_node = 2;
        sed_sta sta;
        sta.sta_bound_a(1) = c.left;
        sta.sta_bound_a(2) = c.right;
        test::CaptureOutput out;
        try {
            sed_data_init2b2(set, sta, *xs);
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        const std::string t = test::host(out.text());
        EXPECT_EQ(t.rfind(expected, 0), 0u) << t;
        EXPECT_NE(t.find(test::failure_ending, expected.size()), std::string::npos) << t;
    }
}

// Neighbour nodes on the two-reach network (1 XS, 2 XS, 3 lateral, 4 bridge, 5 XS | 6, 7, 8).
class SedNeighbours : public ::testing::Test {
protected:
    job_c job;
    void SetUp() override { test::sed_two_reach_model(job); }
    // Set k over nodes [first, last] with its sediment nodes and first sections.
    static void set(int k, int first, int last, std::vector<std::pair<int, int>> nodes) {
        sed_i& s = sed_i_a(k);
        s.node_first = first;
        s.node_last = last;
        s.nsec_a.deallocate();
        s.nsec_a.allocate(3, static_cast<long>(nodes.size()));
        int c = 0;
        for (auto [n, x] : nodes) {
            ++c;
            s.nsec_a(1, c) = n;
            s.nsec_a(2, c) = x;
        }
        s.num_node = c;
    }
    static void expect_links(int nxs, int us, int ds) {
        SCOPED_TRACE(nxs);
        EXPECT_EQ(sed_xs_a(nxs).ns_us, us);
        EXPECT_EQ(sed_xs_a(nxs).ns_ds, ds);
    }
};

// One set per reach: no links across sets; inside a set the neighbours are the nodes before
// and after, and both internal sections of the bridge get the nodes around the bridge.
TEST_F(SedNeighbours, OneSetPerReach) {
    set(1, 1, 5, {{1, 1}, {2, 2}, {4, 3}, {5, 5}});
    set(2, 6, 8, {{6, 6}, {7, 7}, {8, 8}});
    sed_data_init3(job, sed_con, sed_i_a, sed_xs_a);
    expect_links(1, 0, 2);
    expect_links(2, 1, 4);
    expect_links(3, 2, 5);
    expect_links(4, 2, 5);
    expect_links(5, 4, 0);
    expect_links(6, 0, 7);
    expect_links(7, 6, 8);
    expect_links(8, 7, 0);
}

// Two sets in reach 1: only the lateral structure (node 3) lies between nodes 2 and 4, so the
// sets continue each other; with node 3 a cross section the link breaks. A single-node set
// has both links from its neighbours' sets, and a link names the
// neighbouring set's end node whatever its type.
TEST_F(SedNeighbours, SetsContinueAcrossNonSectionNodes) {
    job.w24 = 3;
    sed_i_a.reallocate(3);
    set(1, 1, 2, {{1, 1}, {2, 2}});
    set(2, 4, 5, {{4, 3}, {5, 5}});
    set(3, 6, 8, {{6, 6}, {7, 7}, {8, 8}});
    sed_data_init3(job, sed_con, sed_i_a, sed_xs_a);
    expect_links(1, 0, 2);
    expect_links(2, 1, 4);
    expect_links(3, 2, 5);
    expect_links(4, 2, 5);
    expect_links(5, 4, 0);   // set 3 lies in the next reach
    expect_links(6, 0, 7);   // set 2 ends in the reach before

    mod_data::node_a(3).node_type = 1;  // a cross section between the sets
    sed_data_init3(job, sed_con, sed_i_a, sed_xs_a);
    expect_links(2, 1, 0);
    expect_links(3, 0, 5);
    expect_links(4, 0, 5);

    mod_data::node_a(3).node_type = 6;
    set(1, 1, 1, {{1, 1}});
    set(2, 2, 2, {{2, 2}});
    set(3, 3, 5, {{4, 3}, {5, 5}});
    sed_data_init3(job, sed_con, sed_i_a, sed_xs_a);
    expect_links(1, 0, 2);
    expect_links(2, 1, 3);   // the next set's first node, here the lateral structure
    expect_links(3, 2, 5);
}

}  // namespace
}  // namespace wep
