// Pump-station and storage-area records, the run-time state of pump stations and the
// storage-area arrays of the 1D network solver.
//
//   pump_sub, pump_grp, pump_i      one pump, one pump group, one pump station
//   pump_state, pump_grp_c, pump_c  run-time state of a pump, a group, a station
//   store                           one storage area
//   md_pump_i / ge_pump_i           station working record completed for the profile
//   md_store / ge_store             storage-area working record completed for the profile
//   mod_data::md_init_store_sta, md_init_store_hyd_lat, md_init_store_lat_stage  element allocators
//   mod_storage::storage_alloc      arrays of the network solver's storage areas
//   mod_pump::m_pump_init           run-time state of the pump stations
//   pump_one_point_curve            a one-point head-flow curve made a two-point curve
//   store_con_reserve               grow-only room in a storage area's connection lists
//
// Module data: mod_data::pump_i_a, mod_data::store_a (defined here), mod_storage, mod_pump;
// reads mod_data::npr and the per-profile tables of mod_profile.
// Units: store volumes in acre-feet, plan areas in acres; mod_storage::sfareal in square feet
// (acres x 43560); pump start-up and shut-down times in hours; flows in the plan's flow unit.
//
// Name map. The readers of the run files describe these records with other names; the field
// names below are the ones to use in code.
//   store:   store_num -> ns, num_vol -> num_pt, has_vol -> is_curve, is_2d -> is_q2d,
//            num_con_alloc -> ncon_max, con_val_a -> con_w_a (the other connection lists keep their
//            order: con_q_a, con_w_a, con_type_a, con_str_a, con_node_a, con_is_ds_a),
//            num_nsacon -> num_sac_max, nsacon_a -> sac_a (the table file sets num_sac, num_sac_max;
//            num_con stays 0 until connections are registered)
//   pump_i:  grp_g -> grp, in_node / out_node / trig_node -> loc_in / loc_out / loc_trig,
//            in_dist / out_dist / trig_dist -> loc_in_r / loc_out_r / loc_trig_r,
//            is_q_first -> is_q_first_prof, q_tol -> q_tol_ratio, wsel_out -> wsel_out_min,
//            has_rules -> is_rule_pump, rule_set -> nrule_pump, in_cell / out_cell / trig_cell ->
//            end_in.ncell / end_out.ncell / end_trig.ncell, in_2d_a / in_area -> end_word / nqd,
//            node_num -> node_no, pump_num -> np; pump_grp: pump_g -> pump
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/bridge_culvert_weir.h"
#include "state/structure_counts.h"

