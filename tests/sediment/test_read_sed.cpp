// Sediment input entry: the run-file layout of parameter sets read back, the diameters
// of a percent-finer curve against the log-linear formula, the read errors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "host_lines.h"
#include "state/mod_sed.h"
#include "sediment/read_sed.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

std::string i8(long v) {
    std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
}
std::string f8(const std::string& v) { return std::string(8 - v.size(), ' ') + v; }
std::string l8(bool v) { return std::string(7, ' ') + (v ? "T" : "F"); }

// Twenty percent values as two lines of ten.
std::string grad_lines(const std::vector<std::string>& v) {
    std::string t;
    for (int k = 0; k < 20; ++k) {
        t += f8(v[k]);
        if (k == 9 || k == 19) t += "\n";
    }
    return t;
}

// The diameter at p percent finer from the stated rule, in double precision.
double log_linear(double p, double s0, double s1, double g0, double g1) {
    return std::pow(10.0, std::log10(s1) - (std::log10(s1) - std::log10(s0)) * (g1 - p) / (g1 - g0));
}

class ReadSedLayout : public ::testing::Test {
protected:
    test::TempDir dir;
    job_c job;
    void SetUp() override {
        units::close_all();
        // Nodes: 1-3 cross sections, 4 a bridge, 5 a lateral structure.
        mod_data::node_a.allocate(5);
        const int types[5] = {1, 1, 1, 3, 6};
        for (int k = 1; k <= 5; ++k) {
            mod_data::node_a(k).node_type = types[k - 1];
            mod_data::node_a(k).nxs = k <= 3 ? k : 0;
        }
        mod_data::node_a(2).node_name = "  0.25          ";
        mod_data::size.num_xs = 3;
        mod_data::size.num_wsel_chg = 4;
        ms_init(25, 2, 3);
        job.num_prof = 25;
    }
    void TearDown() override { units::close_all(); }
    void open(const std::string& text) {
        { std::ofstream(dir.file("plan.g01")) << text; }
        units::open(51, dir.file("plan.g01"), UnitForm::text, OpenStatus::old);
    }
    // One set over nodes first..last with the given gradation 1 and functions.
    static std::string set_text(int first, int last, int m, bool colby, const std::vector<std::string>& g1,
                                const std::vector<std::string>& funcs, const std::string& sections) {
        std::string t = "Set one                          \n";
        t += i8(first) + i8(last) + i8(m) + l8(colby) + f8("7.5") + i8(4) + l8(true) + "\n";
        t += f8("60.") + f8("2.7") + f8("62.4") + i8(2) + l8(true) + "\n";
        t += f8("0.01") + f8("0.02") + f8("0.03") + f8("0.004") + f8("0.005") + f8("0.006") + f8("0.001") +
             f8("0.002") + f8("0.003") + "\n";
        t += grad_lines(g1);
        t += grad_lines(std::vector<std::string>(20, "0"));
        t += grad_lines(std::vector<std::string>(20, "100"));
        if (colby) t += l8(true) + l8(false) + l8(true) + "\n";
        t += sections;
        t += i8(static_cast<long>(funcs.size())) + "\n";
        for (const auto& f : funcs) t += f + "\n";
        // 25 profiles: three lines of 10, 10 and 5
        std::string p1, p2, p3;
        for (int k = 0; k < 10; ++k) p1 += l8(k == 0);
        for (int k = 0; k < 10; ++k) p2 += l8(k == 9);
        for (int k = 0; k < 5; ++k) p3 += l8(k == 4);
        t += p1 + "\n" + p2 + "\n" + p3 + "\n";
        return t;
    }
};

