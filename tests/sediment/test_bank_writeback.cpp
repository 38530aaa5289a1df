// The ground line of a bank cross section after bank change, on hand-built states. Truth:
// the hand-joined lines (left bank: profile then the line beyond its last station; right
// bank: the line before its first station then the profile, un-mirrored), the volumes
// length x area / 0.3048^2 and the masses unit weight x volume of each class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "sediment/bank_writeback.h"
#include "test_util.h"

namespace wep {
namespace bank_writeback_tests {

using pts = std::vector<std::pair<double, double>>;

struct WriteBack {
    sed_con_rec con;
    sed_xs xs_sed;
    sed_sta sta;
    se_line ground;
    se_data se;
    sed_bank_xs rec;
    WriteBack(const pts& g, const pts& prof_ft, bool left) {
        mod_sed_bank::msb_alloc_sed_bank_xs_layer(rec, left ? 1 : 0, left ? 0 : 1);
        ground.num = static_cast<int32_t>(g.size());
        se.line_a.allocate(1);
        se_data_line& l = se.line_a(1);
        l.sta_a.allocate(ground.num);
        l.el_a.allocate(ground.num);
        l.num = l.num_max = ground.num;
        for (int i = 1; i <= ground.num; ++i) {
            ground.sta(i) = l.sta_a(i) = static_cast<float>(g[static_cast<std::size_t>(i - 1)].first);
            ground.el(i) = l.el_a(i) = static_cast<float>(g[static_cast<std::size_t>(i - 1)].second);
        }
        rec.sta_a.allocate_fill(1, 750, 3.4e38);
        rec.el_a.allocate_fill(1, 750, 3.4e38);
        rec.num_pts = static_cast<int32_t>(prof_ft.size());
        for (int i = 1; i <= rec.num_pts; ++i) {
            rec.sta_a(i) = prof_ft[static_cast<std::size_t>(i - 1)].first * 0.3048;
            rec.el_a(i) = prof_ft[static_cast<std::size_t>(i - 1)].second * 0.3048;
        }
        rec.input.num_layer = 1;
        rec.input.ly_area_toe_a = Array1<double>{2.0};
        rec.input.ly_area_fail_a = Array1<double>{0.0};
        rec.input.frac_a(1, 12) = 1.0;
        rec.input.fos = 3.5;
        xs_sed.length_us_cv = 100.0f;
        xs_sed.length_ds_cv = 200.0f;
        con.class_first = 1;
        con.class_last = 20;
        for (int j = 1; j <= 20; ++j) mod_sed::unit_weight_tons_a(j) = 0.05f;
    }
    pts line() const {
        pts out;
        const se_data_line& l = se.line_a(1);
        for (int i = 1; i <= l.num; ++i) out.emplace_back(l.sta_a(i), l.el_a(i));
        return out;
    }
};

TEST(BankWriteBack, LeftBankJoinedVolumesAndMasses) {
    WriteBack w({{0, 20}, {10, 20}, {20, 20}, {30, 12}, {40, 0}, {50, -1}, {60, -2}, {200, 20}},
                {{0, 20}, {10, 20}, {18, 20}, {28, 12}, {38, 0}, {50, -1}, {60, -2}}, true);
    w.rec.input.sta_toe_org = 40 * 0.3048;
    bank::bank_change ch;
    ch.sta_toe = 38 * 0.3048f;
    ch.el_toe = 0.0f;
    ch.sta_top = 18 * 0.3048f;
    ch.el_top = 20 * 0.3048f;
    bank::bank_ground_line_update(w.con, w.xs_sed, w.sta, w.ground, w.rec, true, w.se, ch);
    const pts expect = {{0, 20}, {10, 20}, {18, 20}, {28, 12}, {38, 0}, {50, -1}, {60, -2}, {200, 20}};
    const pts got = w.line();
    ASSERT_EQ(got.size(), expect.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_REL(got[i].first, expect[i].first, 1e-6) << i;
        EXPECT_REL(got[i].second, expect[i].second, 1e-6) << i;
    }
    const double area_ft2 = 2.0 / 0.3048 / 0.3048;
    EXPECT_REL(w.rec.input.ly_area_toe_a(1), area_ft2, 1e-12);
    EXPECT_REL(w.rec.input.vol_toe, 150.0 * area_ft2, 1e-12);
    EXPECT_REL(w.rec.input.vol_class_a(12), 150.0 * area_ft2, 1e-6);
    EXPECT_REL(w.rec.mass_class(12), 0.05 * 150.0 * area_ft2, 1e-6);
    EXPECT_EQ(w.rec.mass_class(11), 0.0);
    EXPECT_REL(w.rec.left.mass_toe, 0.05 * 150.0 * area_ft2, 1e-6);
    EXPECT_EQ(w.rec.left.mass_fail, 0.0);
    EXPECT_EQ(w.rec.left.fos, 3.5);
    EXPECT_REL(w.rec.left.sta_toe, 38 * 0.3048, 1e-6);
    EXPECT_REL(w.rec.left.sta_top, 18 * 0.3048, 1e-6);
}

TEST(BankWriteBack, RightBankUnmirroredAndTheMovableLimitFollowsTheToe) {
    WriteBack w({{0, 20}, {140, -2}, {150, -1}, {160, 0}, {170, 12}, {180, 20}, {190, 20}, {200, 20}},
                {{-200, 20}, {-190, 20}, {-182, 20}, {-172, 12}, {-162, 0}, {-150, -1}, {-140, -2}}, false);
    w.rec.right.is_toe_at_mov_r = true;
    w.rec.input.sta_toe_org = -160 * 0.3048;
    bank::bank_change ch;
    ch.sta_toe = -162 * 0.3048f;
    ch.sta_top = -182 * 0.3048f;
    ch.el_top = 20 * 0.3048f;
    bank::bank_ground_line_update(w.con, w.xs_sed, w.sta, w.ground, w.rec, false, w.se, ch);
    const pts expect = {{0, 20}, {140, -2}, {150, -1}, {162, 0}, {172, 12}, {182, 20}, {190, 20}, {200, 20}};
    const pts got = w.line();
    ASSERT_EQ(got.size(), expect.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_REL(got[i].first, expect[i].first, 1e-6) << i;
    EXPECT_REL(w.xs_sed.sta_move_r, 162.0f, 1e-6);
    EXPECT_REL(w.sta.rs_sed, 162.0f, 1e-6);
    EXPECT_REL(w.rec.right.sta_toe, -162 * 0.3048, 1e-6);
    // The bank record's profile stays in the section frame until the next set-up.
    EXPECT_REL(w.rec.sta_a(1), 140 * 0.3048, 1e-6);
}

TEST(BankWriteBack, ToeLandwardOfTheSectionIsHeldAtItsEnd) {
    WriteBack w({{0, 20}, {10, 20}, {20, 0}, {30, -1}}, {{0, 20}, {10, 20}, {20, 0}, {30, -1}}, true);
    w.rec.input.sta_toe_org = 20 * 0.3048;
    bank::bank_change ch;
    ch.sta_toe = -5 * 0.3048f;
    ch.sta_top = -6 * 0.3048f;
    ch.el_top = 1.0f;
    bank::bank_ground_line_update(w.con, w.xs_sed, w.sta, w.ground, w.rec, true, w.se, ch);
    EXPECT_EQ(w.rec.left.sta_toe, 0.0);
    EXPECT_EQ(w.rec.left.sta_top, 0.0);
    EXPECT_REL(w.rec.left.el_top, 20 * 0.3048, 1e-6);  // the first point's elevation
}

// A toe that retreated from the profile's last point (no lower ground beyond the toe, so
// the set-up ended the profile at the toe): the profile replaces the ground line up to the
// station where it ended at set-up, and the old face is not left standing in front of the
// new one. Truth: the hand-joined lines, both banks.
TEST(BankWriteBack, RetreatedToeReplacesTheOldFace) {
    struct Case {
        bool left;
        pts ground, prof;
        double toe, top, end_beg, toe_org;  // ft, bank frame
        pts expect;
    };
    const std::vector<Case> cases = {
        {true,
         {{0, 20}, {10, 20}, {15, 10}, {20, 0}, {60, 1}, {200, 20}},
         {{0, 20}, {8, 20}, {12, 0}},
         12, 8, 20, 20,
         {{0, 20}, {8, 20}, {12, 0}, {60, 1}, {200, 20}}},
        {false,
         {{0, 20}, {140, 1}, {180, 0}, {185, 10}, {190, 20}, {200, 20}},
         {{-200, 20}, {-192, 20}, {-188, 0}},
         -188, -192, -180, -180,
         {{0, 20}, {140, 1}, {188, 0}, {192, 20}, {200, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left ? "left" : "right");
        WriteBack w(c.ground, c.prof, c.left);
        w.rec.input.sta_toe_org = c.toe_org * 0.3048;
        bank::bank_change ch;
        ch.sta_toe = static_cast<float>(c.toe * 0.3048);
        ch.el_toe = 0.0f;
        ch.sta_top = static_cast<float>(c.top * 0.3048);
        ch.el_top = static_cast<float>(20 * 0.3048);
        ch.has_end_beg = true;
        ch.sta_end_beg = c.end_beg * 0.3048;
        bank::bank_ground_line_update(w.con, w.xs_sed, w.sta, w.ground, w.rec, c.left, w.se, ch);
        const pts got = w.line();
        ASSERT_EQ(got.size(), c.expect.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_ABS(got[i].first, c.expect[i].first, 1e-4) << i;
            EXPECT_ABS(got[i].second, c.expect[i].second, 1e-4) << i;
        }
    }
}

// A bank profile that turns back or passes the section's end is written as a line the
// hydraulics can take: stations that never decrease, the section's own end stations, no
// repeated point and no wall without width. Cases: a failure plane that came out beyond
// the section's first station and moved the profile's first point there (the section
// would grow landward into negative stations); one that came out behind the first point
// without moving it (the stations would turn back); a face left a hair channelward of the
// toe below it; a right bank eroded past the section's last station; a repeated point and
// a wall that goes down, up and down at one station. Truth: the lines by hand (a point
// beyond an end goes to the end station; of the points then at the end station the line
// keeps the outermost when it is higher than the innermost, and the innermost).
TEST(BankWriteBack, TurnedBackProfileOrOneBeyondTheSectionEndIsWrittenSound) {
    struct Case {
        const char* what;
        bool left;
        pts prof;         // ft, bank frame
        double toe, top;  // ft, bank frame
        pts expect;       // ft, section frame
    };
    const pts ground_l = {{0, 20}, {10, 20}, {20, 0}, {30, -1}, {100, 20}};
    const pts ground_r = {{0, 20}, {70, -1}, {80, 0}, {90, 20}, {100, 20}};
    const std::vector<Case> cases = {
        {"first point moved beyond the section's end", true,
         {{-30, 20}, {-2, 20}, {-2, 5}, {-1.8, 0}, {30, -1}}, -1.8, -2,
         {{0, 20}, {0, 0}, {30, -1}, {100, 20}}},
        {"plane exit behind the first point", true,
         {{0, 20}, {-5, 20}, {-5, 10}, {3, 0}, {30, -1}}, 3, -5,
         {{0, 20}, {0, 10}, {3, 0}, {30, -1}, {100, 20}}},
        {"face a hair channelward of the toe", true,
         {{0, 20}, {10, 20}, {20.001, 10}, {20, 0}, {30, -1}}, 20, 10,
         {{0, 20}, {10, 20}, {20, 10}, {20, 0}, {30, -1}, {100, 20}}},
        {"right bank past the section's last station", false,
         {{-130, 20}, {-102, 20}, {-102, 5}, {-101.8, 0}, {-70, -1}}, -101.8, -102,
         {{0, 20}, {70, -1}, {100, 0}, {100, 20}}},
        {"repeated point and a wall without width", true,
         {{0, 20}, {10, 20}, {10, 20}, {20, 5}, {20, 8}, {20, 0}, {30, -1}}, 20, 10,
         {{0, 20}, {10, 20}, {20, 5}, {20, 0}, {30, -1}, {100, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBack w(c.left ? ground_l : ground_r, c.prof, c.left);
        w.rec.input.sta_toe_org = c.toe * 0.3048;  // no toe-side thinning
        bank::bank_change ch;
        ch.sta_toe = static_cast<float>(c.toe * 0.3048);
        ch.sta_top = static_cast<float>(c.top * 0.3048);
        ch.el_top = static_cast<float>(20 * 0.3048);
        bank::bank_ground_line_update(w.con, w.xs_sed, w.sta, w.ground, w.rec, c.left, w.se, ch);
        const pts got = w.line();
        EXPECT_EQ(got.size(), c.expect.size());
        for (std::size_t i = 0; i < std::min(got.size(), c.expect.size()); ++i) {
            EXPECT_ABS(got[i].first, c.expect[i].first, 1e-4) << i;
            EXPECT_ABS(got[i].second, c.expect[i].second, 1e-4) << i;
        }
        EXPECT_EQ(got.front().first, 0.0);
        EXPECT_EQ(got.back().first, 100.0);
        for (std::size_t i = 1; i < got.size(); ++i) {
            EXPECT_GE(got[i].first, got[i - 1].first) << i;
            EXPECT_NE(got[i], got[i - 1]) << i;
        }
    }
}

// A profile point that is not a number stops the run through the failure path naming the
// section, and the ground line is left as it was.
TEST(BankWriteBack, ProfilePointNotANumberStopsBeforeTheLineChanges) {
    const pts ground = {{0, 20}, {10, 20}, {20, 0}, {30, -1}, {100, 20}};
    WriteBack w(ground, {{0, 20}, {8, 20}, {18, 0}, {30, -1}}, true);
    w.rec.node = 7;
    w.rec.el_a(3) = std::nan("");
    w.rec.input.sta_toe_org = 18 * 0.3048;
    bank::bank_change ch;
    ch.sta_toe = static_cast<float>(18 * 0.3048);
    ch.sta_top = static_cast<float>(8 * 0.3048);
    wep::test::CaptureOutput out;
    EXPECT_THROW(bank::bank_ground_line_update(w.con, w.xs_sed, w.sta, w.ground, w.rec, true, w.se, ch), RunStop);
    EXPECT_NE(out.text().find("point 3 of the bank profile of the cross section at node 7 is not a number"),
              std::string::npos)
        << out.text();
    EXPECT_EQ(w.line(), ground);
}

}  // namespace bank_writeback_tests
}  // namespace wep
