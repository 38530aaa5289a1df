// Sediment results in the HDF5 result file: the dataset list of each output level against
// the catalogue written out here from the dataset tables, the four string attributes, the
// unit words of US customary, metric and volume results, one row per output time read
// back through the HDF5 library, the station-elevation lines, the packing of a section in
// output units (hand-computed values), and the failure of the station-elevation output.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "../output/h5_readback.h"
#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "output/hdf_blocks.h"
#include "output/hdf_file.h"
#include "output/hdf_output.h"
#include "state/mod_sed.h"
#include "sediment/sed_results.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_hdf_sed.h"
#include "state/mod_time.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_clip.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;

// Dataset paths are made by adding "/" and a name to these two groups. Block 1 is "Sediment" and
// ends in "Cross Sections"; block 2 is "Sediment SE" and ends in "Cross Section SE". Both the
// block name and the last group differ.
const std::string xs_group = "/Results/Sediment/Output Blocks/Sediment/Sediment Time Series/Cross Sections";
const std::string se_group = "/Results/Sediment/Output Blocks/Sediment SE/Sediment Time Series/Cross Section SE";

// Three cross-section nodes with two-point ground lines, a quasi-unsteady sediment job.
void three_section_model(bool metric) {
    // The model lives in namespace-level state, so it is cleared before anything is set. A test
    // that calls this function twice gets a fresh model the second time, and whatever it had
    // changed in mod_data, mod_sed or the HDF settings has to be set again.
    reset_model_state();
    mod_data::is_metric = metric;
    // The factors have to agree with is_metric, since the flag and the factors are separate state.
    // The metric tests check numbers converted with them, such as 10 ft giving 3.048 m.
    mod_data::set_unit_factors(metric);
    mod_data::node_a.allocate(3);
    const char* rs[3] = {"300", "200.5", "100"};
    // Storage is made from the outside in: the sections first, then one line for each section,
    // then that line's points. The assignments to l.sta_a and l.el_a below need all three.
    mod_data::md_init_se_data(3);
    for (int k = 1; k <= 3; ++k) {
        node& n = mod_data::node_a(k);
        n.node_type = 1;
        n.nxs = k;
        n.river_name = fit("Big River", 16);
        n.reach_name = fit("Main", 16);
        n.rs_text = fit(rs[k - 1], 8);
        mod_data::md_init_se_data_line(k, 1);
        mod_data::md_init_se_data_points(k, 1, k + 1);
        se_data_line& l = mod_data::se_data_a(k).line_a(1);
        // Section k has k + 1 points, so the lines hold 2, 3 and 4 points, 9 in all. Point p lies
        // at station 10 p and elevation 100 + k + 0.5 p; point 1 of section 2 is (10, 102.5). The
        // differing lengths let a test tell a wrong start or count in the info dataset.
        l.num = k + 1;
        for (int p = 1; p <= k + 1; ++p) {
            l.sta_a(p) = 10.0f * p;
            l.el_a(p) = 100.0f + k + 0.5f * p;
        }
    }
    // Nodes and computation sections map one to one, both ways, so column i of a result row,
    // section i of a buffer and node i are the same place throughout these tests.
    mod_ibc::node2ics.allocate(3);
    mod_ibc::ics2node.allocate(3);
    mod_ibc::num_of_ics = 3;
    for (int k = 1; k <= 3; ++k) mod_ibc::node2ics(k) = mod_ibc::ics2node(k) = k;
    job_c& job = mod_data::job_c_sav;
    job = job_c{};
    // These flags select the quasi-unsteady path. With is_quasi_steady_sed set, the
    // station-elevation stamp comes from hdf_c.ch_stamp; UnsteadySedimentStampFromTheClock clears
    // the flag to get the stamp from the sediment clock instead.
    job.is_sed = job.is_quasi_steady_sed = job.is_steady = true;
    job.num_node = 3;
    job.num_xs = 3;
    sed_con_rec& s = mod_sed::sed_con;
    // Class numbers start at 3 on purpose, so that a class number and its buffer column differ:
    // column = class - class_first + 1, giving class 3 column 1 and class 4 column 2. The total
    // over the classes goes in column num_class + 1 = 3.
    s.class_first = 3;
    s.class_last = 4;
    s.num_class = 2;
    // Asks for the second output block, the station-elevation lines. Without it only one block is
    // registered, as RegistrationOfTheSedimentBlock checks.
    s.is_se_output = true;
    s.year_start = 2000;
    s.month_start = 1;
    s.day_start = 1;
    ho::is_use_hdf5 = ho::is_use_hdf5_sed = true;
    // One weight for all twenty classes keeps the volume conversion easy to do by hand: 93 tons /
    // 0.0465 tons per cubic foot = 2000 cubic feet, whichever class the mass belongs to.
    for (int k = 1; k <= 20; ++k) mod_sed::unit_weight_tons_a(k) = 0.0465f;
}

