// Erosion by cut line: the template line's cases worked by hand, the elevation iteration
// and the width iteration reaching the volume tolerance against the closed-form area of a
// trapezoidal cut in a flat bed, the removal of flat interior points, a zero movable width,
// the route from the adjustment, and the stop when the stored line cannot hold the cut.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bed_adjust_fixture.h"
#include "core/run_stop.h"
#include "host_lines.h"
#include "sediment/bed_adjust_cut_line.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_line;
using test::OneSection;

// Template lines on the section (0,10) (10,0) (90,0) (100,10): movable 10..90, E = 20, z = -1.
TEST(ClliCutLine, TemplateCases) {
    test::OneSection s({{0, 10}, {10, 0}, {90, 0}, {100, 10}}, 5.0f, 10.0f, 90.0f);
    const struct {
        const char* what;
        float center, w, slope;
        std::vector<std::pair<float, float>> want;
    } cases[] = {
        {"centred, slopes 2", undefined, 20, 2,
         {{0, 20}, {10, 20}, {10, 14}, {40, -1}, {60, -1}, {90, 14}, {90, 20}, {100, 20}}},
        {"centre near the left limit, vertical sides", 15, 20, 0,
         {{0, 20}, {10, 20}, {10, -1}, {30, -1}, {30, 20}, {100, 20}}},
        {"side slope 0", undefined, 20, 0, {{0, 20}, {10, 20}, {40, -1}, {60, -1}, {60, 20}, {100, 20}}},
        {"bottom from the left limit, slope 2", 15, 20, 2, {{0, 20}, {10, 20}, {10, -1}, {30, -1}, {72, 20}, {100, 20}}},
        {"centre near the right limit", 85, 20, 2, {{0, 20}, {10, 20}, {28, 20}, {70, -1}, {90, -1}, {90, 20}, {100, 20}}},
    };
    for (const auto& k : cases) {
        s.sx().clli_center = k.center;
        s.sx().clli_side_slope = k.slope;
        se_line t;
        sed_clli_cut_line(s.st(), s.sx(), *s.xs, -1.0f, k.w, t);
        ASSERT_EQ(t.num, static_cast<int>(k.want.size())) << k.what;
        for (int i = 1; i <= t.num; ++i) {
            EXPECT_ABS(t.sta(i), k.want[i - 1].first, 1e-4) << k.what << " point " << i;
            EXPECT_ABS(t.el(i), k.want[i - 1].second, 1e-4) << k.what << " point " << i;
        }
    }
}

// A flat bed 100 ft wide (walls to 20 ft), movable over its width; the cut is 20 ft wide at
// the bottom with 2:1 sides. Removing V = 3000 ft3 over the half-lengths 500 ft takes 6 ft2:
// d (20 + 2 d) = 6, d = (-20 + sqrt(448)) / 4 = 0.29150 ft.
std::unique_ptr<OneSection> flat_bed(float floor_el) {
    auto s = std::make_unique<OneSection>(std::initializer_list<std::pair<float, float>>{
                                              {0, 20}, {0, 0}, {50, 0}, {100, 0}, {100, 20}},
                                          5.0f, 0.0f, 100.0f);
    sed_xs& sx = s->sx();
    sx.is_clli = true;
    sx.clli_width = 20;
    sx.clli_side_slope = 2;
    sx.el_bed_min = floor_el;
    return s;
}

float lowest(const se_data_line& l) {
    float m = 1e30f;
    for (int i = 1; i <= l.num; ++i) m = std::min(m, l.el_a(i));
    return m;
}

TEST(ClliAdj, ElevationIterationReachesTheVolume) {
    auto s = flat_bed(-5.0f);
    se_line scratch;
    sed_clli_adj(s->cursor(), s->set(), s->c, s->st(), mod_sed::sed_t_mass, s->sx(), -0.06f, -3000.0f, *s->xs, *s->o,
                 *s->entry, scratch);
    const float removed = s->sx().vol_cv_new - s->sx().vol_cv;
    EXPECT_REL(removed, 3000.0, 1e-3);
    EXPECT_REL(lowest(s->stored()), -(-20.0 + std::sqrt(448.0)) / 4.0, 2e-3);
    EXPECT_EQ(s->sx().clli_width, 20.0f);  // the plan's width is not changed
    // The working record holds the stored line.
    EXPECT_EQ(s->xs->se.num, s->stored().num);
}

