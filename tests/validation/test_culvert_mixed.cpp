// Validation of a culvert crossing in a mixed-regime steady profile: the plan builder's
// chute of chute_culvert_plan.h (mixed-regime switch on; a 25 x 5 ft box whose headwater
// leaves the section above the crossing at critical depth in the subcritical pass, so that
// the supercritical pass computes the crossing). The steady results file is written as in
// a run.
//   1. Read-back: every read of the supercritical pass returns, word by word, what the last
//      subcritical pass wrote for the crossing and its group (norm: exact equality of the
//      stored words; the reader's own mapping of words 27/28 into 29/30 kept).
//   2. Choice at the crossing, three tailwaters: where the jet leaves the barrel, the
//      section below takes the jet's answer when its specific force Q^2/(g b y) + b y^2/2
//      (closed form of the rectangle) exceeds that of the subcritical answer, and keeps the
//      subcritical one otherwise; under a pool whose momentum at the outlet exceeds any
//      the jet can have in the barrel (between its inlet depth and the barrel's normal
//      depth) the jump stays in the barrel and no supercritical answer is booked below.
//      Norm: the selected water surface is the answer of the larger specific force (the
//      forces differ by more than 1%).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydraulics/steady_output.h"
#include "steady/steady_test_plans.h"
#include "output/steady_results_file.h"
#include "structures/culvert_setup.h"
#include "structures/structure_node_open.h"
#include "test_util.h"
#include "validation/chute_culvert_plan.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double width = test::validation::chute_width, q_total = test::validation::chute_q,
                 slope = test::validation::chute_slope, g_acc = 32.174;
constexpr int kCuvWords[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                             23, 24, 26, 27, 28, 29, 30, 31, 32, 33};
constexpr int kGroupWords[] = {1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 83, 84, 85, 86,
                               87, 88, 89, 90, 97, 98, 99};

double force(double y) { return q_total * q_total / (g_acc * width * y) + width * y * y / 2.0; }

json mixed_plan(const json& downstream) { return test::validation::chute_culvert_plan(downstream); }

struct written_words {
    cuv_o_rec cuv;
    clvrt_o_rec group;
    bool has = false;
};

struct mixed_run {
    wsprof up;                 // the section before the culvert node at the end
    wsprof dn;                 // the section after it as the last supercritical pass left it
    float ws_ds_sup = 0.0f;    // downstream water surface of that pass's crossing output
    int reads = 0;             // read-backs of the group in supercritical passes
    int mismatches = 0;        // stored words that came back different
    bool is_mixed = false;     // the run-control record carried the switch from the plan
};

mixed_run run_mixed(const json& plan) {
    mixed_run r;
    test::TempDir dir;
    written_words last;
    int32_t culvert_pos = -1, culvert_node = 0;
    auto compare_group = [&r, &last](const clvrt_o_rec& g) {
        ++r.reads;
        if (!last.has) {
            ++r.mismatches;
            return;
        }
        for (int k : kGroupWords) r.mismatches += g.raw(k) != last.group.raw(k);
        for (int k = 47; k <= 78; ++k) r.mismatches += g.raw(k) != last.group.raw(k);
        r.mismatches += g.l4(91) != last.group.l4(91);
        r.mismatches += g.l4(92) != last.group.l4(92);
        r.mismatches += g.raw(29) != last.group.raw(27);
        r.mismatches += g.raw(30) != last.group.raw(28);
    };
    auto compare_cuv = [&r, &last](const cuv_o_rec& c) {
        if (!last.has) {
            ++r.mismatches;
            return;
        }
        for (int k : kCuvWords) r.mismatches += c.raw(k) != last.cuv.raw(k);
    };
    {
        steady_writers wrapped;  // the results file's writers, each write of the crossing noted
        steady_test::run_plan(plan, dir, [&](job_c& jc) {
            r.is_mixed = jc.is_mixflow;
            jc.is_unsteady = false;
            jc.is_steady = true;
            c_job_setup();
            wrapped = steady_results_writers();
            op_head_of_run(jc);
            for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
                if (mod_data::node_a(k).node_type == 2) {
                    culvert_pos = mod_data::node_a(k).op_pos;
                    culvert_node = k;
                }
            const auto write = wrapped.md_op_r_node;
            wrapped.md_op_r_node = [write, &last, &r, &culvert_node](op_hdr& op, const op_kind& kind, const op_ctl& c,
                                                                     const job_c& j, const node& nd, flag_set& f) {
                write(op, kind, c, j, nd, f);
                if (nd.node_type != 2) return;
                if (j.is_subcritical) {
                    last.cuv = mod_op::op_cuv_o;
                    last.group = mod_op::op_clvrt_o_a[0];
                    last.has = true;
                } else {
                    // the crossing is written after the section below it was booked
                    r.dn = steady_test::mix_at(culvert_node + 1);
                    r.ws_ds_sup = mod_op::op_cuv_o.r4(9);
                }
            };
            const auto read_cuv = wrapped.o_cuv;
            wrapped.o_cuv = [read_cuv, compare_cuv, &culvert_pos](const job_c& j, int32_t pos, cuv_o_rec& c,
                                                                  weir_o_rec& w, flag_set& f) {
                read_cuv(j, pos, c, w, f);
                EXPECT_EQ(pos, culvert_pos);
                compare_cuv(c);
            };
            const auto read_clv = wrapped.o_clv;
            wrapped.o_clv = [read_clv, compare_group, &culvert_pos](const job_c& j, int32_t pos, const clvrt_i& b,
                                                                    clv_start_rec& out, clvrt_o_rec& g, flag_set& f) {
                read_clv(j, pos, b, out, g, f);
                EXPECT_EQ(pos, culvert_pos);
                EXPECT_FALSE(j.is_subcritical);
                compare_group(g);
            };
            jc.writers = &wrapped;
        });
    }
    for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k) {
        if (mod_data::node_a(k).node_type != 2) continue;
        r.up = steady_test::mix_at(k - 1);
    }
    return r;
}

