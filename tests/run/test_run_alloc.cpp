// A whole run allocates nothing per time step once its first steps have grown the kept
// buffers: every step of the time loop after the warm-up (boundary rows, assembly, the
// skyline or the sparse solution, the status lines to the host, the stamps and the
// per-step diagnostics of the results file), counted through the global allocation
// functions of this test program from the start of one step to the start of the next.
// Steps that write the results of an output interval are reported separately: the
// results writer may allocate there.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "alloc_counter.h"
#include "run/run_ops.h"
#include "state/mod_hdf_output.h"
#include "state/step_clock.h"
#include "run_fixture.h"

using namespace wep;
namespace u = wep::test::uniform;
namespace ac = wep::test::alloc_counter;

namespace {

// Host lines dropped, except the knowledge that the run finished (a sink that itself
// allocates nothing).
class QuietSink final : public OutputSink {
public:
    void line(std::string_view text) override {
        if (text.find("Finished Unsteady Flow Simulation") != std::string_view::npos) finished = true;
    }
    bool finished = false;
};

struct step_counts {
    std::vector<long> per_step;     // allocations from the start of step k to the next
    std::vector<char> wrote_output; // the step wrote an output interval's results
    int status = -1;
    bool finished = false;
};

step_counts run_counted(bool sparse, int warm_steps) {
    namespace pb = ::wep::planbuilder;
    nlohmann::json plan = u::plan();
    if (sparse) plan["simulation"]["plan_hdf"] = {{"sparse_solver", true}};
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(plan), dir.path().string());

    step_counts c;
    c.per_step.reserve(1000);
    c.wrote_output.reserve(1000);
    int step = 0;
    bool output_now = false;
    run_ops ops;
    const auto hydro = ops.hydro_update;
    const auto output = ops.hdf_call_output;
    const auto end = ops.unsteady_flow_end;
    auto close_step = [&] {
        if (step > warm_steps && c.per_step.size() < c.per_step.capacity()) {
            c.per_step.push_back(ac::stop());
            c.wrote_output.push_back(output_now ? 1 : 0);
        }
    };
    ops.hydro_update = [&](const step_clock& now) {
        close_step();
        ++step;
        output_now = false;
        if (step > warm_steps) ac::start();
        hydro(now);
    };
    ops.hdf_call_output = [&](bool is_last) {
        // A block due now writes an output interval's results.
        namespace ho = ::wep::mod_hdf_output;
        for (int32_t b = 1; b <= ho::hdf_c.num_ob; ++b)
            if (ho::ob_a(b).is_write || ho::ob_a(b).is_last) output_now = true;
        if (is_last) output_now = true;
        output(is_last);
    };
    ops.unsteady_flow_end = [&](const q2d_run* areas, const q1d_step_state& fv) {
        close_step();
        step = -1000000;  // nothing after the loop is counted
        end(areas, fv);
    };

    QuietSink sink;
    OutputSink* prev = output_sink();
    set_output_sink(&sink);
    units::close_all();
    try {
        c.status = run_program({dir.file(f.table), f.run_arg}, ops);
    } catch (const std::exception& e) {
        ac::stop();
        ADD_FAILURE() << "the run stopped: " << e.what();
    }
    ac::stop();
    units::close_all();
    set_output_sink(prev);
    c.finished = sink.finished;
    return c;
}

}  // namespace

TEST(RunAllocations, NoneInTheTimeStepsAfterTheFirst) {
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse solver" : "skyline");
        const step_counts c = run_counted(sparse, 5);
        ASSERT_EQ(c.status, 0);
        EXPECT_TRUE(c.finished);
        ASSERT_GE(c.per_step.size(), 60u);  // 72 steps of five minutes
        long plain = 0, output_steps = 0;
        for (std::size_t k = 0; k < c.per_step.size(); ++k) {
            if (c.wrote_output[k]) ++output_steps;
            else plain += c.per_step[k];
        }
        EXPECT_EQ(plain, 0) << "allocations in the steps without interval output";
        EXPECT_LT(output_steps, static_cast<long>(c.per_step.size()) / 2);
    }
}
