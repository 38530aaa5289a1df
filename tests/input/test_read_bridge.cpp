// Pier outlines and clipping ranges of bridge faces. Truth: the worked examples of the
// bridge record layout, checked point by point by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/markers.h"
#include "core/run_stop.h"
#include "input/read_bridge.h"
#include "test_util.h"

namespace wep {
namespace {

// Widths 3, 3, 2, 2 at elevations 90, 100, 100, 120 about station 50: line 1 rises
// with the narrowing pier and is mirrored; the inner point of each vertical run goes.
TEST(PierLine, NarrowingPier) {
    PierLines pl;
    pier_lines_start(pl);
    make_pier_line({3, 3, 2, 2}, {90, 100, 100, 120}, 50.0f, pl);
    const std::vector<float> s1 = {-undefined, 48.5f, 48.5f, 49, 49, 51, 51, 51.5f, 51.5f};
    const std::vector<float> e1 = {-undefined, -undefined, 100, 100, 120, 120, 100, 100, -undefined};
    EXPECT_EQ(pl.sta1, s1);
    EXPECT_EQ(pl.el1, e1);
    // line 2 from the top: widths from 2 down, (49, 3.4e38), (49, 120), (49, 100) and
    // wider ones are not kept; mirrored, then cleaned
    const std::vector<float> s2 = {-undefined, 49, 49, 51, 51};
    const std::vector<float> e2 = {undefined, undefined, 100, 100, undefined};
    EXPECT_EQ(pl.sta2, s2);
    EXPECT_EQ(pl.el2, e2);
    pier_lines_close(pl);
    EXPECT_EQ(pl.sta1.back(), undefined);
    EXPECT_EQ(pl.el2.back(), undefined);
}

// A face without widths adds nothing.
TEST(PierLine, NoWidths) {
    PierLines pl;
    pier_lines_start(pl);
    make_pier_line({}, {}, 10.0f, pl);
    EXPECT_EQ(pl.sta1.size(), 1u);
    EXPECT_EQ(pl.sta2.size(), 1u);
}

// Empty ranges are dropped first, then touching or overlapping ones merge.
TEST(ClipRanges, Normalise) {
    struct Case {
        std::vector<float> a, b, ea, eb;
    };
    const std::vector<Case> cases = {
        {{3, 5, 7, 12}, {3, 8, 10, 12}, {5}, {10}},
        {{1, 2}, {2, 4}, {1}, {4}},
        {{1, 5}, {2, 6}, {1, 5}, {2, 6}},
        {{4}, {4}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<float> a = c.a, b = c.b;
        const int32_t n = clip_normalise(a.data(), b.data(), static_cast<int32_t>(a.size()));
        a.resize(static_cast<std::size_t>(n));
        b.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(a, c.ea);
        EXPECT_EQ(b, c.eb);
    }
}

// Abutment types of a contracted opening: 1 to 4 pass; another value on either side stops
// with the file, the side and the value named.
TEST(ContractedOpening, AbutmentTypes) {
    struct Case {
        int32_t left, right;
        const char* expect;  // nullptr: accepted
    };
    const Case cases[] = {{1, 4, nullptr}, {3, 2, nullptr}, {0, 1, "the left abutment type is 0"},
                          {2, 5, "the right abutment type is 5"}, {-1, -1, "the left abutment type is -1"}};
    for (const Case& c : cases) {
        co_i co;
        co.co_i3(1) = c.left;
        co.co_i3(2) = c.right;
        if (!c.expect) {
            EXPECT_NO_THROW(check_abutment_types(co, "plan.g01", "Lower", "1200"));
            continue;
        }
        test::CaptureOutput out;
        EXPECT_THROW(check_abutment_types(co, "plan.g01", "Lower", "1200"), RunStop) << c.expect;
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("plan.g01"), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("1200"), std::string::npos) << out.text();
    }
}

}  // namespace
}  // namespace wep
