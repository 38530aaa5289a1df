// The cross-section working record assembled from hand-built model tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/binary_stream.h"
#include "core/markers.h"
#include "core/run_stop.h"
#include "hydraulics/hyd_records.h"
#include "services/calendar.h"
#include "services/mod_writ.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/encroach_blocks.h"
#include "state/flow_dist_stations.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/se_points.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

using Pts = std::vector<std::pair<float, float>>;

class XsRecordTest : public ::testing::Test {
protected:
    std::unique_ptr<xs_i> xs_owner = std::make_unique<xs_i>();
    xs_i& xs = *xs_owner;
    int32_t next_se = 1;
    int32_t next_mann = 1;

    void SetUp() override {
        size_rec z;
        z.num_node = 6;
        z.num_xs = 8;
        z.num_xs_pier = 2;
        z.num_se = 300;
        z.num_mann = 40;
        z.num_prof = 2;
        z.num_q_change = 2;
        z.num_coef = 3;
        z.num_wsel_chg = 3;
        z.num_io_encr = 2;
        z.num_wsel_obs = 2;
        z.num_wsel_obs_rtc = 1;
        z.num_q_dist = 2;
        z.num_q_dist_sta = 10;
        z.num_p_debris = 1;
        z.num_mann_tab_flow_geo = 2;
        z.num_mann_tab_flow_plan = 1;
        z.num_mann_tab_seasonal_geo = 2;
        z.num_mann_tab_seasonal_plan = 1;
        z.num_in_rc = 1;
        z.num_mann_v = 1;
        z.num_ib = 1;
        z.num_br = 1;
        z.num_weir = 1;
        z.num_reach = 1;
        mod_data::size = z;
        mod_data::md_init();
        mod_data::md_init_se_data(1);
        mod_data::is_use_se_data = false;
        job_c& jc = mod_data::job_c_sav;
        jc = job_c{};
        jc.num_prof = 2;
        jc.num_xs = 8;
        jc.is_subcritical = true;
        jc.num_coef = 3;
        for (int32_t i = 1; i <= 6; ++i) {
            node& n = mod_data::node_a(i);
            n.node_type = 1;
            n.nxs = i;
            n.ns = i;
        }
        for (int k = 0; k < 4; ++k) mod_data::ksumtype_sav[k] = k + 1;
        for (int32_t k = 1; k <= 8; ++k) {
            mod_data::chst_l_a(k) = 5.0f;
            mod_data::chst_r_a(k) = 15.0f;
            set_mann(k, {{0.0f, 0.035f}});
        }
        // One flow-distribution entry for section 7 only.
        mod_data::q_dist_pt_a(1, 1) = 7;
        mod_data::q_dist_pt_a(2, 1) = 1;
        mod_data::q_dist_pt_a(3, 1) = 3;
        mod_data::q_dist_pt_a(5, 1) = 1;
        mod_data::q_dist_sta_a(1) = 2.0f;
        mod_data::q_dist_sta_a(2) = 8.0f;
        mod_data::q_dist_sta_a(3) = 14.0f;
        mod_data::npr = 1;
    }

    void add_set(int32_t nxs, int k, const Pts& p) {
        mod_data::se_pt_a(1, k, nxs) = next_se;
        mod_data::se_pt_a(2, k, nxs) = static_cast<int32_t>(p.size());
        for (auto [s, e] : p) {
            mod_data::se_sta_a(next_se) = s;
            mod_data::se_el_a(next_se) = e;
            ++next_se;
        }
        mod_data::num_se_a(nxs) = std::max(mod_data::num_se_a(nxs), k);
    }
    void set_mann(int32_t nxs, const Pts& p, int kind = 0, int v = 0) {
        mod_data::mann_pt_a(1, nxs) = next_mann;
        mod_data::mann_pt_a(2, nxs) = static_cast<int32_t>(p.size());
        mod_data::mann_pt_a(3, nxs) = kind;
        mod_data::mann_pt_a(4, nxs) = v;
        for (auto [s, n] : p) {
            mod_data::mann_sta_a(next_mann) = s;
            mod_data::mann_val_a(next_mann) = n;
            ++next_mann;
        }
    }
    // The lines of section nxs in the modifiable store, each with room for 5 points.
    static void store_lines(int32_t nxs, const std::vector<Pts>& lines) {
        mod_data::md_init_se_data_line(nxs, static_cast<int32_t>(lines.size()));
        for (int k = 1; k <= static_cast<int>(lines.size()); ++k) {
            mod_data::md_init_se_data_points(nxs, k, 5);
            se_data_line& l = mod_data::se_data_a(nxs).line_a(k);
            l.num = static_cast<int32_t>(lines[k - 1].size());
            for (int j = 0; j < l.num; ++j) {
                l.sta_a(j + 1) = lines[k - 1][j].first;
                l.el_a(j + 1) = lines[k - 1][j].second;
            }
        }
    }
    static float el_at(const se_line& l, float x) { return seintr(l, x).y; }
};

const Pts v_ground = {{0.0f, 10.0f}, {10.0f, 0.0f}, {20.0f, 10.0f}};

// A plain section: lines, banks, a single n widened to two, copied switches, reset derived
// state, the elevation summary (truth: the V's bottom at 0 and its rims at 10; flow starts
// 0.01 ft above the bottom of a section without ice).
TEST_F(XsRecordTest, PlainSection) {
    add_set(1, 1, v_ground);
    mod_data::is_egcont_a(1) = true;
    xs.elmin.w(12) = 99.0f;  // the summary leaves word 12 alone: the record copies word 13 into it
    xs.is_x_tab = true;
    xs.is_near_ib = true;
    xs.q_dist.is_on = true;
    md_xs_i(1, xs);
    EXPECT_EQ(xs.ns, 1);
    EXPECT_EQ(xs.nxs, 1);
    EXPECT_EQ(xs.num_se, 1);
    EXPECT_EQ(xs.se.num, 3);
    EXPECT_FLOAT_EQ(xs.se.sta(3), 20.0f);
    EXPECT_EQ(xs.se_set(1), xs.se);
    EXPECT_FLOAT_EQ(xs.chst_l, 5.0f);
    EXPECT_EQ(xs.num_n, 2);  // single value widened to the last ground station
    EXPECT_FLOAT_EQ(xs.n_sta(2), 20.0f);
    EXPECT_FLOAT_EQ(xs.n_val(2), 0.035f);
    EXPECT_FLOAT_EQ(xs.n_val_in(2), 0.035f);
    EXPECT_FALSE(xs.is_k);
    EXPECT_EQ(xs.ksum[3], 4);
    EXPECT_TRUE(xs.is_egcont);
    EXPECT_FALSE(xs.is_x_tab);
    EXPECT_FALSE(xs.is_near_ib);
    EXPECT_FALSE(xs.q_dist.is_on);  // no flow-distribution entry for this section
    EXPECT_FLOAT_EQ(xs.wsel_obs, undefined);
    EXPECT_FLOAT_EQ(xs.encrbl.sta_l, undefined);
    EXPECT_FALSE(xs.encrbl.is_sta);
    EXPECT_FLOAT_EQ(xs.elmin.w(1), 0.0f);    // lowest ground
    EXPECT_FLOAT_EQ(xs.elmin.w(9), 10.0f);   // highest ground
    EXPECT_FLOAT_EQ(xs.elmin.w(13), 0.01f);  // lowest flow elevation
    EXPECT_FLOAT_EQ(xs.elmin.w(12), 0.01f);  // word 12 takes word 13
    EXPECT_FLOAT_EQ(xs.n_fac_seas, 1.0f);
    EXPECT_FALSE(xs.p_debris.is_on);
}

