// Cutting, widening and trimming of sections at structures; truth: hand drawings.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "model_services/xs_elev_summary.h"
#include "structures/structure_node_sections.h"
#include "test_util.h"

namespace wep {
namespace {

using pts = std::vector<std::pair<float, float>>;

void set_line(se_line& se, const pts& p) {
    se.num = 0;
    for (auto [s, e] : p) {
        ++se.num;
        se.sta(se.num) = s;
        se.el(se.num) = e;
    }
}
pts line_of(const se_line& se) {
    pts p;
    for (int k = 1; k <= se.num; ++k) p.emplace_back(se.sta(k), se.el(k));
    return p;
}
using strips = std::vector<std::pair<float, float>>;
strips clips_of(const clip& c) {
    strips s;
    for (int k = 1; k <= c.num; ++k) s.emplace_back(c.sta_beg(k), c.sta_end(k));
    return s;
}
// Trapezoid: banks at 10 and 20, bed 0 between them, tops 10 at stations 0 and 30.
std::unique_ptr<xs_i> trapezoid() {
    auto xs = std::make_unique<xs_i>();
    set_line(xs->se, {{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    xs->se_set(1) = xs->se;
    xs->num_se = 1;
    xs->chst_l = 10;
    xs->chst_r = 20;
    return xs;
}

// Clipping records the strips outside the stations, replaces earlier ones, and recomputes
// the elevation limits between the stations.
TEST(StructureNodeSections, ClipRecordsOutsideStrips) {
    struct Case {
        const char* what;
        float l, r;
        bool on;
        strips want;
        int count_after;
        float el_min;  // lowest ground between the stations
    } cases[] = {
        {"both beyond the ends", -5, 35, false, {}, 2, 0},
        {"right only", -5, 15, true, {{15, 30}}, 1, 0},
        {"both sides", 2, 8, true, {{0, 2}, {8, 30}}, 2, 2},
    };
    for (const Case& c : cases) {
        auto xs = trapezoid();
        xs->clip.num = 2;  // earlier entries, switched off
        xs->clip.sta_beg(1) = 1, xs->clip.sta_end(1) = 3;
        xs->clip.sta_beg(2) = 25, xs->clip.sta_end(2) = 28;
        i_clip(*xs, c.l, c.r);
        EXPECT_EQ(xs->clip.is_on, c.on) << c.what;
        EXPECT_EQ(xs->clip.num, c.count_after) << c.what;
        if (c.on) {
            EXPECT_EQ(clips_of(xs->clip), c.want) << c.what;
        }
        EXPECT_ABS(xs->elmin.w(elpos::el_min), c.el_min, 1e-5) << c.what;
        EXPECT_EQ(line_of(xs->se), line_of(trapezoid()->se)) << c.what << ": points unchanged";
    }
}

// Widening adds level end points to ground and lid, clips the added strips (left strip in
// front of, right strip after existing entries), stores set 1 and sets the channel.
TEST(StructureNodeSections, WidenToLimits) {
    auto xs = trapezoid();
    set_line(xs->se_set(2), {{5, 12}, {25, 13}});  // lid
    xs->clip.is_on = true;
    xs->clip.num = 1;
    xs->clip.sta_beg(1) = 12, xs->clip.sta_end(1) = 14;
    i_xs_ch(*xs, 8, 22, -10, 40, true, true);
    EXPECT_EQ(line_of(xs->se), (pts{{-10, 10}, {0, 10}, {10, 0}, {20, 0}, {30, 10}, {40, 10}}));
    EXPECT_EQ(line_of(xs->se_set(1)), line_of(xs->se));
    EXPECT_EQ(line_of(xs->se_set(2)), (pts{{-10, 12}, {5, 12}, {25, 13}, {40, 13}}));
    EXPECT_EQ(clips_of(xs->clip), (strips{{-10, 0}, {12, 14}, {30, 40}}));
    EXPECT_EQ(xs->chst_l, 8.0f);
    EXPECT_EQ(xs->chst_r, 22.0f);

    // Limits inside the section change nothing but the stored set and the channel stations.
    auto in = trapezoid();
    in->se_set(1).num = 0;
    i_xs_ch(*in, 9, 21, 2, 28, true, false);
    EXPECT_EQ(line_of(in->se), line_of(trapezoid()->se));
    EXPECT_EQ(line_of(in->se_set(1)), line_of(in->se));
    EXPECT_FALSE(in->clip.is_on);
    EXPECT_EQ(in->chst_l, 9.0f);
    // Without the channel switch the channel stations stay; a section without a lid keeps none.
    auto plain = trapezoid();
    i_xs_ch(*plain, 9, 21, -1, 30, false, false);
    EXPECT_EQ(plain->chst_l, 10.0f);
    EXPECT_EQ(plain->se.num, 5);
    EXPECT_EQ(plain->se_set(2).num, 0);
    EXPECT_EQ(clips_of(plain->clip), (strips{{-1, 0}}));
}

// A full ground line cannot be widened: the run stops naming the section.
TEST(StructureNodeSections, WideningAFullLineStops) {
    auto xs = std::make_unique<xs_i>();
    xs->nxs = 17;
    xs->se.num = se_line_max;
    for (int k = 1; k <= se_line_max; ++k) xs->se.sta(k) = static_cast<float>(k), xs->se.el(k) = 0.0f;
    test::CaptureOutput out;
    EXPECT_THROW(i_xs_ch(*xs, 0, 0, -5, 10, false, false), RunStop);
    EXPECT_NE(out.text().find("750 points (section 17)"), std::string::npos) << out.text();
    EXPECT_EQ(xs->se.num, se_line_max);
}

// The piece of a line between two stations, with interpolated ends and wall rules.
TEST(StructureNodeSections, PieceBetweenStations) {
    const pts base{{0, 10}, {10, 0}, {20, 0}, {30, 10}};
    const pts walls{{0, 10}, {5, 4}, {5, 8}, {10, 0}, {20, 0}, {25, 9}, {25, 3}, {30, 10}};
    struct Case {
        const char* what;
        const pts& line;
        float l, r;
        pts want;
        float high, low;
    } cases[] = {
        {"beyond both ends: the whole line", base, -5, 40, base, 10, 0},
        {"inside one segment: two interpolated points", base, 12, 18, {{12, 0}, {18, 0}}, 0, 0},
        {"interpolated ends", base, 5, 25, {{5, 5}, {10, 0}, {20, 0}, {25, 5}}, 5, 0},
        {"walls rising inward: the higher end, no repeat", walls, 5, 25, {{5, 8}, {10, 0}, {20, 0}, {25, 9}}, 9, 0},
    };
    for (const Case& c : cases) {
        se_line line, cut;
        set_line(line, c.line);
        const se_piece p = i_w_se(line, c.l, c.r, cut);
        EXPECT_EQ(line_of(cut), c.want) << c.what;
        EXPECT_EQ(p.el_high, c.high) << c.what;
        EXPECT_EQ(p.el_low, c.low) << c.what;
    }
    // Walls whose first point is the higher: the end takes it and the wall stays in the piece.
    se_line line, cut;
    set_line(line, {{0, 10}, {5, 8}, {5, 4}, {10, 0}, {25, 3}, {25, 9}, {30, 10}});
    i_w_se(line, 5, 25, cut);
    EXPECT_EQ(line_of(cut), (pts{{5, 8}, {5, 4}, {10, 0}, {25, 3}, {25, 9}}));
}

}  // namespace
}  // namespace wep
