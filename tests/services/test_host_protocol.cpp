// Host protocol: status-line formats and repeat suppression, message lines, and
// the failure ending. Truth: the line formats of the protocol (keyword, one leading
// blank, field widths); real formats checked against gfortran's G0 and F6.3 output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "model_services/close_files.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/mod_hdf_output.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

class HostProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        reset_host_protocol();
        mod_writ::line_a.clear();
    }
    test::CaptureOutput out;
};

// Repeats are suppressed per routine, comparing only with the immediately preceding line.
TEST_F(HostProtocol, StatusLineSentOnlyWhenChanged) {
    wepappsetsimtime("   12.0000");
    wepappsetsimtime("   12.0000");
    wepappsetsimtime("   13.0000");
    wepappsetsimtime("   12.0000");
    EXPECT_EQ(out.text(), " SIMTIME=    12.0000\n SIMTIME=    13.0000\n SIMTIME=    12.0000\n");
}

// Each text routine writes its own keyword, with one leading blank and trailing blanks removed.
TEST_F(HostProtocol, KeywordsOfTextRoutines) {
    struct Case { void (*f)(std::string_view); const char* expected; };
    const Case cases[] = {
        {wepappsetsimtime, " SIMTIME= v"},   {wepappsetabsdate, " ABSDATE= v"}, {wepappsetabstime, " ABSTIME= v"},
        {wepappsetiter, " ITER= v"},         {wepappset2diter, " ITER2D= v"},   {wepappsimulation, " SIMULATION= v"},
        {wepappsetnodetype, " NODETYPE= v"}, {wepappsetriver, " RIVER= v"},     {wepappsetreach, " REACH= v"},
        {wepappsetrs, " RIVERSTATION= v"},   {wepappsetiboper, " IBOPER= v"},   {wepappsetib, " IB= v"},
    };
    for (const Case& c : cases) {
        out.clear();
        c.f("v   ");
        EXPECT_EQ(out.text(), std::string(c.expected) + "\n");
    }
}

// The routines share no state: each compares with its own last line, even for one keyword.
TEST_F(HostProtocol, RoutinesCompareOnlyWithThemselves) {
    wepappsetabsdate("05JAN1999");
    wepappsetabstime("05JAN1999");
    wepappsimulation("Reading Input");
    wepappsetsimulation(1, 2);
    wepappsetsimulation(3, 10);
    wepappsetsimulation(3, 10);
    EXPECT_EQ(out.text(),
              " ABSDATE= 05JAN1999\n ABSTIME= 05JAN1999\n SIMULATION= Reading Input\n SIMULATION= 1/2\n"
              " SIMULATION= 3/10\n");
}

// A value of 100 characters is cut so the built line holds 80 characters with its keyword.
TEST_F(HostProtocol, StatusLineCutAtEightyCharacters) {
    wepappsetriver(std::string(100, 'x'));
    const std::string t = out.text();
    EXPECT_EQ(t, " RIVER= " + std::string(80 - 7, 'x') + "\n");
    // Leading blanks of a value stay; only trailing blanks go.
    out.clear();
    wepappsetiter("  7  ");
    EXPECT_EQ(out.text(), " ITER=   7\n");
}

// PROGRESS uses general editing of minimal width (truth: gfortran G0 of REAL(4)).
TEST_F(HostProtocol, ProgressGeneralEditing) {
    wepappsetprogress(0.5f);
    wepappsetprogress(0.5f);
    wepappsetprogress(-1.0f);
    EXPECT_EQ(out.text(), " PROGRESS= 0.500000000\n PROGRESS= -1.00000000\n");

    const std::pair<float, const char*> table[] = {
        {0.0f, "0.00000000"},       {1.0f, "1.00000000"},         {1.0e-5f, "0.999999975E-5"},
        {123456.7f, "123456.703"},  {1.0e10f, "0.100000000E+11"}, {0.333333f, "0.333332986"},
    };
    for (const auto& [v, text] : table) EXPECT_EQ(general_real_text(v), text) << v;
}