// The section a build names for the capacity stops of the station-elevation services: the
// station text cut or padded to 8 characters, the reach name to 16; a node whose names
// change between two builds of its section is named by its new names (truth: the names
// written out by hand).
TEST_F(XsRecordTest, BuildNamesTheSectionByItsNodesNamesAsTheyStand) {
    add_set(1, 1, v_ground);
    struct Case {
        const char* rs;
        const char* reach;
        const char* name;
    };
    const Case cases[] = {
        {"1250.5", "Upper", " at river station 1250.5   in reach Upper           "},
        {"1250.5", "Lower", " at river station 1250.5   in reach Lower           "},
        {"980", "Lower", " at river station 980      in reach Lower           "},
        {"123456789", "A reach name longer", " at river station 12345678 in reach A reach name lon"},
        {"12345678 ", "A reach name lon", " at river station 12345678 in reach A reach name lon"},
        {"", "", " at river station          in reach                 "},
        {"1250.5", "Upper", " at river station 1250.5   in reach Upper           "},
    };
    for (const Case& c : cases) {
        mod_data::node_a(1).rs_text = c.rs;
        mod_data::node_a(1).reach_name = c.reach;
        md_xs_i(1, xs);
        EXPECT_EQ(mod_writ::section_context, c.name) << '"' << c.rs << "\" \"" << c.reach << '"';
    }
    mod_writ::section_context.clear();
}

// Roughness heights, vertical table and an inline rating curve are copied as given.
TEST_F(XsRecordTest, RoughnessHeightsVerticalTableAndRatingCurve) {
    add_set(1, 1, v_ground);
    set_mann(1, {{0.0f, 0.1f}, {5.0f, 0.2f}, {15.0f, 0.3f}}, 1, 1);
    mod_data::mann_v_a(1).num_el = 4;
    mod_data::in_rc_pt_a(1) = 1;
    mod_data::in_rc_a(1).num = 7;
    mod_data::in_rc_a(1).is_on = true;
    md_xs_i(1, xs);
    EXPECT_EQ(xs.num_n, 3);
    EXPECT_TRUE(xs.is_k);
    EXPECT_EQ(xs.num_k, 3);
    EXPECT_FLOAT_EQ(xs.k_val(3), 0.3f);
    EXPECT_TRUE(xs.is_mann_v);
    EXPECT_EQ(xs.mann_v.num_el, 4);
    EXPECT_TRUE(xs.in_rc.is_on);
    EXPECT_EQ(xs.in_rc.num, 7);
}

// Encroachment blocks are inserted; with three sets the result is capped by set 2.
TEST_F(XsRecordTest, EncroachmentBlocksCappedBySetTwo) {
    const Pts box = {{0.0f, 10.0f}, {0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 10.0f}};
    for (int32_t nxs : {2, 3}) {
        add_set(nxs, 1, box);
        encrbl& e = mod_data::encrbl_a.edit(nxs);
        e.is_bl = true;
        e.num_bl = 1;
        e.bl_sta_beg(1) = 20.0f;
        e.bl_sta_end(1) = 40.0f;
        e.bl_el(1) = 6.0f;
    }
    add_set(2, 2, {{0.0f, 4.0f}, {100.0f, 4.0f}});
    add_set(2, 3, {{0.0f, 0.0f}, {100.0f, 0.0f}});
    md_xs_i(3, xs);  // one set: the block reaches 6
    EXPECT_FLOAT_EQ(el_at(xs.se, 30.0f), 6.0f);
    EXPECT_FLOAT_EQ(el_at(xs.se, 10.0f), 0.0f);
    EXPECT_EQ(xs.se_set(1), xs.se);
    md_xs_i(2, xs);  // three sets: the lower of ground+block and set 2
    EXPECT_EQ(xs.num_se, 3);
    EXPECT_FLOAT_EQ(el_at(xs.se, 30.0f), 4.0f);
    EXPECT_FLOAT_EQ(el_at(xs.se, 10.0f), 0.0f);
    EXPECT_EQ(xs.se_set(1), xs.se);
}

// Set 3 reaching beyond the ground line widens the section to it: the ground and the lid
// gain a level point at station -5, the added strip -5..0 is clipped, the channel stations
// are max(-5, 5) and min(18, 15); on the right set 3 stays inside. Only cross-section nodes.
TEST_F(XsRecordTest, SetThreeLimits) {
    add_set(1, 1, v_ground);
    add_set(1, 2, {{0.0f, 12.0f}, {20.0f, 12.0f}});
    add_set(1, 3, {{-5.0f, 12.0f}, {18.0f, 12.0f}});
    md_xs_i(1, xs);
    ASSERT_EQ(xs.se.num, 4);
    EXPECT_FLOAT_EQ(xs.se.sta(1), -5.0f);
    EXPECT_FLOAT_EQ(xs.se.el(1), 10.0f);
    EXPECT_FLOAT_EQ(xs.se.sta(2), 0.0f);
    EXPECT_FLOAT_EQ(xs.se.sta(4), 20.0f);
    EXPECT_EQ(xs.se_set(1), xs.se);
    ASSERT_EQ(xs.se_set(2).num, 3);
    EXPECT_FLOAT_EQ(xs.se_set(2).sta(1), -5.0f);
    EXPECT_FLOAT_EQ(xs.se_set(2).el(1), 12.0f);
    ASSERT_TRUE(xs.clip.is_on);
    ASSERT_EQ(xs.clip.num, 1);
    EXPECT_FLOAT_EQ(xs.clip.sta_beg(1), -5.0f);
    EXPECT_FLOAT_EQ(xs.clip.sta_end(1), 0.0f);
    EXPECT_FLOAT_EQ(xs.chst_l, 5.0f);
    EXPECT_FLOAT_EQ(xs.chst_r, 15.0f);
    mod_data::node_a(1).node_type = 5;
    md_nxs_i(1, 1, xs);
    EXPECT_EQ(xs.se.num, 3);
    EXPECT_FLOAT_EQ(xs.se.sta(1), 0.0f);
    EXPECT_FALSE(xs.clip.is_on);
}

