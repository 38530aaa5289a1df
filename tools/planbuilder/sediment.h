// Sediment data of a plan description: the "sediment" section of the JSON, and where
// the builder writes it.
//
//   parse_sediment(o, path, d)      the "sediment" object -> Sediment, every value checked
//                                   and every place looked up in the description d (its
//                                   reaches, junctions and lateral structures), so that a
//                                   bad value is refused, named by its path, before
//                                   anything is written
//   sediment_selected(d)            the geometry file's sediment switches are set
//   sediment_run_records(m, g, u)   the sediment records of the geometry run file, which
//                                   follow its node records, or of the unsteady-flow file
//                                   in the unsteady sediment run (sediment_records.cpp)
//   write_plan_sediment(m, file)    the group "/Sediment" of the plan HDF5 file
//                                   (sediment_hdf.cpp)
//   sediment_profile_name(d)        name of the plan's flow profile in a sediment plan:
//                                   the start of the simulation window, "ddMMMyyyy hh:mm"
//
// Values are held in the description's units (US customary: ft, cfs, tons, lb/ft3, lb/ft2,
// degrees F; metric: m, m3/s, tonnes, N/m3 and kg/m3 as DESCRIPTION.md lists them,
// Pa, degrees C). The plan HDF5 file keeps them (grain sizes are always mm); the run
// file receives feet, cfs, tons and degrees F, converted here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wep::planbuilder {

struct Description;
struct PlanModel;
class Lines;

// A cross section named in the sediment section.
struct SedPlace {
    std::string river, reach, station;
};

// A blank entry of a percent-finer row or of another per-section value: the plan's
// undefined value is written for it.
using SedValue = std::optional<double>;

struct SedGrainClasses {
    std::array<std::array<double, 3>, 20> bounds{};  // per class: lower, representative, upper (mm)
    std::array<double, 20> unit_weight{};            // unit weight of deposits (lb/ft3; metric kg/m3)
    std::array<double, 20> settling_depth{};         // settling-depth multiplier
};

struct SedCalibration {
    bool use = false;                   // "Use Calibration Factors" -1 (true) or 0
    bool by_coefficients = true;        // "Calibration Method" 1 (coefficients) or 0 (ratios)
    std::optional<double> transport_ratio, mobility_ratio;   // "Ratios"
    std::optional<double> aw_a, aw_c, aw_m;                  // "AW": "A", "C", "m"
    std::optional<double> lc_tc, lc_c, lc_m;                 // "LC": "tc", "C", "m"
    std::optional<double> mpm_tc, mpm_c, mpm_m;              // "MPM": "tc", "C", "m"
};

// Per cross section (rows of the per-section datasets, in node order).
struct SedSection {
    SedPlace at;
    std::vector<std::pair<double, double>> movable;  // movable-bed ranges (L), station order; empty: the banks
    SedValue max_depth, min_elevation;               // "Bottom" (L)
    std::array<SedValue, 20> base{};                  // base gradation, percent finer at class upper bounds
    bool has_base = false;
    std::array<SedValue, 20> cover{};                 // cover gradation
    bool has_cover = false;
    std::optional<std::array<double, 5>> cohesive;   // "Base Cohesive" row; none: blank
    double subsidence = 0;                           // L per year
    SedValue observed;                               // "Observed Data"
    bool pass_through = false;
    std::optional<std::array<double, 3>> template_;  // bottom width (L), side slope, centre station (L)
};

enum class SedLoadKind { rc, ts, tsgc, eq, qvx_gc, lw_div, j_gc_div, q_wtd, j_thresh };

struct SedLoadSeries {
    std::vector<std::pair<double, double>> intervals;  // (duration h, load of the interval: tons; metric tonnes)
    std::optional<std::string> fixed_start;           // "ddMMMyyyy,hhmm"; none: the simulation start
    std::vector<std::array<double, 21>> gradation;    // per entry: load, then 20 class amounts
};

struct SedClassSeries {
    int grain_class = 0;
    std::string interval;          // 8-character interval text, not interpreted
    std::vector<double> values;    // tons per day (metric tonnes per day)
};

struct SedLoad {
    SedLoadKind kind = SedLoadKind::rc;
    std::string keyword;              // the keyword written
    SedPlace at;                      // cross-section kinds
    std::string junction;             // junction kinds
    std::string structure;            // "LW_Div": the lateral structure
    int threshold = 0;                // "J_Thresh"
    std::vector<double> profile_loads;  // "TS"/"TSGC": one total load per profile (tons/day)
    std::optional<SedLoadSeries> series;  // "TS"/"TSGC": the load series of the plan HDF5 file
    std::vector<SedClassSeries> classes;  // "QVX_GC"
    int method = 0;                       // table method code
    std::vector<std::vector<double>> table;   // rows: [load, 20 fractions] (TS/TSGC) or [flow, load, 20 fractions]
    std::vector<std::vector<double>> second_table;  // rows [flow, load, 20 fractions]
};

