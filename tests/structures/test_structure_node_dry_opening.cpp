// A dry opening of a multiple-opening node: a 50 ft rectangular channel (bed 101, n 0.03,
// slope 0.001, 300 cfs, normal depth about 2.2 ft) with a bench at 112 from station 50 to
// 70, crossed by a node of two conveyance openings, the channel (0-50) and the bench
// (50-70). The energy at the node stays near 103.4, below the bench, so the bench opening
// carries no flow in any trial. Hand values:
//   - the bench opening's flow is 0 and its energy undefined, the channel carries all 300 cfs;
//   - it is still passed to the opening computation at every trial: its start lines and its
//     exit line are traced, but no step and no result line. The search makes two starting
//     trials, the first at 1 ft above the bench (both openings flow), the second at the
//     assumed energy (the bench dry): four starts and exits, three result lines;
//   - its four result records in the steady results file (written without water surfaces)
//     carry the no-flow note, each of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hydraulics/steady_output.h"
#include "steady/steady_test_plans.h"
#include "output/steady_results_file.h"
#include "structures/structure_node_fixture.h"
#include "structures/structure_node_open.h"
#include "structures/trace_capture.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double q_total = 300.0, bench = 112.0;

json bench_plan() {
    return test::bench_node_plan({{"type", "conveyance"}, {"lengths", {20, 30, 20}}});
}

TEST(StructureNodeDryOpening, PassedToTheOpeningComputationWithoutFlow) {
    test::TempDir dir;
    std::vector<flag_set> head_only;  // flags of the records written without water surfaces
    {
        steady_writers wrapped;  // the results file's writers, the head-only writes noted
        steady_test::run_plan(bench_plan(), dir, [&head_only, &wrapped](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
            wrapped = steady_results_writers();
            op_head_of_run(jc);
            const auto write = wrapped.md_op_r;
            wrapped.md_op_r = [write, &head_only](op_hdr& op, const op_kind& k, const op_ctl& c, const job_c& j,
                                                  step_recs& s) {
                if (c.is_head_only) head_only.push_back(s.flags);
                write(op, k, c, j, s);
            };
            jc.writers = &wrapped;
        });
    }
    ASSERT_EQ(head_only.size(), 4u) << "the dry opening's four records";
    for (const flag_set& f : head_only) {
        EXPECT_TRUE(f.note[41]) << "no-flow note";
        int n = 0;
        for (bool b : f.note) n += b;
        for (bool b : f.warn) n += b;
        EXPECT_EQ(n, 1) << "the note alone";
    }

    const int32_t n = test::last_node_of_type(4);
    ASSERT_GT(n, 2);
    const float ws_ds = steady_test::mix_at(n + 1).wsel;
    job_c jc = mod_data::job_c_sav;
    jc.log_level = 3;
    jc.log_level_2 = 0;
    test::TraceUnit tu(jc);
    const test::node_answer a = test::node_again(n, ws_ds, true, &jc);
    EXPECT_LT(a.calc.eg, bench - 5.0);
    EXPECT_EQ(a.c.q[1], 0.0f);
    EXPECT_FALSE(is_defined(a.c.eg[1]));
    EXPECT_NEAR(a.c.q[0], q_total, 1e-3 * q_total);
    const std::vector<std::string> got = tu.lines();
    const int starts = test::count_line(got, "    <start CONVEYANCE SECTION routines>");
    const int exits = test::count_line(got, "        **** EXIT I_STDSTP ****");
    int results = 0;
    for (const std::string& l : got) results += l.rfind(" final upstream WSEL and EG for conveyance section is ", 0) == 0;
    // Two starting trials (the energy at the node starts more than 2 ft below the bench's
    // lowest flowing elevation): the first at 1 ft above the bench, where both openings flow,
    // then at the assumed energy, where the bench is dry.
    EXPECT_EQ(starts, 4) << "both openings at both trials";
    EXPECT_EQ(results, 3) << "no result line of the dry opening";
    EXPECT_EQ(exits, starts);
}

}  // namespace
}  // namespace wep
