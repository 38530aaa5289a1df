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

// Each keyword that sets one switch sets the slot the engine reads by its name, and that
// slot is the keyword table's number; the keywords with values put them in their named
// value slots (truth: the keyword table of the custom-flag section, slot numbers and value
// lines as it lists them).
TEST(ReadUnCustom, NamedSlotsAreTheKeywordTablesSlots) {
    namespace cs = custom_slot;
    struct Switch {
        const char* keyword;
        int named;   // the slot by its name
        int number;  // the slot by the keyword table
    };
    const std::vector<Switch> switches = {
        {"LW_DZ", cs::lateral_weir_dz, 7},        {"IW_DZ", cs::inline_weir_dz, 8},
        {"GATE_DZ", cs::gate_dz, 9},              {"MATRIX", cs::matrix, 11},
        {"MESSAGE", cs::message, 12},             {"SED_SOFT_LINK", cs::sed_soft_link, 13},
        {"WRITE_UNGA", cs::write_ungaged, 16},    {"NOT REDO_LW", cs::no_redo_lw, 20},
        {"Q2D_WEIR_CALIBR", cs::q2d_weir_calibrate, 25}, {"HDF_MONTH", cs::hdf_month, 27},
        {"HDF_NEW", cs::hdf_new, 35},             {"NO_SPECIAL", cs::no_special, 42},
        {"Q2D_NORM", cs::q2d_norm, 43},           {"QVX_STORE_NEW", cs::qvx_store_new, 48},
        {"NO_REACH", cs::no_reach, 50},           {"MAX_SHEAR", cs::max_shear, 51},
        {"MAX_1D_Q_V", cs::max_1d_q_v, 53},       {"SHEAR_OFF", cs::shear_off, 54},
        {"VD_OFF", cs::vd_off, 55},               {"REDO_LW_WRITE", cs::redo_lw_write, 56},
        {"CUV_SUBMERGE", cs::culvert_submerge, 57}, {"VERSION", cs::any_restart_version, 60},
        {"Q2D_CELL", cs::q2d_cell, 62},           {"HDF_EXTRA", cs::hdf_extra, 69},
        {"TIME_SLICE", cs::time_slice, 71},       {"BC_VEL_OFF", cs::bc_vel_off, 75},
        {"LAT_FACE", cs::lat_face, 80},           {"HDF_COPY", cs::hdf_copy, 85},
        {"WI_USE_WSEL", cs::wi_use_wsel, 87},     {"SKIP_OUTPUT", cs::skip_output, 89},
        {"IB_NEW", cs::ib_new, 90},               {"MODPULS", cs::modpuls, 95},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.keyword);
        reset_state();
        job_c job;
        CaptureOutput cap;
        read_section({"CUSTOM", "       1", s.keyword}, job);
        EXPECT_EQ(s.named, s.number);
        EXPECT_TRUE(cu::custom(s.number));
    }
    // the two switches on by default, cleared by their keywords
    EXPECT_EQ(cs::q1d_q2d_velocity, 3);
    EXPECT_EQ(cs::q2d_partial_grid, 49);
    reset_state();
    {
        job_c job;
        CaptureOutput cap;
        read_section({"CUSTOM", "       2", "1D_Q2D_VEL_OFF", "2D_PARTIAL_OFF"}, job);
    }
    EXPECT_FALSE(cu::custom(3));
    EXPECT_FALSE(cu::custom(49));

    // keywords with values: the switch, then each value line in its slot
    reset_state();
    {
        job_c job;
        CaptureOutput cap;
        read_section({"CUSTOM", "      22", "2D_INIT", "5", "101.5", "0.002", "HDF_CHUNK", "12", "34", "PARDISO", "6",
                      "2D_CELL_WSEL", "8", "99.5", "2D_Y_WSEL", "250.0", "98.5", "Q2D_WEIR", "0.1", "0.5", "0.9", "2.6",
                      "2.4", "2.2"},
                     job);
    }
    EXPECT_EQ(cs::q2d_init, 70);
    EXPECT_TRUE(cu::custom(70));
    EXPECT_EQ(cs::q2d_init_cell, 70);
    EXPECT_EQ(cu::i_custom(cs::q2d_init_cell), 5);
    EXPECT_EQ(cs::q2d_init_ws, 70);
    EXPECT_FLOAT_EQ(cu::r_custom(cs::q2d_init_ws), 101.5f);
    EXPECT_EQ(cs::q2d_init_slope, 71);
    EXPECT_FLOAT_EQ(cu::r_custom(cs::q2d_init_slope), 0.002f);
    EXPECT_EQ(cs::hdf_chunk, 40);
    EXPECT_TRUE(cu::custom(40));
    EXPECT_EQ(cs::hdf_chunk_cols, 40);
    EXPECT_EQ(cu::i_custom(cs::hdf_chunk_cols), 12);
    EXPECT_EQ(cs::hdf_chunk_rows, 41);
    EXPECT_EQ(cu::i_custom(cs::hdf_chunk_rows), 34);
    EXPECT_EQ(cs::sparse_solver, 15);
    EXPECT_TRUE(cu::custom(15));
    EXPECT_EQ(cs::sparse_solver_threads, 15);
    EXPECT_EQ(cu::i_custom(cs::sparse_solver_threads), 6);
    EXPECT_EQ(cs::q2d_cell_wsel, 14);
    EXPECT_TRUE(cu::custom(14));
    EXPECT_EQ(cs::q2d_cell_wsel_cell, 14);
    EXPECT_EQ(cu::i_custom(cs::q2d_cell_wsel_cell), 9);  // stored plus 1
    EXPECT_EQ(cs::q2d_cell_wsel_ws, 14);
    EXPECT_FLOAT_EQ(cu::r_custom(cs::q2d_cell_wsel_ws), 99.5f);
    EXPECT_EQ(cs::q2d_y_wsel, 17);
    EXPECT_TRUE(cu::custom(17));
    EXPECT_EQ(cs::q2d_y_wsel_y, 17);
    EXPECT_FLOAT_EQ(cu::r_custom(cs::q2d_y_wsel_y), 250.0f);
    EXPECT_EQ(cs::q2d_y_wsel_ws, 18);
    EXPECT_FLOAT_EQ(cu::r_custom(cs::q2d_y_wsel_ws), 98.5f);
    // "Q2D_WEIR" with the first six of its nine values: r 24 to r 29, read in table order
    EXPECT_EQ(cs::q2d_weir, 26);
    EXPECT_TRUE(cu::custom(26));
    const std::vector<std::pair<int, float>> weir = {{cs::q2d_weir_sub_1, 0.1f},  {cs::q2d_weir_sub_2, 0.5f},
                                                     {cs::q2d_weir_sub_3, 0.9f},  {cs::q2d_weir_coef_1, 2.6f},
                                                     {cs::q2d_weir_coef_2, 2.4f}, {cs::q2d_weir_coef_3, 2.2f}};
    for (std::size_t k = 0; k < weir.size(); ++k) {
        EXPECT_EQ(weir[k].first, 24 + static_cast<int>(k));
        EXPECT_FLOAT_EQ(cu::r_custom(weir[k].first), weir[k].second);
    }
    EXPECT_EQ(cs::q2d_weir_exp_1, 30);
    EXPECT_EQ(cs::q2d_weir_exp_3, 32);
    EXPECT_EQ(cs::weir_simple, 28);
    EXPECT_EQ(cs::weir_simple_sub_to_weir, 24);
    EXPECT_EQ(cs::weir_simple_sub_to_2d, 25);
    EXPECT_EQ(cs::hdf_chunk_override, 41);
}
