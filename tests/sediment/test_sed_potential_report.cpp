// Transport-potential report, decoded by a reader written from the word layout: header
// blocks and the location table over two profiles, set heads and their masks, the
// cross-section block with subsection and class masks, a reported slot without a value.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sed_record_file.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_potential_report.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

using Words = test::SedRecordFile;
std::string pad(const std::string& t, std::size_t n) { return t + std::string(n - t.size(), ' '); }

class SedPotentialReport : public ::testing::Test {
protected:
    job_c job;
    test::TempDir dir;
    std::string path;
    void SetUp() override {
        test::sed_two_reach_model(job);
        sed_pot_reset();
        path = dir.file("plan.sedpot01");
        sed_pot_open(path);
        mod_profile::prof_name_a = Array1<std::string>{"PF 1", "PF 2"};
        sed_i_a(1).name = "Set A";
        sed_i_a(2).name = "Set B";
    }
    void TearDown() override { units::close_all(); }
};

// Two profiles, set 1 flagged for both, set 2 for the second only; both sets without nodes
// (node_last below node_first) write their two head words. Truth: the word layout.
TEST_F(SedPotentialReport, HeadersAndLocationTable) {
    for (int s = 1; s <= 2; ++s) {
        sed_i& set = sed_i_a(s);
        set.node_first = 3;
        set.node_last = 2;
        set.num_node = 7 + s;
        set.prof_a = Array1<bool>{s == 1, true};
        set.is_pot_a.fill(false);
    }
    sed_i_a(1).is_pot_a(1) = sed_i_a(1).is_pot_a(7) = true;
    sed_i_a(1).is_pot_a(8) = true;  // never set by the input: bit 7 stays 0
    for (int p = 1; p <= 2; ++p) {
        job.npr = p;
        sed_potential(job);
    }
    units::close_all();
    const Words f(path);
    const long head = 2 + 4 + 2 * 4 + 2 * 8;  // 30 words
    EXPECT_EQ(f.i(1), 2);
    EXPECT_EQ(f.i(2), 2);
    // entry (profile p, set s) at word 2 + (p - 1) NS + s
    EXPECT_EQ(f.i(3), head + 1);
    EXPECT_EQ(f.i(4), 0);
    EXPECT_EQ(f.i(5), head + 3 + head);
    EXPECT_EQ(f.i(6), head + 3 + head + 2);
    EXPECT_EQ(f.s(7, 4), "PF 1");
    EXPECT_EQ(f.s(11, 16), pad("PF 2", 16));
    EXPECT_EQ(f.s(15, 32), pad("Set A", 32));
    EXPECT_EQ(f.s(23, 32), pad("Set B", 32));
    EXPECT_EQ(f.i(head + 1), 8);
    EXPECT_EQ(f.i(head + 2), 1 | (1 << 6));
    // the second header stays in the file (its table words still 0)
    EXPECT_EQ(f.i(head + 3), 2);
    EXPECT_EQ(f.i(head + 5), 0);
    EXPECT_EQ(f.i(head + 3 + head + 2), 9);
    EXPECT_EQ(f.i(head + 3 + head + 3), 0);
    EXPECT_EQ(f.count(), 2 * head + 6);
    EXPECT_EQ(sed_pot_location(1, 2), head + 3 + head);
}

// A cross-section block: station, distance, flow; per reported slot its total, then for a
// defined total the subsection mask and per defined subsection the class mask and values.
TEST_F(SedPotentialReport, CrossSectionBlockMasks) {
    sed_i set;
    set.is_pot_a.fill(false);
    set.is_pot_a(1) = true;
    set.is_pot_a(3) = true;
    sed_sta sta;
    sta.num_sub = 3;
    sed_c c;
    c.q = 250.0f;
    sed_o o;
    for (auto& a : o.capacity_a)
        for (auto& b : a)
            for (float& x : b) x = 3.4e38f;
    for (auto& a : o.capacity_total_a)
        for (float& x : a) x = 3.4e38f;
    o.total(1, 0) = 9.0f;
    o.total(1, 1) = 5.0f;
    o.total(1, 3) = 4.0f;
    o.cap(1, 6, 1) = 2.0f;
    o.cap(1, 7, 1) = 3.0f;
    o.cap(3, 20, 1) = 4.0f;
    o.cap(2, 8, 1) = 1.0f;  // subsection 2 has no total: no mask for it
    sed_op_xsec(49, mod_data::node_a(2), set, sta, c, o, 1234.5f);
    units::close_all();
    const Words f(path);
    ASSERT_EQ(f.count(), 12);
    EXPECT_EQ(f.s(1, 8), pad("400", 8));
    EXPECT_EQ(f.r(3), 1234.5f);
    EXPECT_EQ(f.r(4), 250.0f);
    EXPECT_EQ(f.r(5), 9.0f);
    EXPECT_EQ(f.i(6), 0b101);
    EXPECT_EQ(f.i(7), (1 << 5) | (1 << 6));
    EXPECT_EQ(f.r(8), 2.0f);
    EXPECT_EQ(f.r(9), 3.0f);
    EXPECT_EQ(f.i(10), 1 << 19);
    EXPECT_EQ(f.r(11), 4.0f);
    EXPECT_EQ(f.r(12), 3.4e38f);  // slot 3: one word only
    EXPECT_EQ(sed_pot_word(), 13);
}

