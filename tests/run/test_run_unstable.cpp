// A run that goes unstable is a result: the loop ends after the step, the shut-down runs
// in full and ends with the red termination lines, and the program ends with the status of
// an unstable run (3), not that of a finished one. The breakdown is forced
// through the network's stability check at a chosen time (each test executable runs in
// its own process, so the run starts from a fresh model state).
#include <gtest/gtest.h>

#include <string>

#include "core/run_stop.h"
#include "run/run_ops.h"
#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"

using namespace wep;

TEST(RunSequenceUnstable, UnstableRunEndsWithTheTerminationLinesAndItsOwnExitStatus) {
    run_ops ops;
    test::force_instability_at(ops, 3.0f);
    const test::run_result r = test::run_plan(test::uniform::plan(), ops);
    EXPECT_EQ(r.status, ::wep::exit_status_unstable);
    EXPECT_EQ(::wep::exit_status_unstable, 3);  // the status the README documents
    const std::string ending =
        // the export's lines (its progress bar, silent in a short export, leaves the run's
        // final progress lines out), then the closing lines
        "FONT= BOLD\nWriting Results to QVX\nFONT= BLACK\n"
        "FONT= BOLD\nFONT= RED BOLD\nUnsteady Flow Simulation Terminated\nFONT= NORMAL\n";
    ASSERT_GE(r.text.size(), ending.size());
    EXPECT_EQ(r.text.substr(r.text.size() - ending.size()), ending) << test::tail(r.text);
    // The loop ended after the unstable step: no step beyond 3 h was computed.
    EXPECT_NE(r.text.find(" SIMTIME=        3.0000\n"), std::string::npos);
    EXPECT_EQ(r.text.find(" SIMTIME=        3.0833\n"), std::string::npos);
    EXPECT_EQ(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos);
}