// The block table and the result file, laid out.
std::string lay_out(const test::TempDir& dir) {
    // three_section_model replaces the job record with an empty one, so the writers have to be
    // attached again after it, and before jobinit_hdf is given the job.
    mod_data::job_c_sav.sed_results = &sed_results_writers();
    jobinit_hdf(mod_data::job_c_sav, ho::hdf_c);
    // a quasi-unsteady run opens the plan file and lays out its blocks in one call
    const std::string path = dir.file("plan.p01.tmp.hdf");
    // An empty but valid HDF5 file is created and closed at once. The open below, with overwrite
    // switched off, then meets an existing file and adds its groups to it.
    H5Fclose(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    file_set::names.hdf_filename = fit(path, 512);
    file_set::is_hdf5_file_overwrite = false;
    hdf_call_open_file("WEP");
    // The file is still open on return. The tests that read it call hdf_call_close first and only
    // then open the path with test::h5file.
    return path;
}

// Gives the link names directly inside a group, sorted, without going into subgroups. A group that
// can't be opened is recorded as a test failure and gives an empty list, so the comparison that
// follows fails too instead of crashing.
std::vector<std::string> members(const test::h5file& f, const std::string& group) {
    std::vector<std::string> out;
    const hid_t g = H5Gopen2(f.id, group.c_str(), H5P_DEFAULT);
    EXPECT_GE(g, 0) << group;
    if (g < 0) return out;
    // Native order is whatever is fastest for the library and promises no sequence, which is why
    // the names are sorted afterwards. The null index pointer starts the walk at the first link.
    H5Literate(
        g, H5_INDEX_NAME, H5_ITER_NATIVE, nullptr,
        [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
            // The callback has to be a plain C function pointer, so the lambda captures nothing
            // and reaches the vector through the untyped data argument.
            static_cast<std::vector<std::string>*>(data)->push_back(name);
            // Zero tells the library to go on to the next link; a positive or negative value would
            // end the walk early and cut the list short.
            return 0;
        },
        &out);
    // An HDF5 file stays open underneath while an identifier into it is open, so the group has to
    // be released here and not left to the reader object.
    H5Gclose(g);
    std::sort(out.begin(), out.end());
    return out;
}

// Lets expected lists be written in the order of the tables and still compare with members().
// Duplicates are kept, so a name listed twice by mistake makes the comparison fail.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The "Keywords" attribute holds fixed-width strings of 32 characters, so an expected word has to
// be padded to the same width before it is compared.
std::string pad32(const std::string& s) { return fit(s, 32); }

// Sets the switches through their addresses. A switch that isn't listed keeps its value, so one
// added to sed_out_switch has to be added here as well, and its datasets to
// full_catalogue_thomas_bank, before the full-catalogue tests cover it.
void all_switches_on(sed_out_switch& o) {
    for (bool* b : {&o.is_hdf_frac_move,
                    &o.is_hdf_area_inside_move,
                    &o.is_hdf_area_conv_move,
                    &o.is_hdf_area_total,
                    &o.is_hdf_wsel,
                    &o.is_hdf_obs,
                    &o.is_hdf_bottom_delta,
                    &o.is_hdf_shear_stress,
                    &o.is_hdf_slope,
                    &o.is_hdf_hyd_rad,
                    &o.is_hdf_mass_out,
                    &o.is_hdf_mass_out_gr,
                    &o.is_hdf_mass_in,
                    &o.is_hdf_mass_in_gr,
                    &o.is_hdf_mass_bed_change_cum,
                    &o.is_hdf_mass_bed_change_cum_move,
                    &o.is_hdf_mass_bed_change_cum_gr,
                    &o.is_hdf_mass_bed_change,
                    &o.is_hdf_mass_bed_change_move,
                    &o.is_hdf_mass_bed_change_gr,
                    &o.is_hdf_mass_out_cum,
                    &o.is_hdf_mass_out_cum_gr,
                    &o.is_hdf_mass_in_cum,
                    &o.is_hdf_mass_in_cum_gr,
                    &o.is_hdf_mass_capacity,
                    &o.is_hdf_mass_capacity_gr,
                    &o.is_hdf_armor_reduction,
                    &o.is_hdf_armor_reduction_gr,
                    &o.is_hdf_fall_vel_gr,
                    &o.is_hdf_fall_vel,
                    &o.is_hdf_froude_ch,
                    &o.is_hdf_shear_vel,
                    &o.is_hdf_eff_bottom,
                    &o.is_hdf_eff_bottom_delta,
                    &o.is_hdf_long_cum_mass_change,
                    &o.is_hdf_long_cum_mass_change_gr,
                    &o.is_hdf_long_cum_mass_mov_lim,
                    &o.is_hdf_long_cum_mass_mov_lim_gr,
                    &o.is_hdf_lat_struc_mass_div,
                    &o.is_hdf_lat_struc_mass_div_gr,
                    &o.is_hdf_concentration,
                    &o.is_hdf_concentration_gr,
                    &o.is_hdf_mann_n_ch,
                    &o.is_hdf_g_toff_zone,
                    &o.is_hdf_g_toff_zone_gr,
                    &o.is_hdf_dredge_cum})
        *b = true;
}

// Every dataset of the catalogue with every switch on, output level 6, Thomas sorting and
// the bank model, mass results, classes 3 and 4 (written out from the dataset tables).
std::vector<std::string> full_catalogue_thomas_bank() {
    // These are the 75 names without a class number or a diameter. Where a variable also exists by
    // class, its entry here is the "All" dataset, the total over the classes.
    std::vector<std::string> v = {"Invert Elevation",
                                  "Invert Change",
                                  "Fraction Moveable",
                                  "Area Inside Moveable",
                                  "Area Conveyance Moveable",
                                  "Area Total",
                                  "Observed Data",
                                  "Mean Effective Invert Elevation",
                                  "Mean Effective Invert Change",
                                  "Mass Out",
                                  "Mass In",
                                  "Mass Out Cum",
                                  "Mass In Cum",
                                  "Mass Bed Change Cum",
                                  "Mass Bed Change",
                                  "Mass Bed Change Cum Move",
                                  "Mass Bed Change Move",
                                  "Mass Capacity",
                                  "Mass Capacity Cum",
                                  "Long. Cum Mass Change",
                                  "Long. Cum Mass Moveable Limit",
                                  "Lat Struc Mass Div",
                                  "Lat Struc Mass Div Cum",
                                  "Mass Cover",
                                  "Thickness Cover",
                                  "Mass Subsurface",
                                  "Thickness Subsurface",
                                  "Mass Inactive",
                                  "Thickness Inactive",
                                  "Reduce Armor Factor",
                                  "Dredged Cum",
                                  "Toff Zone Capacity U",
                                  "Toff Zone Capacity M",
                                  "Toff Zone Capacity L",
                                  "Toff Zone Capacity B",
                                  "Sediment Concentration",
                                  "Fall Velocity",
                                  "Manning's n Channel",
                                  "Froude Number Channel",
                                  "Water Surface",
                                  "Slope",
                                  "Effective Depth",
                                  "Effective Width",
                                  "Shear Velocity",
                                  "Shear Stress",
                                  "Hydraulic Radius",
                                  "Flow",
                                  "Velocity",
                                  "Temperature",
                                  "Moveable Sta L",
                                  "Moveable Sta R",
                                  "Moveable Elv L",
                                  "Moveable Elv R",
                                  "BSTEM L Toe Station",
                                  "BSTEM R Toe Station",
                                  "BSTEM L Top Station",
                                  "BSTEM R Top Station",
                                  "BSTEM L Mass Failure",
                                  "BSTEM R Mass Failure",
                                  "BSTEM L Mass Failure Cum",
                                  "BSTEM R Mass Failure Cum",
                                  "BSTEM L Toe Mass",
                                  "BSTEM R Toe Mass",
                                  "BSTEM L Toe Mass Cum",
                                  "BSTEM R Toe Mass Cum",
                                  "BSTEM L Toe Elevation",
                                  "BSTEM R Toe Elevation",
                                  "BSTEM L Top Elevation",
                                  "BSTEM R Top Elevation",
                                  "BSTEM L Factor of Safety",
                                  "BSTEM R Factor of Safety",
                                  "Ground Water",
                                  "BSTEM Mass",
                                  "BSTEM CumMass",
                                  "BSTEM Long CumMass"};
    // The 25 variables kept by class, once for each class in use, give 50 names such as "Mass Out
    // 3". The suffix is the class number, not the buffer column. The two "Move" bed changes and
    // the thicknesses are missing because they exist only without a class.
    for (const char* g : {"3", "4"})
        for (const char* b : {"BSTEM Mass",
                              "BSTEM CumMass",
                              "BSTEM Long CumMass",
                              "Mass Out",
                              "Mass In",
                              "Mass Bed Change Cum",
                              "Mass Bed Change",
                              "Mass Out Cum",
                              "Mass In Cum",
                              "Mass Capacity",
                              "Mass Capacity Cum",
                              "Long. Cum Mass Change",
                              "Long. Cum Mass Moveable Limit",
                              "Lat Struc Mass Div",
                              "Lat Struc Mass Div Cum",
                              "Mass Cover",
                              "Mass Subsurface",
                              "Mass Inactive",
                              "Reduce Armor Factor",
                              "Toff Zone Capacity U",
                              "Toff Zone Capacity M",
                              "Toff Zone Capacity L",
                              "Toff Zone Capacity B",
                              "Fall Velocity",
                              "Sediment Concentration"})
            v.push_back(std::string(b) + " " + g);
    // Five diameters for three layers give 15 names, which brings the catalogue to 75 + 50 + 15 =
    // 140 datasets.
    for (const char* d : {"d10", "d16", "d50", "d84", "d90"})
        for (const char* w : {" Cover", " Subsurface", " Inactive"}) v.push_back(std::string(d) + w);
    return v;
}

// The reset runs after a test body that left early through an ASSERT as well, so a failed test
// can't pass its model or its HDF state on to the next one.
struct SedResults : ::testing::Test {
    void TearDown() override { reset_model_state(); }
};

// Output level 0 and every switch off: only "Invert Elevation" (part 1 row 1); the
// station-elevation block has no "Cross Sections" group.
TEST_F(SedResults, LevelZeroHasOnlyTheInvertAndTheSeBlockOnlyItsGroup) {
    // Declared first and therefore destroyed last: the reader f, declared further down, goes
    // before the directory that holds its file.
    test::TempDir dir;
    three_section_model(false);
    const std::string path = lay_out(dir);
    // Blocks are numbered from 1: the cross-section block comes first and the station-elevation
    // block second. Later tests rely on this order when they write ob_a(1) or ob_a(2) directly.
    ASSERT_EQ(ho::hdf_c.num_ob, 2);
    EXPECT_EQ(rtrim(ho::ob_a(2).name), "Sediment SE");
    EXPECT_TRUE(ho::ob_a(1).is_sed_xs && !ho::ob_a(1).is_sed_se);
    EXPECT_TRUE(ho::ob_a(2).is_sed_se && !ho::ob_a(2).is_sed_xs);
    EXPECT_EQ(ho::ob_a(1).num_node_norm, 3);
    hdf_call_close();
    test::h5file f(path);
    // The whole member list is compared, not just the one name, so a dataset created although its
    // switch is off would show up here.
    EXPECT_EQ(members(f, xs_group), std::vector<std::string>{"Invert Elevation"});
    const std::string d = xs_group + "/Invert Elevation";
    EXPECT_EQ(f.attr_text(d, "Base Type"), "Invert Elevation");
    EXPECT_EQ(f.attr_text(d, "Grain Class"), "None");
    EXPECT_EQ(f.attr_text(d, "Units"), "Feet");
    EXPECT_EQ(f.attr_strings(d, "Keywords"), (std::vector<std::string>{pad32("Invert"), pad32("Elevation")}));
    EXPECT_EQ(f.dims(d), (std::vector<hsize_t>{1, 3}));  // time dimension starts at one row
    const std::string se_ts = "/Results/Sediment/Output Blocks/Sediment SE/Sediment Time Series";
    EXPECT_TRUE(f.exists(se_group));
    EXPECT_FALSE(f.exists(se_ts + "/Cross Sections"));
    // The opposite check to the one above: neither block may hold the group that belongs to the
    // other.
    EXPECT_FALSE(f.exists("/Results/Sediment/Output Blocks/Sediment/Sediment Time Series/Cross Section SE"));
}

// Every switch on at level 6 with Thomas sorting and the bank model: the dataset list is
// the whole catalogue, and rows of each kind carry the attributes of their table row.
TEST_F(SedResults, FullCatalogueWithItsAttributes) {
    test::TempDir dir;
    three_section_model(false);
    sed_con_rec& s = mod_sed::sed_con;
    // Switches, sorting method, bank model and output level must all be set before lay_out,
    // because the datasets are created there. Setting one of them afterwards would not add a
    // dataset to the file.
    all_switches_on(s.out_a);
    s.is_thomas = true;
    s.is_bank = true;
    mod_sed::qw_sed_log_level = 6;
    const std::string path = lay_out(dir);
    // the block's entries: "All" of a class array at N + 1, the classes at 1..N
    const ob_sed_hdf& e = mod_hdf::ob_hdf_a(1).sed;
    // With two classes the total is entry 2 + 1 = 3, and entries 1 and 2 are classes 3 and 4. An
    // id above 0 means that a dataset was created. Entry 4, just past the total, has to stay 0.
    EXPECT_GT(e.mass_out_id[3], 0);
    EXPECT_GT(e.mass_out_id[1], 0);
    EXPECT_GT(e.mass_out_id[2], 0);
    EXPECT_EQ(e.mass_out_id[4], 0);
    EXPECT_EQ(e.dredge_id, 0);  // never given a dataset
    // An entry that stays 0 doesn't prove that the file lacks such a result: dredge_id is 0, yet
    // "Dredged Cum" is in the catalogue compared below. Go by the dataset names, not by these
    // entries.
    EXPECT_EQ(e.residue_id, 0);
    EXPECT_EQ(e.discharge_id, 0);
    hdf_call_close();
    test::h5file f(path);
    EXPECT_EQ(members(f, xs_group), sorted(full_catalogue_thomas_bank()));
    // What one dataset must carry in its four string attributes. The base is mostly the name
    // without its class number, but not always: "Observed Data" has the base "Invert Change", and
    // "Area Inside Moveable" has "Area Moveable".
    struct row {
        const char* name;
        const char* base;
        const char* grain;
        const char* units;
        std::vector<std::string> keywords;
    };
    // At least one row stands for each kind of result. Watch the pairs that look alike: a capacity
    // is a rate in tons/day while its cumulative form is in tons, and a dataset without a unit
    // stores a single blank, "None" or "fraction" depending on its table row.
    const std::vector<row> rows = {
        {"Observed Data", "Invert Change", "None", "Feet", {"Observed", "Elevation"}},
        {"Area Inside Moveable", "Area Moveable", "None", "sq ft", {"Area Inside", "Moveable"}},
        {"Mass Out Cum", "Mass Out Cum", "All", "tons", {"Mass", "Out"}},
        {"Mass Capacity", "Mass Capacity", "All", "tons/day", {"Mass", "Capacity"}},
        {"Mass Capacity Cum 4", "Mass Capacity Cum", "4", "tons", {"Mass", "Capacity Cum"}},
        {"Mass Out 3", "Mass Out", "3", "tons", {"Mass", "Out"}},
        {"Long. Cum Mass Change 3", "Long. Cum Mass Change", "3", "tons", {"Mass", "Longitudinal", "Change"}},
        {"Manning's n Channel", "Manning's n Channel", "None", " ", {"Manning", "Hydraulics"}},
        {"Froude Number Channel", "Froude Number Channel", "None", " ", {"Froude", "Hydraulics"}},
        {"Slope", "Slope", "None", "ft/ft", {"Slope", "Hydraulics"}},
        {"Shear Stress", "Shear Stress", "None", "lb/sq ft", {"Shear Stress", "Hydraulics"}},
        {"Flow", "Flow", "None", "cfs", {"Flow", "Hydraulics"}},
        {"Temperature", "Temperature", "None", "F", {"Temperature", "Hydraulics"}},
        {"Fall Velocity 4", "Fall Velocity", "4", "ft/s", {"Fall Velocity"}},
        {"Reduce Armor Factor", "Reduce Armor Factor", "All", "fraction", {"Reduce Armor Factor", "Fraction"}},
        {"Toff Zone Capacity M 3", "Toff Zone Capacity M", "3", "tons/day", {"Mass", "Toff Zone Capacity M"}},
        {"Sediment Concentration", "Sediment Concentration", "All", "mg/l", {"Concentration"}},
        {"BSTEM CumMass 4", "BSTEM CumMass", "4", "tons", {"Mass", "BSTEM Cum"}},
        {"BSTEM L Factor of Safety", "BSTEM L Factor of Safety", "None", "None", {"BSTEM"}},
        {"Ground Water", "Ground Water", "None", "Feet", {"BSTEM", "Ground Water", "Hydraulics"}},
        {"Thickness Subsurface", "Thickness Subsurface", "None", "Feet", {"Subsurface", "Thickness", "Layers"}},
        {"d84 Cover", "d84 Cover", "None", "mm", {"Cover", "d84"}},
        {"Dredged Cum", "Dredged Cum", "None", "tons", {"Mass", "Dredged"}},
    };
    for (const row& r : rows) {
        const std::string d = xs_group + "/" + r.name;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(f.attr_text(d, "Base Type"), r.base);
        EXPECT_EQ(f.attr_text(d, "Grain Class"), r.grain);
        EXPECT_EQ(f.attr_text(d, "Units"), r.units);  // stored length = the value's length
        std::vector<std::string> kw;
        // Both the order and the padding of the words count, because the whole vector is compared
        // with what was read.
        for (const std::string& k : r.keywords) kw.push_back(pad32(k));
        EXPECT_EQ(f.attr_strings(d, "Keywords"), kw);
    }
}

// Output levels 3, 4 and 5 with Thomas sorting and the bank model and every output switch
// off: the gradation rows from level 3 (d16 and d84 from 5), the bank totals from 4, the
// cover, thickness, temperature and bank stations from 5, the surface masses by class at 5
// but their total only at 6.
TEST_F(SedResults, DatasetListPerOutputLevel) {
    // The lists grow with the level, each starting from the one before: 10 names at level 3, 13 at
    // level 4 and 32 at level 5. A name added to a lower level is therefore expected at the higher
    // ones too.
    const std::vector<std::string> l3 = {"Invert Elevation", "d10 Cover",      "d10 Subsurface", "d10 Inactive",
                                         "d50 Cover",        "d50 Subsurface", "d50 Inactive",   "d90 Cover",
                                         "d90 Subsurface",   "d90 Inactive"};
    std::vector<std::string> l4 = l3;
    for (const char* n : {"BSTEM Mass", "BSTEM CumMass", "BSTEM Long CumMass"}) l4.push_back(n);
    std::vector<std::string> l5 = l4;
    // "Mass Cover" appears here as a total and by class, but "Mass Subsurface" by class only,
    // since its total comes at level 6. "Mass Inactive" is not in the list in either form.
    for (const char* n : {"Mass Cover", "Thickness Cover", "Thickness Subsurface", "Thickness Inactive", "Temperature",
                          "BSTEM L Toe Station", "BSTEM R Toe Station", "BSTEM L Top Station", "BSTEM R Top Station",
                          "Mass Cover 3", "Mass Subsurface 3", "Mass Cover 4", "Mass Subsurface 4", "d16 Cover",
                          "d16 Subsurface", "d16 Inactive", "d84 Cover", "d84 Subsurface", "d84 Inactive"})
        l5.push_back(n);
    // Level 2 is included to show that nothing is added before level 3: its list is the same as at
    // level 0.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {2, {"Invert Elevation"}}, {3, l3}, {4, l4}, {5, l5}};
    for (const auto& [level, want] : cases) {
        SCOPED_TRACE(level);
        // Each level gets its own directory and a model built anew, because both the block table
        // and the dataset ids are global and would otherwise carry over from the level before.
        test::TempDir dir;
        three_section_model(false);
        mod_sed::sed_con.is_thomas = mod_sed::sed_con.is_bank = true;
        mod_sed::qw_sed_log_level = level;
        const std::string path = lay_out(dir);
        hdf_call_close();
        test::h5file f(path);
        EXPECT_EQ(members(f, xs_group), sorted(want));
    }
}

// Level 5 with the active-layer method, metric volume results: "Active" layer words, no
// cover rows, the inactive masses absent; volume amounts in m^3, rates in m^3/day, the
// cumulative capacity and bank failure in tonnes; metric hydraulics words.
TEST_F(SedResults, MetricVolumeActiveLayerUnits) {
    test::TempDir dir;
    three_section_model(true);
    sed_con_rec& s = mod_sed::sed_con;
    // The class switches stay off here, so "Vol Out" and "Vol Capacity" come as totals only. "Vol
    // Active 3" and "Vol Active 4" are still expected, since the layer masses follow the output
    // level. The one capacity switch brings both the rate and the cumulative dataset.
    s.out_a.is_hdf_mass_out = s.out_a.is_hdf_mass_capacity = s.out_a.is_hdf_shear_stress = true;
    s.out_a.is_hdf_slope = true;
    s.is_active_layer = true;
    // Volume output changes the dataset names as well as the units: "Mass" becomes "Vol", also
    // inside a word, as in "BSTEM CumVol". Code that looks a dataset up by name has to know the
    // mode.
    s.is_vol_output = true;
    s.is_bank = true;
    mod_sed::qw_sed_log_level = 5;
    const std::string path = lay_out(dir);
    hdf_call_close();
    test::h5file f(path);
    // "Flow" and "Velocity" are expected although the test sets no switch named after them. The
    // active-layer method renames the "Cover" rows to "Active" and leaves no "Subsurface" rows, so
    // the diameters come in two layers, 10 names instead of 15.
    const std::vector<std::string> expect = {"Invert Elevation",
                                             "Vol Out",
                                             "Vol Capacity",
                                             "Vol Capacity Cum",
                                             "Vol Active",
                                             "Thickness Active",
                                             "Thickness Inactive",
                                             "Slope",
                                             "Shear Stress",
                                             "Flow",
                                             "Velocity",
                                             "Temperature",
                                             "BSTEM L Toe Station",
                                             "BSTEM R Toe Station",
                                             "BSTEM L Top Station",
                                             "BSTEM R Top Station",
                                             "BSTEM Vol",
                                             "BSTEM CumVol",
                                             "BSTEM Long CumVol",
                                             "Vol Active 3",
                                             "Vol Active 4",
                                             "d10 Active",
                                             "d10 Inactive",
                                             "d16 Active",
                                             "d16 Inactive",
                                             "d50 Active",
                                             "d50 Inactive",
                                             "d84 Active",
                                             "d84 Inactive",
                                             "d90 Active",
                                             "d90 Inactive"};
    EXPECT_EQ(members(f, xs_group), sorted(expect));
    const std::vector<std::pair<std::string, std::string>> units = {{"Invert Elevation", "Meters"},
                                                                    {"Vol Out", "m^3"},
                                                                    {"Vol Capacity", "m^3/day"},
                                                                    {"Vol Capacity Cum", "tonnes"},
                                                                    {"Vol Active 3", "m^3"},
                                                                    {"Slope", "m/m"},
                                                                    {"Shear Stress", "pa"},
                                                                    {"Flow", "m3/s"},
                                                                    {"Velocity", "m/s"},
                                                                    {"Temperature", "C"},
                                                                    {"BSTEM Long CumVol", "m^3"}};
    for (const auto& [name, u] : units) EXPECT_EQ(f.attr_text(xs_group + "/" + name, "Units"), u) << name;
    // The first keyword follows the volume mode and the second the layer method, so both settings
    // reach the attributes and not only the name.
    EXPECT_EQ(f.attr_strings(xs_group + "/Vol Active 4", "Keywords"),
              (std::vector<std::string>{pad32("Vol"), pad32("Active"), pad32("Layers")}));
    // metric mass results: tonnes
}

// Metric mass words, and at level 6 with volume mode the bank-failure rows take "Vol"
// names but the mass unit.
TEST_F(SedResults, BankFailureVolumeNamesKeepTheMassUnit) {
    test::TempDir dir;
    three_section_model(true);
    sed_con_rec& s = mod_sed::sed_con;
    s.is_bank = s.is_vol_output = true;
    s.out_a.is_hdf_mass_in = true;
    mod_sed::qw_sed_log_level = 6;
    const std::string path = lay_out(dir);
    hdf_call_close();
    test::h5file f(path);
    // Only the name changes for these rows. The unit stays tonnes and the first keyword stays
    // "Mass", so a reader can't work out the unit from the "Vol" in the name.
    for (const char* n : {"BSTEM L Vol Failure", "BSTEM R Vol Failure Cum", "BSTEM L Toe Vol", "BSTEM R Toe Vol Cum"}) {
        EXPECT_EQ(f.attr_text(xs_group + "/" + n, "Units"), "tonnes") << n;
        EXPECT_EQ(f.attr_strings(xs_group + "/" + n, "Keywords"),
                  (std::vector<std::string>{pad32("Mass"), pad32("BSTEM")}));
    }
    // The contrast within the same file: an ordinary mass result does change its unit together
    // with its name.
    EXPECT_EQ(f.attr_text(xs_group + "/Vol In", "Units"), "m^3");
    // The volume name replaces the mass name; the two don't stand side by side.
    EXPECT_FALSE(f.exists(xs_group + "/BSTEM L Mass Failure"));
}

// A quasi-unsteady run's output: the times offered with the block due, one row per time;
// the rows read back value by value; the first row unchanged after the second time.
TEST_F(SedResults, OneRowPerOutputTimeReadBack) {
    test::TempDir dir;
    three_section_model(false);
    sed_con_rec& s = mod_sed::sed_con;
    s.out_a.is_hdf_mass_out = s.out_a.is_hdf_mass_out_gr = s.out_a.is_hdf_wsel = true;
    const std::string path = lay_out(dir);
    // Plays the part of the time loop for one output time: sets the clock in hours and the stamp,
    // marks every block as due, and lets hdf_output2 write them. The due flags are set again on
    // every call so that no block depends on what the last call left behind.
    auto offer = [&](double hours, const char* stamp) {
        ho::hdf_c.time = hours;
        ho::hdf_c.ch_stamp = fit(stamp, 18);
        for (int b = 1; b <= ho::hdf_c.num_ob; ++b) ho::ob_a(b).is_write = true;
        hdf_output2(ho::hdf_c, false);
    };
    // The buffers are filled directly, without the packing step. The total in column 3 is
    // therefore whatever is put there, here 3 i, and the test shows that the writer copies it and
    // doesn't add up the classes itself.
    for (int i = 1; i <= 3; ++i) {
        ho::hdf_sed_bottom_a(i) = 100.0f + i;
        ho::hdf_sed_wsel_a(i) = 110.0f + i;
        ho::hdf_sed_mass_out_a(i, 1) = 1.0f * i;
        ho::hdf_sed_mass_out_a(i, 2) = 2.0f * i;
        ho::hdf_sed_mass_out_a(i, 3) = 3.0f * i;
    }
    offer(0.0, "01JAN2000 00:00:00");
    // Only the invert and the total mass change before the second time. The other buffers keep
    // their values, so their second row must repeat the first: the writer takes the buffers as
    // they stand and doesn't clear them.
    for (int i = 1; i <= 3; ++i) {
        ho::hdf_sed_bottom_a(i) = 90.0f + i;
        ho::hdf_sed_mass_out_a(i, 3) = 30.0f * i;
    }
    offer(24.0, "02JAN2000 00:00:00");
    hdf_call_close();
    test::h5file f(path);
    EXPECT_EQ(f.dims(xs_group + "/Invert Elevation"), (std::vector<hsize_t>{2, 3}));
    // Rows are output times and columns are sections, read back flat: the three sections of the
    // first time, then the three of the second.
    EXPECT_EQ(f.floats(xs_group + "/Invert Elevation"), (std::vector<float>{101, 102, 103, 91, 92, 93}));
    EXPECT_EQ(f.floats(xs_group + "/Water Surface"), (std::vector<float>{111, 112, 113, 111, 112, 113}));
    EXPECT_EQ(f.floats(xs_group + "/Mass Out"), (std::vector<float>{3, 6, 9, 30, 60, 90}));
    // Class 3 is read from column 1 of the buffer, which was filled with 1 i; class 4 below comes
    // from column 2, filled with 2 i.
    EXPECT_EQ(f.floats(xs_group + "/Mass Out 3"), (std::vector<float>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(f.floats(xs_group + "/Mass Out 4"), (std::vector<float>{2, 4, 6, 2, 4, 6}));
    const std::string ts = "/Results/Sediment/Output Blocks/Sediment/Sediment Time Series";
    // Times are offered in hours but stored in days, so 24 hours reads back as 1.0.
    EXPECT_EQ(f.doubles(ts + "/Time"), (std::vector<double>{0.0, 1.0}));
    // station-elevation lines: one pair of datasets per stamp, the names written once
    const std::string info = se_group + "/Station Elevation (01JAN2000 00:00:00) info";
    const std::string vals = se_group + "/Station Elevation (01JAN2000 00:00:00) values";
    // One pair for each section: the index of its first point, counted from 0, and its number of
    // points. Section 3 starts at 2 + 3 = 5 and has 4 points.
    EXPECT_EQ(f.ints(info), (std::vector<int32_t>{0, 2, 2, 3, 5, 4}));
    // All 9 points lie one after another in a single table, with the station in the first column
    // and the elevation in the second.
    EXPECT_EQ(f.dims(vals), (std::vector<hsize_t>{9, 2}));
    // In the flat vector each point takes two places. Section 2 starts at point 2 and has 3
    // points, so its values run from place 2 x 2 = 4 up to, but not including, 4 + 3 x 2 = 10.
    const std::vector<float> v = f.floats(vals);
    // section 2 (points 3..5): stations 10, 20, 30; elevations 102.5, 103, 103.5
    EXPECT_EQ(std::vector<float>(v.begin() + 4, v.begin() + 10), (std::vector<float>{10, 102.5f, 20, 103, 30, 103.5f}));
    EXPECT_TRUE(f.exists(se_group + "/Station Elevation (02JAN2000 00:00:00) info"));
    // Two stamps with an info and a values dataset each, plus one list of section names: 2 x 2 + 1
    // = 5.
    EXPECT_EQ(members(f, se_group).size(), 5u);
    // The three fixed-width fields are trimmed and joined with single blanks, then the whole name
    // is padded to 40 characters. Names appear in the order of the sections, so entry i describes
    // pair i of the info dataset.
    EXPECT_EQ(f.strings(se_group + "/River Reach Station"),
              (std::vector<std::string>{fit("Big River Main 300", 40), fit("Big River Main 200.5", 40),
                                        fit("Big River Main 100", 40)}));
}

// Every dataset of the full catalogue written once: each row holds the column of the
// buffer its table row names (buffers filled with values that tell buffer, column and
// section apart).
TEST_F(SedResults, EveryDatasetWrittenFromItsBuffer) {
    test::TempDir dir;
    three_section_model(false);
    sed_con_rec& s = mod_sed::sed_con;
    all_switches_on(s.out_a);
    s.is_thomas = s.is_bank = true;
    mod_sed::qw_sed_log_level = 6;
    // The buffers are made during this call, so they can only be filled with marks after it.
    const std::string path = lay_out(dir);
    using namespace mod_hdf_output;
    // one-value-per-section buffers, with their dataset
    const std::vector<std::pair<Array1<float>*, std::string>> one = {
        {&hdf_sed_bottom_a, "Invert Elevation"},
        {&hdf_sed_bottom_delta_a, "Invert Change"},
        {&hdf_sed_frac_move_a, "Fraction Moveable"},
        {&hdf_sed_area_inside_move_a, "Area Inside Moveable"},
        {&hdf_sed_area_conv_move_a, "Area Conveyance Moveable"},
        {&hdf_sed_area_total_a, "Area Total"},
        {&hdf_sed_obs_a, "Observed Data"},
        {&hdf_sed_eff_bottom_a, "Mean Effective Invert Elevation"},
        {&hdf_sed_eff_bottom_delta_a, "Mean Effective Invert Change"},
        {&hdf_sed_cover_thickness_a, "Thickness Cover"},
        {&hdf_sed_subsurface_thickness_a, "Thickness Subsurface"},
        {&hdf_sed_inactive_thickness_a, "Thickness Inactive"},
        {&hdf_sed_dredge_cum_a, "Dredged Cum"},
        {&hdf_sed_mann_n_ch_a, "Manning's n Channel"},
        {&hdf_sed_froude_ch_a, "Froude Number Channel"},
        {&hdf_sed_wsel_a, "Water Surface"},
        {&hdf_sed_slope_a, "Slope"},
        {&hdf_sed_eff_depth_a, "Effective Depth"},
        {&hdf_sed_eff_width_a, "Effective Width"},
        {&hdf_sed_shear_vel_a, "Shear Velocity"},
        {&hdf_sed_shear_stress_a, "Shear Stress"},
        {&hdf_sed_hyd_rad_a, "Hydraulic Radius"},
        {&hdf_sed_q_a, "Flow"},
        {&hdf_sed_vel_a, "Velocity"},
        {&hdf_sed_temperature_a, "Temperature"},
        {&hdf_sed_move_toe_sta_l_a, "Moveable Sta L"},
        {&hdf_sed_move_toe_sta_r_a, "Moveable Sta R"},
        {&hdf_sed_move_toe_elv_l_a, "Moveable Elv L"},
        {&hdf_sed_move_toe_elv_r_a, "Moveable Elv R"},
        {&hdf_sed_bank_failure_l_a, "BSTEM L Mass Failure"},
        {&hdf_sed_bank_failure_r_a, "BSTEM R Mass Failure"},
        {&hdf_sed_bank_failure_l_cum_a, "BSTEM L Mass Failure Cum"},
        {&hdf_sed_bank_failure_r_cum_a, "BSTEM R Mass Failure Cum"},
        {&hdf_sed_bank_toe_l_a, "BSTEM L Toe Mass"},
        {&hdf_sed_bank_toe_r_a, "BSTEM R Toe Mass"},
        {&hdf_sed_bank_toe_l_cum_a, "BSTEM L Toe Mass Cum"},
        {&hdf_sed_bank_toe_r_cum_a, "BSTEM R Toe Mass Cum"},
        {&hdf_sed_bank_toe_sta_l_a, "BSTEM L Toe Station"},
        {&hdf_sed_bank_toe_sta_r_a, "BSTEM R Toe Station"},
        {&hdf_sed_bank_top_sta_l_a, "BSTEM L Top Station"},
        {&hdf_sed_bank_top_sta_r_a, "BSTEM R Top Station"},
        {&hdf_sed_bank_toe_elv_l_a, "BSTEM L Toe Elevation"},
        {&hdf_sed_bank_toe_elv_r_a, "BSTEM R Toe Elevation"},
        {&hdf_sed_bank_top_elv_l_a, "BSTEM L Top Elevation"},
        {&hdf_sed_bank_top_elv_r_a, "BSTEM R Top Elevation"},
        {&hdf_sed_bank_fos_l_a, "BSTEM L Factor of Safety"},
        {&hdf_sed_bank_fos_r_a, "BSTEM R Factor of Safety"},
        {&hdf_sed_bank_gw_a, "Ground Water"}};
    // class buffers: the variable's name ("All" in column 3, classes 3 and 4 in 1 and 2)
    const std::vector<std::pair<Array2<float>*, std::string>> cls = {
        {&hdf_sed_mass_out_a, "Mass Out"},
        {&hdf_sed_mass_in_a, "Mass In"},
        {&hdf_sed_mass_out_cum_a, "Mass Out Cum"},
        {&hdf_sed_mass_in_cum_a, "Mass In Cum"},
        {&hdf_sed_mass_bed_change_a, "Mass Bed Change"},
        {&hdf_sed_mass_bed_change_cum_a, "Mass Bed Change Cum"},
        {&hdf_sed_mass_capacity_a, "Mass Capacity"},
        {&hdf_sed_mass_capacity_cum_a, "Mass Capacity Cum"},
        {&hdf_sed_long_cum_mass_change_a, "Long. Cum Mass Change"},
        {&hdf_sed_long_cum_mass_mov_lim_a, "Long. Cum Mass Moveable Limit"},
        {&hdf_sed_lat_struc_mass_div_a, "Lat Struc Mass Div"},
        {&hdf_sed_lat_struc_mass_div_cum_a, "Lat Struc Mass Div Cum"},
        {&hdf_sed_cover_a, "Mass Cover"},
        {&hdf_sed_subsurface_a, "Mass Subsurface"},
        {&hdf_sed_inactive_a, "Mass Inactive"},
        {&hdf_sed_armor_reduction_a, "Reduce Armor Factor"},
        {&hdf_sed_concentration_a, "Sediment Concentration"},
        {&hdf_sed_fall_vel_a, "Fall Velocity"},
        {&hdf_sed_bank_a, "BSTEM Mass"},
        {&hdf_sed_bank_cum_a, "BSTEM CumMass"},
        {&hdf_sed_bank_long_cum_a, "BSTEM Long CumMass"}};
    // the Move bed changes exist for the total only
    const std::vector<std::pair<Array2<float>*, std::string>> total_only = {
        {&hdf_sed_mass_bed_change_move_a, "Mass Bed Change Move"},
        {&hdf_sed_mass_bed_change_cum_move_a, "Mass Bed Change Cum Move"}};
    // Column p of a diameter buffer is the p-th of D10, D16, D50, D84 and D90. It doesn't hold
    // classes, so there is no total column here.
    const std::vector<std::pair<Array2<float>*, std::string>> diam = {{&hdf_sed_cover_diam_a, "Cover"},
                                                                      {&hdf_sed_subsurface_diam_a, "Subsurface"},
                                                                      {&hdf_sed_inactive_diam_a, "Inactive"}};
    // Numbers the buffers as they are filled. The checks further down count again from 0, so both
    // passes must go through the lists in the same order; a buffer inserted in one of the lists
    // moves both counts alike.
    float tag = 0;
    // Packs buffer, column and section into one number. "Mass Out" is buffer 49, so its total for
    // section 2 is 49000 + 30 + 2 = 49032. Columns go up to 5 and sections up to 3, so the parts
    // can't overlap, and the largest value, 79033, is exact in a float.
    auto value = [](float t, long col, long i) { return 1000.0f * t + 10.0f * col + i; };
    for (auto& [a, n] : one) {
        ++tag;
        for (long i = 1; i <= 3; ++i) (*a)(i) = value(tag, 0, i);
    }
    // Every column is filled, not only those that are checked, so a dataset written from the wrong
    // column gives a different number instead of a zero.
    for (auto* list : {&cls, &total_only, &diam}) {
        for (auto& [a, n] : *list) {
            ++tag;
            for (long i = 1; i <= 3; ++i)
                for (long j = 1; j <= a->extent(2); ++j) (*a)(i, j) = value(tag, j, i);
        }
    }
    // The four zones share one buffer with the zone as its third index. The count is 75 here, so
    // zones 1 to 4 get the marks 76 to 79.
    ++tag;
    for (long i = 1; i <= 3; ++i)
        for (long j = 1; j <= 3; ++j)
            for (int z = 1; z <= 4; ++z) hdf_sed_g_toff_zone_class_a(i, j, z) = value(tag + z, j, i);
    ho::ob_a(1).is_write = true;
    // hdf_sed_write is called directly and not through hdf_output2, so the test itself marks the
    // block as due and moves its row on before the call.
    ++ho::ob_a(1).row;
    hdf_sed_write(ho::hdf_c, ho::ob_a(1), 1);
    hdf_call_close();
    test::h5file f(path);
    // Builds the expected row of three sections with the same formula as value, so equality also
    // proves the order of the sections.
    auto row_of = [](float t, long col) {
        return std::vector<float>{1000.0f * t + 10.0f * col + 1, 1000.0f * t + 10.0f * col + 2,
                                  1000.0f * t + 10.0f * col + 3};
    };
    std::set<std::string> seen;
    // Notes each name as it is compared. The set collected this way is held against the catalogue
    // at the end, so a dataset added to the catalogue without an entry in the lists above makes
    // the test fail.
    auto check = [&](const std::string& name, float t, long col) {
        SCOPED_TRACE(name);
        seen.insert(name);
        EXPECT_EQ(f.floats(xs_group + "/" + name), row_of(t, col));
    };
    tag = 0;
    for (auto& [a, n] : one) check(n, ++tag, 0);
    // One mark serves three datasets of the same buffer: the total from column 3, then class 3
    // from column 1 and class 4 from column 2.
    for (auto& [a, n] : cls) {
        ++tag;
        check(n, tag, 3);
        check(n + " 3", tag, 1);
        check(n + " 4", tag, 2);
    }
    // Read from column 3 although no class datasets exist for these two: the buffers still have
    // the class columns, and the total keeps its place behind them.
    for (auto& [a, n] : total_only) check(n, ++tag, 3);
    static const char* const pct[5] = {"d10", "d16", "d50", "d84", "d90"};
    for (auto& [a, n] : diam) {
        ++tag;
        for (int p = 1; p <= 5; ++p) check(std::string(pct[p - 1]) + " " + n, tag, p);
    }
    // Steps over the same number as in the filling pass, so that zone z is again mark 75 + z.
    ++tag;
    static const char* const zone[4] = {"U", "M", "L", "B"};
    for (int z = 1; z <= 4; ++z) {
        const std::string n = std::string("Toff Zone Capacity ") + zone[z - 1];
        check(n, tag + z, 3);
        check(n + " 3", tag + z, 1);
        check(n + " 4", tag + z, 2);
    }
    // every dataset of the catalogue was looked at
    const std::vector<std::string> all = full_catalogue_thomas_bank();
    EXPECT_EQ(seen, std::set<std::string>(all.begin(), all.end()));
}

// Two station-elevation outputs with the same stamp write the data once; in metric plans
// stations and elevations are converted to metres.
TEST_F(SedResults, SameStampWritesOnceMetricLines) {
    test::TempDir dir;
    three_section_model(true);
    const std::string path = lay_out(dir);
    // The row moves on both times while the stamp stays the same. The datasets are named after the
    // stamp, so the second pass meets names that exist already and must neither fail nor add a
    // member.
    for (int k = 0; k < 2; ++k) {
        ho::hdf_c.ch_stamp = fit("05MAR2001 12:30:00", 18);
        ho::ob_a(2).is_write = true;
        ++ho::ob_a(2).row;
        hdf_sed_write(ho::hdf_c, ho::ob_a(2), 2);
    }
    hdf_call_close();
    test::h5file f(path);
    EXPECT_EQ(members(f, se_group).size(), 3u);  // info, values, names
    const std::vector<float> v = f.floats(se_group + "/Station Elevation (05MAR2001 12:30:00) values");
    // Asserted before the vector is indexed: 9 points x 2 values = 18.
    ASSERT_EQ(v.size(), 18u);
    // The first point of section 1 is station 10 ft and elevation 101.5 ft, so 3.048 m and 30.9372
    // m are expected.
    EXPECT_ABS(v[0], 10.0 * 0.3048, 1e-5);
    EXPECT_ABS(v[1], 101.5 * 0.3048, 1e-4);
}

// Outside a quasi-unsteady run the stamp comes from the sediment clock: the end of the
// increment, or its start at output time 0.
TEST_F(SedResults, UnsteadySedimentStampFromTheClock) {
    test::TempDir dir;
    three_section_model(false);
    const std::string path = lay_out(dir);
    // Cleared only after the layout, so the blocks are still laid out as for a quasi-unsteady run
    // and only the source of the stamp changes.
    mod_data::job_c_sav.is_quasi_steady_sed = false;
    sed_con_rec& s = mod_sed::sed_con;
    s.year_start = s.year_end = 2000;
    s.month_start = s.month_end = 1;
    s.day_start = 1;
    s.day_end = 2;
    // Hours carry a fraction: 6.5 has to become 06:30 and 18.25 has to become 18:15.
    s.hour_start = 6.5f;
    s.hour_end = 18.25f;
    ho::ob_a(2).is_write = true;
    ho::ob_a(2).row = 1;
    // Time 0 selects the start of the increment, 1 January 06:30.
    ho::hdf_c.time = 0.0;
    hdf_sed_write(ho::hdf_c, ho::ob_a(2), 2);
    // Any later time takes the end of the increment. From 1 January 06:30 to 2 January 18:15 is 24
    // + 11.75 = 35.75 hours. The row is left at 1 for both writes, since it is the stamp that
    // tells the datasets apart.
    ho::hdf_c.time = 35.75;
    hdf_sed_write(ho::hdf_c, ho::ob_a(2), 2);
    hdf_call_close();
    test::h5file f(path);
    EXPECT_EQ(members(f, se_group),
              (std::vector<std::string>{"River Reach Station", "Station Elevation (01JAN2000 06:30:00) info",
                                        "Station Elevation (01JAN2000 06:30:00) values",
                                        "Station Elevation (02JAN2000 18:15:00) info",
                                        "Station Elevation (02JAN2000 18:15:00) values"}));
}

// A group in which nothing can be created (the file open for reading only) makes the
// creation of the info dataset fail: the run ends with the HDF failure lines of the
// station-elevation output, and the file keeps what it held.
TEST_F(SedResults, FailedInfoDatasetEndsTheRun) {
    test::TempDir dir;
    three_section_model(false);
    const std::string path = lay_out(dir);
    // The file has to be closed from writing before it is opened again read-only below.
    hdf_call_close();
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t g = H5Gopen2(f, se_group.c_str(), H5P_DEFAULT);
    ASSERT_GE(g, 0);
    // Replaces the group that the block remembers with the same group opened read-only. The writer
    // then runs its normal path, and the first dataset it tries to create is refused by the
    // library.
    mod_hdf::ob_hdf_a(2).sed.sed_se_grp_id = g;
    ho::hdf_c.ch_stamp = fit("01JAN2000 00:00:00", 18);
    ho::ob_a(2).is_write = true;
    ho::ob_a(2).row = 1;
    {
        test::CaptureOutput out;
        // The try macros silence the library's own error print-out for the expected failure. The
        // run's failure lines are a separate matter and are caught by out. The stop arrives as a
        // RunStop exception, so the test program itself goes on.
        H5E_BEGIN_TRY { EXPECT_THROW(hdf_sed_write(ho::hdf_c, ho::ob_a(2), 2), RunStop); }
        H5E_END_TRY;
        EXPECT_NE(out.text().find("HDF_ERROR trying to use HDF output file\nSubroutine HDF_SED_WRITE_SE\n"),
                  std::string::npos)
            << out.text();
    }
    // Both identifiers are closed by hand, the group before its file, so that the reader below
    // starts from a closed file.
    H5Gclose(g);
    H5Fclose(f);
    test::h5file r(path);
    EXPECT_EQ(members(r, xs_group), std::vector<std::string>{"Invert Elevation"});
}

// Registration: the block's clock and time stamps, the node list, the sediment counts,
// buffers sized by sections and classes (N + 1 columns), the start of the time line; no
// station-elevation block when the settings do not ask for it; without HDF5 output the
// buffers are made all the same.
TEST_F(SedResults, RegistrationOfTheSedimentBlock) {
    three_section_model(false);
    mod_sed::num_sed_comp_steps = 7;
    sed_con_rec& s = mod_sed::sed_con;
    s.hour_start = 6.5f;
    s.year_start = 2001;
    s.month_start = 3;
    s.day_start = 2;
    mod_data::job_c_sav.sed_results = &sed_results_writers();
    // No result file is opened in this test: registration alone fills the block table, the clock
    // and the buffers, which is what is looked at here.
    jobinit_hdf(mod_data::job_c_sav, ho::hdf_c);
    EXPECT_TRUE(ho::hdf_c.is_time_stamp);
    EXPECT_EQ(ho::hdf_c.num_sed_class, 2);
    EXPECT_EQ(ho::hdf_c.num_sed_real_var, 5);
    EXPECT_EQ(ho::hdf_c.num_sed_gr_var, 5);
    EXPECT_EQ(ho::hdf_c.num_sed_node, 3);
    EXPECT_EQ(ho::hdf_hr_start, 6.5);
    // Worked by hand: 101 years x 365 + 25 leap days (1904 to 2000) = 36890 days lie before 1
    // January 2001, which is therefore day 36891. Then 31 + 28 + 1 = 60 days lead to 2 March:
    // 36951.
    EXPECT_EQ(ho::hdf_julian_start, 36951);  // 2 March 2001, day 1 = 1 January 1900
    const ob& o = ho::ob_a(1);
    EXPECT_TRUE(o.is_sed && o.is_sed_xs && !o.is_last);
    ASSERT_EQ(o.num_node_norm, 3);
    EXPECT_EQ(o.node_norm_pt_a(3), 3);
    EXPECT_EQ(ho::hdf_sed_mass_out_a.extent(1), 3);
    // Three columns are two classes plus the total; that this equals the number of sections is
    // chance. The case without classes below tells the two apart, with 3 sections and 1 column.
    EXPECT_EQ(ho::hdf_sed_mass_out_a.extent(2), 3);
    EXPECT_EQ(ho::hdf_sed_g_toff_zone_class_a.ubound(3), 4);
    EXPECT_EQ(ho::hdf_sed_bank_a.size(), 0);  // no bank model
    EXPECT_EQ(ho::hdf_sed_real_a.extent(1), 5);
    // the copy block has its own node list
    ho::ob_a(1).node_norm_pt_a(1) = 99;
    // Would read 99 if both blocks shared one list.
    EXPECT_EQ(ho::ob_a(2).node_norm_pt_a(1), 1);

    // Starts from a new model, so the writers and the settings are given again. This case turns
    // three things around: no station-elevation block, no classes, and the bank model on, whose
    // buffers now have one entry for each section.
    three_section_model(false);
    mod_sed::sed_con.is_se_output = false;
    mod_sed::sed_con.num_class = 0;
    mod_sed::sed_con.is_bank = true;
    mod_data::job_c_sav.sed_results = &sed_results_writers();
    jobinit_hdf(mod_data::job_c_sav, ho::hdf_c);
    EXPECT_EQ(ho::hdf_c.num_ob, 1);
    EXPECT_EQ(ho::hdf_sed_mass_out_a.extent(2), 1);  // the total column only
    EXPECT_EQ(ho::hdf_sed_bank_gw_a.size(), 3);

    three_section_model(false);
    // Only the general HDF5 switch is turned off. The packing step writes into these buffers, so
    // they must have their size even when no file will be written.
    ho::is_use_hdf5 = false;
    mod_data::job_c_sav.sed_results = &sed_results_writers();
    jobinit_hdf(mod_data::job_c_sav, ho::hdf_c);
    EXPECT_EQ(ho::hdf_sed_bottom_a.size(), 3);
    EXPECT_EQ(ho::hdf_sed_move_toe_sta_l_a.size(), 3);
}

// With no class in use the "All" datasets take entry 1 and no class dataset exists; the
// custom switches link the groups at the root: with the 2D soft link both blocks try, the
// second link fails quietly and the root name leads to the first block's group.
TEST_F(SedResults, NoClassesAndRootLinks) {
    test::TempDir dir;
    three_section_model(false);
    // Only the count is set to 0; class_first and class_last still say 3 and 4. The count alone
    // has to decide that no class dataset is made, even with the class switch on below.
    mod_sed::sed_con.num_class = 0;
    mod_sed::sed_con.out_a.is_hdf_mass_out = mod_sed::sed_con.out_a.is_hdf_mass_out_gr = true;
    mod_q2d::is_q2d_soft_link = true;
    mod_un_custom::custom(13) = true;
    const std::string path = lay_out(dir);
    // With no classes, the total's place num_class + 1 is 1.
    EXPECT_GT(mod_hdf::ob_hdf_a(1).sed.mass_out_id[1], 0);
    EXPECT_EQ(mod_hdf::ob_hdf_a(1).sed.mass_out_id[2], 0);
    hdf_call_close();
    test::h5file f(path);
    EXPECT_EQ(members(f, xs_group), (std::vector<std::string>{"Invert Elevation", "Mass Out"}));
    // Reading through the root name gives the same members as the full path, so the link leads to
    // the group itself.
    EXPECT_EQ(members(f, "/Sediment Cross Sections"), (std::vector<std::string>{"Invert Elevation", "Mass Out"}));
    // This shows which block won: the list has "Cross Sections", which only the first block has,
    // and no "Cross Section SE".
    EXPECT_EQ(members(f, "/Sediment Time Series"),
              (std::vector<std::string>{"Cross Sections", "Time", "Time Date Stamp", "Time Date Stamp (ms)"}));
}

// Packing one section: output units, the NaN of an undefined observed value, the
// volume conversion, totals in column N + 1, the running sum of the diverted mass.
TEST_F(SedResults, PackingInOutputUnits) {
    three_section_model(false);
    sed_con_rec& s = mod_sed::sed_con;
    // Nothing is laid out here, so the test sets both counts itself. mod_hdf_sed_real_init isn't
    // given them as arguments, so they must be in place before it makes the buffers.
    ho::hdf_c.num_xs = 3;
    ho::hdf_c.num_sed_class = 2;
    ho::mod_hdf_sed_real_init(false);
    sed_i set;
    set.temperature = 68.0f;
    sed_c c;
    c.q = 1000.0f;
    c.vel_a(2) = 3.0f;
    c.shear_stress = 0.5f;
    sed_o o;
    o.shear_vel = 0.2f;
    sed_xs xs;
    // This value marks an observed elevation as undefined. It must not reach the output as a
    // number, so the packing has to turn it into NaN.
    xs.obs = 3.4e38f;
    xs.bottom = 95.0f;
    xs.bottom_init = 100.0f;
    xs.mass_bed_change_a(3) = 93.0f;
    xs.mass_bed_change_a(4) = 7.0f;
    xs.lat_struc_mass_div_a(3) = 2.0f;
    xs.armor_reduction = 0.25f;
    xs.fall_vel = 0.1f;
    // diameters by layer: D50, D90, D10, D84, D16 (ft)
    const float d[5] = {0.001f, 0.002f, 0.0003f, 0.0015f, 0.0005f};
    // The section keeps the diameters in another order than the buffer, and in feet. Position 5
    // holds D16 = 0.0005 ft, which has to arrive in column 2 as 0.0005 x 304.8 = 0.1524 mm. The
    // first index, 2, is the layer that goes to the subsurface buffer.
    for (int k = 1; k <= 5; ++k) xs.diam_a(2, k) = d[k - 1];
    sed_t_mass_rec m;
    // Bank failure is counted within the incoming mass, so the packing takes it out again: 10 - 4
    // = 6 tons for class 3.
    m.mass_in_a(3) = 10.0f;
    m.mass_bank_a(3) = 4.0f;
    m.mass_out_a(4) = 5.0f;
    sed_sta sta;
    sed_exner_hdf_pack(s, set, 2, c, o, xs, sta, m);
    using namespace mod_hdf_output;
    // Tested with isnan because NaN is not equal even to itself, so EXPECT_EQ could never pass.
    EXPECT_TRUE(std::isnan(hdf_sed_obs_a(2)));
    // Present invert minus initial invert, 95 - 100, so erosion is negative.
    EXPECT_EQ(hdf_sed_bottom_delta_a(2), -5.0f);
    EXPECT_EQ(hdf_sed_temperature_a(2), 68.0f);
    EXPECT_EQ(hdf_sed_mass_in_a(2, 1), 6.0f);   // in minus bank failure
    EXPECT_EQ(hdf_sed_mass_out_a(2, 3), 5.0f);  // total of classes 3 and 4
    // Class 3 brings 93 and class 4 brings 7, giving 100 in the total column.
    EXPECT_EQ(hdf_sed_mass_bed_change_a(2, 3), 100.0f);
    EXPECT_EQ(hdf_sed_armor_reduction_a(2, 3), 0.25f);  // the section's smallest factor
    // D10, D16, D50, D84, D90 in mm
    EXPECT_ABS(hdf_sed_subsurface_diam_a(2, 1), 0.09144, 1e-6);
    EXPECT_ABS(hdf_sed_subsurface_diam_a(2, 2), 0.1524, 1e-6);
    EXPECT_ABS(hdf_sed_subsurface_diam_a(2, 3), 0.3048, 1e-6);
    EXPECT_ABS(hdf_sed_subsurface_diam_a(2, 4), 0.4572, 1e-6);
    EXPECT_ABS(hdf_sed_subsurface_diam_a(2, 5), 0.6096, 1e-6);
    // packing twice doubles the cumulative diversion only
    sed_exner_hdf_pack(s, set, 2, c, o, xs, sta, m);
    // The only buffer here that adds instead of being overwritten: 2 + 2 = 4 tons for class 3.
    // Class 4 diverts nothing, so the total is 4 as well. Calling the packing twice for one step
    // would therefore count the diversion twice.
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(2, 1), 4.0f);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(2, 3), 4.0f);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_a(2, 1), 2.0f);
    // An ordinary buffer is overwritten, so packing again leaves it at 6.
    EXPECT_EQ(hdf_sed_mass_in_a(2, 1), 6.0f);
    // volume mode: 93 tons at 0.0465 tons/ft3 is 2000 ft3
    s.is_vol_output = true;
    sed_exner_hdf_pack(s, set, 1, c, o, xs, sta, m);
    EXPECT_REL(hdf_sed_mass_bed_change_a(1, 1), 2000.0, 1e-6);
    // metric: 68 F is 20 C; shear stress by si_pounds / si_feet^2
    three_section_model(true);
    // The new model has cleared the counts and the buffers along with the volume switch, so both
    // are made again. The local records set, c, o, xs, sta and m keep their values and are packed
    // a second time, now for metric output.
    ho::hdf_c.num_xs = 3;
    ho::hdf_c.num_sed_class = 2;
    ho::mod_hdf_sed_real_init(false);
    sed_exner_hdf_pack(mod_sed::sed_con, set, 3, c, o, xs, sta, m);
    EXPECT_ABS(hdf_sed_temperature_a(3), 20.0, 1e-5);
    EXPECT_REL(hdf_sed_q_a(3), 1000.0 * 0.02831684, 1e-6);
    EXPECT_REL(hdf_sed_shear_stress_a(3), 0.5 * 0.45359236 / (0.3048 * 0.3048), 1e-5);
    // The result is a mass again, in tonnes and not in cubic metres.
    EXPECT_REL(hdf_sed_mass_bed_change_a(3, 1), 93.0 * 0.9091, 1e-6);
    EXPECT_TRUE(std::isnan(hdf_sed_obs_a(3)));
    // A defined observed value is packed as it stands.
    xs.obs = 12.5f;
    sed_exner_hdf_pack(mod_sed::sed_con, set, 3, c, o, xs, sta, m);
    EXPECT_EQ(hdf_sed_obs_a(3), 12.5f);
}

