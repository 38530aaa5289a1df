// Sediment plan reader: plan fixtures written with the HDF5 C API and run-file records
// written from their layout, read back field by field; the failure paths of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "host_lines.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "sed_plan_fixture.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "sediment/read_sed_trans.h"
#include "services/calendar.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

std::string i8(long v) {
    std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
}
std::string f8(const std::string& v) { return std::string(8 - v.size(), ' ') + v; }

const char* const plan_calib = "/Sediment/Options/Transport Calibration";
const char* const plan_mixing = "/Sediment/Options/Mixing Parameters";
const char* const plan_coh = "/Sediment/Options/Cohesive Parameters";

const std::string hdf_lines = "HDF_ERROR trying to use HDF output file\nSubroutine READ_SED_TRANS\n";
const std::string sed_lines =
    " An error occurred while reading sediment data\n at\n Review your data at this location for completeness and "
    "consistency\n";
const std::string failure_ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";

// The run-file records of the plan route, one string per record (edited by the tests).
struct SedRecords {
    std::vector<std::string> r{
        // option records 1-8
        i8(2) + i8(0) + i8(1) + f8("0.1") + f8("0.05") + f8("2.") + f8("2."),
        i8(2) + i8(3) + i8(3) + i8(4),
        f8("2.65") + f8("0.0") + i8(0) + i8(2) + i8(0),
        i8(1) + f8("0.0"),
        f8("0.0") + f8("0.0") + f8("0.0") + i8(1),
        i8(0) + i8(2) + f8("0.25") + f8("0.5") + f8("0.5"),
        i8(0) + f8("0.7") + f8("0.3"),
        i8(1) + f8("0.6") + f8("0.4"),
        // output records 1, 3 (two locations), label line
        i8(3) + i8(1) + i8(4) + i8(2) + i8(0) + i8(5) + i8(1) + i8(0) + i8(1) + i8(0) + i8(0) + i8(0) + i8(2),
        i8(2),
        i8(4),
        "Grain classes",
        // boundary conditions: no diverting structure, no load
        "Section - Lateral Structures",
        i8(0),
        "Sediment Loads",
        i8(0),
    };
    std::string text(std::size_t first_n = 1000) const {
        std::string t;
        for (std::size_t k = 0; k < r.size() && k < first_n; ++k) t += r[k] + "\n";
        return t;
    }
};

class SedTrans : public ::testing::Test {
protected:
    test::TempDir dir;
    job_c job;
    test::SedPlan plan;
    SedRecords rec;

    void SetUp() override {
        plan = test::SedPlan();
        rec = SedRecords();
        job = job_c{};
        units::close_all();
        mod_data::node_a.allocate(5);
        for (int k = 1; k <= 5; ++k) {
            mod_data::node_a(k).node_type = 1;
            mod_data::node_a(k).nxs = k;
            mod_data::node_a(k).ns = k;
        }
        mod_data::size.num_xs = 5;
        mod_profile::prof_name_a = Array1<std::string>{"05MAR2001 13:45  "};
        file_set::names.hdf_in_filename = dir.file("plan.hdf");
        ms_init(1, 2, 5);
        job.num_reach = 2;
        job.num_junction = 1;
        job.is_sed = true;
        job.is_sed_transport = true;
        job.unit_geo = 51;
        // The options of the main read-back.
        plan.set_text("/Sediment", "Transport Function", "MPM-Toffaleti");
        plan.set_real(plan_calib, "Use Calibration Factors", -1.0f);
        plan.set_real(plan_calib, "Calibration Method", 1.0f);
        plan.add_group(std::string(plan_calib) + "/Coefficents/MPM");
        plan.set_real(std::string(plan_calib) + "/Coefficents/MPM", "tc", 0.0f);
        plan.set_real(std::string(plan_calib) + "/Coefficents/MPM", "C", 10.0f);
        plan.set_text("/Sediment", "Sorting Method", "Copeland (Ex7)");
        plan.set_real(plan_mixing, "Exchange Inc Bed Fraction", 1.0f);
        plan.set_real(plan_mixing, "Exchange Inc Active Fraction", 3.0f);
        plan.set_text(plan_mixing, "Active Layer Method", "X d90");
        plan.set_real(plan_mixing, "Active Multiplier", 2.5f);
        plan.set_text(plan_mixing, "Exchange Increment Method", "Weighted");
        plan.set_real(plan_mixing, "Capacity Percentage", 30.0f);
        plan.set_real(plan_mixing, "Shape Factor", 0.8f);
        plan.set_text(plan_coh, "Cohesive Method", "JOV6");
        plan.set_dataset(std::string(plan_coh) + "/Global Parameters", {3, 4},
                         {0.1f, 0.2f, 0.03f, 0.04f, 5, 6, 7, 8, 9, 10, 11, 12});
        plan.set_text("/Sediment", "Fall Velocity Method", "Van Rijn  ", 12);
        // Class 7 with a representative diameter of its own.
        std::vector<float> b;
        double lo = 0.002;
        for (int k = 1; k <= 20; ++k) {
            const double hi = k == 5 ? 0.0625 : (k == 6 ? 0.125 : lo * 2.0);
            b.insert(b.end(), {static_cast<float>(lo), k == 7 ? 0.177f : static_cast<float>(std::sqrt(lo * hi)),
                               static_cast<float>(hi)});
            lo = hi;
        }
        plan.set_dataset("/Sediment/Grain Class Data/Grain Class Bounds", {20, 3}, b);
    }
    void TearDown() override { units::close_all(); }