// SIMPROGRESS and PFPROGRESS: 6 columns with 3 decimals, so 0.3 leaves two blanks after "=".
TEST_F(HostProtocol, SimProgressSixColumns) {
    wepappsetsimprogress(0.3f);
    wepappsetpfprogress(1.0f);
    wepappsetsimprogress(123456.7f);
    EXPECT_EQ(out.text(), " SIMPROGRESS=  0.300\n PFPROGRESS=  1.000\n SIMPROGRESS= ******\n");
    EXPECT_EQ(f6_3_text(-0.3f), "-0.300");
}

// The profile routines send at every call, from a 132-character buffer.
TEST_F(HostProtocol, ProfileLinesAlwaysSent) {
    wepappsetprofile("PF 1");
    wepappsetprofile("PF 1");
    wepappsetprofileoperation("Max WS");
    EXPECT_EQ(out.text(), " PROFNAME= PF 1\n PROFNAME= PF 1\n PROFDESCR= Max WS\n");
}

// Message lines carry no leading blank; a blank buffer line is sent as an empty line.
TEST_F(HostProtocol, MessageLinesFromBuffer) {
    mod_writ::line_a(1) = "FONT= BOLD";
    mod_writ::line_a(3) = "  third   ";
    wepapplines(0);
    EXPECT_EQ(out.text(), "");
    wepapplines(3);
    EXPECT_EQ(out.text(), "FONT= BOLD\n\n  third\n");
    out.clear();
    wepappwrite(std::string(140, 'w'));
    EXPECT_EQ(out.text(), std::string(132, 'w') + "\n");
    out.clear();
    const std::vector<std::string> err{"a  ", "b"};
    wepapperror(err);
    EXPECT_EQ(out.text(), " a" + std::string(79, ' ') + "\n b" + std::string(79, ' ') + "\n");
}

// The error stop: caller's lines, line 1 again, the red ending, then RunStop with status 1.
TEST_F(HostProtocol, ErrorStopSendsFullEndingAndStopsWithStatusOne) {
    try {
        mod_writ::error_stop({"Error reading node 7", "Review your data"});
        FAIL() << "error_stop returned";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.exit_status(), 1);
    }
    EXPECT_EQ(out.text(),
              "Error reading node 7\nReview your data\nError reading node 7\n"
              "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n");
}

// With timing messages on, the closing sends its timing lines before the ending and
// line 1 re-sent is then blank.
TEST_F(HostProtocol, FinishedWithTimingMessages) {
    mod_un_custom::custom(12) = true;  // "MESSAGE"
    mod_writ::line_a(1) = "Caller line";
    wepappfinished(false, "");
    const std::string t = out.text();
    const std::string expected_tail = "Finished HDF close\n\nICLOCK A ";
    EXPECT_EQ(t.rfind("Calling HDF Close\n\nICLOCK A ", 0), 0u) << t;
    EXPECT_NE(t.find(expected_tail), std::string::npos) << t;
    EXPECT_NE(t.find("\n\nFONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("Caller line"), std::string::npos);
}

// A failure inside the HDF5 close stops the run through the ending again; the files
// are not closed a second time and the ending still completes (no endless recursion).
TEST_F(HostProtocol, FailureWhileClosingDoesNotReenterTheClose) {
    int closes = 0;
    mod_hdf_output::is_use_hdf5 = true;
    host_hooks::close_run_files = [&closes] {
        fclose_unsteady([&closes] {
            ++closes;
            mod_writ::error_stop({"HDF_ERROR trying to close HDF output file:"});
        });
    };
    mod_writ::line_a(1) = "first failure";
    EXPECT_THROW(mod_writ::error_stop(1), RunStop);
    EXPECT_EQ(closes, 1);
    const std::string t = out.text();
    EXPECT_EQ(t.rfind("first failure\nHDF_ERROR trying to close HDF output file:\n"
                      "HDF_ERROR trying to close HDF output file:\nFONT= RED LARGE\n",
                      0),
              0u)
        << t;
    // The next failure closes the files again (the guard does not stick).
    out.clear();
    EXPECT_THROW(mod_writ::error_stop({"second"}), RunStop);
    EXPECT_EQ(closes, 2);
}

}  // namespace
}  // namespace wep