// The bed updates of a sediment step pack their results only when a row of a sediment block
// follows the step or the run ends with it (a sediment stepping at increments of its own
// packs every update); an update that does not pack keeps the cumulative diversion, the
// buffer's own running sum, and leaves every other buffer as it was. Truth: the cases by
// hand; the sum of three diversions of 2 tons.
TEST_F(SedResults, StepPacksOnlyWhenASedimentRowFollows) {
    three_section_model(false);
    sed_con_rec& s = mod_sed::sed_con;
    ho::hdf_c.num_xs = 3;
    ho::hdf_c.num_sed_class = 2;
    ho::mod_hdf_sed_real_init(false);
    // Two blocks made by hand, without a layout: one for the hydraulics and one for sediment, so
    // that a row due in the first can be told from a row due in the second.
    ho::ob_a.allocate(2);
    ho::hdf_c.num_ob = 2;
    ho::ob_a(1).is_unsteady = true;  // the hydraulics' block
    ho::ob_a(2).is_sed = true;
    mod_time::d_time_stop = 10.0;
    mod_time::d_time_delta = 1.0;
    struct step_case {
        const char* what;
        bool is_every_step, sed_row, sed_every, other_row;
        double beg;  // the next step's start (the clock has moved on)
        bool packs;
    };
    // With the stop at 10 and a step of 1, a next step starting at 9.7 leaves 0.3 of a step, and
    // the run counts as ended. One starting at 9.6 leaves 0.4, and the run goes on. The limit
    // therefore lies between 0.3 and 0.4 of a step, not at the stop time itself.
    const step_case cases[] = {
        {"no row follows", true, false, false, false, 5.0, false},
        {"a sediment row follows", true, true, false, false, 5.0, true},
        {"a sediment block written every step", true, false, true, false, 5.0, true},
        {"only the hydraulics' row follows", true, false, false, true, 5.0, false},
        {"the run ends with the step", true, false, false, false, 9.7, true},
        {"the run goes on by less than a third of a step", true, false, false, false, 9.6, false},
        {"the sediment steps at increments of its own", false, false, false, false, 5.0, true},
    };
    for (const step_case& c : cases) {
        ho::ob_a(2).is_write = c.sed_row;
        ho::ob_a(2).is_write_every = c.sed_every;
        ho::ob_a(1).is_write = c.other_row;
        // The clock and the block flags must be set before sed_results_step_begin, which decides
        // for the whole step. sed_results_step_packs is then asked for that decision, as the bed
        // updates do.
        mod_time::d_time_step_beg = c.beg;
        sed_results_step_begin(c.is_every_step);
        EXPECT_EQ(sed_results_step_packs(), c.packs) << c.what;
    }
    sed_i set;
    sed_c c;
    c.q = 1000.0f;
    sed_o o;
    sed_xs xs;
    xs.lat_struc_mass_div_a(3) = 2.0f;
    xs.mass_bed_change_a(3) = 93.0f;
    sed_t_mass_rec m;
    sed_sta sta;
    using namespace mod_hdf_output;
    // The mark -7 is a value that none of the inputs here can produce, so finding it later proves
    // that the buffer was not written. The cumulative buffer isn't marked, because its sum has to
    // start from 0.
    hdf_sed_q_a.fill(-7.0f);
    hdf_sed_mass_bed_change_a.fill(-7.0f);
    hdf_sed_lat_struc_mass_div_a.fill(-7.0f);
    // Stands for two steps that don't pack. Each adds 2 tons of class 3, so the sum reaches 4
    // while the marked buffers keep their -7.
    sed_exner_hdf_running_sums(s, 2, xs);
    sed_exner_hdf_running_sums(s, 2, xs);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(2, 1), 4.0f);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(2, 2), 0.0f);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_a(2, 1), -7.0f);
    EXPECT_EQ(hdf_sed_q_a(2), -7.0f);
    EXPECT_EQ(hdf_sed_mass_bed_change_a(2, 1), -7.0f);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(1, 1), 0.0f);  // another section's row
    // Packing adds the step's diversion to the same sum, 4 + 2 = 6. A step therefore calls either
    // this or sed_exner_hdf_running_sums; calling both would count its diversion twice.
    sed_exner_hdf_pack(s, set, 2, c, o, xs, sta, m);  // a packing step: as if every step packed
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(2, 1), 6.0f);
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_cum_a(2, 3), 6.0f);  // the total over the classes
    EXPECT_EQ(hdf_sed_lat_struc_mass_div_a(2, 1), 2.0f);
    EXPECT_EQ(hdf_sed_q_a(2), 1000.0f);
    EXPECT_EQ(hdf_sed_mass_bed_change_a(2, 1), 93.0f);
}

