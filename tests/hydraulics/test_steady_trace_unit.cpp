// The trace unit of the steady computations: standard output when the run has no log file
// (its lines go whole through the host's output sink), an open file, or a unit without a
// file, which takes nothing; a line goes only when the run's trace level exceeds the
// line's threshold.
#include <fstream>
#include <sstream>

#include "hydraulics/steady_output.h"
#include "services/host_protocol.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace wep {
namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SteadyTraceUnit, LinesGoToStandardOutputOrAnOpenFileOnly) {
    const struct {
        const char* what;
        int unit;
        bool is_file;       // the unit holds an open text file
        int level, threshold;
        const char* to_host;  // what the output sink receives
        const char* to_file;  // what the file receives
    } cases[] = {
        {"standard output above the threshold", 6, false, 2, 1, "**** I_OPEN ****\n", ""},
        {"standard output at the threshold", 6, false, 1, 1, "", ""},
        {"open log file", 9, true, 2, 1, "", "**** I_OPEN ****\n"},
        {"log unit without a file", 9, false, 5, 1, "", ""},
        {"unit 0 of a run record never set up", 0, false, 5, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.file("log.txt");
        if (c.is_file) units::open(c.unit, path, UnitForm::text, OpenStatus::replace);
        job_c jc;
        jc.unit_log = c.unit;
        jc.log_level = c.level;
        {
            test::CaptureOutput out;
            steady_trace(jc, c.threshold, "**** I_OPEN ****");
            EXPECT_EQ(out.text(), c.to_host);
        }
        if (c.is_file) {
            units::close(c.unit);
            EXPECT_EQ(file_text(path), c.to_file);
        }
    }
}

// Trace lines on standard output sit between the host's status lines as records of their
// own: a status line sent after a trace line comes whole, and a repeat of the same status
// line is still not sent again (the trace does not count as a line of the status routine).
TEST(SteadyTraceUnit, TraceLinesLeaveTheStatusLinesWhole) {
    reset_host_protocol();
    job_c jc;
    jc.unit_log = 6;
    jc.log_level = 3;
    test::CaptureOutput out;
    wepappsetprogress(0.5f);
    steady_trace(jc, 0, "");
    steady_trace(jc, 0, " For cross section 1900     the WSEL and EG is     107.04    108.50");
    wepappsetprogress(0.5f);
    wepappsetprogress(0.75f);
    EXPECT_EQ(out.text(), " PROGRESS= " + general_real_text(0.5f) + "\n\n" +
                              " For cross section 1900     the WSEL and EG is     107.04    108.50\n" + " PROGRESS= " +
                              general_real_text(0.75f) + "\n");
    reset_host_protocol();
}

}  // namespace
}  // namespace wep