// A pier set gives sets 1 and 2 and its own clipped ranges; set 3 stays without points.
TEST_F(XsRecordTest, PierSet) {
    add_set(4, 1, v_ground);
    add_set(4, 2, {{0.0f, 11.0f}, {20.0f, 11.0f}});
    add_set(4, 3, {{0.0f, 12.0f}, {20.0f, 12.0f}});
    const Pts p1 = {{0.0f, 9.0f}, {10.0f, 1.0f}, {20.0f, 9.0f}, {21.0f, 9.0f}};
    const Pts p2 = {{0.0f, 8.0f}, {20.0f, 8.0f}};
    for (int k = 1; k <= 2; ++k) {
        const Pts& p = k == 1 ? p1 : p2;
        mod_data::se_pt_ap(1, k, 1) = next_se;
        mod_data::se_pt_ap(2, k, 1) = static_cast<int32_t>(p.size());
        for (auto [s, e] : p) {
            mod_data::se_sta_a(next_se) = s;
            mod_data::se_el_a(next_se++) = e;
        }
    }
    mod_data::clip_ap(1).num = 1;
    mod_data::clip_ap(1).is_on = true;
    mod_data::clip_ap(1).sta_beg(1) = 3.0f;
    int32_t npp = 0;
    md_xs_pi(4, 4, npp, xs);
    EXPECT_EQ(npp, 1);  // raised to 1 in the caller's variable
    EXPECT_EQ(xs.se_set(1).num, 4);
    EXPECT_FLOAT_EQ(xs.se.el(2), 1.0f);
    EXPECT_EQ(xs.se_set(2).num, 2);
    EXPECT_FLOAT_EQ(xs.se_set(3).el(1), 0.0f);  // set 3 not filled
    EXPECT_TRUE(xs.clip.is_on);
    EXPECT_FLOAT_EQ(xs.clip.sta_beg(1), 3.0f);
}

// A clip_b that is on replaces an empty clip once and is switched off in the record.
TEST_F(XsRecordTest, ClipBReplacesEmptyClipOnce) {
    add_set(1, 1, v_ground);
    mod_data::clip_b_a.edit(1).is_on = true;
    mod_data::clip_b_a.edit(1).num = 2;
    md_xs_i(1, xs);
    EXPECT_TRUE(xs.clip.is_on);
    EXPECT_EQ(xs.clip.num, 2);
    EXPECT_FALSE(xs.clip_b.is_on);
    mod_data::clip_a.edit(1).is_on = true;
    mod_data::clip_a.edit(1).num = 5;
    md_xs_i(1, xs);
    EXPECT_EQ(xs.clip.num, 5);
    EXPECT_TRUE(xs.clip_b.is_on);
}