// A curve read back: the set's records, the diameters from the log-linear rule, the
// class kinds and the profile switches over three lines.
TEST_F(ReadSedLayout, SetReadBackFieldByField) {
    // Gradation 1: 0 up to class 8, then 20, 60, 95, 100 (classes 9..12).
    std::vector<std::string> g1(20, "100");
    for (int k = 0; k < 8; ++k) g1[k] = "0";
    g1[2] = "0.5";  // a value in class 3 only among the fines: silt, no clay
    g1[8] = "20";
    g1[9] = "60";
    g1[10] = "95";
    const std::string sections = i8(1) + f8("10.") + f8("90.") + f8("0.") + "\n" + i8(3) + f8("15.") + f8("85.") +
                                 f8("1200.") + "\n" + i8(4) + f8("0.") + f8("0.") + f8("1500.") + "\n";
    open(i8(1) + "\n" +
         set_text(1, 5, 3, true, g1, {"Yang", "  Yang", "yang", "Toffaleti", "MPM", "Wilcock"}, sections));
    job.is_sed = true;
    read_sed(job, 51);
    const sed_i& s = sed_i_a(1);
    EXPECT_EQ(job.w24, 1);
    EXPECT_EQ(s.name, "Set one                         ");
    EXPECT_EQ(s.node_first, 1);
    EXPECT_EQ(s.node_last, 5);
    EXPECT_EQ(s.num_node, 4);  // three sections and a bridge
    EXPECT_EQ(s.num_nxs, 5);   // a bridge counts two
    EXPECT_EQ(s.nsec_a.extent(2), 4);
    EXPECT_TRUE(s.is_colby && s.is_colby_fines && !s.is_colby_temp && s.is_colby_d50);
    EXPECT_EQ(s.aux_value, 7.5f);
    EXPECT_EQ(s.fall_vel_method, 4);
    EXPECT_TRUE(s.is_hiding_factor);
    EXPECT_EQ(s.temperature, 60.0f);
    EXPECT_EQ(unit_wt_water, 62.4f);
    EXPECT_EQ(s.depth_method, 2);
    EXPECT_TRUE(s.is_all_classes);
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(g_spec_g_a(k), 2.7f) << k;
    EXPECT_REL(g_spec_g_a(21), 2.7, 1e-6);
    EXPECT_EQ(unit_weight_lbs_a(1), 30.0f);
    EXPECT_EQ(unit_weight_lbs_a(5), 65.0f);
    EXPECT_EQ(unit_weight_tons_a(6), 93.0f / 2000.0f);
    EXPECT_EQ(s.wt_main, 1.0f);
    EXPECT_EQ(s.num_ds_ave, 1);
    // Diameters of gradation 1 (truth: the log-linear rule between the class upper bounds).
    const double s8 = class_size_a(8).upper, s9 = class_size_a(9).upper, s10 = class_size_a(10).upper,
                 s11 = class_size_a(11).upper, s12 = class_size_a(12).upper;
    EXPECT_REL(s.grade.d50_a(1), log_linear(50, s9, s10, 20, 60), 1e-5);
    EXPECT_REL(s.grade.d16_a(1), log_linear(16, s8, s9, 0, 20), 1e-5);
    EXPECT_REL(s.grade.d10_a(1), log_linear(10, s8, s9, 0, 20), 1e-5);
    EXPECT_REL(s.grade.d65_a(1), log_linear(65, s10, s11, 60, 95), 1e-5);
    EXPECT_REL(s.grade.d84_a(1), log_linear(84, s10, s11, 60, 95), 1e-5);
    EXPECT_REL(s.grade.d90_a(1), log_linear(90, s10, s11, 60, 95), 1e-5);
    (void)s12;
    // Gradation 2 (all 0) yields no diameter: record 5's values stay, the others become 1e-10.
    EXPECT_EQ(s.grade.d90_a(2), 0.02f);
    EXPECT_EQ(s.grade.d84_a(2), 0.005f);
    EXPECT_EQ(s.grade.d50_a(2), 0.002f);
    EXPECT_EQ(s.grade.d65_a(2), 1.0e-10f);
    // Gradation 3 (all 100) neither: record 5 kept.
    EXPECT_EQ(s.grade.d90_a(3), 0.03f);
    // Percent to fractions.
    EXPECT_EQ(s.grade.grad_a(1, 9), 0.2f);
    EXPECT_EQ(s.grade.grad_a(3, 20), 1.0f);
    EXPECT_TRUE(sed_con.is_silt_used);
    EXPECT_FALSE(sed_con.is_clay_used);
    // Node 2's second name as threshold and tolerance.
    EXPECT_EQ(sed_con.dz_hyd_update, 0.25f);
    EXPECT_EQ(sed_con.el_adj_tol, 0.25f);
    // Section lines: stations of cross sections, lengths of every node given.
    EXPECT_EQ(sed_sta_a(1).sta_bound_a(1), 10.0f);
    EXPECT_EQ(sed_sta_a(3).sta_bound_a(2), 85.0f);
    EXPECT_EQ(sed_cum_length_a(3), 1200.0f);
    EXPECT_EQ(sed_cum_length_a(4), 1500.0f);
    EXPECT_EQ(sed_sta_a(2).sta_bound_a(1), 0.0f);
    // Functions: exact names only; Toffaleti brings the grain shear.
    EXPECT_TRUE(s.is_yang && s.is_toff && s.is_mpm && s.is_wilcock);
    EXPECT_FALSE(s.is_aw || s.is_eh || s.is_laursen);
    const bool pot[8] = {false, false, false, true, true, true, true, false};
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(s.is_pot_a(k), pot[k - 1]) << k;
    EXPECT_EQ(s.grain_shear_method, 1);
    // 25 profile switches over three lines.
    ASSERT_EQ(s.prof_a.size(), 25);
    for (int k = 1; k <= 25; ++k) EXPECT_EQ(s.prof_a(k), k == 1 || k == 20 || k == 25) << k;
    // Class kinds with the layout's range 1..20.
    EXPECT_TRUE(is_clay_a(1) && is_silt_a(2) && is_silt_a(5) && is_sand_a(6) && is_sand_a(20));
    EXPECT_FALSE(is_sand_a(5) || is_silt_a(6) || is_cohesive_a(1));
    EXPECT_TRUE(is_any_cohesive);
    EXPECT_EQ(mod_data::size.num_wsel_chg, 4);
    // Defaults of the entry.
    EXPECT_EQ(sed_con.mpm_tc, 0.047f);
    EXPECT_GE(sed_con.lc_tc, 1e38f);
    EXPECT_EQ(sed_con.mass_tol, 1.0e-7f);
}