// Once the result file is laid out, a packing fills the buffers that its datasets write
// (here "Invert Elevation", "Water Surface" and the "Mass Out" rows) and leaves the others
// as they were; before any layout it fills every buffer. Truth: the packed values by hand.
TEST_F(SedResults, PackingFillsTheBuffersOfTheOpenDatasets) {
    test::TempDir dir;
    three_section_model(false);
    sed_con_rec& s = mod_sed::sed_con;
    s.out_a.is_hdf_wsel = true;
    // Switching on both the total and the class rows opens three "Mass Out" datasets, so all three
    // columns of that buffer have to be packed.
    s.out_a.is_hdf_mass_out = s.out_a.is_hdf_mass_out_gr = true;
    sed_i set;
    sed_c c;
    c.wsel = 103.0f;
    c.q = 1000.0f;
    sed_o o;
    sed_xs xs;
    xs.bottom = 95.0f;
    xs.bottom_init = 100.0f;
    xs.mass_bed_change_a(3) = 93.0f;
    sed_t_mass_rec m;
    m.mass_out_a(3) = 2.0f;
    m.mass_out_a(4) = 5.0f;
    sed_sta sta;
    using namespace mod_hdf_output;
    // Puts the mark -7 in five buffers: two that will have a dataset after the layout and three
    // that won't. It is called before each packing, so what one packing left can't be taken for
    // the work of the next.
    const auto mark = [] {
        hdf_sed_q_a.fill(-7.0f);
        hdf_sed_bottom_delta_a.fill(-7.0f);
        hdf_sed_mass_bed_change_a.fill(-7.0f);
        hdf_sed_wsel_a.fill(-7.0f);
        hdf_sed_mass_out_a.fill(-7.0f);
    };
    ho::hdf_c.num_xs = 3;
    ho::hdf_c.num_sed_class = 2;
    ho::mod_hdf_sed_real_init(false);
    mark();
    sed_exner_hdf_pack(s, set, 2, c, o, xs, sta, m);  // no layout yet: every buffer
    // These three have no dataset in this model, yet they are filled, because the packing can't
    // know yet which datasets there will be.
    EXPECT_EQ(hdf_sed_q_a(2), 1000.0f);
    EXPECT_EQ(hdf_sed_bottom_delta_a(2), -5.0f);
    EXPECT_EQ(hdf_sed_mass_bed_change_a(2, 3), 93.0f);
    const std::string path = lay_out(dir);
    // Marked again only after lay_out, since the layout makes the buffers anew and marks set
    // before it would be lost.
    mark();
    sed_exner_hdf_pack(s, set, 2, c, o, xs, sta, m);
    EXPECT_EQ(hdf_sed_bottom_a(2), 95.0f);
    EXPECT_EQ(hdf_sed_wsel_a(2), 103.0f);
    EXPECT_EQ(hdf_sed_mass_out_a(2, 1), 2.0f);
    EXPECT_EQ(hdf_sed_mass_out_a(2, 2), 5.0f);
    EXPECT_EQ(hdf_sed_mass_out_a(2, 3), 7.0f);  // total of classes 3 and 4
    EXPECT_EQ(hdf_sed_q_a(2), -7.0f);           // no "Flow" dataset
    EXPECT_EQ(hdf_sed_bottom_delta_a(2), -7.0f);
    // All three columns are looked at, so neither a class value nor the total may have been
    // written.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(hdf_sed_mass_bed_change_a(2, j), -7.0f) << j;
    hdf_call_close();
    test::h5file f(path);
    // Confirms from the file that the open datasets are just the ones whose buffers were packed.
    EXPECT_EQ(members(f, xs_group), sorted({"Invert Elevation", "Water Surface", "Mass Out", "Mass Out 3", "Mass Out 4"}));
}

}  // namespace
}  // namespace wep