// With the store in use, two sets give clipped ranges where the ground is above set 2
// and set 2 becomes the upper envelope; the write-back happens only when the count changes.
TEST_F(XsRecordTest, ModifiableStore) {
    mod_data::is_use_se_data = true;
    mod_data::md_init_se_data(8);
    add_set(5, 1, {{0.0f, 0.0f}, {1.0f, 0.0f}});  // stored sets are replaced by the store
    add_set(5, 2, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    store_lines(5, {v_ground, {{0.0f, 5.0f}, {20.0f, 5.0f}}});
    md_xs_i(5, xs);
    EXPECT_FLOAT_EQ(xs.se.el(2), 0.0f);
    ASSERT_EQ(xs.clip.num, 2);
    EXPECT_TRUE(xs.clip.is_on);
    EXPECT_FLOAT_EQ(xs.clip.sta_beg(1), 0.0f);
    EXPECT_FLOAT_EQ(xs.clip.sta_end(1), 5.0f);
    EXPECT_FLOAT_EQ(xs.clip.sta_beg(2), 15.0f);
    EXPECT_FLOAT_EQ(xs.clip.sta_end(2), 20.0f);
    for (float x : {0.0f, 2.0f, 5.0f, 10.0f, 15.0f, 18.0f, 20.0f})
        EXPECT_FLOAT_EQ(el_at(xs.se_set(2), x), std::max(5.0f, el_at(xs.se, x))) << x;

    // One set and a block that adds points: line 1 takes the working line, cut to num_max.
    mod_data::num_se_a(5) = 1;
    encrbl& e = mod_data::encrbl_a.edit(5);
    e.is_bl = true;
    e.num_bl = 1;
    e.bl_sta_beg(1) = 2.0f;
    e.bl_sta_end(1) = 4.0f;
    e.bl_el(1) = 9.5f;
    md_xs_i(5, xs);
    EXPECT_GT(xs.se.num, 5);
    const se_data_line& l1 = mod_data::se_data_a(5).line_a(1);
    EXPECT_EQ(l1.num, 5);  // min(se.num, num_max)
    for (int j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(l1.el_a(j), xs.se.el(j));
    // Same count on the next call: nothing is copied.
    mod_data::se_data_a(5).line_a(1).el_a(1) = 42.0f;
    md_xs_i(5, xs);
    EXPECT_FLOAT_EQ(mod_data::se_data_a(5).line_a(1).el_a(1), 42.0f);
}

// A build that leaves the lines' tails gives, within every count, the record of the build
// that clears them, whatever the record held before: with the tails of the clearing build
// copied in (the points past each line's count, every point of a set past the section's
// set count, the clipped ranges past their count), the two records have the same byte
// image. The record before holds another section's three 6-point sets, its clipped ranges
// and stale points past the counts. Cases: one set; three stored sets; clip_b taking an
// empty clip's place; a pier set; the modifiable store with two lines (clipped ranges and
// the upper envelope).
TEST_F(XsRecordTest, LeftTailsMatchClearedWithinCounts) {
    const Pts six = {{0.0f, 9.0f}, {4.0f, 5.0f}, {8.0f, 1.0f}, {12.0f, 1.5f}, {16.0f, 6.0f}, {20.0f, 9.5f}};
    for (int k = 1; k <= 3; ++k) add_set(6, k, six);
    clip& c6 = mod_data::clip_a.edit(6);
    c6.is_on = true;
    c6.num = 3;
    for (int r = 1; r <= 3; ++r) {
        c6.sta_beg(r) = 2.0f * r;
        c6.sta_end(r) = 2.0f * r + 1.0f;
    }
    add_set(1, 1, v_ground);
    add_set(2, 1, v_ground);
    add_set(2, 2, {{0.0f, 11.0f}, {20.0f, 11.0f}});
    add_set(2, 3, {{0.0f, 12.0f}, {20.0f, 12.0f}});
    add_set(3, 1, {{0.0f, 4.0f}, {20.0f, 4.0f}});
    clip& b3 = mod_data::clip_b_a.edit(3);
    b3.is_on = true;
    b3.num = 1;
    b3.sta_beg(1) = 1.0f;
    b3.sta_end(1) = 2.0f;
    add_set(4, 1, v_ground);
    add_set(4, 2, {{0.0f, 11.0f}, {20.0f, 11.0f}});
    const Pts pier[2] = {{{0.0f, 9.0f}, {10.0f, 1.0f}, {20.0f, 9.0f}}, {{0.0f, 8.0f}, {20.0f, 8.0f}}};
    for (int k = 1; k <= 2; ++k) {
        mod_data::se_pt_ap(1, k, 1) = next_se;
        mod_data::se_pt_ap(2, k, 1) = static_cast<int32_t>(pier[k - 1].size());
        for (auto [st, e] : pier[k - 1]) {
            mod_data::se_sta_a(next_se) = st;
            mod_data::se_el_a(next_se++) = e;
        }
    }
    // The record before: section 6, with stale points past every count.
    auto before = std::make_unique<xs_i>();
    md_xs_i(6, *before);
    for (se_line* l : {&before->se, &before->se_set(1), &before->se_set(2), &before->se_set(3)})
        for (int j = l->num + 1; j <= se_line_max; ++j) l->sta(j) = l->el(j) = 99.0f;
    for (int r = before->clip.num + 1; r <= clip_max; ++r) before->clip.sta_beg(r) = before->clip.sta_end(r) = 98.0f;

    const auto image_of = [](const xs_i& x) {
        std::vector<uint8_t> b(xs_i_bytes);
        encode_xs_i(b.data(), x);
        return b;
    };
    const auto check = [&](const char* what, const auto& build) {
        auto cleared = std::make_unique<xs_i>(*before);
        auto left = std::make_unique<xs_i>(*before);
        build(*cleared, line_tails::cleared);
        build(*left, line_tails::left);
        const auto take_tail = [](const se_line& from, se_line& to, int first) {
            for (int j = std::max(first, 0) + 1; j <= se_line_max; ++j) {
                to.sta(j) = from.sta(j);
                to.el(j) = from.el(j);
            }
        };
        EXPECT_EQ(left->se.num, cleared->se.num) << what;
        take_tail(cleared->se, left->se, cleared->se.num);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(left->se_set(k).num, cleared->se_set(k).num) << what << " set " << k;
            take_tail(cleared->se_set(k), left->se_set(k), k <= cleared->num_se ? cleared->se_set(k).num : 0);
        }
        for (auto [from, to] : {std::pair{&cleared->clip, &left->clip}, std::pair{&cleared->clip_b, &left->clip_b}}) {
            EXPECT_EQ(to->num, from->num) << what;
            for (int r = std::clamp(from->num, 0, clip_max) + 1; r <= clip_max; ++r) {
                to->sta_beg(r) = from->sta_beg(r);
                to->sta_end(r) = from->sta_end(r);
            }
        }
        EXPECT_TRUE(image_of(*left) == image_of(*cleared)) << what;
    };
    check("one set", [](xs_i& x, line_tails t) { md_xs_i(1, x, t); });
    check("three sets", [](xs_i& x, line_tails t) { md_xs_i(2, x, t); });
    check("clip_b in an empty clip's place", [](xs_i& x, line_tails t) { md_xs_i(3, x, t); });
    check("pier set", [](xs_i& x, line_tails t) {
        int32_t npp = 1;
        md_xs_pi(4, 4, npp, x, t);
    });
    // The modifiable store: two lines of section 5 replace its stored sets.
    mod_data::is_use_se_data = true;
    mod_data::md_init_se_data(8);
    add_set(5, 1, {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}});
    add_set(5, 2, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    store_lines(5, {v_ground, {{0.0f, 5.0f}, {20.0f, 5.0f}}});
    check("modifiable store", [](xs_i& x, line_tails t) { md_xs_i(5, x, t); });
}

// Seasonal factors: across the year end, on the last date, two tables multiply, an empty table is 1.
// Truth: linear in days between the two dates around the run date (Nov 1 -> Mar 1 is 120 days).
TEST_F(XsRecordTest, SeasonalFactors) {
    add_set(1, 1, v_ground);
    job_c& jc = mod_data::job_c_sav;
    jc.is_mann_tab_seasonal_geo = true;
    jc.num_mann_tab_seasonal_geo = 1;
    mann_tab_seasonal& t = mod_data::mann_tab_seasonal_geo_a(1);
    t.ns_beg = 1;
    t.ns_end = 6;
    t.num = 2;
    t.month(1) = 3;
    t.day(1) = 1;
    t.fac(1) = 1.0f;
    t.month(2) = 11;
    t.day(2) = 1;
    t.fac(2) = 2.0f;
    struct Case {
        int y, m, d;
        float fac;
    } cases[] = {
        {2001, 1, 10, 2.0f - 70.0f / 120.0f},   // before the first date: from Nov 1 2000
        {2001, 12, 1, 2.0f - 30.0f / 120.0f},   // after the last date: to Mar 1 2002
        {2001, 11, 1, 2.0f},                    // on the last date
        {2001, 7, 1, 1.0f + 122.0f / 245.0f},   // between the two dates (Mar 1 -> Nov 1: 245 days)
    };
    for (const Case& c : cases) {
        jc.year = c.y;
        jc.month = c.m;
        jc.day = c.d;
        md_xs_i(1, xs);
        EXPECT_TRUE(xs.is_n_seas);
        EXPECT_REL(xs.n_fac_seas, c.fac, 1e-5);
    }
    EXPECT_EQ(t.jul(1), iymdjl(2001, 3, 1));  // day words rewritten for the run year
    // A second matching table (plan) multiplies; an empty matching table contributes 1.
    jc.year = 2001;
    jc.month = 11;
    jc.day = 1;
    jc.is_mann_tab_seasonal_plan = true;
    jc.num_mann_tab_seasonal_plan = 1;
    mann_tab_seasonal& p = mod_data::mann_tab_seasonal_plan_a(1);
    p.ns_beg = 1;
    p.ns_end = 1;
    p.num = 1;
    p.month(1) = 6;
    p.day(1) = 15;
    p.fac(1) = 1.5f;
    md_xs_i(1, xs);
    EXPECT_REL(xs.n_fac_seas, 3.0f, 1e-6);
    jc.num_mann_tab_seasonal_geo = 2;
    mann_tab_seasonal& empty = mod_data::mann_tab_seasonal_geo_a(2);
    empty.ns_beg = 1;
    empty.ns_end = 6;
    empty.num = 0;
    empty.jul(1) = 77;
    md_xs_i(1, xs);
    EXPECT_REL(xs.n_fac_seas, 3.0f, 1e-6);
    EXPECT_EQ(empty.jul(1), 77);
    // A preprocessor run only marks the tables.
    jc.is_preprocessor = true;
    md_xs_i(1, xs);
    EXPECT_TRUE(xs.is_n_seas);
    EXPECT_FLOAT_EQ(xs.n_fac_seas, 1.0f);
}

// Flow tables: first matching table of a kind; a node next to an internal boundary matches with ns + 1.
TEST_F(XsRecordTest, FlowTablesNextToInternalBoundary) {
    add_set(2, 1, v_ground);
    mod_data::node_a(3).node_type = 3;
    job_c& jc = mod_data::job_c_sav;
    jc.is_mann_tab_flow_geo = true;
    jc.num_mann_tab_flow_geo = 2;
    jc.is_mann_tab_flow_plan = true;
    jc.num_mann_tab_flow_plan = 1;
    mann_tab_flow& g1 = mod_data::mann_tab_flow_geo_a(1);
    g1.ns_beg = 3;
    g1.ns_end = 3;
    g1.num = 2;
    g1.q(1) = 100.0f;
    g1.fac(1) = 0.9f;
    mann_tab_flow& g2 = mod_data::mann_tab_flow_geo_a(2);
    g2.ns_beg = 1;
    g2.ns_end = 6;
    g2.num = 3;
    mann_tab_flow& pl = mod_data::mann_tab_flow_plan_a(1);
    pl.ns_beg = 2;
    pl.ns_end = 2;
    md_xs_i(2, xs);
    EXPECT_TRUE(xs.is_near_ib);
    EXPECT_TRUE(xs.is_n_tab_q);
    EXPECT_TRUE(xs.is_n_tab(1));
    EXPECT_EQ(xs.num_n_tab(1), 2);  // the first matching table only
    EXPECT_FLOAT_EQ(xs.n_tab_fac(1, 1), 0.9f);
    EXPECT_FALSE(xs.is_n_tab(2));   // plan table covers node 2, but node 3 is matched
}

// Calibration factor applies when it lies in (0, 1e38).
TEST_F(XsRecordTest, CalibrationFactor) {
    add_set(1, 1, v_ground);
    mod_cal::mod_cal_alloc_mann_cal(1);
    mod_data::node_a(1).is_mann_cal = true;
    mod_data::node_a(1).mann_cal_pt = 1;
    mod_cal::mann_cal_a(1).cal_factor = 1.2f;
    md_xs_i(1, xs);
    EXPECT_TRUE(xs.is_n_cal);
    EXPECT_FLOAT_EQ(xs.n_fac_cal, 1.2f);
    mod_cal::mann_cal_a(1).cal_factor = undefined;
    md_xs_i(1, xs);
    EXPECT_FALSE(xs.is_n_cal);
    mod_cal::mann_cal_a.deallocate();
}

// Sediment roughness replaces the whole description after the widening; a later option wins.
TEST_F(XsRecordTest, SedimentRoughnessOverride) {
    add_set(1, 1, v_ground);
    set_mann(1, {{0.0f, 0.1f}}, 1, 1);
    mod_data::job_c_sav.is_sed_transport = true;
    // Brownlie is switched off (its values at the node are ignored); Limerinos and van
    // Rijn both mark the node and predict a roughness there, van Rijn last.
    mod_sed::sed_con.is_brownlie = false;
    mod_sed::sed_con.is_limerinos = mod_sed::sed_con.is_van_rijn = true;
    mod_sed::ms_init_sed_brownlie(6);
    mod_sed::ms_init_sed_limerinos(6);
    mod_sed::ms_init_sed_van_rijn(6);
    mod_sed::i_brownlie_a(1) = 1;
    mod_sed::brownlie_a(1) = 0.09f;
    mod_sed::i_limerinos_a(1) = 1;
    mod_sed::limerinos_a(1) = 0.05f;
    mod_sed::i_van_rijn_a(1) = 1;
    mod_sed::van_rijn_a(1) = 0.07f;
    md_xs_i(1, xs);
    EXPECT_EQ(xs.num_n, 1);
    EXPECT_FLOAT_EQ(xs.n_val(1), 0.07f);
    EXPECT_FLOAT_EQ(xs.n_val_in(1), 0.1f);  // the model's value before replacement
    EXPECT_FALSE(xs.is_n_brownlie);
    EXPECT_TRUE(xs.is_n_limerinos);
    EXPECT_TRUE(xs.is_n_van_rijn);
    EXPECT_FALSE(xs.is_k);
    EXPECT_FALSE(xs.is_mann_v);
}

// Pier debris: ground searched half a width on each side (V ground, truth by hand).
TEST_F(XsRecordTest, PierDebris) {
    add_set(1, 1, v_ground);
    mod_data::p_debris_pt_a(1) = {1, true};
    p_debris_set& d = mod_data::p_debris_a(1);
    d.num = 2;
    d.is_on = true;
    d.sta(1) = 10.0f;
    d.half_width(1) = 2.0f;
    d.el_beg(1) = 3.0f;
    d.sta(2) = 1.0f;
    d.half_width(2) = 5.0f;
    d.el_beg(2) = 1.0f;
    md_xs_i(1, xs);
    EXPECT_TRUE(xs.p_debris.is_on);
    EXPECT_FLOAT_EQ(xs.p_debris.el_gr(1), 2.0f);   // ground at 8 and 12
    EXPECT_FLOAT_EQ(xs.p_debris.el_gr(2), 10.0f);  // left side clipped to station 0
    EXPECT_FLOAT_EQ(xs.p_debris.el_beg_min, 1.0f);
    d.num = 0;
    md_xs_i(1, xs);
    EXPECT_FLOAT_EQ(xs.p_debris.el_beg_min, 3.0e38f);
}

// Observed water surface by profile and by rating curve (above the curve: undefined).
TEST_F(XsRecordTest, ObservedWaterSurface) {
    add_set(1, 1, v_ground);
    wsel_obs& ob = mod_data::wsel_obs_a(1);
    ob.ns = 1;
    ob.dist = 50.0f;
    ob.wsel_a(1) = 7.5f;
    md_xs_i(1, xs);
    EXPECT_FLOAT_EQ(xs.wsel_obs, 7.5f);
    EXPECT_FLOAT_EQ(xs.wsel_obs_dist, 50.0f);
    ob.is_rtc = true;
    ob.nrtc = 1;
    wsel_obs_rtc& rc = mod_data::wsel_obs_rtc_a(1);
    rc.num = 2;
    rc.q(1) = 0.0f;
    rc.stage(1) = 1.0f;
    rc.q(2) = 100.0f;
    rc.stage(2) = 3.0f;
    mod_data::q_num_a(1) = 1;
    mod_data::q_node_a(1, 1) = 1;
    for (auto [q, stage, high] : {std::tuple{50.0f, 2.0f, false}, {100.0f, 3.0f, false}, {150.0f, undefined, true}}) {
        mod_data::q_a(1, 1) = q;
        md_xs_i(1, xs);
        EXPECT_FLOAT_EQ(xs.wsel_obs, stage) << q;
        EXPECT_EQ(xs.is_wsel_obs_high, high);
    }
}

// Encroachment sets: the set in force at the node; method 1 gives the stations; first steady profile only flags.
TEST_F(XsRecordTest, EncroachmentAnalysis) {
    add_set(3, 1, v_ground);
    job_c& jc = mod_data::job_c_sav;
    jc.is_encr = true;
    io_encr& e = mod_data::io_encr_a(1);
    e.ns = 2;
    e.val_a(1, 2) = 3.0f;
    e.val_a(2, 2) = undefined;
    e.method_a(2) = 1;
    e.is_encr_a(2) = true;
    e.opt_3 = 4;
    md_xs_i(3, xs);  // profile 1: method 0, not encroached
    EXPECT_FALSE(xs.encr_opt.is_encr);
    EXPECT_FLOAT_EQ(xs.encrbl.sta_l, undefined);
    mod_data::npr = 2;
    md_xs_i(3, xs);
    EXPECT_TRUE(xs.encr_opt.is_encr);
    EXPECT_EQ(xs.encr_opt.method, 1);
    EXPECT_EQ(xs.encr_opt.max_iter, 20);
    EXPECT_FLOAT_EQ(xs.encr_opt.val_l_3, 3.0f);
    EXPECT_TRUE(xs.encrbl.is_sta);
    EXPECT_FLOAT_EQ(xs.encrbl.sta_l, 3.0f);
    EXPECT_TRUE(xs.encrbl.is_sta_l);
    EXPECT_FALSE(xs.encrbl.is_sta_r);
    mod_data::npr = 1;
    jc.is_steady = true;
    md_xs_i(3, xs);
    EXPECT_TRUE(xs.encr_opt.is_encr_any);
    EXPECT_FALSE(xs.encr_opt.is_encr);
    e.ns = 4;  // no set at or before node 3
    mod_data::npr = 2;
    md_xs_i(3, xs);
    EXPECT_FALSE(xs.encr_opt.is_encr);
    EXPECT_FALSE(xs.encr_opt.is_encr_any);
}

// User-given flow-distribution stations are copied with their count.
TEST_F(XsRecordTest, FlowDistributionStations) {
    add_set(7, 1, v_ground);
    mod_data::node_a(6).nxs = 7;
    md_xs_i(6, xs);
    EXPECT_TRUE(xs.q_dist.is_on);
    EXPECT_EQ(xs.q_dist.num, 3);
    EXPECT_FLOAT_EQ(xs.q_dist.sta(3), 14.0f);
}

// Ice results of the profile overlay the ice record; parts without thickness get 0.
TEST_F(XsRecordTest, IceOverlay) {
    add_set(1, 1, v_ground);
    ice_i& ice = mod_data::ice_i_a(1);
    ice.is_thick(2) = true;
    wsprof& w = mod_data::wsprof_ice(1);
    w.is_ice_res = true;
    w.ice_thick[1] = 0.5f;
    w.ice_thick[2] = 0.7f;
    w.ice_n[0] = 0.03f;
    md_xs_i(1, xs);
    EXPECT_FLOAT_EQ(xs.ice.thick(1), 0.0f);
    EXPECT_FLOAT_EQ(xs.ice.thick(2), 0.7f);
    EXPECT_FLOAT_EQ(xs.ice.val(5), 0.03f);
}

// Standard-step inputs: water-surface changes by flow regime and coefficient look-up.
TEST_F(XsRecordTest, StandardStepInputs) {
    for (int32_t k = 1; k <= 4; ++k) add_set(k, 1, v_ground);
    job_c& jc = mod_data::job_c_sav;
    // Change locations: entry 1 at node 2 (method 4), entry 2 at node 3 (method 3).
    mod_data::wsel_chg_pt_a(1, 0) = 2;
    mod_data::wsel_chg_pt_a(1, 1) = 4;
    mod_data::wsel_chg_a(1, 1) = 0.4f;
    mod_data::wsel_chg_pt_a(2, 0) = 3;
    mod_data::wsel_chg_pt_a(2, 1) = 3;
    mod_data::wsel_chg_a(2, 1) = 9.0f;
    mod_data::coef_node_a(1) = 1;
    mod_data::coef_node_a(2) = 3;
    mod_data::coef_node_a(3) = 5;
    for (int k = 1; k <= 3; ++k) {
        mod_data::coef_a(k, 1) = 0.1f * k;
        mod_data::coef_a(k, 2) = 0.3f * k;
    }
    mod_data::sftype_sav = 2;
    mod_data::sstep_i_sav.num_trials = 20;
    node nd;
    ss_i ss;
    crit_i ci;
    auto co = std::make_unique<crit_o>();
    crit_o* cop = co.get();
    md_xs_ss(3, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 3);  // subcritical: the change at the node
    EXPECT_FLOAT_EQ(ss.wsel_chg, 9.0f);
    EXPECT_FLOAT_EQ(ss.coef_c, 0.2f);  // node listed: its own entry in a subcritical run
    EXPECT_EQ(ss.sftype, 2);
    EXPECT_EQ(ss.num_trials, 20);
    EXPECT_EQ(ci.nxs, 3);
    EXPECT_TRUE(ci.is_crit);
    EXPECT_EQ(xs.ns, 3);
    jc.is_subcritical = false;
    md_xs_ss(3, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 4);  // the location above with method 4 wins
    EXPECT_FLOAT_EQ(ss.wsel_chg, 0.4f);
    EXPECT_FLOAT_EQ(ss.coef_c, 0.1f);  // previous entry in a run that is not subcritical
    md_xs_ss(4, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 0);  // method 3 above does not move down
    EXPECT_FLOAT_EQ(ss.coef_e, 0.6f);
    // Minor loss only when no other change is set.
    mod_ibc::allocate_ibc_to_node(6);
    for (int32_t k = 1; k <= 6; ++k) mod_ibc::node2ics(k) = k;
    mod_un_data::mod_minor_loss_a_alloc(6);
    mod_un_data::minor_loss_ics_a.fill(0.25f);
    md_xs_ss(4, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 0);  // the option is off
    mod_un_data::is_minor_loss = true;
    md_xs_ss(4, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 5);
    EXPECT_FLOAT_EQ(ss.wsel_chg, 0.25f);
    md_xs_ss(3, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 4);
    // During the initial conditions an imposed interior stage is a known water surface.
    // Series 1 imposes a stage at node 4, series 2 at node 4 has no first value yet,
    // series 3 imposes a flow there.
    mod_un_data::kib_total = 3;
    mod_un_data::hydro_kib_a.allocate(3);
    for (int32_t k = 1; k <= 3; ++k) {
        mod_un_data::hydro_kib_a(k).node = 4;
        mod_un_data::hydro_kib_a(k).stage = 100.0f + k;
    }
    mod_un_data::hydro_kib_a(1).is_stage_now = true;
    mod_un_data::hydro_kib_a(2).is_stage_now = true;
    mod_un_data::hydro_kib_a(2).is_first_missing = true;
    mod_un_data::hydro_kib_a(3).is_flow_now = true;
    md_xs_ss(4, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 5);  // only while the starting profile is computed
    jc.is_icond = true;
    md_xs_ss(4, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 3);
    EXPECT_FLOAT_EQ(ss.wsel_chg, 101.0f);
    md_xs_ss(3, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ss.chg_kind, 4);  // no series at node 3
    jc.is_icond = false;
    // A node without a section: only the node record is filled.
    mod_data::node_a(5).nxs = 0;
    xs.ns = -1;
    md_xs_ss(5, nd, ss, ci, *cop, xs);
    EXPECT_EQ(xs.ns, -1);
    EXPECT_EQ(nd.ns, 5);
}

// Walking a reach across a bridge: upstream internal section, downstream one, then the next node.
TEST_F(XsRecordTest, BridgeWalk) {
    for (int32_t k = 1; k <= 8; ++k) add_set(k, 1, {{0.0f, static_cast<float>(k)}, {1.0f, 0.0f}});
    mod_data::node_a(2).node_type = 3;
    mod_data::node_a(2).ib_pt = 1;
    mod_data::ib_i_a(1).br_slot(1).nbr = 1;
    mod_data::br_i_a(1).nxs = 6;
    node nd;
    ss_i ss;
    crit_i ci;
    auto co = std::make_unique<crit_o>();
    crit_o* cop = co.get();
    bool is_us = false;
    std::vector<std::pair<int32_t, int32_t>> walk;  // (node, section)
    for (int32_t ns = 1; ns <= 3; ++ns) {
        md_x_any(ns, is_us, nd, ss, ci, *cop, xs);
        walk.push_back({ns, xs.nxs});
    }
    // The call after the bridge returns to the bridge node for its downstream side.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 1}, {2, 6}, {2, 7}, {3, 3}};
    EXPECT_EQ(walk, expected);
    EXPECT_FALSE(is_us);
    // With piers the downstream call takes the next pier set.
    mod_data::br_i_a(1).is_pier = true;
    mod_data::br_i_a(1).nxs_pier = 1;
    for (int k = 1; k <= 2; ++k)
        for (int npp = 1; npp <= 2; ++npp) {
            mod_data::se_pt_ap(1, k, npp) = 1;
            mod_data::se_pt_ap(2, k, npp) = npp + 1;
        }
    int32_t ns = 2;
    is_us = false;
    nd = node{};
    md_x_any(ns, is_us, nd, ss, ci, *cop, xs);
    EXPECT_EQ(xs.se.num, 2);  // pier set 1
    ns = 3;
    md_x_any(ns, is_us, nd, ss, ci, *cop, xs);
    EXPECT_EQ(ns, 2);
    EXPECT_EQ(xs.nxs, 7);
    EXPECT_EQ(xs.se.num, 3);  // pier set 2
}

// Counts beyond the room of the working record stop the run with a message, not an overrun.
TEST_F(XsRecordTest, CountsBeyondRecordRoomStop) {
    add_set(1, 1, v_ground);
    test::CaptureOutput out;
    mod_data::mann_pt_a(2, 1) = n_max + 1;
    EXPECT_THROW(md_xs_i(1, xs), RunStop);
    EXPECT_NE(out.text().find("roughness entries: 501 (limit 500)"), std::string::npos);
    mod_data::mann_pt_a(2, 1) = 1;
    mod_data::se_pt_a(2, 1, 1) = se_line_max + 1;
    EXPECT_THROW(md_xs_i(1, xs), RunStop);
    mod_data::se_pt_a(2, 1, 1) = 3;
    mod_data::p_debris_pt_a(1) = {1, true};
    mod_data::p_debris_a(1).num = pier_max + 1;
    EXPECT_THROW(md_xs_i(1, xs), RunStop);
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
    // Indices pointing outside their tables.
    mod_data::p_debris_pt_a(1) = {0, false};
    mod_data::in_rc_pt_a(1) = 5;
    EXPECT_THROW(md_xs_i(1, xs), RunStop);
    EXPECT_NE(out.text().find("inline rating curve: entries 5 to 5 of 1"), std::string::npos);
    mod_data::in_rc_pt_a(1) = 0;
    mod_data::se_pt_a(1, 1, 1) = 299;
    EXPECT_THROW(md_xs_i(1, xs), RunStop);
}

// Store allocators: grow-only point arrays (old points gone when they grow), empty store.
TEST(SeDataStore, Allocators) {
    mod_data::md_init_se_data(2);
    mod_data::md_init_se_data_line(2, 2);
    EXPECT_EQ(mod_data::se_data_a(2).num_line, 2);
    mod_data::md_init_se_data_points(2, 1, 4);
    se_data_line& l = mod_data::se_data_a(2).line_a(1);
    l.sta_a(1) = 7.0f;
    l.num = 3;
    mod_data::md_init_se_data_points_realloc(2, 1, 4);  // enough room: untouched
    EXPECT_FLOAT_EQ(mod_data::se_data_a(2).line_a(1).sta_a(1), 7.0f);
    mod_data::md_init_se_data_points_realloc(2, 1, 9);  // grows: points gone, count kept
    EXPECT_EQ(mod_data::se_data_a(2).line_a(1).num_max, 9);
    EXPECT_EQ(mod_data::se_data_a(2).line_a(1).sta_a.size(), 9);
    EXPECT_FLOAT_EQ(mod_data::se_data_a(2).line_a(1).sta_a(1), 0.0f);
    EXPECT_EQ(mod_data::se_data_a(2).line_a(1).num, 3);
    mod_data::md_init_se_data_points_realloc(2, 2, 5);  // not allocated yet: allocated
    EXPECT_EQ(mod_data::se_data_a(2).line_a(2).num_max, 5);
    mod_data::md_init_se_data(0);
    EXPECT_TRUE(mod_data::se_data_a.allocated());
    EXPECT_EQ(mod_data::se_data_a.size(), 0);
}

// A saved roughness block installs every roughness field and nothing else.
TEST(RoughnessBlock, InstallSavedBlock) {
    auto saved = std::make_unique<xs_i>();
    auto xs = std::make_unique<xs_i>();
    saved->num_n = 3;
    saved->n_val(3) = 0.06f;
    saved->is_k = true;
    saved->is_n_van_rijn = true;
    saved->n_fac_seas = 1.3f;
    saved->se.num = 9;
    xs->se.num = 4;
    ge_xs_i_mann(*xs, *saved);
    EXPECT_EQ(xs->num_n, 3);
    EXPECT_FLOAT_EQ(xs->n_val(3), 0.06f);
    EXPECT_TRUE(xs->is_k);
    EXPECT_TRUE(xs->is_n_van_rijn);
    EXPECT_FLOAT_EQ(xs->n_fac_seas, 1.3f);
    EXPECT_EQ(xs->se.num, 4);
}

// Record image: 11853 words; word positions counted by hand from the field order
// (se_line 1501 words, four lines, roughness block from word 6004, ..., the last 34 words).
TEST(XsImage, LayoutAndRoundTrip) {
    auto xs = std::make_unique<xs_i>();
    xs->se.num = 3;
    xs->se_set(1).sta(1) = 2.5f;
    xs->mann_v.el(1) = 11.0f;
    xs->n_fac_seas = 1.25f;
    xs->is_n_van_rijn = true;
    xs->levee.el_r = 9.0f;
    xs->clip_b.is_on = true;
    xs->chst_l = 4.0f;
    xs->ns = 17;
    xs->nxs = 23;
    xs->is_wsel_obs_high = true;
    std::vector<uint8_t> b(xs_i_bytes);
    encode_xs_i(b.data(), *xs);
    auto word = [&](std::size_t k) { return &b[4 * k]; };  // 0-based word
    EXPECT_EQ(decode_i4(word(1500)), 3);                  // se.num
    EXPECT_FLOAT_EQ(decode_r4(word(1501)), 2.5f);          // se_set(1).sta(1)
    EXPECT_FLOAT_EQ(decode_r4(word(6004)), 11.0f);         // mann_v.el(1)
    EXPECT_FLOAT_EQ(decode_r4(word(6004 + 423 + 204)), 1.25f);  // n_fac_seas after 2 x 100 + 2 + 2
    EXPECT_EQ(decode_i4(word(6004 + 3143 - 1)), -1);      // is_n_van_rijn closes the roughness block
    EXPECT_FLOAT_EQ(decode_r4(word(9147 + 6)), 9.0f);      // levee word 7
    EXPECT_EQ(decode_i4(word(9147 + 12 + 15 + 42 + 85 + 4 + 456 + 455)), -1);  // clip_b.is_on
    EXPECT_FLOAT_EQ(decode_r4(word(11824)), 4.0f);         // chst_l
    EXPECT_EQ(decode_i4(word(11829)), 17);                 // ns
    EXPECT_EQ(decode_i4(word(11830)), 23);                 // nxs
    EXPECT_EQ(decode_i4(word(11838)), -1);                 // is_wsel_obs_high
    auto back = std::make_unique<xs_i>();
    decode_xs_i(b.data(), *back);
    EXPECT_EQ(back->se, xs->se);
    EXPECT_EQ(back->nxs, 23);
    EXPECT_TRUE(back->clip_b.is_on);
    EXPECT_FLOAT_EQ(back->n_fac_seas, 1.25f);
}

// One word of the image encoded on its own is the word of the whole image, for every word
// of a record whose words all differ (read back from an image of distinct values, so that
// a word taken from the wrong field or of the wrong kind shows).
TEST(XsRecord, ImageWordByWord) {
    std::vector<uint8_t> src(xs_i_bytes);
    for (std::size_t k = 0; k < xs_i_words; ++k) encode_r4(&src[4 * k], 1.0f + static_cast<float>(k));
    auto xs = std::make_unique<xs_i>();
    decode_xs_i(src.data(), *xs);
    std::vector<uint8_t> whole(xs_i_bytes);
    encode_xs_i(whole.data(), *xs);
    int differ = 0;
    for (std::size_t k = 1; k <= xs_i_words; ++k) {
        uint8_t w[4] = {};
        encode_xs_i_word(w, *xs, k);
        differ += std::memcmp(w, &whole[4 * (k - 1)], 4) != 0;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(decode_r4(&whole[4 * 11824]), 11825.0f);  // chst_l: the words are not all alike
}

se_line make_line(const Pts& p) {
    se_line l;
    l.num = static_cast<int32_t>(p.size());
    for (int k = 0; k < l.num; ++k) {
        l.sta(k + 1) = p[static_cast<std::size_t>(k)].first;
        l.el(k + 1) = p[static_cast<std::size_t>(k)].second;
    }
    return l;
}

Pts points_of(const se_line& l) {
    Pts p;
    for (int k = 1; k <= l.num; ++k) p.push_back({l.sta(k), l.el(k)});
    return p;
}

// Block insertion, cases worked by hand from the block rules (walls, crossings, first point).
TEST(EncroachmentBlocks, InsertionCases) {
    struct Case {
        const char* what;
        Pts ground;
        float beg, end, top;
        Pts expected;
    } cases[] = {
        {"flat ground, no points at the block ends", {{0, 10}, {150, 10}, {300, 10}}, 100, 200, 12,
         {{0, 10}, {100, 10}, {100, 12}, {150, 12}, {200, 12}, {200, 10}, {300, 10}}},
        {"start inside higher ground: single point where the ground falls to the top",
         {{0, 20}, {50, 0}, {100, 0}}, 0, 80, 10, {{0, 20}, {25, 10}, {50, 10}, {80, 10}, {80, 0}, {100, 0}}},
        {"start on the first point raises it", {{0, 5}, {10, 5}}, 0, 5, 8, {{0, 8}, {5, 8}, {5, 5}, {10, 5}}},
        {"block left of the line", {{0, 5}, {10, 5}}, -20, 0, 8, {{0, 5}, {10, 5}}},
        {"top below the ground everywhere", {{0, 10}, {10, 10}}, 2, 8, 8, {{0, 10}, {10, 10}}},
        {"ground crossing the top inside the block", {{0, 0}, {10, 10}, {20, 0}}, 2, 18, 5,
         {{0, 0}, {2, 2}, {2, 5}, {5, 5}, {10, 10}, {15, 5}, {18, 5}, {18, 2}, {20, 0}}},
    };
    for (const Case& c : cases) {
        se_line l = make_line(c.ground);
        encrbl e;
        e.num_bl = 1;
        e.bl_sta_beg(1) = c.beg;
        e.bl_sta_end(1) = c.end;
        e.bl_el(1) = c.top;
        encr_se(e, l);
        const Pts got = points_of(l);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_FLOAT_EQ(got[k].first, c.expected[k].first) << c.what << " point " << k + 1;
            EXPECT_FLOAT_EQ(got[k].second, c.expected[k].second) << c.what << " point " << k + 1;
        }
    }
}

// Two blocks: the second sees the first one's walls; blocks of the record are not changed.
TEST(EncroachmentBlocks, TwoBlocksInOrder) {
    se_line l = make_line({{0, 0}, {100, 0}});
    encrbl e;
    e.num_bl = 2;
    e.bl_sta_beg(1) = 10;
    e.bl_sta_end(1) = 20;
    e.bl_el(1) = 5;
    e.bl_sta_beg(2) = 20;
    e.bl_sta_end(2) = 30;
    e.bl_el(2) = 3;
    const encrbl copy = e;
    encr_se(e, l);
    EXPECT_EQ(e, copy);
    for (auto [x, z] : Pts{{5, 0}, {15, 5}, {25, 3}, {35, 0}}) EXPECT_FLOAT_EQ(seintr(l, x).y, z) << x;
    for (int k = 1; k < l.num; ++k) EXPECT_LE(l.sta(k), l.sta(k + 1));
}

// Subdivision stations: equal widths per subsection, extra breaks at levees, at most 801 stations.
TEST(FlowDistributionStations, Layout) {
    const se_line l = make_line({{0, 10}, {30, 0}, {70, 0}, {100, 10}});
    ineff in;
    levee lv;
    clip cl;
    q_dist qd;
    qd.num_sub(1) = 3;
    qd.num_sub(2) = 4;
    qd.num_sub(3) = 3;
    q_d_sta(30, 70, l, in, lv, cl, qd);
    const float plain[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    ASSERT_EQ(qd.num, 10);
    for (int k = 0; k < 11; ++k) EXPECT_FLOAT_EQ(qd.sta(k + 1), plain[k]);
    // A left levee at 45 splits the channel into 15 (f = 0.5 -> 1 station) and 25 (f = 1.5 -> 2).
    lv.is_l = true;
    lv.sta_l = 45;
    q_d_sta(30, 70, l, in, lv, cl, qd);
    const float levee_case[] = {0, 10, 20, 30, 37.5f, 45, 45 + 25.0f / 3, 45 + 50.0f / 3, 70, 80, 90, 100};
    ASSERT_EQ(qd.num, 11);
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(qd.sta(k + 1), levee_case[k]) << k;
    // Far too many subdivisions are thinned to 801 stations.
    lv.is_l = false;
    qd.num_sub(2) = 5000;
    q_d_sta(30, 70, l, in, lv, cl, qd);
    EXPECT_EQ(qd.num, 800);
    EXPECT_FLOAT_EQ(qd.sta(801), 100.0f);
    for (int k = 1; k < 801; ++k) EXPECT_LT(qd.sta(k), qd.sta(k + 1));
}

}  // namespace
}  // namespace wep
