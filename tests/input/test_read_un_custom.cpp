// The custom-flag section: keyword matching, value lines counted toward the section's
// line count, the quiet ends on bad lines, and the gravity conversion (truth: the
// keyword table and the section rules; 9.81 / 0.3048 = 32.1850 by hand).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "input/read_custom_flags.h"
#include "input/read_un_values.h"
#include "solver/q2d_settings.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/skysed_switch.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace wep;
using wep::test::CaptureOutput;
using wep::test::TempDir;

namespace {

namespace cu = mod_un_custom;

// Runs the section on the given lines (label and count lines included).
void read_section(const std::vector<std::string>& lines, job_c& job) {
    TempDir dir;
    const std::string path = dir.file("custom.b01");
    {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
    }
    TextFile f(path);
    read_un_custom(job, f);
}

void reset_state() {
    cu::is_custom_a.fill(true);  // the section's defaults must replace these
    cu::i_custom_a.fill(7);
    mod_data::is_skip_qvx_writer = false;
    mod_data::is_skip_hdf_qvx = false;
    mod_data::is_metric = false;
    mod_data::si_feet = 1.0f;
    mod_data::gravity = 32.174f;
    mod_data::grav_2 = 64.348f;
    mod_q2d::is_q2d_shear = true;
    skyseddata::is_adv_dif_transport = false;
}

}  // namespace

// Each case: the section's lines and what must hold afterwards (truth: the keyword table
// and the line-count rules of the section).
TEST(ReadUnCustom, KeywordsValueLinesAndCounts) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::function<void(const job_c&)> check;
    };
    const std::vector<Case> cases = {
        {"value line counts; section ends after the count",
         {"CUSTOM", "       3", "PARDISO", "4", "MATRIX", "VERSION"},
         [](const job_c&) {
             EXPECT_TRUE(cu::custom(15));
             EXPECT_EQ(cu::i_custom(15), 4);
             EXPECT_TRUE(cu::custom(11));
             EXPECT_FALSE(cu::custom(60));  // fourth line is beyond the count
         }},
        {"count 0 reads nothing, defaults hold",
         {"CUSTOM", "       0", "MATRIX"},
         [](const job_c&) {
             EXPECT_FALSE(cu::custom(11));
             EXPECT_TRUE(cu::custom(3));
             EXPECT_TRUE(cu::custom(49));
             EXPECT_FALSE(cu::custom(2));
             EXPECT_EQ(cu::i_custom(15), 0);
             EXPECT_TRUE(mod_data::is_skip_qvx_writer);
         }},
        {"comment lines count",
         {"CUSTOM", "       2", "! note", "VERSION", "MATRIX"},
         [](const job_c&) {
             EXPECT_TRUE(cu::custom(60));
             EXPECT_FALSE(cu::custom(11));
         }},
        {"indented and lower-case keywords match nothing",
         {"CUSTOM", "       2", " MATRIX", "matrix"}, [](const job_c&) { EXPECT_FALSE(cu::custom(11)); }},
        {"last of WRITE_QVX / SKIP_QVX wins",
         {"CUSTOM", "       2", "WRITE_QVX", "SKIP_QVX"}, [](const job_c&) { EXPECT_TRUE(mod_data::is_skip_qvx_writer); }},
        {"2D_CELL_WSEL stores its integer plus 1",
         {"CUSTOM", "       3", "2D_CELL_WSEL", "0", "12.5"},
         [](const job_c&) {
             EXPECT_TRUE(cu::custom(14));
             EXPECT_EQ(cu::i_custom(14), 1);
             EXPECT_FLOAT_EQ(cu::r_custom(14), 12.5f);
         }},
        {"SHEAR_OFF has both effects",
         {"CUSTOM", "       1", "SHEAR_OFF"},
         [](const job_c&) {
             EXPECT_FALSE(mod_q2d::is_q2d_shear);
             EXPECT_TRUE(cu::custom(54));
         }},
        {"text on a value line ends the section, the switch stays set",
         {"CUSTOM", "       4", "PARDISO", "four", "MATRIX", "VERSION"},
         [](const job_c&) {
             EXPECT_TRUE(cu::custom(15));
             EXPECT_EQ(cu::i_custom(15), 0);
             EXPECT_FALSE(cu::custom(11));
         }},
        {"a negative count makes the first line the last",
         {"CUSTOM", "      -1", "HDF_CHUNK", "5", "6", "MATRIX"},
         [](const job_c&) {
             EXPECT_EQ(cu::i_custom(40), 5);
             EXPECT_EQ(cu::i_custom(41), 6);
             EXPECT_FALSE(cu::custom(11));
         }},
        {"end of file on a value line keeps the value", {"CUSTOM", "       2", "PARDISO"},
         [](const job_c&) {
             EXPECT_TRUE(cu::custom(15));
             EXPECT_EQ(cu::i_custom(15), 0);
         }},
        {"unknown keyword is skipped", {"CUSTOM", "       2", "NO_SUCH_FLAG", "IS_S2D"},
         [](const job_c& j) { EXPECT_TRUE(j.is_s2d); }},
        {"unreadable count ends the section", {"CUSTOM", "     abc", "MATRIX"},
         [](const job_c&) { EXPECT_FALSE(cu::custom(11)); }},
        {"SED_ADVEC switches the suspended-sediment solver on", {"CUSTOM", "       1", "SED_ADVEC"},
         [](const job_c&) { EXPECT_TRUE(skyseddata::is_adv_dif_transport); }},
        {"non-positive gravity is ignored", {"CUSTOM", "       2", "GRAVITY", "-1.0"},
         [](const job_c&) { EXPECT_FLOAT_EQ(mod_data::gravity, 32.174f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_state();
        job_c job;
        CaptureOutput cap;
        read_section(c.lines, job);
        c.check(job);
    }
}

// GRAVITY 9.81 in a metric plan becomes 9.81 / 0.3048 ft/s2, twice that in grav_2, the
// same in double for the 2D solver, with the message line the reader writes
// (truth: hand division and the text "  9.8100" padded to 16, trailing blanks dropped when sent).
TEST(ReadUnCustom, GravityInAMetricPlan) {
    reset_state();
    mod_data::is_metric = true;
    mod_data::si_feet = 0.3048f;
    job_c job;
    CaptureOutput cap;
    read_section({"CUSTOM", "       2", "GRAVITY", "9.81"}, job);
    EXPECT_NEAR(mod_data::gravity, 32.1850, 1e-4);
    EXPECT_FLOAT_EQ(mod_data::grav_2, 2.0f * mod_data::gravity);
    EXPECT_NEAR(read_un_values::gravity_2d, 32.1850, 1e-4);
    EXPECT_EQ(physicsconstants::g0, read_un_values::gravity_2d);  // the base gravity of the 2D solver
    EXPECT_NE(cap.text().find("User entered gravity (m/s^2)   9.8100\n"), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("JOV has not validated this option."), std::string::npos);
}
