// A whole run of a small plan through the run sequence: the host lines of a stable run,
// exit status 0, and steady uniform flow kept by the time loop. Truth: Manning's equation
// for the normal depth of a wide rectangular channel, and continuity (the same flow at
// every section in steady flow).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "run/run_ops.h"
#include "run/step_listings.h"
#include "run_fixture.h"
#include "services/host_protocol.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"

using namespace wep;
namespace u = wep::test::uniform;

// A stable run of steady uniform flow: exit status 0, the closing lines of a stable run,
// the inflow carried unchanged through every section at the normal depth.
TEST(RunSequence, SteadyUniformFlowRunsToTheGreenEnding) {
    const test::run_result r = test::run_plan(u::plan());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.find("encountered an error"), std::string::npos) << r.text;
    const std::string ending =
        // the export's lines (its progress bar, silent in a short export, leaves the run's
        // final progress lines out), then the closing lines
        "FONT= BOLD\nWriting Results to QVX\nFONT= BLACK\n"
        "FONT= BOLD\nFONT= GREEN BOLD\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n";
    ASSERT_GE(r.text.size(), ending.size());
    EXPECT_EQ(r.text.substr(r.text.size() - ending.size()), ending) << test::tail(r.text);
    EXPECT_NE(r.text.find(" SIMTIME=        6.0000\n"), std::string::npos);

    // Flow within 0.5% of the inflow everywhere; depth within 1% of the normal depth.
    u::expect_uniform_flow();
}

// The fatal stop with one message: three blank lines and the message after "+" (the last
// line 1 is "+" when a shorter message follows a longer one), the failure ending that
// repeats line 1, a blank line and the message in the text output, then RunStop with a
// non-zero status. Truth: the line sequence written out by hand.
TEST(RunSequence, StopOnErrorSendsTheMessageThroughTheScreenWriter) {
    test::TempDir dir;
    const std::string path = dir.file("out.txt");
    units::close_all();
    reset_host_protocol();
    step_listings_reset();
    units::open(16, path, UnitForm::text, OpenStatus::replace);
    cio.unit_out() = 16;
    mod_un_con::is_bco_print = true;
    const std::string failure = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";
    struct Case {
        std::string message;
        std::string host;
    };
    const Case cases[] = {
        {"STOP!  Unable to open file with initial conditions!   ",
         "\n\n\n+STOP!  Unable to open file with initial conditions!\n\n" + failure},
        {"STOP!  Short", "\n\n+\n+STOP!  Short\n+\n" + failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        reset_host_protocol();
        test::CaptureOutput out;
        try {
            stop_on_error(c.message);
            ADD_FAILURE() << "stop_on_error returned";
        } catch (const RunStop& e) {
            EXPECT_NE(e.exit_status(), 0);
        }
        EXPECT_EQ(out.text(), c.host);
    }
    // The first stop closed the text output; its last lines are a blank line and the message.
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "STOP!  Unable to open file with initial conditions!");
    mod_un_con::is_bco_print = false;
}

// A time window that cannot be used stops the run through the same fatal stop: the
// message after "+" and the failure ending, a non-zero status, and the run's own input
// files are left as they were.
TEST(RunSequence, UnusableTimeWindowStopsThroughTheScreenWriter) {
    namespace pb = wep::planbuilder;
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(u::plan()), dir.path().string());
    std::string un;
    {
        std::ifstream in(dir.file(f.unsteady), std::ios::binary);
        un.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = un.find("01JAN2001,0600");
    ASSERT_NE(at, std::string::npos);
    un.replace(at, 14, "01JAN2000,0600");  // the end before the start
    std::ofstream(dir.file(f.unsteady), std::ios::binary) << un;

    test::CaptureOutput out;
    units::close_all();
    reset_host_protocol();
    step_listings_reset();
    int status = 0;
    try {
        run_program({dir.file(f.table), f.run_arg});
        ADD_FAILURE() << "the run did not stop";
    } catch (const RunStop& e) {
        status = e.exit_status();
    }
    units::close_all();
    EXPECT_NE(status, 0);
    const std::string text = out.text();
    EXPECT_NE(text.find("\n\n\n+STOP!  Error in the time window: the end is not after the start.\n"), std::string::npos)
        << test::tail(text);
    EXPECT_NE(text.find("Unsteady flow encountered an error."), std::string::npos);
    std::ifstream in(dir.file(f.unsteady), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), un);
}

// A supercritical (mixed-regime) setting without the subcritical switch: after job
// initialisation both switches are on, and the run goes on to its stable end.
TEST(RunSequence, MixedRegimeTurnsTheSubcriticalSwitchOn) {
    run_ops ops;
    bool seen = false;
    ops.jobinit_hdf = [jobinit_hdf = ops.jobinit_hdf, &seen](const job_c& job) {
        jobinit_hdf(job);
        seen = true;
        mod_tepo::job_c.is_subcritical = false;
        mod_tepo::job_c.is_mixflow = true;
    };
    bool is_sub_after = false;
    ops.icond = [icond = ops.icond, &is_sub_after](q2d_run* areas) {
        is_sub_after = mod_data::job_c_sav.is_subcritical && mod_data::job_c_sav.is_mixflow;
        icond(areas);
    };
    const test::run_result r = test::run_plan(u::plan(), ops);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(is_sub_after);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << test::tail(r.text);
}