TEST(CulvertMixed, SupercriticalPassReadsBackTheSubcriticalRecords) {
    const mixed_run r = run_mixed(mixed_plan(steady_test::normal_end(slope)));
    EXPECT_TRUE(r.is_mixed) << "the switch comes from the plan";
    ASSERT_GT(r.reads, 0) << "the supercritical pass computes the crossing";
    EXPECT_EQ(r.mismatches, 0);
    EXPECT_TRUE(r.up.is_crit_sub) << "inlet control leaves the section above at critical depth";
}

TEST(CulvertMixed, ChoiceAtTheCrossingFollowsTheSpecificForces) {
    enum class Outcome { jet_controls, pool_controls, jump_in_barrel };
    struct C {
        const char* what;
        json downstream;
        Outcome outcome;
    } cases[] = {
        {"normal depth on the steep slope", steady_test::normal_end(slope), Outcome::jet_controls},
        {"pool at 109.1", steady_test::stage_end(109.1), Outcome::pool_controls},
        {"pool at 109.9", steady_test::stage_end(109.9), Outcome::jump_in_barrel},
    };
    // The barrel: 25 ft wide, inverts 105.5 and 105.0 over 50 ft, n 0.013.
    const double b = 25.0, inv_ds = 105.0, s_b = 0.5 / std::sqrt(50.0 * 50.0 - 0.25);
    const auto m_barrel = [&](double y) { return q_total * q_total / (g_acc * b * y) + b * y * y / 2.0; };
    const double yc_b = std::cbrt(q_total * q_total / (g_acc * b * b));
    const double yn_b = steady_test::bisect(
        [&](double y) { return 1.486 / 0.013 * b * y * std::pow(b * y / (b + 2 * y), 2.0 / 3.0) * std::sqrt(s_b) - q_total; },
        0.1, yc_b);
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        const mixed_run r = run_mixed(mixed_plan(c.downstream));
        ASSERT_GT(r.reads, 0) << "the supercritical pass computes the crossing";
        const wsprof& d = r.dn;
        ASSERT_TRUE(is_defined(d.wsel_sub));
        const double y_sub = d.wsel_sub - 104.0;  // invert of the section at 1800
        // The crossing is checked against the section below as the subcritical pass left it.
        EXPECT_FLOAT_EQ(r.ws_ds_sup, d.wsel_sub);
        if (c.outcome == Outcome::jump_in_barrel) {
            // The supercritical depth in the barrel lies between the inlet depth and the
            // normal depth (an S2 or S3 curve); the tailwater's momentum at the outlet
            // exceeds the jet's at both, so the jump stays in the barrel.
            const double e_in = r.up.egl - 105.5;
            const double y_in = steady_test::bisect(
                [&](double y) { return y + 1.5 * std::pow(q_total / (b * y), 2) / (2 * g_acc) - e_in; }, 0.1, yc_b);
            const double y_out = std::max(d.wsel_sub - inv_ds, yc_b);
            EXPECT_GT(m_barrel(y_out), std::max(m_barrel(y_in), m_barrel(yn_b)));
            EXPECT_FALSE(is_defined(d.wsel_sup)) << "no supercritical answer below the crossing";
            EXPECT_TRUE(d.is_sub_result);
            EXPECT_EQ(d.wsel, d.wsel_sub);
            continue;
        }
        ASSERT_TRUE(is_defined(d.wsel_sup)) << "the jet leaves the barrel";
        const double y_sup = d.wsel_sup - 104.0;
        ASSERT_GT(y_sup, 0.0);
        ASSERT_LT(y_sup, std::cbrt(q_total * q_total / (g_acc * width * width))) << "the jet is supercritical";
        const double f_sub = force(y_sub), f_sup = force(y_sup);
        EXPECT_GT(std::fabs(f_sup - f_sub) / f_sub, 0.01);
        const bool jet = c.outcome == Outcome::jet_controls;
        EXPECT_EQ(f_sup > f_sub, jet);
        EXPECT_EQ(d.is_sub_result, !jet);
        EXPECT_EQ(d.wsel, jet ? d.wsel_sup : d.wsel_sub);
    }
}

}  // namespace
}  // namespace wep