struct SedProfile {
    double duration = 0, increment = 0;  // hours
    double temperature = 55;             // degrees F (metric: degrees C)
    std::vector<double> flows;           // flow of each reach (description order); none: the initial flows
};

struct SedDredgeSection {
    SedPlace at;
    double x = 0, y = 0, target = 0, value5 = 0;
};

struct SedDredgeEvent {
    std::optional<std::string> start, end;   // "ddMMMyyyy,hhmm"; no start: an event without dates
    int method = 0;
    std::optional<SedPlace> reintro_at;
    double reintro_percent = 0;
    int reintro_third = 0;
    std::vector<SedDredgeSection> sections;
};

struct SedBankLayer {
    double unit_weight = 0, phi = 0, cohesion = 0, phi_b = 0, tau_c = 0, erodibility = 0;
    double bottom = 0;           // elevation of the layer's bottom (L), banks of two layers or more
    double water_table_coef = 0;
    std::array<SedValue, 20> gradation{};
    std::vector<std::array<double, 4>> roots;  // code, three values
};

struct SedBankSide {
    double toe = 0, top = 0;                 // stations (L)
    std::optional<std::string> stop_date;    // ddMMMyyyy
    std::vector<SedBankLayer> layers;
};

struct SedBankSection {
    SedPlace at;
    SedBankSide left, right;
    double water_table = 0;  // L
};

struct SedBanks {
    int method = 1, groundwater = 0, points = 100, time_steps = 1;
    double threshold = 20;   // percent
    int function = 0, grain = 0, erosion = 0, time_code = 0;
    bool cohesive = true;
    std::vector<SedBankSection> sections;
};

struct SedOutput {
    int log_level = 0;
    bool volume = false;
    int timing = 1, interval = 1;
    int xs_output = 0, xs_interval = 1;
    bool write_bed_layers = false;
    std::optional<std::string> read_bed_layers;  // restart file name
    bool hdf = true, binary = false;
    std::vector<SedPlace> store_locations;
};

struct Sediment {
    bool selected = true;
    // The unsteady sediment run ("run": "unsteady"): the sediment records follow the
    // unsteady-flow data of the unsteady-flow file, the plan HDF5 file names the kind of
    // run, and the loads given per profile are given per computation step.
    bool unsteady = false;
    bool only_2d = false;   // the plan is 2D-only: the option groups only
    // Run-file options
    int sorting_substeps = 1, slope_code = 0, volume_code = 0;
    double el_adj_tol = 0.02, dz_hyd_update = 0.1;   // L
    int roughness_method = 0;
    std::vector<std::pair<SedPlace, std::string>> roughness_ranges;  // first section, last station
    double specific_gravity = 2.65, shape_factor = 0.6;
    int deposition_code = 0, movement_code = 0;
    bool geometric_mean = false;
    int num_us_ave = 1, num_ds_ave = 1;
    std::array<double, 3> weights{0, 1, 0};  // upstream, main, downstream
    int first_code = 0, last_code = 0;
    std::array<double, 2> first_weights{1, 0}, last_weights{1, 0};
    SedOutput output;
    // Plan HDF5 options
    SedGrainClasses grains;
    std::string transport_function = "Ackers-White";
    SedCalibration calibration;
    bool toffaleti_fv_limit = false;
    std::string sorting_method = "Thomas (Ex5)";
    bool copeland_option = false;
    std::string active_layer_method = "d90";
    std::optional<double> active_multiplier;
    std::string exchange_method;
    std::optional<double> exchange_bed_fraction, exchange_active_fraction;
    bool capacity_partitioning = false;
    double capacity_percentage = 0;
    std::string cohesive_method;
    std::array<double, 4> cohesive_parameters{};
    std::string fall_velocity_method;
    bool fill_channel_mbl = true, ob_spi_erode = false, widen_cem = false;
    std::optional<double> cover_thickness;     // L
    std::vector<SedSection> sections;
    // Boundary conditions and what follows them
    std::vector<std::pair<std::string, int>> lateral_structures;  // structure name, class limit
    std::vector<SedLoad> loads;
    std::vector<SedProfile> profiles;
    std::vector<SedDredgeEvent> dredging;
    SedBanks banks;
};

Sediment parse_sediment(const nlohmann::json& o, const std::string& path, const Description& d);
bool sediment_selected(const Description& d);
// The sediment records: after the node records of the geometry file (is_unsteady_file
// false), or after the unsteady-flow data of the unsteady sediment run (true).
void sediment_run_records(const PlanModel& m, Lines& g, bool is_unsteady_file);
void write_plan_sediment(const PlanModel& m, int64_t file);  // file: the open HDF5 file (hid_t)
std::string sediment_profile_name(const Description& d);

// Numbers the records use, derived from the description.
int sediment_profile_count(const Description& d);  // flow profiles of the plan (a plain unsteady run: one)
int sediment_time_steps(const Description& d);     // computation steps of the simulation window

}  // namespace wep::planbuilder