namespace wep {

// One pump of a pump group (7 words).
struct pump_sub {
    float el_on = 0.0f;    // trigger elevation at which the pump starts
    float el_off = 0.0f;   // trigger elevation at which the pump stops
    bool is_rev = false;   // el_off above el_on: comparisons reversed
    std::string name;      // pump name (16 characters)
    bool operator==(const pump_sub&) const = default;
};

// One pump group: identical pumps sharing one head-flow curve.
struct pump_grp {
    Fixed1<pump_sub, pumps_of_group_max> pump{};   // the pumps
    Fixed1<float, 20> head_a{};    // heads of the head-flow curve, ascending
    Fixed1<float, 20> flow_a{};    // flow of one pump at head_a
    float t_start = 0.0f;               // start-up time (hours)
    float t_stop = 0.0f;                // shut-down time (hours)
    int32_t ngrp = 0;                   // group number over all stations
    int32_t num_on_prof = 0;            // running pumps in the current steady profile
    int32_t num_pump = 0;               // pumps in the group (<= 20)
    int32_t num_pt = 0;                 // points of the curve (<= 20)
    bool is_on_prof = false;            // running pumps per profile are given
    bool is_start_at_off = false;       // an idle pump also starts at el_off
    std::string name;                   // group name (16 characters)
    bool operator==(const pump_grp&) const = default;
};

// One pump station.
struct pump_i {
    Fixed1<pump_grp, pump_groups_max> grp{};  // pump groups
    con_end end_in;                   // inflow end
    con_end end_out;                  // outflow end
    con_end end_trig;                 // trigger end
    float wsel_out_min = 0.0f;        // lowest outlet water surface (-3.4e38: no limit)
    float q_first = 0.0f;             // first-guess flow of the current profile
    float loc_in_r = 0.0f;            // inflow distance downstream of its node's section
    float w_in = 0.0f;                // weight of the inflow cross section
    float loc_out_r = 0.0f;           // outflow distance
    float w_out = 0.0f;               // weight of the outflow cross section
    float loc_trig_r = 0.0f;          // trigger distance
    float w_trig = 0.0f;              // weight of the trigger cross section
    float q_tol_ratio = 0.0f;         // relative flow tolerance
    int32_t node_no = 0;              // node number of the station
    int32_t np = 0;                   // own element number
    int32_t num_grp = 0;              // pump groups (<= 20)
    int32_t loc_in = 0;               // inflow location as read
    int32_t loc_out = 0;              // outflow location as read (<= 0: none)
    Fixed1<int32_t, 2> w_a{};    // words not set by this layer
    int32_t loc_trig = 0;             // trigger location as read (0 -> loc_in)
    int32_t use_in = 0;               // location used: storage area or cross section
    int32_t use_out = 0;
    int32_t use_trig = 0;
    int32_t nxs2_in = 0;              // second cross section for weighting (0: none)
    int32_t nxs2_out = 0;
    int32_t nxs2_trig = 0;
    int32_t ncon_in = 0;              // number in the inflow area's connection list
    int32_t ncon_out = 0;             // number in the outflow area's connection list
    int32_t w_b = 0;                  // word not set by this layer
    int32_t nrule_pump = 0;           // element of mod_data::rule_pump_con_a
    int32_t nrule_con = 0;            // element of mod_data::rule_con_a
    bool is_sa_in = false;            // inflow location is a storage area
    bool is_sa_out = false;
    bool is_sa_trig = false;
    bool is_q_first_prof = false;     // first-guess flows per profile were given
    bool is_rule_pump = false;        // the station has pump rules
    bool is_rule_con = false;         // flow set by its operation rule set
    std::string name;                 // station name (16 characters)
    // Finite-volume 1D network (set at job start when the network is solved by finite volumes)
    int32_t q1d_from_cell = 0;        // cell pumped from
    int32_t q1d_to_cell = 0;          // cell pumped to
    int32_t q1d_bdry = 0;             // position of the station's side in the lateral-face list
};
void deep_copy(pump_i& dst, const pump_i& src);

// Run-time state of one pump (13 words).
struct pump_state {
    float q = 0.0f;                // flow of the pump (fraction x full-speed flow)
    float q_full = 0.0f;           // full-speed flow at the current head
    float dq_dzin = 0.0f;          // dQ/dZ of the inlet stage
    float dq_dzout = 0.0f;         // dQ/dZ of the outlet stage
    float t_start_beg = 0.0f;      // simulation hours: current start-up began
    float t_stop_beg = 0.0f;       // current shut-down began
    float t_start_end = 0.0f;      // current start-up ends
    float t_stop_end = 0.0f;       // current shut-down ends
    float frac_on = 0.0f;          // fraction of full flow, 0 to 1
    float frac_on_prev = 0.0f;     // fraction before the current step
    bool is_on_new = false;        // state after the trigger test
    bool is_on = false;            // state before the trigger test
    bool is_ramp = false;          // start-up or shut-down in progress
};

// Run-time state of one pump group.
struct pump_grp_c {
    Fixed1<pump_state, pumps_of_group_max> pump{};
    float q = 0.0f;                // group flow
    float dq_dzin = 0.0f;          // group dQ/dZ of the inlet stage
    float dq_dzout = 0.0f;         // group dQ/dZ of the outlet stage
    float capacity = 0.0f;         // flow with every pump of the group at full speed
    float num_on = 0.0f;           // pumps running (sum of their fractions)
    float head_max = 0.0f;         // head limits and addition (ignored while >= 1e38)
    float head_min = 0.0f;
    float head_add = 0.0f;
    float r_further = 0.0f;        // full-speed total of the group's pumps
    Fixed1<int32_t, 2> w2{};  // two words
    int32_t num_on_prof = 0;       // pumps switched on (count)
};

// Run-time state of one pump station.
struct pump_c {
    Fixed1<pump_grp_c, pump_groups_max> grp_c{};
    float q = 0.0f;                // current flow after the rule limits
    float q_rule = 0.0f;           // flow of the previous step, passed to the trigger rules
    float q_prev = 0.0f;           // flow of the previous steady iteration
    float q_lo = 0.0f;             // lower end of the flow bracket
    float q_hi = 0.0f;             // upper end of the flow bracket
    float dq_dzin = 0.0f;          // station dQ/dZ of the inlet stage
    float dq_dzout = 0.0f;         // station dQ/dZ of the outlet stage
    float capacity = 0.0f;         // flow with every pump at full speed
    float q_full = 0.0f;           // full-speed total of the running pumps
    int32_t w5 = 0;                // word not used
    int32_t n_rise = 0;            // successive rising evaluations
    int32_t n_fall = 0;            // successive falling evaluations
    Fixed1<int32_t, 2> w2{};  // two words
};

// One storage area.
struct store {
    float vol = 0.0f;                     // volume at the current water surface (acre-ft)
    Fixed1<int32_t, 11> w_a{};       // words not set by this layer
    Dyn2<float> sta_a;                  // station data (n, 2)
    Dyn1<int32_t> hyd_lat_a;            // lateral structures exchanging flow with the area
    Dyn1<int32_t> lat_stage_a;          // lateral structures taking their stage from it
    float wsel = 0.0f;                    // water surface
    float area = 0.0f;                    // plan area (acres)
    float el_min = 0.0f;                  // lowest elevation
    int32_t w_b = 0;                      // word not set by this layer
    Fixed1<float, 100> el_a{};       // elevation-volume curve: elevations, ascending
    Fixed1<float, 100> vol_a{};      // elevation-volume curve: volumes (acre-ft)
    Fixed1<int32_t, 100> w_c{};      // words not set by this layer
    Dyn1<float> con_q_a;                // flow of each connection, positive into the area
    Dyn1<float> con_w_a;                // second value per connection (3.4e38 after reading)
    Fixed1<int32_t, 2> w_d{};        // words not set by this layer
    int32_t ns = 0;                       // own element number
    int32_t nqd = 0;                      // number of the 2D flow area it is (0 when not one)
    int32_t w_e = 0;                      // word not set by this layer
    Dyn1<int32_t> con_type_a;           // kind of each connection (node type of the structure)
    Dyn1<int32_t> con_str_a;            // element of the connecting structure
    Dyn1<int32_t> con_node_a;           // node of the connecting structure
    int32_t num_con = 0;                  // number of connections
    int32_t ncon_max = 0;                 // capacity of the connection arrays
    Dyn1<int32_t> sac_a;                // signed flow unknowns joining the area
    int32_t num_sac = 0;                  // entries in sac_a
    int32_t num_sac_max = 0;              // capacity of sac_a
    int32_t num_pt = 0;                   // points of the curve (<= 100)
    int32_t num_sta = 0;                  // station points
    int32_t num_hyd_lat = 0;              // entries of hyd_lat_a
    int32_t num_lat_stage = 0;            // entries of lat_stage_a
    Dyn1<bool> con_is_ds_a;             // per connection: the area is the downstream end
    bool is_curve = false;                // an elevation-volume curve is given
    bool is_cube_root = false;            // cube-root form of the volumes (never set)
    int32_t w_f = 0;                      // word not set by this layer
    bool is_q2d = false;                  // the storage area is a 2D flow area
    bool is_sta = false;                  // sta_a is allocated
    bool is_wsel_default = false;         // initial water surface set to el_min
    int32_t st_w1 = 0;                    // cleared by the reader
    int32_t st_w2 = 0;                    // cleared by the reader
    bool is_con = false;                  // the area has connections
    bool is_hyd_lat = false;              // hyd_lat_a is allocated
    bool is_lat_stage = false;            // lat_stage_a is allocated
    bool is_unconnected = false;          // no connection to the network
    std::string name;                     // name (16 characters)
    Dyn1<std::string> con_name_a;       // node name of each connection (16 characters)
};
void deep_copy(store& dst, const store& src);

namespace mod_data {
extern Array1<pump_i> pump_i_a;  // pump stations
extern Array1<store> store_a;    // storage areas
void md_init_store_sta(int ns, int n);
void md_init_store_hyd_lat(int ns, int n);
void md_init_store_lat_stage(int ns, int n);
}  // namespace mod_data

namespace mod_storage {
extern int32_t nsa;                 // number of storage areas
extern Array1<float> zsa;           // current stage
extern Array1<double> zsa_d_a;      // current stage, double precision
extern Array1<float> dzsa;          // stage change of the iteration
extern Array1<float> vsa;           // volume at zsa
extern Array1<float> dvsa;          // change of volume
extern Array1<float> qsa;           // net inflow rate of the last step
extern Array1<float> sfareal;       // surface area at the current stage (ft2)
extern Array1<float> dzsacorl;      // stage correction of the storage equation
extern Array1<float> surfa;         // constant plan area (> 0: volume = surfa (z - z0sa))
extern Array1<float> z0sa;          // lowest elevation; initial stage
extern Array2<float> zsavol;        // curve elevations (100, nsa)
extern Array2<float> volsa;         // curve volumes (100, nsa)
extern Array1<int32_t> nsavol;      // curve points
extern Array1<float> csaovf;        // overflow coefficient
extern Array1<float> zsaovf;        // overflow elevation
extern Array1<float> dzsaovf;       // allocated only
extern Array1<float> qsaovf;        // overflow flow
extern Array1<int32_t> nsac;        // flow unknowns connected to the area
extern Array1<int32_t> idsaentered; // identifier as entered in the host
extern Array1<int32_t> nodesa;      // allocated only
extern Array1<std::string> saname;  // name (32 characters)
extern Array1<std::string> satyp;   // kind (1 character; "I" skipped by the storage equation)
extern Array2<int32_t> nsacon;      // never allocated
extern bool is_store_gw;            // storage areas exchange groundwater
extern bool is_store_wsel_init;     // some initial water surface was not given
extern int32_t store_ncon_max;      // not used
void storage_alloc(int n);
}  // namespace mod_storage

namespace mod_pump {
extern int32_t num_pump;          // number of pump stations
extern Array1<pump_c> pump_c_a;   // run-time state per station
extern bool is_pump_finished;     // steady pump pass switch
void m_pump_init(int n);
}  // namespace mod_pump

void md_pump_i(int np, pump_i& rec);
void ge_pump_i(int np, int npr, const Array1<pump_i>& pump_a, pump_i& rec);
void md_store(int ns, store& rec);
void ge_store(int ns, const Array1<store>& store_a, int npr, store& rec);

// Keeps room for at least n connections in the connection lists of storage area s (con_q_a,
// con_w_a, con_type_a, con_str_a, con_node_a, con_is_ds_a, con_name_a): when ncon_max is smaller
// the lists grow to n keeping their entries; new entries get flow 0, con_w_a 3.4e38 and a blank
// name. ncon_max becomes the capacity.
void store_con_reserve(store& s, int n);

// A one-point head-flow curve becomes two points: the same flow at head 10 x head + 1.
void pump_one_point_curve(pump_grp& g);

}  // namespace wep