// The ad hoc function's kernel G = 0.001 V^2 / d^1.5 x 86400 / 2000 (tons/day); not a
// positive number gives 0. Truth: the formula by hand (d^1.5 exact for these d).
TEST(SedAdHoc, KernelByHand) {
    struct Case {
        float v, d, g;
    };
    const std::vector<Case> cases = {
        {2.0f, 0.01f, 172.8f},   // 0.001 * 4 / 0.001 * 43.2
        {2.0f, 0.04f, 21.6f},    // 0.004 / 0.008 * 43.2
        {3.0f, 0.09f, 14.4f},    // 0.009 / 0.027 * 43.2
        {0.0f, 0.01f, 0.0f},     // no velocity: not positive
        {0.0f, 0.0f, 0.0f},      // 0 / 0: not a number
        {2.0f, -0.01f, 0.0f},    // negative diameter: not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.v << " d " << c.d);
        EXPECT_REL(sed_ad_hoc2(c.v, c.d), c.g, 1e-5);
    }
}

// Slot 7 of a section with three subsections: subsection 1 with flow (classes 5, 7, 12),
// subsection 2 without flow, subsection 3 with flow (class 9). Classes from 7, or from 1
// with all classes. Truth: fraction x the kernel values of the case above; totals their
// sums; a subsection without flow, and every class not computed, stays undefined; the other
// slots are not touched.
TEST(SedAdHoc, SlotSevenOfASectionByHand) {
    Fixed1<sed_class_size, 20> cs;
    for (int k = 1; k <= 20; ++k) cs(k).mean = 0.01f;
    cs(12).mean = 0.04f;
    cs(9).mean = 0.09f;
    sed_sta sta;
    sta.num_sub = 3;
    sed_c hyd;
    hyd.q_sub_a = {10.0f, 0.0f, 5.0f};
    hyd.vel_a = {2.0f, 1.0f, 3.0f};
    sed_grade grade;
    grade.grad_a(1, 5) = 0.3f;
    grade.grad_a(1, 7) = 0.5f;
    grade.grad_a(1, 12) = 0.2f;
    grade.grad_a(2, 7) = 1.0f;
    grade.grad_a(3, 9) = 1.0f;
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all classes" : "from class 7");
        sed_i set;
        set.is_all_classes = all;
        sed_o cap;
        for (int s = 1; s <= 3; ++s)
            for (int k = 1; k <= 20; ++k) {
                cap.cap(s, k, 7) = 5.0f;
                cap.cap(s, k, 2) = 5.0f;
            }
        sed_ad_hoc(set, sta, grade, hyd, cap, cs);
        const float c15 = all ? 0.3f * 172.8f : undefined;
        for (int s = 1; s <= 3; ++s)
            for (int k = 1; k <= 20; ++k) {
                SCOPED_TRACE(testing::Message() << "subsection " << s << " class " << k);
                EXPECT_EQ(cap.cap(s, k, 2), 5.0f);
                float want = undefined;
                if (s == 1 && k == 5) want = c15;
                if (s == 1 && k == 7) want = 0.5f * 172.8f;
                if (s == 1 && k == 12) want = 0.2f * 21.6f;
                if (s == 3 && k == 9) want = 14.4f;
                if (want == undefined) {
                    EXPECT_EQ(cap.cap(s, k, 7), undefined);
                } else {
                    EXPECT_REL(cap.cap(s, k, 7), want, 1e-5);
                }
            }
        const float t1 = 86.4f + 4.32f + (all ? 51.84f : 0.0f);
        EXPECT_REL(cap.total(7, 1), t1, 1e-5);
        EXPECT_EQ(cap.total(7, 2), undefined);
        EXPECT_REL(cap.total(7, 3), 14.4f, 1e-5);
        EXPECT_REL(cap.total(7, 0), t1 + 14.4f, 1e-5);
    }
}

}  // namespace
}  // namespace wep
