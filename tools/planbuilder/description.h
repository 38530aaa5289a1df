// Plan description: a 1D plan in the modeller's terms, read from JSON.
//
//   Description        the whole plan: units, titles, rivers/reaches/cross sections,
//                      junctions, storage areas, boundary conditions, lateral inflows,
//                      simulation window and run-header values
//   parse_description  JSON value -> Description, with full validation; a key it does
//                      not read is refused, named by its JSON pointer
//                      ("/rivers/0/reaches/1/cross_sections/3/shapee: unknown key"), and
//                      a misspelt key named with the key it is near ("did you mean")
//   load_description   the same from a file; relative file paths in it (a terrain grid
//                      file) start from the file's own folder
//   DescriptionError   a bad description: names the field (a JSON path) and the reason
//
// Values are in the plan's unit system (US customary: ft, cfs, acre-ft, acres; metric:
// m, m3/s, 1000 m3, m2); times of series are hours from the start of the
// simulation window. Conversion to the engine's internal units happens in plan_model.
//
// JSON layout (keys marked * are required; DESCRIPTION.md lists every key with its unit
// and default):
//   units "us"|"metric", title, plan_title, short_id, stem, plan_number "NN", run_number "NN"
//   rivers*: [{name*, reaches*: [{name*, initial_flow*, upstream*, downstream*,
//             cross_sections*: [{station* (text or number), n* [left, channel, right],
//                                lengths* [left, channel, right] to the next section,
//                                points [[station, elevation], ...] with banks [left, right]
//                                  or shape {type: rectangle (width, height) | trapezoid
//                                  (bottom_width, side_slope, height) | compound
//                                  (channel_width, channel_depth, side_slope,
//                                  floodplain_left, floodplain_right, floodplain_height),
//                                  invert*},
//                                contraction, expansion,
//                                levees {left|right: {station, elevation}},
//                                ineffective [{left, right, elevation}],
//                                ice {thickness* [left, channel, right] (0: no ice there),
//                                  n* [left, channel, right] (ice underside), specific_gravity
//                                  (0.92), jam (false), whole_section (false), friction_angle
//                                  (45, degrees), porosity (0.4), k1 (0.33), max_velocity
//                                  (5, per second), fixed_n (false)}}]}]}]
//   reach ends: {type: flow_hydrograph (series [[t, q]...], max_flow_change) |
//                stage_hydrograph (series) |
//                stage_and_flow (series [[t, stage, flow]...], switch_time) | normal_depth (slope, downstream only) |
//                rating_curve (points [[stage, flow]...], downstream only) |
//                junction (name) | storage_area (name)}
//   junctions: [{name*, length, lengths {"river/reach": length, ...}}]   (membership comes
//              from the reach ends; lengths: per branch, the reach forming it; length:
//              every other branch)
//   storage_areas: [{name*, curve [[elevation, volume]...] | area* and min_elevation* |
//                    area_2d {a 2D flow area, plan_2d.h}, initial_elevation}]
//   settings_2d: {run-wide settings of the 2D flow areas, plan_2d.h}
//   lateral_inflows: [{river, reach, station[, to_station] | storage_area, name, series*,
//                      max_flow_change}]
//   simulation*: {start*, end* "ddMMMyyyy,hhmm", interval, hydrograph_output,
//                 detailed_output, mapping_output, warmup_step, warmup_steps, theta,
//                 theta_warmup, friction_slope_method, mixed_regime, max_iterations,
//                 iteration_ratio_max, dz_max_abort, tolerance_wsel, tolerance_storage,
//                 tolerance_flow, weir_stability, spill_stability,
//                 weir_submergence_exponent, gate_submergence_exponent,
//                 adaptive {max_halving, max_doubling, count_to_double, max_courant,
//                           min_courant, method},
//                 output_locations ["river/reach/station", ...],
//                 plan_hdf {sparse_solver, solver_cores, methodology, step_divisors
//                           [[days, divisor]...], write_warmup, flush_buffer,
//                           write_time_slices, chunk_size, compression, fixed_rows,
//                           spatial_parts, use_max_rows},
//                 time_slicing {min_step* (hours), iteration_limit*,
//                               window {start*, end*, step*} (hours)}}
//   structures: [{type* "inline"|"bridge"|"culvert"|"multiple_opening"|"lateral"|"connection"|"pump", name*,
//                 river*, reach*, station* (reach structures: strictly between two
//                 cross sections; at most one inline/bridge/culvert per segment),
//                 weir* {coefficient*, crest* [[station, elevation]...], ogee, sharp,
//                        design_head, simple {positive*, negative*, min_elevation*}
//                        (lateral into a storage area)}   (not for pumps),
//                 gates [{name*, openings, width*, height*, sill*, stations* (one per
//                         opening, on the crest), coefficient, orifice_coefficient,
//                         weir_coefficient, trunnion_height, trunnion_exponent,
//                         opening_exponent, head_exponent, initial_opening,
//                         rating {openings [..], rows [{elevation, flows [..]}]}}]
//                                                (inline, lateral, connection),
//                 navigation {control_points [{river*, reach*, station*, levels* [9],
//                             flows* [6]}], hinge [[flow, max ws, min ws]...],
//                             flow_locations [{river, reach, station}], time_of_day (hhmm),
//                             interval, lag, scheduled, extra, min_opening*, max_opening*,
//                             rate_open*, rate_close*, pool*}   (inline with gates),
//                 rule_set (true: an operation-rule set frame, no operations),
//                 rules [{name, next_true, next_false (operation numbers, 0 none), and at most
//                         one of: declare {real | integer | logical: initial value},
//                         math {terms* [term] (1-4), operators* ["+"|"-"|"*"|"/"] (one fewer),
//                               put (operation number)},
//                         logic {terms* [term] (2 or 4), comparisons* ["<"|"<="|">"|">="|
//                                "=="|"!="] (one per pair), join "and"|"or" (4 terms)},
//                         table {x* [..], y [..] (two arguments), values* [[..] per y],
//                                lookup (1-4), terms* [term] (one per argument), put},
//                         get {category*, variable*, name, at {river, reach, station |
//                              storage_area} | structure (name) | location (number), put,
//                              generation "now"|"prev"|"best", statistic "at"|"sum"|
//                              "average"|"max"|"min", start_hours, end_hours,
//                              step "begin"|"end"|"prev" (category "Time")},
//                         set {category*, variable*, name, term (absent: "Not Set")}}]
//                   term: {coefficient, operation, exponent_operation, exponent, constant}
//                                                (a set of operation rules with these operations;
//                                                 implies rule_set; values written as given),
//                 openings* [{type* "conveyance"|"culvert"|"bridge", stagnation* [4],
//                             lengths [3] (conveyance), culverts (culvert), low_chord,
//                             bridge_width, piers, low_flow_method (bridge)}]
//                                                (multiple_opening: at most 7 openings, 7
//                                                 bridges, 7 culvert openings, 2 conveyance),
//                 culverts [{name*, shape "circular"|"box"|"pipe_arch"|"ellipse"|"semi_ellipse"|"semicircle"|
//                            "low_profile_arch"|"arch"|"table", barrels, rise*, span*, control, fill, bottom_n, tolerance,
//                            length*, n, entrance_loss, exit_loss, inverts* [us, ds],
//                            chart, scale, stations* [[us, ds] per barrel],
//                            table [[depth, area, perimeter, top width, fifth]...]}]
//                                                (culvert*, inline, lateral, connection),
//                 rating_curve [[stage, flow]...]   (inline, lateral, connection),
//                 rating_curve_on "stage" | "flow"  (a connection's curve; "flow" marks it keyed on the flow),
//                 hydraulic_tables   (inline),
//                 low_chord* [[station, elevation]...], bridge_width*, low_flow_method,
//                 piers [{centerline*, widths* [[width, elevation]...]}]   (bridge),
//                 high_flow_method "pressure_weir"|"energy", orifice_coefficient, sluice_coefficient,
//                 sluice_curve, pressure_elevation, pressure_head_share, tolerance, flow_tolerance,
//                 pier_coefficient, drag_coefficient (with piers)   (bridge and bridge openings),
//                 contracted_opening {reals* [19], integers* [2], flags* [12]}   (bridge and
//                                    bridge openings: the contracted-opening parameter block
//                                    in its own word order, written without unit conversion),
//                 to (lateral: tailwater storage area; none: the flow leaves the model),
//                 diversion {tributary* {river, reach, station}, outlet* {...}, fraction*,
//                            series [[t, flow, fraction]...], mode "fraction"|"flow"|
//                            "flow_then_fraction", switch_time (hours)}
//                                                (lateral, one per plan: the structure is the
//                                                 plan's fixed-fraction diversion; the outlet
//                                                 section's segment receives the fraction of the
//                                                 main-stem plus tributary flow, less the
//                                                 tributary's own flow, which the structure's
//                                                 segment loses; the outlet must start a segment;
//                                                 the series is the unsteady file's diversion
//                                                 series, which sets the rule's target),
//                 from*, to* (connection: two storage areas), culvert_record (connection: written
//                 as culverts under a road between the two areas, node type 9),
//                 links_2d {velocity_into_2d, culverts [[element...]...], gates [[...]...],
//                           rating_curve, flow_series {station*, width*, element}}
//                                                (lateral, connection: cells of the 2D areas at
//                                                 the elements' ends, plan_2d_struc.h)
//                 inlet* {river, reach, station | storage_area}, outlet {...} (none: out),
//                 groups* [{name*, curve* [[flow, head]...], pumps* [{name*, on*, off*}],
//                           start_minutes, stop_minutes}]   (pump)}]
//                 flow_series [[t, q]...], max_flow_change   (inline, lateral, connection),
//                 breach {center_station*, final_width*, final_bottom*, side_slopes [l, r],
//                         form_time*, trigger* {elevation | time | duration_elevation and
//                         duration}, piping, pipe_coefficient, pipe_elevation,
//                         weir_coefficient, repair {delay*, time*, elevation*},
//                         curve [[time fraction, breach fraction]...],
//                         method 0|1 (simple start)|2 (embankment-erosion model),
//                         pipe_initial_size, initial_phase {width*, time* (hours), bottom*},
//                         velocity_rates {downcutting* [[velocity, rate per hour]...],
//                                         widening* [[velocity, rate per hour]...]}
//                                         (not with curve; method 1 and initial_phase need it)}
//                                                (inline, lateral, connection),
//                 navigation {control_points [{river*, reach*, station*, levels* [9],
//                             flows* [6]}], hinge [[flow, max ws, min ws]...],
//                             flow_locations [{river, reach, station}], time_of_day (hhmm),
//                             interval, lag, scheduled, extra, min_opening*, max_opening*,
//                             rate_open*, rate_close*, pool*}   (inline with gates),
//                 rule_set (true: an operation-rule set frame, no operations),
//                 openings* [{type* "conveyance"|"culvert"|"bridge", stagnation* [4],
//                             lengths [3] (conveyance), culverts (culvert), low_chord,
//                             bridge_width, piers, low_flow_method (bridge)}]
//                                                (multiple_opening: at most 7 openings, 7
//                                                 bridges, 7 culvert openings, 2 conveyance)
//   interior_hydrographs: [{river*, reach*, station*, kind* "stage"|"flow"|"stage_and_flow",
//                           series* [[t, v]...] or [[t, stage, flow]...], switch_time}]
//   observed: [{river, reach, station | storage_area, quantity "stage"|"flow", name,
//               series* [[t, v]...]}]
//   groundwater: [{river, reach, station, to_station | storage_area, seepage_length*,
//                  conductivity*, series* [[t, elevation]...]}]
//   interior_points: [{river*, reach*, station*, observed, gage,
//                      ungaged {averaging_window, laterals* [{river*, reach*, station*,
//                               to_station, fraction, lag, max_flow, min_flow, name}]}}]
//                    (gage: the point is an internal-boundary location of its own just
//                     downstream of the cross section at station, whose interior
//                     connection imposes the point's series there: the stage at that
//                     section and the flow at the next one; not after the reach's last
//                     section nor with an inline structure, bridge or culvert crossing)
//   ungaged: {all_at_once, add_row, max_passes, tolerance}
//   encroachments: [{river*, reach*, station*, option, value_a, value_b, method, values [a, b]}]
//   observed_water_surfaces: [{river*, reach*, station*, value, wsel | rating [[ws, q]...]}]
//   roughness_tables: {geometry|plan: [{river*, reach*, from_station*, to_station*,
//                      by_flow [[flow, factor]...] | by_date [[month, day, factor]...]}]}
//   calibration: {max_trials, adjustment_limit, max_value, min_value, tolerance,
//                 average_error, squared_error, sequential, start, end,
//                 sets* [{table* (position in roughness_tables.geometry or .plan, a by_flow
//                         table), plan, observed* (position in observed)}]}
//   custom_flags: ["KEYWORD" | "! comment" | {keyword, values [number, ...]}, ...]
//   breach_models: [{file* ("DL_BREACH.TXT" | "DL_QUAMOR.TXT"),
//                    cards* ["! comment" | [keyword, number, ...], ...]}]   the breach erosion
//                   model's card files in the plan directory (values as given, SI units)
//   table: {rows, height}   property-table rows per cross section and the height they span
//   modified_puls: {tailwater, routings* [{river*, reach*, from_station*, to_station*,
//                   tables* [[[flow, water surface]...] per cross section of the routing,
//                   rising flows, the same count in every table]}]}   (tables in ft and cfs)
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wep::planbuilder {

// A bad description. field() is the JSON path of the offending value.
class DescriptionError : public std::runtime_error {
public:
    DescriptionError(std::string field, std::string reason)
        : std::runtime_error(field + ": " + reason), field_(std::move(field)), reason_(std::move(reason)) {}
    // The same with the place the field belongs to in the modeller's terms ("river Creek,
    // reach Lower, cross section 3000"), shown after the field.
    DescriptionError(std::string field, std::string reason, std::string place)
        : std::runtime_error(field + (place.empty() ? "" : " (" + place + ")") + ": " + reason),
          field_(std::move(field)), reason_(std::move(reason)), place_(std::move(place)) {}
    const std::string& field() const { return field_; }
    const std::string& reason() const { return reason_; }
    const std::string& place() const { return place_; }

private:
    std::string field_;
    std::string reason_;
    std::string place_;
};

struct GroundPoint {
    double sta = 0;   // station across the section (plan length unit)
    double elev = 0;  // ground elevation (plan length unit)
};

struct Levee {
    double sta = 0;   // levee station
    double elev = 0;  // levee crest elevation
};

struct IneffectiveArea {
    double sta_l = 0, sta_r = 0;  // stations bounding the area
    double elev = 0;              // water surface at and below which the area only stores water
};

// Ice cover of a section and the parameters of an ice jam.
struct IceCover {
    double thick[3] = {0, 0, 0};  // thickness in the left overbank, channel, right overbank
    double n[3] = {0, 0, 0};      // Manning's n of the ice underside, same order
    double sg = 0.92;             // specific gravity of the ice
    double phi = 45;              // friction angle of the jammed ice (degrees)
    double por = 0.4;             // porosity of the jammed ice
    double k1 = 0.33;             // wall-friction coefficient
    double v_max = 5;             // largest channel velocity under the jam
    bool jam = false;             // the section belongs to an ice jam
    bool whole_section = false;   // the jam covers the whole section
    bool fixed_n = false;         // keep the given channel ice n
};

struct CrossSection {
    std::string station;                      // river station text (at most 8 characters, a number)
    double station_value = 0;                 // the same as a number
    std::vector<GroundPoint> points;          // ground line, stations non-decreasing
    double bank_l = 0, bank_r = 0;            // bank stations
    double n_l = 0, n_ch = 0, n_r = 0;        // Manning's n of left overbank, channel, right overbank
    double len_l = 0, len_ch = 0, len_r = 0;  // reach lengths to the next section downstream
    double contraction = 0.1, expansion = 0.3;
    double minor_loss = 0;                    // minor-loss coefficient K of the unsteady run (0: none)
    std::optional<Levee> levee_l, levee_r;
    std::vector<IneffectiveArea> ineffective;
    std::optional<IceCover> ice;
    std::vector<std::pair<double, double>> rating;  // the section's own rating curve: (stage, flow), flows rising
    bool rating_not_below = false;                  // the rating stage only raises a higher known stage
};

// Kinds of reach-end conditions.
enum class EndKind { flow_hydrograph, stage_hydrograph, normal_depth, rating_curve, junction, storage_area, stage_and_flow };

struct SeriesPoint {
    double t = 0;  // hours from the start of the simulation
    double v = 0;  // flow or stage
};

struct ReachEnd {
    EndKind kind = EndKind::flow_hydrograph;
    std::vector<SeriesPoint> series;          // hydrographs (stage-and-flow: the stages)
    std::vector<double> flows;                // stage-and-flow: the flow of each point
    double switch_time = 0;                   // stage-and-flow: hours after which the flow is imposed
    double max_flow_change = 0;               // flow hydrograph at an upstream end: largest change per step (0 none)
    double slope = 0;                         // normal depth: friction slope
    std::vector<std::pair<double, double>> rating;  // rating curve: (stage, flow) points, stages rising
    std::string target;                       // junction or storage-area name
};

struct Reach {
    std::string river;   // river name (at most 16 characters)
    std::string name;    // reach name (at most 16 characters)
    std::vector<CrossSection> sections;  // upstream to downstream
    ReachEnd upstream, downstream;
    double initial_flow = 0;             // flow at the first section for the starting profile
};

struct Junction {
    std::string name;
    double length = 0;  // length across the junction: of every branch not named below
    // Lengths of single branches, by the reach that forms the branch ("river/reach"):
    // one of the reaches on the side of the junction that has several (either reach
    // when both sides have one).
    std::vector<std::pair<std::string, double>> branch_lengths;
};

struct Area2D;

struct StorageArea {
    std::string name;
    std::shared_ptr<const Area2D> area_2d;         // a 2D flow area (plan_2d.h); no curve, area or min_elevation then
    std::vector<std::pair<double, double>> curve;  // (elevation, volume) rising; empty: constant area
    double area = 0;                               // surface area when there is no curve (acres, or m2 in metric plans)
    double min_elev = 0;                           // lowest elevation when there is no curve
    std::optional<double> initial_elev;            // starting water surface (default: lowest elevation)
};

struct LateralInflow {
    std::string river, reach, station;  // receiving cross section (river/reach/station) ...
    std::string to_station;             // ... spread uniformly down to this station when not empty
    std::string storage_area;           // ... or a storage area
    std::string name;                   // series name (at most 16 characters)
    std::vector<SeriesPoint> series;    // flows
    double max_flow_change = 0;
};

struct AdaptiveStep {
    int max_halving = 0, max_doubling = 0, count_to_double = 0;
    double max_courant = 1, min_courant = 0.5;
    std::string method = "Representative Length/Velocity";
};

// Sub-steps of a step that reaches the iteration limit, or of every step in a window.
struct TimeSlicing {
    double min_step = 0;           // shortest sub-step (hours)
    int iteration_limit = 0;       // iterations at or above which a step is sliced
    bool window = false;
    double window_start = 0, window_end = 0, window_step = 0;  // hours of simulation time
};

// Run settings that only the plan HDF5 file carries ("Plan Parameters", and the
// step-divisor series of "Plan Information").
struct PlanHdfSettings {
    bool sparse_solver = false;             // "Pardiso Solver"
    int solver_cores = 0;                   // "1D Cores"
    std::string methodology = "Finite Difference";  // "1D Methodology"
    std::vector<std::pair<double, int>> step_divisors;  // (days from the start, divisor)
    bool write_warmup = false, flush_buffer = false, write_time_slices = false;
    double chunk_size = 1.0;
    int compression = 1, fixed_rows = 1, spatial_parts = 1, use_max_rows = 0;
};

// Restart files of the run (records H26-H27 and H38-H41 of the unsteady run file).
struct RestartOptions {
    std::optional<double> write_at;  // hours from the window's start: a restart file is written then
    double every = 0;                // hours: further files at this interval after write_at (0: none)
    bool at_end = false;             // a file is written when the time loop ends (with write_at)
    std::string start_from;          // the restart file the run starts from ("": none)
};

struct Simulation {
    std::string start, end;                 // "ddMMMyyyy,hhmm"
    RestartOptions restart;
    std::string interval = "1MIN";          // computation interval text
    std::string hydrograph_output = "15MIN";
    std::string detailed_output = "1HOUR";
    std::string mapping_output = "1HOUR";   // hydrograph interval of the HDF5 results
    double warmup_step = 0;                 // hours; 0: the computation step
    int warmup_steps = 0;
    double theta = 1.0, theta_warmup = 1.0;
    int friction_slope_method = 1;
    // The starting profile is computed in the mixed flow regime (a subcritical pass, then a
    // supercritical pass checked against it by specific force) instead of subcritical only.
    bool mixed_regime = false;
    int max_iterations = 20;
    int iter_ratio_max = 0;
    double dz_max_abort = 100;
    double tol_wsel = 0.02, tol_storage = 0.05, tol_flow = 0;
    double weir_stability = 2, spill_stability = 2;  // stability factors of weir and spillway flow
    // Exponents applied to the submergence factor of weir flow and of gates flowing as
    // weirs (inline and lateral structures alike); only a value above 1 changes the
    // factor, so the default 0 leaves it as computed.
    double weir_submergence_exponent = 0, gate_submergence_exponent = 0;
    std::optional<AdaptiveStep> adaptive;
    std::vector<std::string> output_locations;  // "river/reach/station" of stored hydrographs
    std::optional<TimeSlicing> time_slicing;
    PlanHdfSettings plan_hdf;
    // Detailed-output window (hours of simulation time): the steps whose time lies in it
    // write their detailed listings (the rule log among them) to the text output file.
    std::optional<std::pair<double, double>> detailed_window;
    // Froude-number reduction of the inertia terms of the momentum rows (record H47 of the
    // unsteady run file): off when absent.
    struct FroudeReduction {
        double power = 4, max_froude = 1, ratio = 1;
    };
    std::optional<FroudeReduction> froude_reduction;
    // The time-series store file named in the unsteady run file (its header switch "Store
    // output" on): the file the run's exports write. Empty: the switch is off.
    std::string store_file;
};

// One entry of the custom-flag section: a keyword line (or a comment line starting with
// "!") and the value lines that follow it, each holding one number from column 1.
struct CustomFlag {
    std::string keyword;
    std::vector<std::string> values;  // value lines as written (integers, or reals with a point)
};

// A card file of the breach erosion model: its name in the plan directory and its lines
// (comment lines, or a keyword followed by its values), before the end marker.
struct BreachModelFile {
    std::string file;
    std::vector<std::string> lines;
};

struct TableSettings {
    int rows = 100;         // property-table rows per cross section
    double height = 0;      // height covered above the invert; 0: twice the section depth
};

// ---- structures
// Structures sit on a reach between two cross sections (inline structures, bridges,
// culvert crossings, lateral structures) or stand alone (storage-area connections, pump
// stations). Values are in the plan's units like everything else.

// A place of the network: a cross section (river/reach/station) or a storage area;
// none (a pump outlet only): out of the model.
struct Place {
    std::string river, reach, station;
    std::string storage_area;
    bool none() const { return station.empty() && storage_area.empty(); }
};

// Operation of a gate group during the unsteady run (the unsteady-flow file's gate
// section): a series of openings, elevation control, and the limits of rule control.
struct GateElevationControl {
    double open_elev = 0, close_elev = 0;   // water surfaces at which the gate opens / closes
    double rate_open = 0, rate_close = 0;   // opening and closing rates (length per minute)
    double max_open = undefined_opening, min_open = 0, initial = 0;
    Place reference;                        // reference 1 (none: the section before the structure)
    Place difference_reference;             // reference 2 of a stage-difference control (none: no difference)
    double diff_open = 0, diff_close = 0;   // stage differences at which the gate opens / closes
    static constexpr double undefined_opening = 3.4e38;
};
struct GateRule {
    double rate_open = 3.4e38, rate_close = 3.4e38, max_open = 3.4e38, min_open = 0, initial = 0;
};

struct Weir {
    double coefficient = 2.6;            // weir coefficient
    std::vector<GroundPoint> crest;      // crest (deck) line, stations non-decreasing
    bool ogee = false, sharp = false;    // crest shape
    double design_head = 0;              // design energy head of an ogee crest
    // Simple connection of a lateral structure to its storage area: per hour the shares of
    // the volume between the two water surfaces passed toward the area (positive) and back
    // (negative); no flow while the higher water surface lies below min_elevation.
    bool simple = false;
    double simple_positive = 0, simple_negative = 0, simple_min_elevation = 0;
};

struct GateGroup {
    std::string name;                    // at most 12 characters
    int openings = 1;                    // identical openings (at most 25)
    double width = 0, height = 0, sill = 0;
    double coefficient = 0.6;            // discharge coefficient of the gate equation
    double orifice_coefficient = 0.8;    // coefficient of a fully submerged opening
    double weir_coefficient = 2.6;       // weir flow over the gate structure
    double trunnion_height = 0;          // radial gates; 0 for sluice gates
    double trunnion_exponent = 0, opening_exponent = 1, head_exponent = 0.5;
    std::vector<double> stations;        // centre station of each opening
    double initial_opening = 0;          // opening of the starting profile
    bool overflow = false;               // open-top gate lowered from its top (sill + height): weir flow over it
    std::vector<SeriesPoint> opening_series;        // openings by time (hours)
    std::optional<GateElevationControl> elevation;  // elevation control
    std::optional<GateRule> rule;                   // rule control limits
    // Gate rating curve instead of coefficients: flows by opening (columns) and headwater (rows).
    std::vector<double> rc_openings;
    std::vector<std::pair<double, std::vector<double>>> rc_rows;  // (headwater elevation, flows)
    bool has_rating() const { return !rc_openings.empty(); }
};

struct CulvertGroup {
    std::string name;                    // at most 12 characters
    int shape = 2;                       // 1 circular, 2 box, ... 9 user table
    int barrels = 1;                     // identical barrels (at most 25)
    double rise = 0, span = 0, length = 0;
    double n = 0.013;                    // Manning's n of the barrel
    double entrance_loss = 0.5, exit_loss = 1.0;
    double invert_us = 0, invert_ds = 0;
    int chart = 1, scale = 1;            // inlet-control chart and scale
    int control = 0;                     // 0 the larger of inlet and outlet control, 1 inlet, 2 outlet
    double fill = 0;                     // depth of fill in the barrels (0: none)
    double bottom_n = 0, bottom_depth = 0;  // Manning's n of the barrel bottom up to a depth (0: none)
    double tolerance = 0.01;             // water-surface tolerance of the barrel computations
    std::vector<std::pair<double, double>> stations;  // (upstream, downstream) centre station per barrel
    std::vector<std::array<double, 5>> table;        // shape 9: depth, area, perimeter, top width, fifth property
};

struct Pier {
    double centerline = 0;                               // centre station
    std::vector<std::pair<double, double>> widths;       // (width, elevation) from the bottom up
};

// Parameters of a bridge's contracted-opening computation, in the order of the bridge
// record's parameter block: 19 reals, 2 integers, 12 switches. The bridge computation
// gives them their meaning; the builder only places them in the four records of the
// block. They are written as given (no unit conversion: their units are not known here).
struct ContractedOpening {
    std::array<double, 19> reals{};
    std::array<int, 2> ints{};
    std::array<bool, 12> flags{};
};

// How a bridge computes high flow, and the coefficients of its computation: the bridge
// record's header line (method number, pressure-flow elevation, orifice and sluice
// coefficients, sluice-curve switch, tolerances), its method line (the high-flow switch,
// the velocity-head share of the pressure test) and its pier line (pier coefficients).
struct BridgeHydraulics {
    bool high_energy = false;                  // high flow by the energy method (else pressure and weir flow)
    double orifice_coefficient = 0.8;          // pressure flow with both faces of the opening submerged
    double sluice_coefficient = 0.5;           // pressure flow with the upstream face submerged only
    bool sluice_curve = false;                 // the sluice coefficient from the built-in curve instead
    std::optional<double> pressure_elevation;  // lowest energy of pressure flow (none: the lowest low chord)
    double pressure_head_share = 1.0;          // share of the velocity head in the pressure-flow test
    double tolerance = 0.01;                   // elevation tolerance of the bridge iterations
    double flow_tolerance = 0.001;             // relative flow tolerance of the bridge iterations
    double pier_coefficient = 0.9;             // Yarnell pier coefficient K (bridges with piers)
    double drag_coefficient = 2.0;             // pier drag coefficient of the momentum method (bridges with piers)
};

// A breach of an inline structure (dam), lateral structure (levee) or storage-area
// connection: final shape, formation time, trigger, piping, repair, progression curve.
struct Breach {
    double center = 0;                     // centre station in the crest's stationing
    double final_width = 0, final_bottom = 0;
    double side_slope_l = 0, side_slope_r = 0;  // horizontal per vertical
    double form_time = 0;                  // hours from start to full breach
    enum class Trigger { elevation, time, duration } trigger = Trigger::elevation;
    double trigger_elev = 0;               // elevation trigger; duration trigger: threshold
    double start_time = 0;                 // time trigger (hours)
    double duration = 0;                   // duration trigger (hours)
    bool piping = false;
    double pipe_coefficient = 0.5, pipe_elev = 0;
    double weir_coefficient = 0;           // 0: the structure's own
    bool repair = false;
    double repair_delay = 0, repair_time = 0, repair_elev = 0;
    std::vector<std::pair<double, double>> curve;  // (time fraction, breach fraction), at most 50
    int method = 0;                        // 0 standard, 1 simple start (velocity rates), 2 embankment-erosion model
    double pipe_initial_size = 0;          // size of the first piping opening / first cut
    bool initial_phase = false;            // a pilot phase precedes the velocity-rate growth
    double initial_width = 0, initial_time = 0, initial_bottom = 0;  // at the end of the pilot phase (hours)
    bool velocity_rates = false;           // growth rates from velocity tables
    std::vector<std::pair<double, double>> downcutting, widening;   // (velocity, rate per hour)
};

// Navigation-dam operation of an inline structure's gates.
struct NavigationDam {
    struct ControlPoint {
        Place at;                         // a cross section
        std::array<double, 9> levels{};   // open river, maximum (high), maximum, target (high), target,
                                          // target (low), minimum, minimum (low), close
        std::array<double, 6> flows{};    // open river, maximum, target (high), minimum, target (low), close
    };
    std::vector<ControlPoint> control_points;            // at most 5
    std::vector<std::array<double, 3>> hinge;            // (flow, largest, smallest water surface at the dam), at most 20
    std::vector<Place> flow_locations;                   // cross sections whose flows govern, at most 3
    double time_op = 0;                                  // time of day of scheduled operations (hhmm)
    double time_inc = 0, time_lag = 0;                   // hours
    bool scheduled = false, extra = false;
    double min_opening = 0, max_opening = 0;
    double rate_open = 0, rate_close = 0;                // length per minute
    double pool = 0;                                     // water surface at the dam for the starting profile
};

enum class StructureKind { inline_structure, bridge, culvert, lateral, connection, pump, multiple_opening };

// One opening of a multiple-opening structure.
struct Opening {
    int type = 1;                             // 1 conveyance section, 2 culvert opening, 3 bridge
    std::array<double, 4> stagnation{};       // upstream left, upstream right, downstream left, downstream right
    std::array<double, 3> lengths{};          // conveyance section: left, channel, right lengths
    std::vector<CulvertGroup> culverts;       // culvert opening
    std::vector<GroundPoint> low_chord;       // bridge
    double bridge_width = 0;
    std::vector<Pier> piers;
    int low_flow_method = 0;
    std::optional<ContractedOpening> contracted;  // bridge: compute the contracted-opening answer
    BridgeHydraulics hydraulics;              // bridge: high-flow method and coefficients
};

struct PumpUnit {
    std::string name;             // at most 16 characters
    double on = 0, off = 0;       // switch-on and switch-off water surfaces
};

struct PumpGroup {
    std::string name;                                  // at most 16 characters
    std::vector<std::pair<double, double>> curve;      // (flow of one pump, head), at most 20 points
    std::vector<PumpUnit> pumps;                       // at most 20
    double start_minutes = 0, stop_minutes = 0;        // start-up and shut-down times
};

// A trigger rule of a pump station (geometry file): a cap and/or a floor of the station
// flow, applied always, while a stage or flow at a node passes a threshold, inside a date
// window, or when a threshold and the window both hold.
struct PumpTriggerRule {
    std::optional<double> q_max, q_min;           // cap and floor of the station flow
    double ramp_max_minutes = 0, ramp_min_minutes = 0;  // transition times of cap and floor
    bool always = false;
    Place at;                                     // node whose stage (and flow) is tested
    std::optional<double> ws_above, ws_below, q_above, q_below;
    bool window = false;
    std::string window_start, window_end;         // "ddMMM" or "ddMMMyyyy"
    std::string start_time = "0000", end_time = "2400";  // "hhmm"
};

// One operation of a structure's operation rules: a declaration, an expression, a
// comparison or a table look-up (or none: an empty operation), with the operations that
// follow when it holds and when it does not.
struct RuleTerm {
    std::optional<double> coefficient, exponent, constant;  // not given: 1, 1, 0
    int operation = 0;                  // value of this operation is the term's variable (0 none)
    int exponent_operation = 0;         // value of this operation is the term's exponent (0 none)
};
// The model variable of a get or set operation: its category and name as the catalogue
// gives them, where it is, and (get) which value of it the rule reads.
struct RuleVariable {
    std::string category, variable;     // catalogue texts, e.g. "Cross Sections", "WS Elevation"
    std::string name;                   // gate-group name, or pump-group (16) and pump (16) names
    Place at;                           // cross section, or storage area (its number for
                                        // "Storage Areas", its node otherwise)
    std::string structure;              // a structure's name: its node
    int location = 0;                   // node or storage-area number given directly
    int put = 0;                        // get: operation that receives the value (0 none)
    bool now = true, prev = false, best = false;  // generation qualifiers of the look-back line
    std::string statistic;              // "", "at", "sum", "average", "max", "min"
    double start_hours = 0, end_hours = 0;        // look-back window
    std::string step = "begin";         // Time: "begin", "end" or "prev"
    std::optional<RuleTerm> term;       // set: the value's term (absent: a term carrying nothing)
};
struct RuleOperation {
    enum class Kind { empty, declare, math, logic, table, get, set } kind = Kind::empty;
    RuleVariable var;                   // get, set
    std::string name;                   // at most 32 characters
    int next_true = 0, next_false = 0;
    // declare
    enum class Type { real, integer, logical } type = Type::real;
    double value = 0;                   // real or integer initial value
    bool truth = false;                 // logical initial value
    // math, logic, table
    std::vector<RuleTerm> terms;
    std::vector<int> operators;         // math: 1 add, 2 subtract, 3 multiply, 4 divide
    std::vector<int> comparisons;       // logic: 1 <, 2 <=, 3 >, 4 >=, 5 ==, 6 !=
    bool join_or = false;               // logic with 4 terms: the two comparisons joined by or
    int put = 0;                        // math, table: operation that receives the value (0 none)
    std::vector<double> x, y;           // table arguments (y empty: one argument)
    std::vector<std::vector<double>> values;  // table rows, one per y (one row for one argument)
    int lookup = 1;                     // table look-up code
};

// The fixed-fraction diversion of a lateral structure: the network takes the fraction
// of the flow at the structure's upstream section plus the tributary's flow, less the
// tributary's flow, out of the structure's segment and into the outlet's segment.
struct DiversionRule {
    Place tributary, outlet;  // cross sections
    double fraction = 0;      // 0 .. 1
    // The unsteady file's diversion series (none when empty): (time, flow, fraction) points,
    // imposing the fraction, the flow, or the flow until switch_time and then the fraction.
    enum class Mode { fraction, flow, flow_then_fraction } mode = Mode::fraction;
    std::vector<std::array<double, 3>> series;
    double switch_time = 0;   // hours
};

struct Structure {
    StructureKind kind = StructureKind::inline_structure;
    std::string name;                 // node name (at most 16 characters)
    std::string river, reach;         // reach structures: where the structure sits ...
    std::string station;              // ... and its river station (between two cross sections)
    double station_value = 0;
    Weir weir;                        // inline weir, deck/roadway weir, lateral crest, connection crest
    std::vector<GateGroup> gates;     // inline and lateral structures (at most 20)
    std::vector<CulvertGroup> culverts;  // culvert crossings (at most 10), inline and lateral structures (at most 10)
    bool culvert_flap_pos = false;       // inline and lateral culverts: no flow from headwater to tailwater
    bool culvert_flap_neg = false;       // inline and lateral culverts: no reverse flow
    std::vector<std::pair<double, double>> rating;  // outlet rating curve (stage, flow), at most 50 points
    bool rating_by_flow = false;                     // the curve's switch marks it keyed on the river flow
    bool hydraulic_tables = false;    // inline structure computed from a family of rating curves
    bool split_flow = false;          // lateral: the starting profile takes its flow out of the reach by trials
    bool walk_sections = false;       // lateral: headwater sections found by the set-up's walk, not given
    std::vector<double> headwater_stations;  // lateral: crest stations of the given headwater sections (empty: the crest's ends)
    // lateral: the weir coefficient from the lateral-weir formula (height of the crest above the
    // ground, crest breadth or radius, bed slope, angle of the structure in degrees)
    bool lateral_coef = false;
    double lateral_coef_height = 0, lateral_coef_breadth = 0, lateral_coef_slope = 0, lateral_coef_angle = 0;
    bool lateral_coef_has_slope = false, lateral_coef_has_angle = false;
    bool inline_record = false;       // connection: written as an inline structure between the two areas (the default
                                      // unless an end is a 2D flow area or it has 2D links)
    bool culvert_record = false;      // connection: written as a culvert connection between the two areas (its culverts
                                      // and its weir as the road over them)
    // bridges
    std::vector<GroundPoint> low_chord;  // deck underside, written as the deck set of the bridge sections
    std::vector<Pier> piers;             // at most 125
    int low_flow_method = 0;             // 0 highest answer, 1..6 a method of the list
    double bridge_width = 0;             // length of the bridge along the flow
    std::optional<ContractedOpening> contracted;  // compute the contracted-opening answer with these
    BridgeHydraulics hydraulics;         // high-flow method and coefficients
    // lateral structures and storage-area connections
    std::string from_storage, to_storage;  // connection ends; lateral: tailwater area (empty: flow leaves)
    std::optional<Place> tailwater;      // lateral: first cross section of a tailwater reach
    // pump stations
    Place inlet, outlet;
    std::vector<PumpGroup> pump_groups;  // at most 20
    std::vector<PumpTriggerRule> trigger_rules;  // the station's trigger rules
    // inline and lateral structures: the structure's flow as a series
    std::vector<SeriesPoint> flow_series;
    double max_flow_change = 0;          // largest change per step of that series (0 none)
    std::optional<Breach> breach;        // inline, lateral and connection structures
    std::optional<DiversionRule> diversion;  // lateral structures: the plan's fraction diversion
    std::optional<NavigationDam> navigation;  // inline structures with gates
    std::vector<Opening> openings;            // multiple-opening structures
    bool rule_set = false;               // the structure has a set of operation rules
    std::vector<RuleOperation> rules;    // the set's operations (none: its frame only)
    std::shared_ptr<const struct Links2D> links_2d;  // lateral structures, connections: links to 2D cells (plan_2d_struc.h)
    std::shared_ptr<struct Tailwater2D> tailwater_2d;  // lateral into a 2D area: its tailwater line (plan_2d_struc.h)
    std::shared_ptr<struct Tailwater2D> headwater_2d;  // connection from a 2D area: its headwater line
};

// A stage and/or flow series imposed at a cross section inside a reach.
enum class InteriorKind { stage_and_flow, stage, flow };
struct InteriorHydrograph {
    std::string river, reach, station;
    InteriorKind kind = InteriorKind::flow;
    std::vector<std::array<double, 3>> points;  // (time, stage, flow); stage or flow kinds use the one value
    double switch_time = 0;                      // stage-and-flow: hours
};

// An observed stage or flow series at a cross section or storage area (for comparison).
struct ObservedSeries {
    Place at;
    bool flow = false;                  // the series holds flows (else stages)
    std::string name;                   // at most 16 characters
    std::vector<SeriesPoint> series;
};

// A cross section whose stage or flow series is known (an observed series there, or an
// interior hydrograph there), optionally with an ungaged area whose inflow the run
// estimates so that the computed values follow that series.
struct UngagedLateral {
    double fraction = 1, lag = 0;          // share of the area's inflow; shift (hours)
    double max_flow = 3.4e38, min_flow = 3.4e38;  // limits (3.4e38: none)
    std::string river, reach, station, to_station;  // receiving cross section(s)
    std::string name;                      // at most 64 characters (blank: named by the station)
};
struct InteriorPoint {
    std::string river, reach, station;
    bool observed = false;                 // the series is an observed one (else an interior hydrograph)
    bool ungaged = false;
    bool gage = false;                     // an internal-boundary node of its own after the section
    double averaging_window = 0;           // hours
    std::vector<UngagedLateral> laterals;
};
struct UngagedSettings {
    bool all_at_once = false, add_row = false;
    int max_passes = 5;
    double tolerance = 1;
};

// An encroachment at a cross section: its switch and two values, and per profile (the
// one starting profile) a method and two values.
struct Encroachment {
    std::string river, reach, station;
    bool option = false;
    double value_a = 0, value_b = 0;
    int method = 0;
    double value_1 = 0, value_2 = 0;
};

// An observed water surface at a cross section: one per profile, or a rating curve.
struct ObservedWaterSurface {
    std::string river, reach, station;
    double value = 0;
    double wsel = 0;                                    // the starting profile's water surface
    std::vector<std::pair<double, double>> rating;      // (water surface, flow), at most 100
};

// A table adjusting Manning's n over a stretch of a reach: factors by flow, or by date.
struct RoughnessTable {
    std::string river, reach, from_station, to_station;
    bool seasonal = false;
    std::vector<std::pair<double, double>> by_flow;     // (flow, factor), at most 50
    std::vector<std::array<double, 3>> by_date;         // (month, day, factor), at most 50
};

// Automatic calibration of Manning's n: settings, and sets that each adjust one flow
// roughness table against one observed series.
struct CalibrationSet {
    bool plan = false;      // the table is one of the plan's (else the geometry's)
    int table = 0;          // position of the table in its list of roughness tables (0-based)
    int observed = 0;       // position of the series in the observed list (0-based)
};
struct Calibration {
    int max_trials = 10;
    double adjustment_limit = 0.1, max_value = 2, min_value = 0.5, tolerance = 0.01;
    bool average_error = true, squared_error = false, sequential = false;
    double start = 0, end = 0;   // hours of simulation time
    std::vector<CalibrationSet> sets;
};

// Groundwater interflow into a stretch of cross sections or into a storage area.
struct Groundwater {
    Place from;                         // first cross section, or the storage area
    std::string to_station;             // last cross section of the stretch (same reach)
    double seepage_length = 0, conductivity = 0;
    std::vector<SeriesPoint> series;    // groundwater elevations
};

// A Modified Puls routing over consecutive cross sections of a reach: one steady-profile
// table (flow, water surface) per cross section, all with the same profiles.
struct ModifiedPuls {
    std::string river, reach, from_station, to_station;
    std::vector<std::vector<std::pair<double, double>>> tables;
};

struct Description {
    bool metric = false;
    std::string title = "Plan";
    std::string plan_title;
    std::string short_id;
    bool log_file = false;            // the run writes its log file (stem + ".log")
    std::string stem = "plan";        // file-name stem in the output directory
    std::string plan_number = "01";   // two digits of the table and geometry files
    std::string run_number = "01";    // two digits of the unsteady file
    std::vector<Reach> reaches;       // in file order (rivers flattened)
    std::vector<Junction> junctions;
    std::vector<StorageArea> storage_areas;
    std::vector<LateralInflow> laterals;
    std::vector<Structure> structures;  // in description order
    std::vector<InteriorHydrograph> interior_hydrographs;
    std::vector<ObservedSeries> observed;
    std::vector<Groundwater> groundwater;
    std::vector<InteriorPoint> interior_points;
    std::vector<Encroachment> encroachments;
    std::vector<ObservedWaterSurface> observed_water_surfaces;
    std::vector<RoughnessTable> roughness_geometry;     // tables of the geometry
    std::vector<RoughnessTable> roughness_plan;         // tables of the plan
    std::optional<Calibration> calibration;
    UngagedSettings ungaged;
    Simulation sim;
    std::vector<CustomFlag> custom_flags;
    std::vector<BreachModelFile> breach_models;
    TableSettings table;
    std::vector<ModifiedPuls> modified_puls;
    bool modified_puls_tailwater = false;
    std::shared_ptr<const struct Settings2D> settings_2d;  // run-wide 2D settings (plan_2d.h)
    std::shared_ptr<const struct Sediment> sediment;       // sediment data (sediment.h)
};

// A relative file path that the builder reads (a terrain grid file) starts from base_dir,
// or from the working directory when base_dir is empty.
Description parse_description(const nlohmann::json& j, const std::string& base_dir = "");

// The description's readers of single values, for the parts of a description read in
// other files: each marks the key as read and refuses a wrong value with its path.
namespace json_in {
[[noreturn]] void fail(const std::string& field, const std::string& reason);
std::string key(const std::string& path, const std::string& k);
std::string idx(const std::string& path, std::size_t i);
const nlohmann::json& member(const nlohmann::json& o, const std::string& k);
const nlohmann::json& need(const nlohmann::json& o, const std::string& path, const std::string& k);
const nlohmann::json& need_array(const nlohmann::json& o, const std::string& path, const std::string& k, bool nonempty);
double num(const nlohmann::json& v, const std::string& path);
double opt_num(const nlohmann::json& o, const std::string& path, const std::string& k, double dflt);
int opt_int(const nlohmann::json& o, const std::string& path, const std::string& k, int dflt);
std::string opt_str(const nlohmann::json& o, const std::string& path, const std::string& k, const std::string& dflt);
std::string name_field(const std::string& s, const std::string& path, std::size_t width);
void check_date_time(const std::string& s, const std::string& path);  // "ddMMMyyyy,hhmm"
std::pair<double, double> pair_of(const nlohmann::json& v, const std::string& path);
// A series point [t, value]: t in hours from the window's start, or a date and time.
std::pair<double, double> series_point(const nlohmann::json& v, const std::string& path);
// The path a file of the description is read from: a relative path starts from the folder
// given to parse_description (the description file's own folder for load_description).
std::string input_path(const std::string& file);
std::vector<std::pair<double, double>> rating_of(const nlohmann::json& o, const std::string& path, const std::string& k,
                                                 std::size_t max_points);
}  // namespace json_in
Description load_description(const std::string& path);

// Seconds of an interval text (a checked one: 15MIN, 1HOUR; a month counts 30 days).
double interval_seconds(const std::string& t);

// Whether name `given` looks like a misspelling of `wanted`: the same but for case,
// underscores, hyphens and blanks, or one edit away (two for names of 7 characters or more).
bool near_key(const std::string& given, const std::string& wanted);

// Why river/reach/station names no cross section of d: no reach of that name (with the
// reach it most likely means), or no such station in the reach (with the reach's stations,
// from its first to its last).
std::string missing_section(const Description& d, const std::string& river, const std::string& reach,
                            const std::string& station);
// The field a missing cross section is blamed on: path.station_key, or path.reach when
// river/reach names no reach of d.
std::string section_field(const Description& d, const std::string& river, const std::string& reach,
                          const std::string& path, const std::string& station_key);
// The stations of the first and last cross sections of river/reach ("" when it has none).
std::string reach_station_range(const Description& d, const std::string& river, const std::string& reach);

}  // namespace wep::planbuilder