// Floor at -0.1 ft: the cut at the floor with 20 ft removes 0.1 x (20 + 0.2) x 500 = 1010 ft3
// < V, so the width is iterated: 0.1 (w + 0.2) = 6 gives w = 59.8 ft at the bottom.
TEST(ClliAdj, WidthIterationAtTheFloor) {
    auto s = flat_bed(-0.1f);
    se_line scratch;
    sed_clli_adj(s->cursor(), s->set(), s->c, s->st(), mod_sed::sed_t_mass, s->sx(), -0.06f, -3000.0f, *s->xs, *s->o,
                 *s->entry, scratch);
    EXPECT_REL(s->sx().vol_cv_new - s->sx().vol_cv, 3000.0, 1e-3);
    const se_data_line& l = s->stored();
    float xl = 1e30f, xr = -1e30f;
    for (int i = 1; i <= l.num; ++i)
        if (std::fabs(l.el_a(i) + 0.1f) < 1e-6f) {
            xl = std::min(xl, l.sta_a(i));
            xr = std::max(xr, l.sta_a(i));
        }
    EXPECT_ABS(xr - xl, 59.8, 0.01);
    EXPECT_ABS(lowest(l), -0.1, 1e-6);
    // Even the full movable width at the floor removes less than V: that cut is kept.
    auto t = flat_bed(-0.01f);
    sed_clli_adj(t->cursor(), t->set(), t->c, t->st(), mod_sed::sed_t_mass, t->sx(), -0.06f, -3000.0f, *t->xs, *t->o,
                 *t->entry, scratch);
    EXPECT_REL(t->sx().vol_cv_new - t->sx().vol_cv, 0.01 * 100 * 500, 1e-3);
}

// A movable width of 0 leaves the section as it was.
TEST(ClliAdj, ZeroMovableWidthChangesNothing) {
    auto s = flat_bed(-5.0f);
    s->st().rs_sed = s->st().ls_sed;
    se_line scratch;
    sed_clli_adj(s->cursor(), s->set(), s->c, s->st(), mod_sed::sed_t_mass, s->sx(), -0.06f, -3000.0f, *s->xs, *s->o,
                 *s->entry, scratch);
    ASSERT_EQ(s->stored().num, 5);
    EXPECT_EQ(lowest(s->stored()), 0.0f);
}

// Interior points lying with both neighbours at the cut elevation are dropped: of the bed
// points 30..60 at -1 only the outer two stay.
TEST(ClliAdj, FlatInteriorPointsAtTheCutElevationGo) {
    OneSection s({{0, 20}, {0, 0}, {30, -1}, {40, -1}, {50, -1}, {60, -1}, {70, 0}, {100, 0}, {100, 20}}, 5.0f, 0.0f,
                 100.0f);
    s.sx().clli_center = 45;
    s.sx().clli_side_slope = 2;
    const se_data saved = *s.entry;
    se_line scratch;
    sed_clli_adj_vol_delta(-1.0f, 20.0f, s.cursor(), s.st(), mod_sed::sed_t_mass, s.sx(), *s.xs, *s.o, *s.entry,
                           saved, scratch);
    const se_data_line& l = s.stored();
    std::vector<float> at_cut;
    for (int i = 1; i <= l.num; ++i)
        if (l.el_a(i) == -1.0f) at_cut.push_back(l.sta_a(i));
    ASSERT_EQ(at_cut.size(), 2u);
    EXPECT_EQ(at_cut[0], 30.0f);
    EXPECT_EQ(at_cut[1], 60.0f);
}

// The adjustment sends the erosion of a cut-line section through the cut: -150 tons at
// 0.05 tons/ft3 is the 3000 ft3 of the elevation case.
TEST(ClliAdj, AdjustmentRoutesErosionThroughTheCut) {
    auto s = flat_bed(-5.0f);
    s->adjust(-150.0f);
    EXPECT_REL(lowest(s->stored()), -(-20.0 + std::sqrt(448.0)) / 4.0, 2e-3);
    EXPECT_REL(s->sx().bottom, -(-20.0 + std::sqrt(448.0)) / 4.0, 2e-3);
    EXPECT_EQ(s->sx().mass_adj_ch_a(1), 0.0f);
    // Deposition on the same section uses the point method.
    auto d = flat_bed(-5.0f);
    d->adjust(50.0f);
    EXPECT_ABS(d->stored().el_a(3), 0.02, 1e-6);
}

// A stored line that cannot take the cut's points stops the run with the routine's lines and
// the failure ending.
TEST(ClliAdj, LineThatCannotHoldTheCutStops) {
    auto s = flat_bed(-5.0f);
    se_data small = *s->entry;  // not the model's entry: it cannot be enlarged
    s->entry = &small;
    test::CaptureOutput out;
    se_line scratch;
    try {
        sed_clli_adj(s->cursor(), s->set(), s->c, s->st(), mod_sed::sed_t_mass, s->sx(), -0.06f, -3000.0f, *s->xs,
                     *s->o, small, scratch);
        FAIL() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_NE(stop.exit_status(), 0);
    }
    const std::string got = test::host(out.text());
    EXPECT_EQ(got.find(test::lines({"Error in SED_CLLI_ADJ_VOL_DELTA", ""})), 0u) << got;
    EXPECT_NE(got.find("FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n"),
              std::string::npos)
        << got;
}

}  // namespace
}  // namespace wep