    void write(std::size_t first_n = 1000) {
        plan.write(dir.file("plan.hdf"));
        { std::ofstream(dir.file("plan.x01")) << rec.text(first_n); }
        units::open(51, dir.file("plan.x01"), UnitForm::text, OpenStatus::old);
    }
    void read() { read_sed(job, 51); }
    // The reader stops with exit status 1; returns what the host got.
    std::string read_stops() {
        test::CaptureOutput out;
        try {
            read();
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        return out.text();
    }
};

// Every option of the run file and the plan file lands where it belongs (truth: the
// values written above and the rules of each option).
TEST_F(SedTrans, PlanOptionsReadBackFieldByField) {
    write();
    read();
    const sed_con_rec& s = sed_con;
    const sed_i& set = sed_i_a(1);
    // option record 1
    EXPECT_EQ(s.num_exch, 2);
    EXPECT_TRUE(s.is_eg_slope);
    EXPECT_TRUE(s.is_volume_corr);
    EXPECT_EQ(s.el_adj_tol, 0.1f);
    EXPECT_EQ(s.dz_hyd_update, 0.05f);
    // bed roughness: Brownlie over ranges 2-3 and 3-4, the later range overwriting
    EXPECT_TRUE(s.is_brownlie);
    EXPECT_FALSE(s.is_limerinos || s.is_van_rijn);
    EXPECT_EQ(num_bed_roughness, 2);
    EXPECT_TRUE(is_bed_roughness_average);
    EXPECT_EQ(i_bed_roughness_pt_a(1, 2), 3);
    EXPECT_EQ(i_bed_roughness_pt_a(2, 2), 4);
    ASSERT_EQ(i_brownlie_a.size(), 5);
    const int expect_range[5] = {-1, 1, 2, 2, -1};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(i_brownlie_a(k), expect_range[k - 1]) << k;
    EXPECT_FALSE(i_limerinos_a.allocated());
    // records 3-8
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(g_spec_g_a(k), 2.65f);
    EXPECT_REL(g_spec_g_a(21), 2.65, 1e-6);  // the mean of the 20, summed in single precision
    EXPECT_EQ(set.shape_factor, 0.8f);  // the attribute replaces the record's 0
    EXPECT_TRUE(set.is_deposit_full_xsec && set.is_deposit_by_area);
    EXPECT_TRUE(s.is_movement);
    EXPECT_TRUE(is_pf_geo_mean);
    EXPECT_EQ(set.num_us_ave, 1);  // 0 read: a window of 1 without upstream weight
    EXPECT_EQ(set.wt_us, 0.0f);
    EXPECT_EQ(set.num_ds_ave, 2);
    EXPECT_EQ(set.wt_main, 0.5f);
    EXPECT_EQ(set.wt_ds, 0.5f);
    EXPECT_EQ(set.i_w_first, 1);  // code 0: weights 1 and 0 whatever was written
    EXPECT_EQ(set.wt_main_first, 1.0f);
    EXPECT_EQ(set.wt_ds_first, 0.0f);
    EXPECT_EQ(set.i_w_last, 1);
    EXPECT_EQ(set.wt_main_last, 0.6f);
    EXPECT_EQ(set.wt_us_last, 0.4f);
    // output requests
    EXPECT_EQ(qw_sed_log_level, 3);
    EXPECT_TRUE(s.is_vol_output);
    EXPECT_TRUE(s.is_qw_time && !s.is_qw_step && !s.is_qw_prof);
    EXPECT_EQ(s.time_qw_delta, 48.0f);  // timing code 4: days to hours
    EXPECT_EQ(s.time_qw, 48.0f);
    EXPECT_EQ(s.qw_step_interval, 2);
    EXPECT_EQ(s.xsec_step_interval, 2147483647);
    EXPECT_TRUE(s.is_xsec_out);
    EXPECT_TRUE(is_sed_ly_write);
    EXPECT_FALSE(is_sed_ly_read);
    EXPECT_TRUE(mod_hdf_output::is_use_hdf5 && mod_hdf_output::is_use_hdf5_sed);
    EXPECT_TRUE(s.is_se_output);  // the station-elevation lines go to the result file
    // start date from the first profile name
    EXPECT_EQ(s.year_start, 2001);
    EXPECT_EQ(s.month_start, 3);
    EXPECT_EQ(s.day_start, 5);
    EXPECT_EQ(s.day_end, 5);
    EXPECT_EQ(s.hour_start, 13.75f);
    EXPECT_EQ(s.minute_start, 13 * 60 + 45);
    EXPECT_EQ(s.date_beg, "05MAR2001");
    EXPECT_EQ(s.prof_name_start, "05MAR2001 13:4");  // its first 14 characters
    int32_t jul = 0, status = 0;
    datjul("05MAR2001", jul, status);
    EXPECT_EQ(s.julian_start, jul);
    // transport: MPM-Toffaleti calibrated, "tc" 0 keeps its default, "C" 10 replaces it
    EXPECT_TRUE(set.is_toff && set.is_mpm_toff && !set.is_toff_only);
    EXPECT_TRUE(set.is_toff_fv_limit);  // no "Toff FV Limit": 3.4e38 has a magnitude above 0.5
    EXPECT_EQ(s.mpm_tc, 0.047f);
    EXPECT_EQ(s.mpm_c, 10.0f);
    EXPECT_EQ(s.mpm_m, 1.5f);
    EXPECT_EQ(set.grain_shear_method, 1);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(set.is_pot_a(k), k == 6) << k;
    EXPECT_EQ(s.transport_ratio, 1.0f);
    // sorting and mixing
    EXPECT_TRUE(s.is_copeland);
    EXPECT_TRUE(s.is_copeland_option);  // no "Copeland Option": 3.4e38 is above 0.5
    EXPECT_FALSE(s.is_thomas || s.is_active_layer);
    EXPECT_EQ(s.exch_bed_frac, 0.25f);
    EXPECT_TRUE(s.is_active_x_d90 && !s.is_active_d90);
    EXPECT_EQ(s.active_mult, 2.5f);
    EXPECT_TRUE(s.is_exch_weighted);
    EXPECT_TRUE(is_capacity_with_load);  // no method attribute: partitioning on
    EXPECT_EQ(capacity_with_load_frac, 0.3f);
    EXPECT_EQ(capacity_with_bed_frac, static_cast<float>(1.0 - static_cast<double>(0.3f)));
    // cohesive JOV6 with the first row of "Global Parameters"; fall velocity with a trailing blank
    EXPECT_TRUE(set.is_cohesive_set && set.is_cohesive_jov6);
    EXPECT_EQ(set.krone_shear, 0.1f);
    EXPECT_EQ(set.krone_mass, 0.2f);
    EXPECT_EQ(set.erosion_rate, 0.03f);
    EXPECT_EQ(set.mass_rate, 0.04f);
    EXPECT_EQ(set.fall_vel_method, 2);
    // frame and closing summary: one set per reach, no gradation read: class 20 alone
    EXPECT_EQ(job.w24, 2);
    EXPECT_TRUE(job.is_sed);
    EXPECT_TRUE(s.is_from_hdf);
    EXPECT_EQ(if70, 70);
    EXPECT_EQ(sed_junction_a.size(), 1);
    EXPECT_EQ(s.class_first, 20);
    EXPECT_EQ(s.class_last, 20);
    EXPECT_EQ(s.num_class, 1);
    EXPECT_TRUE(is_sand_a(20));
    EXPECT_FALSE(is_sand_a(19) || is_silt_a(5) || is_clay_a(1) || is_any_cohesive);
    EXPECT_FALSE(s.is_silt_used || s.is_clay_used);
    EXPECT_EQ(s.cover_max_d90, 3.0f);
    EXPECT_EQ(s.surface_min_d90, 2.0f);
    EXPECT_EQ(s.gessler_limit, 0.5f);
    // store output at nodes 2 and 4: 100 buffered times, one class
    EXPECT_TRUE(sed_qvx_out_con.is_qvx_out);
    ASSERT_EQ(sed_qvx_out_con.num_loc, 2);
    EXPECT_EQ(sed_qvx_out_con.loc_a(1), 2);
    EXPECT_EQ(sed_qvx_out_con.loc_a(2), 4);
    EXPECT_EQ(sed_xs_a(2).i_qvx_out, 1);
    EXPECT_EQ(sed_xs_a(4).i_qvx_out, 2);
    EXPECT_EQ(sed_xs_a(3).i_qvx_out, 0);
    EXPECT_EQ(sed_qvx_out_a(2).value_a.extent(1), 100);
    EXPECT_EQ(sed_qvx_out_a(2).value_a.extent(2), 1);
}

// Grain classes: mm to ft as a double-precision product stored in single precision
// (truth: the stated values of a 0.125 / 0.177 / 0.25 mm class and 93 lb/ft3).
TEST_F(SedTrans, GrainClassesInFeet) {
    write();
    read();
    const sed_class_size& c = class_size_a(7);
    EXPECT_EQ(c.lower, static_cast<float>(static_cast<double>(0.125f) * 0.00328084));
    EXPECT_EQ(c.upper, static_cast<float>(static_cast<double>(0.25f) * 0.00328084));
    EXPECT_EQ(c.mean, static_cast<float>(static_cast<double>(0.177f) * 0.00328084));
    EXPECT_EQ(c.d57, c.lower + 0.57f * (c.upper - c.lower));
    EXPECT_REL(c.lower, 0.000410105, 1e-6);
    EXPECT_REL(c.upper, 0.00082021, 1e-6);
    EXPECT_REL(c.mean, 0.000580709, 1e-6);
    EXPECT_REL(c.d57, 0.000643865, 1e-6);
    EXPECT_EQ(unit_weight_lbs_a(7), 93.0f);
    EXPECT_EQ(unit_weight_tons_a(7), 0.0465f);
    EXPECT_EQ(unit_weight_tons_a(1), 30.0f / 2000.0f);
    EXPECT_EQ(depth_grain_multiplier_a(20), 1.0f);
}

// The transport-function keyword and the calibration switches (truth: the keyword table).
TEST_F(SedTrans, TransportFunctionTable) {
    struct Case {
        const char* what;
        std::function<void(test::SedPlan&)> edit;
        std::function<void()> check;
    };
    const std::string coef = std::string(plan_calib) + "/Coefficents";
    const std::vector<Case> cases{
        {"Ackers-White without calibration", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Ackers-White");
             p.drop(std::string(plan_calib) + "|Use Calibration Factors");
         },
         [] {
             EXPECT_TRUE(sed_i_a(1).is_aw && sed_i_a(1).is_pot_a(1));
             EXPECT_GE(sed_con.aw_a, 1e38f);
             EXPECT_GE(sed_con.aw_m, 1e38f);
             EXPECT_EQ(sed_con.transport_ratio, 1.0f);
         }},
        {"Ackers-White by coefficients", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Ackers-White");
             p.add_group(coef + "/AW");
             p.set_real(coef + "/AW", "A", 0.2f);
             p.set_real(coef + "/AW", "C", 0.03f);
             p.set_real(coef + "/AW", "m", 4.0f);
         },
         [] {
             EXPECT_EQ(sed_con.aw_a, 0.2f);
             EXPECT_EQ(sed_con.aw_c, 0.03f);
             EXPECT_EQ(sed_con.aw_m, 4.0f);
         }},
        {"Laursen without calibration", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Laursen (Copeland)");
             p.set_real(plan_calib, "Use Calibration Factors", 0.0f);
         },
         [] {
             EXPECT_TRUE(sed_i_a(1).is_laursen && sed_i_a(1).is_pot_a(3));
             EXPECT_GE(sed_con.lc_tc, 1e38f);
             EXPECT_EQ(sed_con.lc_c, 0.01f);
             EXPECT_EQ(sed_con.lc_m, 1.0f);
         }},
        {"ratios, one missing", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Engelund-Hansen");
             p.set_real(plan_calib, "Calibration Method", 0.0f);
             p.set_real(std::string(plan_calib) + "/Ratios", "Transport Ratio", 1.3f);
         },
         [] {
             EXPECT_TRUE(sed_i_a(1).is_eh && sed_i_a(1).is_pot_a(2));
             EXPECT_EQ(sed_con.transport_ratio, 1.3f);
             EXPECT_GE(sed_con.mobility_ratio, 1e38f);
         }},
        {"Toffaleti, limit -1", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Toffaleti");
             p.set_real(plan_calib, "Toff FV Limit", -1.0f);
         },
         [] {
             EXPECT_TRUE(sed_i_a(1).is_toff && sed_i_a(1).is_toff_only && sed_i_a(1).is_toff_fv_limit);
             EXPECT_TRUE(sed_i_a(1).is_pot_a(5));
             EXPECT_EQ(sed_i_a(1).grain_shear_method, 1);
         }},
        {"Toffaleti, limit 0.2", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Toffaleti");
             p.set_real(plan_calib, "Toff FV Limit", 0.2f);
         },
         [] { EXPECT_FALSE(sed_i_a(1).is_toff_fv_limit); }},
        {"Yang", [&](test::SedPlan& p) { p.set_text("/Sediment", "Transport Function", "Yang"); },
         [] {
             EXPECT_TRUE(sed_i_a(1).is_yang && sed_i_a(1).is_pot_a(6));
             EXPECT_GE(sed_con.yang_coef, 1e38f);
             EXPECT_EQ(sed_i_a(1).grain_shear_method, 0);
         }},
        {"Wilcock-Crowe calibrated", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Wilcock-Crowe");
         },
         [] {
             EXPECT_TRUE(sed_i_a(1).is_wilcock && sed_i_a(1).is_pot_a(7));
             EXPECT_EQ(sed_con.wc_coef, 0.0f);
         }},
        {"Wilcock-Crowe not calibrated", [&](test::SedPlan& p) {
             p.set_text("/Sediment", "Transport Function", "Wilcock-Crowe");
             p.set_real(plan_calib, "Use Calibration Factors", 1.0f);
         },
         [] { EXPECT_GE(sed_con.wc_coef, 1e38f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        SetUp();
        c.edit(plan);
        write();
        read();
        c.check();
    }
}

// Sorting, partitioning, cohesive and fall-velocity variants (truth: the keyword rules).
TEST_F(SedTrans, SortingAndMixingVariants) {
    struct Case {
        const char* what;
        std::function<void(test::SedPlan&)> edit;
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"Exner 5, weights 0.3 and 0.7, no partitioning", [](test::SedPlan& p) {
             p.set_text("/Sediment", "Sorting Method", "Exner 5");
             p.set_real(plan_mixing, "Exchange Inc Bed Fraction", 0.3f);
             p.set_real(plan_mixing, "Exchange Inc Active Fraction", 0.7f);
             p.set_real(plan_mixing, "Capacity Partitioning Method", 0.0f);
         },
         [] {
             EXPECT_TRUE(sed_con.is_thomas && sed_con.is_sort_ex5_b && !sed_con.is_copeland);
             EXPECT_EQ(sed_con.exch_bed_frac, 0.3f);
             EXPECT_FALSE(is_capacity_with_load);
             EXPECT_EQ(capacity_with_bed_frac, 1.0f);
         }},
        {"Eulerian, no weights, percentage missing", [](test::SedPlan& p) {
             p.set_text("/Sediment", "Sorting Method", "Eulerian Multi-Layer");
             p.set_real(plan_mixing, "Copeland Option", 0.0f);
             p.drop(std::string(plan_mixing) + "|Exchange Inc Bed Fraction");
             p.drop(std::string(plan_mixing) + "|Exchange Inc Active Fraction");
             p.drop(std::string(plan_mixing) + "|Capacity Percentage");
         },
         [] {
             EXPECT_TRUE(sed_con.is_copeland);
             EXPECT_FALSE(sed_con.is_copeland_option);  // cleared, and never read for this method
             EXPECT_EQ(sed_con.exch_bed_frac, 0.0f);
             EXPECT_TRUE(is_capacity_with_load);
             EXPECT_EQ(capacity_with_bed_frac, 1.0f);  // a missing percentage keeps all with the bed
             EXPECT_EQ(capacity_with_load_frac, 0.0f);
         }},
        {"Active Layer, d90, other cohesive text", [](test::SedPlan& p) {
             p.set_text("/Sediment", "Sorting Method", "Active Layer");
             p.set_text(plan_mixing, "Active Layer Method", "d90");
             p.set_text(plan_coh, "Cohesive Method", "None");
             p.drop(std::string(plan_coh) + "/Global Parameters");
             p.set_text("/Sediment", "Fall Velocity Method", "van Rijn");
         },
         [] {
             EXPECT_TRUE(sed_con.is_active_layer && sed_con.is_sort_active_b);
             EXPECT_TRUE(sed_con.is_active_d90 && !sed_con.is_active_x_d90);
             EXPECT_FALSE(sed_i_a(1).is_cohesive_set);
             EXPECT_EQ(sed_i_a(1).fall_vel_method, 0);
         }},
        {"shape factor attribute 0, missing multiplier", [](test::SedPlan& p) {
             p.set_real(plan_mixing, "Shape Factor", 0.0f);
             p.drop(std::string(plan_mixing) + "|Active Multiplier");
             p.set_text("/Sediment", "Fall Velocity Method", "Dietrich");
         },
         [] {
             EXPECT_EQ(sed_i_a(1).shape_factor, 0.6f);
             EXPECT_TRUE(sed_con.is_active_x_d90);
             EXPECT_EQ(sed_con.active_mult, 0.0f);
             EXPECT_EQ(sed_i_a(1).fall_vel_method, 5);
         }},
        {"no shape factor attribute", [](test::SedPlan& p) { p.drop(std::string(plan_mixing) + "|Shape Factor"); },
         [] { EXPECT_GE(sed_i_a(1).shape_factor, 1e38f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        SetUp();
        c.edit(plan);
        write();
        read();
        c.check();
    }
}

// Bad plan files: the HDF error lines, a line naming the object, the failure ending.
TEST_F(SedTrans, BadPlanFilesStopWithTheHdfLines) {
    struct Case {
        const char* what;
        std::function<void(test::SedPlan&, job_c&)> edit;
        const char* names;  // text the third line holds
    };
    const std::string coef = std::string(plan_calib) + "/Coefficents";
    const std::vector<Case> cases{
        {"no Coefficents", [&](test::SedPlan& p, job_c&) { p.drop(coef); }, "Coefficents"},
        {"no Cohesive Parameters", [](test::SedPlan& p, job_c&) { p.drop(plan_coh); }, "Cohesive Parameters"},
        {"no Sediment", [](test::SedPlan& p, job_c&) { p.drop("/Sediment"); }, "Sediment"},
        {"steady run without Time Window",
         [](test::SedPlan& p, job_c& j) {
             j.is_steady = true;
             p.drop("/Plan Data/Plan Information|Time Window");
         },
         "Time Window"},
        {"19 grain classes",
         [](test::SedPlan& p, job_c&) {
             p.set_dataset("/Sediment/Grain Class Data/Grain Class Bounds", {19, 3}, std::vector<float>(57, 1.0f));
         },
         "Grain Class Bounds"},
        {"Settling Depth of 21", [](test::SedPlan& p,
                                    job_c&) { p.set_dataset("/Sediment/Grain Class Data/Settling Depth", {21}, std::vector<float>(21, 1.0f)); },
         "Settling Depth"},
        {"calibrated Ackers-White without AW",
         [](test::SedPlan& p, job_c&) { p.set_text("/Sediment", "Transport Function", "Ackers-White"); }, "AW"},
        {"JOV6 without Global Parameters",
         [](test::SedPlan& p, job_c&) { p.drop(std::string(plan_coh) + "/Global Parameters"); }, "Global Parameters"},
        {"capacity percentage 150",
         [](test::SedPlan& p, job_c&) { p.set_real(plan_mixing, "Capacity Percentage", 150.0f); },
         "Capacity Percentage"},
        // Per-section datasets: one row per cross-section node (none here), stated widths.
        {"Bottom with a row more than sections",
         [](test::SedPlan& p, job_c&) { p.set_dataset("/Sediment/Sediment Control Volume/Bottom", {1, 2}, {1, 2}); },
         "Bottom"},
        {"Movable Bed Limits of 14 columns",
         [](test::SedPlan& p, job_c&) { p.set_dataset("/Sediment/Sediment Control Volume/Movable Bed Limits", {0, 14}, {}); },
         "Movable Bed Limits"},
        {"Movable Bed Limits of 3 columns",
         [](test::SedPlan& p, job_c&) { p.set_dataset("/Sediment/Sediment Control Volume/Movable Bed Limits", {0, 3}, {}); },
         "Movable Bed Limits"},
        {"Properties of 3 columns",
         [](test::SedPlan& p, job_c&) { p.set_dataset("/Sediment/Options/Bed Change/XS Specific/Properties", {0, 3}, {}); },
         "Properties"},
        {"no Pass Through", [](test::SedPlan& p, job_c&) { p.drop("/Sediment/XS Parameters/Pass Through"); },
         "Pass Through"},
        {"no Base Cohesive", [](test::SedPlan& p, job_c&) { p.drop("/Sediment/Bed Gradation Data/Base Cohesive"); },
         "Base Cohesive"},
        // A transport-function keyword the run does not compute (it went on with none).
        {"lower-case transport function",
         [](test::SedPlan& p, job_c&) { p.set_text("/Sediment", "Transport Function", "yang"); },
         "\"/Sediment\" attribute \"Transport Function\" of "},
        {"unknown transport function",
         [](test::SedPlan& p, job_c&) { p.set_text("/Sediment", "Transport Function", "Einstein"); },
         " is \"Einstein\"; one of \"Ackers-White\", \"Engelund-Hansen\", \"Laursen (Copeland)\", \"Meyer Peter Muller\", "
         "\"Toffaleti\", \"MPM-Toffaleti\", \"Yang\", \"Wilcock-Crowe\""},
        {"empty transport function", [](test::SedPlan& p, job_c&) { p.set_text("/Sediment", "Transport Function", ""); },
         " is \"\"; one of "},
        {"no transport function", [](test::SedPlan& p, job_c&) { p.drop("/Sediment|Transport Function"); },
         "Transport Function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        SetUp();
        c.edit(plan, job);
        write();
        const std::string out = read_stops();
        EXPECT_EQ(out.rfind(hdf_lines, 0), 0u) << out;
        const std::size_t third = out.find('\n', hdf_lines.size());
        const std::string line3 = out.substr(hdf_lines.size(), third - hdf_lines.size() + 1);
        EXPECT_NE(line3.find(c.names), std::string::npos) << out;
        EXPECT_NE(out.find(failure_ending), std::string::npos) << out;
    }
}

// Bad run-file records: the three sediment lines, a line naming the file and line, the
// failure ending.
TEST_F(SedTrans, BadRunFileRecordsStopWithTheSedimentLines) {
    struct Case {
        const char* what;
        std::function<void(SedRecords&)> edit;
        std::size_t first_n;  // records written
        const char* names;    // text of the fourth line
    };
    const std::vector<Case> cases{
        {"letter in option record 1", [](SedRecords& r) { r.r[0].replace(8, 8, "      1x"); }, 1000, "plan.x01"},
        {"file ends in the option records", [](SedRecords&) {}, 3, "plan.x01"},
        {"location beyond the nodes", [](SedRecords& r) { r.r[10] = i8(9); }, 1000, "node 9"},
        {"more locations than lines", [](SedRecords& r) { r.r[8].replace(96, 8, i8(50)); }, 1000, "50 store-output"},
        {"more roughness ranges than the file holds",
         [](SedRecords& r) { r.r[0].replace(48, 8, f8("99999.")); }, 1000, "99999 bed-roughness"},
        // each bed update of an increment runs this many exchange sub-steps per section
        {"99999999 sorting sub-steps", [](SedRecords& r) { r.r[0].replace(0, 8, "99999999"); }, 1000,
         "line 1: the number of sorting sub-steps is 99999999; at most 1000 are allowed"},
        {"1001 sorting sub-steps", [](SedRecords& r) { r.r[0].replace(0, 8, i8(1001)); }, 1000,
         "sorting sub-steps is 1001"},
        // The hydraulics averaging of records 6 to 8: counts of sections, codes and weights,
        // the weights of each window position summing to 1.
        {"negative averaging count", [](SedRecords& r) { r.r[5].replace(0, 8, i8(-3)); }, 1000,
         "line 6: the number of upstream sections of the hydraulics averaging is -3; a count from 0 to 5"},
        {"averaging count beyond the nodes", [](SedRecords& r) { r.r[5].replace(8, 8, "99999999"); }, 1000,
         "line 6: the number of downstream sections of the hydraulics averaging is 99999999"},
        {"negative weight", [](SedRecords& r) { r.r[5].replace(16, 8, f8("-0.25")); }, 1000,
         "line 6: the upstream weight of the hydraulics averaging is -0.25; a number from 0 to 1"},
        {"weights summing to 2", [](SedRecords& r) { r.r[5].replace(24, 16, f8("1.") + f8("1.")); }, 1000,
         "line 6: the weights of the hydraulics averaging of an inner section (upstream, main, downstream) sum to 2;"},
        {"first-section code 7", [](SedRecords& r) { r.r[6].replace(0, 8, i8(7)); }, 1000,
         "line 7: the first-section code of the hydraulics averaging is 7; 0 or 1 is expected"},
        {"first-section weights summing to 0.5",
         [](SedRecords& r) { r.r[6] = i8(1) + f8("0.25") + f8("0.25"); }, 1000,
         "line 7: the weights of the hydraulics averaging of the first section (main, downstream) sum to 0.5;"},
        {"last-section weight above 1", [](SedRecords& r) { r.r[7] = i8(1) + f8("2.") + f8("0.4"); }, 1000,
         "line 8: the last-section main weight of the hydraulics averaging is 2; a number from 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        SetUp();
        c.edit(rec);
        write(c.first_n);
        const std::string out = test::host(read_stops());
        EXPECT_EQ(out.rfind(sed_lines, 0), 0u) << out;
        const std::string line4 = out.substr(sed_lines.size(), out.find('\n', sed_lines.size()) - sed_lines.size());
        EXPECT_NE(line4.find(c.names), std::string::npos) << out;
        EXPECT_NE(out.find(failure_ending), std::string::npos) << out;
    }
}

// Load records that cannot be used: the three sediment lines and a line naming the file
// and the load; an end of file before the marker line is the input layer's error.
// A row of a rating-curve table: flow, load, classes 3 and 4 (the other classes 0).
std::string rc_row(const char* q, const char* load, const char* c3, const char* c4) {
    std::string r = f8(q) + f8(load);
    for (int k = 1; k <= 20; ++k) r += f8(k == 3 ? c3 : (k == 4 ? c4 : "0."));
    return r;
}

TEST_F(SedTrans, BadLoadRecordsStop) {
    struct Case {
        const char* what;
        std::vector<std::string> loads;  // records after the load count
        int count;
        const char* names;  // text of the fourth line
    };
    const std::string rc2 = i8(2) + "      RC";
    const std::string no_rows = i8(0) + i8(0);
    const std::vector<Case> cases{
        {"junction beyond the model", {i8(7) + "J_Thresh" + i8(25)}, 1, "junction 7"},
        {"node beyond the model", {i8(9) + "      RC", no_rows}, 1, "node 9"},
        {"a fifth lateral load", {rc2, no_rows, rc2, no_rows, rc2, no_rows, rc2, no_rows, rc2, no_rows}, 5, "fifth"},
        {"21 class rows", {i8(2) + "  QVX_GC", i8(21)}, 1, "21 class rows"},
        {"class 25", {i8(2) + "  QVX_GC", i8(1), i8(25), ""}, 1, "grain class 25"},
        {"more loads than lines", {}, 99, "99 load records"},
        {"more table rows than lines", {rc2, i8(50) + i8(0)}, 1, "50 table rows"},
        // A kind the run does not compute (the load was dropped).
        {"unknown load kind", {i8(2) + "   RATIN", no_rows}, 1,
         "load 1 has the kind \"   RATIN\"; one of RC, TS, TSGC, EQ, QVX_GC, LW_Div, J_GC_Div, Q_Wtd or J_Thresh"},
        {"lower-case load kind", {i8(2) + "      rc", no_rows}, 1, "load 1 has the kind \"      rc\""},
        // A rating curve's class fractions share its load out whole (200.8 times it was taken).
        {"rating-curve fractions summing to 200.8",
         {rc2, i8(2) + i8(0), rc_row("10.", "5.", "200.", "0.8"), rc_row("100.", "50.", "0.5", "0.5")}, 1,
         "load 1 (RC) table row 1: the class fractions of its load sum to 200.8; they must sum to 1"},
        {"rating-curve fractions summing to 0.9",
         {rc2, i8(2) + i8(0), rc_row("10.", "5.", "0.5", "0.5"), rc_row("100.", "50.", "0.5", "0.4")}, 1,
         "load 1 (RC) table row 2: the class fractions of its load sum to 0.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_model_state();
        SetUp();
        job.num_node = 5;
        for (int k = 1; k <= 5; ++k) mod_data::node_a(k).node_type = 5;  // no cross-section rows to read
        rec.r[8].replace(96, 8, i8(0));  // no store output (its lines are passed over before the marker)
        rec.r[15] = i8(c.count);
        rec.r.insert(rec.r.end(), c.loads.begin(), c.loads.end());
        write();
        const std::string out = test::host(read_stops());
        EXPECT_EQ(out.rfind(sed_lines, 0), 0u) << out;
        const std::string line4 = out.substr(sed_lines.size(), out.find('\n', sed_lines.size()) - sed_lines.size());
        EXPECT_NE(line4.find(c.names), std::string::npos) << out;
        EXPECT_NE(out.find(failure_ending), std::string::npos) << out;
    }
    // No marker line: the end-of-file error naming the file, without the sediment lines.
    reset_model_state();
    SetUp();
    rec.r.resize(12);
    write();
    const std::string out = read_stops();
    EXPECT_EQ(out.find("An error occurred while reading sediment data"), std::string::npos) << out;
    EXPECT_NE(out.find("plan.x01"), std::string::npos) << out;
}

// Loads of a quasi-unsteady run: per-profile values, junction splits, an equilibrium load.
TEST_F(SedTrans, LoadRecordsOfAQuasiUnsteadyRun) {
    job.num_node = 5;
    job.num_prof = 3;
    for (int k = 1; k <= 5; ++k) mod_data::node_a(k).node_type = 5;
    rec.r[8].replace(96, 8, i8(0));
    std::string frac;
    for (int k = 1; k <= 20; ++k) frac += f8(k == 3 ? "1." : "0.");
    rec.r[15] = i8(5);
    rec.r.insert(rec.r.end(), {
        i8(1) + "J_Thresh" + i8(25),
        i8(1) + "   Q_Wtd",
        i8(1) + "J_GC_Div", i8(1) + i8(1), f8("5.") + f8("1.") + frac,
        i8(3) + "    TSGC", f8("1.") + f8("2.") + f8("3."), i8(1) + i8(0), f8("40.") + frac,
        i8(4) + "  QVX_GC", i8(1), i8(12), f8("4.") + f8("5.") + f8("6."),
        // three flow profiles: durations, increments (the last above its duration), temperatures
        f8("24.") + f8("10.") + f8("10."),
        f8("24.") + f8("4.") + f8("12."),
        f8("60.") + f8("61.") + f8("62."),
    });
    write();
    read();
    // Profiles (truth: counts 1, trunc(1 + 2.5) = 3, trunc(3 + 1) = 4).
    EXPECT_EQ(sed_con.num_prof, 3);
    EXPECT_EQ(sed_con.prof_dur_a(2), 10.0f);
    EXPECT_EQ(sed_con.prof_inc_a(2), 4.0f);
    EXPECT_EQ(sed_con.prof_inc_a(3), 10.0f);
    EXPECT_EQ(num_sed_comp_steps, 4);
    EXPECT_EQ(sed_con.temp_a(3), 62.0f);
    EXPECT_EQ(sed_i_a(1).temperature, 55.0f);
    EXPECT_EQ(unit_wt_water, 62.4f);
    EXPECT_EQ(sed_i_a(2).depth_method, 1);  // set 2 is a copy of set 1
    EXPECT_FALSE(is_any_dredge_block);  // the file ends before the dredging count
    const sed_junction& j = sed_junction_a(1);
    EXPECT_TRUE(j.is_thresh && j.is_q_wtd && j.is_gc_div && j.is_gc_load);
    EXPECT_EQ(j.threshold, 25);
    EXPECT_EQ(j.i_load, 3);
    EXPECT_TRUE(sed_load_a(1).is_junc_thresh && sed_load_a(1).is_junc_div);
    EXPECT_EQ(sed_load_a(3).rat_q_a(1), 5.0f);
    EXPECT_FALSE(sed_load_a(3).is_rat2);  // no second table for a junction load
    const sed_load& t = sed_load_a(4);
    EXPECT_TRUE(t.is_ts && t.is_by_profile && !t.is_time_series);
    ASSERT_EQ(t.num_prof_load, 3);
    EXPECT_EQ(t.prof_load_a(3), 3.0f);
    ASSERT_EQ(t.num_rat, 1);
    EXPECT_EQ(t.rat_q_a(1), 0.0f);  // a per-profile table has no flow column
    EXPECT_EQ(t.rat_load_a(1), 40.0f);
    EXPECT_EQ(t.rat_grad_a(1, 3), 1.0f);
    EXPECT_FALSE(t.is_rat2);  // method 0
    const sed_load& q = sed_load_a(5);
    EXPECT_EQ(q.i_class_a(1), 12);
    EXPECT_EQ(q.prof_grain_load_a(1, 2), 5.0f);
    EXPECT_EQ(sed_con.class_first, 3);
    EXPECT_EQ(sed_con.class_last, 12);
    EXPECT_EQ(sed_xs_a(3).num_lat_load, 1);
    EXPECT_EQ(sed_xs_a(4).lat_load_a(1), 5);
}

// Dredging events: dates, flag line, reintroduction, dredged sections by method code,
// node entries, a block record (truth: the layout and the method-code table).
TEST_F(SedTrans, DredgingEventsAndBankOptions) {
    mod_data::chst_l_a = Array1<float>{0, 50, 50, 50, 50};
    mod_data::chst_r_a = Array1<float>{0, 150, 150, 150, 150};
    mod_data::node_a(1).node_name = "Template        ";
    rec.r.insert(rec.r.end(), {
        i8(3),  // events
        "       T", "label", i8(1) + i8(0), i8(1), i8(2) + f8("100.") + f8("40.") + f8("95.") + f8("96."),
        "       F", "06MAR2001 0630", "label", i8(2) + i8(1), i8(3) + f8("50.") + i8(0), i8(2),
        i8(2) + f8("7.") + f8("40.") + f8("94.") + f8("0."), i8(4) + f8("10.") + f8("30.") + f8("94.") + f8("0."),
        "       F", "05MAR2001 120006MAR2001 0000", "label", i8(5) + i8(0), i8(1), i8(2) + f8("10.") + f8("30.") + f8("500."),
        "Bank data", i8(0) + i8(1) + i8(0) + i8(100) + i8(1) + f8("20.") + i8(0) + i8(0) + i8(0) + i8(0) + i8(1),
    });
    write();
    read();
    ASSERT_EQ(num_of_dredge, 3);
    EXPECT_TRUE(is_dredge && is_dredge_only && !is_block);
    // Event 1: no dates, method 1: region 100 -/+ 20, an elevation target.
    const sed_dredge& a = sed_dredge_a(1);
    EXPECT_TRUE(a.is_no_dates && a.is_dredge && !a.is_reintro);
    EXPECT_EQ(a.sta_l_a(1), 80.0f);
    EXPECT_EQ(a.sta_r_a(1), 120.0f);
    EXPECT_EQ(a.el_target_a(1), 95.0f);
    EXPECT_TRUE(a.is_el_target && !a.is_amount_target);
    EXPECT_EQ(a.val5_a(1), 96.0f);
    // Event 2: start 06MAR2001 06:30, the run starts 05MAR2001 13:45: 16.75 h; a blank end
    // date: no end. Method 2 centred on the bank
    // stations (100), whatever X says; reintroduction of 50 % at node 3, third value 20.
    const sed_dredge& b = sed_dredge_a(2);
    EXPECT_FALSE(b.is_no_dates);
    EXPECT_FALSE(b.is_time_end);
    EXPECT_EQ(b.time_start, static_cast<float>(iymdjl(2001, 3, 6)) * 24.0f + 6.5f -
                                (static_cast<float>(iymdjl(2001, 3, 5)) * 24.0f + 13.75f));
    EXPECT_TRUE(b.is_reintro);
    EXPECT_EQ(b.node_reintro, 3);
    EXPECT_EQ(b.frac_reintro, 0.5f);
    EXPECT_EQ(b.num_reintro, 20);
    EXPECT_TRUE(sed_dredge_extra_a(3).mass_a.allocated());
    ASSERT_EQ(b.num_time, 2);
    EXPECT_EQ(b.sta_l_a(1), 80.0f);
    EXPECT_EQ(b.sta_r_a(1), 120.0f);
    EXPECT_EQ(b.node_a(2), 4);
    // Event 3: method 5: stations as read, an amount, the uniform-depth switch; end date.
    const sed_dredge& c = sed_dredge_a(3);
    EXPECT_TRUE(c.is_time_end);
    EXPECT_EQ(c.time_end - c.time_start, 12.0f);
    EXPECT_TRUE(c.is_amount_target && c.is_method_5_6);
    EXPECT_EQ(c.amount_a(1), 500.0f);
    EXPECT_EQ(c.sta_r_a(1), 30.0f);
    // Node 2 is dredged by events 1, 2 and 3; its entries copy the events.
    const sed_node_dredge& n2 = sed_node_dredge_a(2);
    EXPECT_EQ(n2.num_event, 3);
    EXPECT_TRUE(n2.is_dredged && n2.is_template);
    EXPECT_EQ(n2.ev_a(3).amount_step, 500.0f);
    EXPECT_EQ(n2.ev_a(3).i_event, 3);
    EXPECT_TRUE(n2.ev_a(3).is_method_5_6);
    EXPECT_GE(n2.ev_a(1).result, 1e38f);
    EXPECT_TRUE(n2.ev_a(1).is_no_dates);
    EXPECT_FALSE(sed_node_dredge_a(5).is_dredged);
    // The bank options: no bank section.
    EXPECT_EQ(mod_sed_bank::num_sed_bank, 0);
    // A dredged node that is not a cross section.
    reset_model_state();
    SetUp();
    mod_data::node_a(4).node_type = 6;
    rec.r.insert(rec.r.end(), {i8(1), "       T", "label", i8(0) + i8(0), i8(1), i8(4) + f8("1.") + f8("2.") + f8("3.")});
    write();
    const std::string out = test::host(read_stops());
    EXPECT_EQ(out.rfind(sed_lines, 0), 0u) << out;
    EXPECT_NE(out.find("names node 4"), std::string::npos) << out;
}

// A run file that ends right after the option records: the plan goes on without sediment.
TEST_F(SedTrans, EndOfFileBeforeTheOutputRequestsLeavesNoSediment) {
    write(8);
    read();
    EXPECT_FALSE(job.is_sed);
    EXPECT_FALSE(job.is_sed_transport);
    EXPECT_TRUE(is_no_sed);
    EXPECT_EQ(sed_con.qw_step_interval, 0);
    EXPECT_FALSE(sed_qvx_out_con.is_qvx_out);
    EXPECT_EQ(sed_con.num_class, 0);
}

// A run file that ends at the label line: the grain classes are not read, the closing
// summary still runs (class 20 alone, a sand class).
TEST_F(SedTrans, EndOfFileAtTheLabelLineRunsTheSummary) {
    write(11);
    read();
    EXPECT_TRUE(job.is_sed_transport);
    EXPECT_FALSE(is_no_sed);
    EXPECT_EQ(sed_con.class_first, 20);
    EXPECT_EQ(sed_con.class_last, 20);
    EXPECT_EQ(sed_con.num_class, 1);
    EXPECT_TRUE(is_sand_a(20));
    EXPECT_TRUE(class_size_a(7) == sed_class_size_initial()(7));  // not read
    EXPECT_EQ(sed_qvx_out_con.num_loc, 2);
}

// A steady run takes its start from "Time Window".
TEST_F(SedTrans, SteadyRunStartFromTheTimeWindow) {
    job.is_steady = true;
    write();
    read();
    EXPECT_EQ(mod_time::date_start.substr(0, 9), "01JAN2000");
    EXPECT_EQ(rtrim(mod_time::date_start), "01JAN2000");
    EXPECT_EQ(mod_time::ch_time_start, "0230");
}

// A plan without 1D cross sections reads only the run-wide options, with its own rules.
TEST_F(SedTrans, PlanWithoutCrossSections) {
    mod_data::is_no_1d_xsec = true;
    plan.drop("/Sediment/Bed Gradation Data");
    plan.drop("/Plan Data");
    plan.drop("/Sediment/Grain Class Data/Density Data");
    plan.set_text("/Sediment", "Transport Function", "Toffaleti");
    plan.set_real(plan_calib, "Toff FV Limit", 1.0f);
    unit_weight_lbs_a(3) = 77.0f;
    write(0);
    read();
    const sed_i& s = sed_i_a(1);
    EXPECT_TRUE(s.is_toff && s.is_toff_only);
    EXPECT_FALSE(s.is_toff_fv_limit);  // this route needs a value below -0.5
    EXPECT_EQ(unit_weight_lbs_a(3), 77.0f);  // "Density Data" is not read
    EXPECT_EQ(class_size_a(7).mean, static_cast<float>(static_cast<double>(0.177f) * 0.00328084));
    EXPECT_FALSE(sed_con.is_copeland || sed_con.is_thomas || sed_con.is_active_layer);
    EXPECT_EQ(sed_con.exch_bed_frac, 0.0f);
    EXPECT_TRUE(s.is_cohesive_jov6);
    EXPECT_EQ(s.krone_shear, 0.1f);
    EXPECT_EQ(s.fall_vel_method, 2);
    EXPECT_EQ(s.temperature, 55.0f);
    EXPECT_EQ(s.depth_method, 1);
    EXPECT_TRUE(s.is_all_classes);
    EXPECT_EQ(s.shape_factor, 1.0f);
    EXPECT_EQ(unit_wt_water, 62.4f);
    EXPECT_EQ(sed_con.temp_a(1), 55.0f);
    EXPECT_EQ(sed_con.class_first, 20);
    EXPECT_EQ(sed_con.class_last, 20);
    EXPECT_EQ(sed_con.num_class, 1);
    EXPECT_TRUE(is_sand_a(20) && !is_any_cohesive);
    EXPECT_TRUE(mod_hdf_output::is_use_hdf5 && mod_hdf_output::is_use_hdf5_sed);
    EXPECT_FALSE(is_binary_output || sed_qvx_out_con.is_qvx_out);
    EXPECT_EQ(job.w24, 0);  // the set count is left alone
    EXPECT_FALSE(is_sed_sta_movable);
    // Wilcock-Crowe calibrated: the coefficient stays undefined on this route.
    reset_model_state();
    SetUp();
    mod_data::is_no_1d_xsec = true;
    plan.set_text("/Sediment", "Transport Function", "Wilcock-Crowe");
    plan.add_group(std::string(plan_calib) + "/Coefficents/WC");
    write(0);
    read();
    EXPECT_TRUE(sed_i_a(1).is_wilcock);
    EXPECT_GE(sed_con.wc_coef, 1e38f);
    // Without "Ratios" the route stops with the HDF lines.
    reset_model_state();
    SetUp();
    mod_data::is_no_1d_xsec = true;
    plan.drop(std::string(plan_calib) + "/Ratios");
    write(0);
    const std::string out = read_stops();
    EXPECT_EQ(out.rfind(hdf_lines, 0), 0u) << out;
}

}  // namespace
}  // namespace wep
