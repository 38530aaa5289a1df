// The outcome a whole run records in its result file: a run that reported an error (here
// a storage area filled above the top of its elevation-volume curve) finishes with the
// error banner and the plain finish line, its "Solution" does not claim success and it exits
// with the status of a run that finished with errors (4, not the 0 of a success); the same
// plan with a curve that holds the water finishes successfully. Truth: the pond's
// volume balance, 500 cfs for 2 h (82.6 acre-ft) onto 250 acre-ft at the start, above the
// 300 acre-ft at the top of the short curve and well below the 3000 of the long one.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <string>

#include "run_fixture.h"

namespace wep::test {
namespace {

// The scalar text attribute `name` of the group at `path` of an HDF5 file ("" when absent).
std::string attribute_text(const std::string& file, const char* path, const char* name) {
    std::string text;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return text;
    const hid_t a = H5Aopen_by_name(f, path, name, H5P_DEFAULT, H5P_DEFAULT);
    if (a >= 0) {
        const hid_t t = H5Aget_type(a);
        const std::size_t n = H5Tget_size(t);
        std::string buf(n, '\0');
        if (H5Aread(a, t, buf.data()) >= 0) text = buf.substr(0, buf.find('\0'));
        H5Tclose(t);
        H5Aclose(a);
    }
    H5Fclose(f);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST(RunOutcome, ARunWithErrorsIsNotRecordedAsASuccess) {
    struct Case {
        double curve_top;      // elevation of the curve's last point (ft)
        double volume_top;     // its volume (acre-ft)
        bool is_error;         // the pond rises above the curve
        const char* solution;  // "Solution" of the run summary
        int status;            // the exit status
    };
    for (const Case c : {Case{102, 300, true, "Unsteady Finished With Errors", 4},
                         Case{110, 3000, false, "Unsteady Finished Successfully", 0}}) {
        SCOPED_TRACE(c.solution);
        nlohmann::json plan = pond_plan(2, "5MIN");
        plan["storage_areas"][0]["curve"] = {{95, 0}, {100, 200}, {c.curve_top, c.volume_top}};
        TempDir dir;
        planbuilder::PlanFileNames files;
        const run_result r = run_plan_in(dir, plan, &files);
        EXPECT_EQ(r.status, c.status) << tail(r.text);  // the run went through its window
        const std::size_t error = r.text.find("*****  Error!  Extrapolated beyond Storage VOL vs EL curve  *****");
        const std::size_t banner = r.text.find("   ****   The Model Has One Or More Error(s)   ****");
        const std::size_t finish = r.text.find("\n\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n");
        EXPECT_EQ(error != std::string::npos, c.is_error) << tail(r.text);
        EXPECT_EQ(banner != std::string::npos, c.is_error) << tail(r.text);
        ASSERT_NE(finish, std::string::npos) << tail(r.text);
        if (c.is_error) {
            EXPECT_LT(banner, finish);
            EXPECT_EQ(r.text.find("FONT= GREEN BOLD"), std::string::npos) << tail(r.text);
        }
        EXPECT_EQ(attribute_text(dir.file(files.hdf), "/Results/Unsteady/Summary", "Solution"), c.solution);
        EXPECT_EQ(attribute_text(dir.file(files.hdf), "/Results/Unsteady/Summary", "Time Stamp Solution Went Unstable"),
                  "Not Applicable");
    }
}

}  // namespace
}  // namespace wep::test