// A range without sediment nodes reads no section line; no Colby record; "SED_TRAN".
TEST_F(ReadSedLayout, RangeWithoutSectionsAndSedTran) {
    mod_data::node_a(1).node_name = "SED_TRAN        ";
    // Set over node 5 only (a lateral structure): M = 2 lines announced, none read.
    open(i8(1) + "\n" + set_text(5, 5, 2, false, std::vector<std::string>(20, "0"), {"Ackers-White"}, ""));
    read_sed(job, 51);
    EXPECT_EQ(sed_i_a(1).num_node, 0);  // node_last - node_first
    EXPECT_TRUE(sed_i_a(1).is_aw);
    EXPECT_TRUE(job.is_sed);
    EXPECT_EQ(mod_data::size.num_wsel_chg, 0);
}

// No set: the class kinds are still set, specific gravity 2.65 throughout.
TEST_F(ReadSedLayout, NoSet) {
    open(i8(0) + "\n");
    read_sed(job, 51);
    EXPECT_FALSE(job.is_sed);
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(g_spec_g_a(k), 2.65f);
    EXPECT_TRUE(is_clay_a(1) && is_sand_a(20));
}

// Read errors: the three sediment lines, a line naming the file, the failure ending.
TEST_F(ReadSedLayout, ReadErrors) {
    struct Case {
        const char* what;
        std::string text;
        const char* names;
    };
    const std::string sections = i8(9) + f8("10.") + f8("90.") + f8("0.") + "\n";
    const std::vector<Case> cases{
        {"letter in the set count", "      1x\n", "plan.g01"},
        {"more sets than the model has", i8(3) + "\n", "3 parameter sets"},
        {"node outside the model",
         i8(1) + "\n" + set_text(1, 3, 1, false, std::vector<std::string>(20, "0"), {}, sections), "node 9"},
        {"more section lines than nodes",
         i8(1) + "\n" + set_text(1, 2, 3, false, std::vector<std::string>(20, "0"), {}, sections), "3 section lines"},
    };
    const std::string sed_lines =
        " An error occurred while reading sediment data\n at\n Review your data at this location for completeness "
        "and consistency\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        SetUp();
        open(c.text);
        test::CaptureOutput out;
        try {
            read_sed(job, 51);
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        const std::string t = test::host(out.text());
        EXPECT_EQ(t.rfind(sed_lines, 0), 0u) << t;
        EXPECT_NE(t.find(c.names, sed_lines.size()), std::string::npos) << t;
        EXPECT_NE(t.find("FONT= RED LARGE"), std::string::npos) << t;
    }
}

// A file that ends inside the layout: the input layer's end-of-file error naming the file,
// without the sediment lines.
TEST_F(ReadSedLayout, EndOfFileInsideTheLayout) {
    open(i8(1) + "\nSet one\n");
    job.is_sed = true;
    test::CaptureOutput out;
    try {
        read_sed(job, 51);
        ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.exit_status(), 1);
    }
    EXPECT_EQ(out.text().find("An error occurred while reading sediment data"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("plan.g01"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("FONT= RED LARGE"), std::string::npos) << out.text();
}

// The percent-finer rule (truth: the formula, a jump from below 1 to above 99, no pair).
TEST(SedGrainDiameter, PercentFinerRule) {
    const float size[4] = {0.001f, 0.002f, 0.004f, 0.008f};
    const float curve[4] = {0.0f, 30.0f, 80.0f, 100.0f};
    float d = 0.0f;
    sedlibgraindiameterfrompercentfiner(50.0f, 4, size, curve, d);
    EXPECT_REL(d, log_linear(50, 0.002, 0.004, 30, 80), 1e-5);
    d = 0.0f;
    sedlibgraindiameterfrompercentfiner(30.0f, 4, size, curve, d);  // p at the top of a pair
    EXPECT_REL(d, 0.002, 1e-5);
    const float jump[4] = {0.0f, 0.5f, 100.0f, 100.0f};
    d = 0.0f;
    sedlibgraindiameterfrompercentfiner(50.0f, 4, size, jump, d);
    EXPECT_EQ(d, 0.004f);
    const float flat[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    d = 0.7f;
    sedlibgraindiameterfrompercentfiner(50.0f, 4, size, flat, d);
    EXPECT_EQ(d, 0.7f);
    d = 0.0f;
    sedlibgraindiameterfrompercentfiner(50.0f, 4, size, flat, d);
    EXPECT_EQ(d, 1.0e-10f);
}

}  // namespace
}  // namespace wep
