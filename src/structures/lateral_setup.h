// Set-up of one lateral structure after the geometry is read: registration with the 2D areas
// that must know it, scratch sizing, crest range and working crest (first station 0), breach
// coefficient, gate and culvert lists with their capacity checks, the headwater and tailwater
// stationing (walked down a river reach, two points at a storage area, a copy of the headwater
// for an outside tailwater, or given lists checked and shifted), the merged stationing with its
// section interval maps and blocked intervals, crest segment lines, the lowest opening, and
// the final order checks.
//
// Errors go to the host as message blocks; a set-up that ends early leaves `ok` false, the
// final order checks set `ctx.is_lw_error` and finish the structure; the caller stops the run
// after the last structure when either happened (`lw_setup_stop_if_failed`).
//
// Name map to the structure record: hw/tw = the side records (sta, node, n), dist_us = the side's
// header distance, len_pos = its reach-length item (2 left overbank, 3 channel, 4 right overbank),
// crest = the crest as read, wcrest = the working crest, sta_new = the merged stationing.
// Vectors are 0-based; node and area numbers are 1-based as in the node table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/markers.h"
#include "structures/lateral_records.h"

namespace wep {

struct node;
struct l_weir_i;

enum class lw_side_kind { reach, storage_area, area_2d, none };

// One side as read.
struct lw_setup_side_in {
    lw_side_kind kind = lw_side_kind::reach;
    float dist_us = 0.0f;       // distance from the side's upstream cross section to the weir start
    int len_pos = 3;            // which reach length measures distances on this side
    int nst = 0;                // storage-area / 2D-area number of the side
    bool is_user_int = false;   // the section stations are given
    std::vector<float> sta;     // given section stations (user crest stationing)
    std::vector<int32_t> node;  // given section nodes
};

struct lw_setup_group_in {
    float el_inv = 0.0f;            // gate sill or culvert inlet invert
    std::vector<float> sta_hw;      // gate / barrel centre stations on the headwater side
    std::vector<float> sta_tw;      // ... and on the tailwater side
};

struct lw_setup_in {
    int32_t ns = 0;        // node number of the structure
    int32_t lw_pt = 0;     // index of its computation and result records
    int32_t ns_tw_us = 0;  // tailwater reach: node of its cross section upstream of the weir
    std::vector<float> crest_sta, crest_el;
    lw_setup_side_in hw, tw;
    bool is_tw_avg = false, is_tw_dist = false;
    bool is_lrc = false, is_lrc_weir = false, is_simple = false;
    bool is_lat_stage = false, is_2d_internal = false;
    std::vector<lw_setup_group_in> gates, culverts;
    float lrc_sta = 0.0f, ts_sta = 0.0f, brch_sta_user = 0.0f;
    float weir_coef = 0.0f;
    bool brch_coef_on = false;
    float brch_coef = 0.0f;
    bool is_wsc_default = false;
};

// The model tables the set-up reads: nodes (node j is nodes[j - 1]), reaches by their first and
// last node, storage-area names (area k is store_names[k - 1]).
struct lw_setup_model {
    std::span<const node> nodes;
    std::span<const std::pair<int32_t, int32_t>> reaches;
    std::span<const std::string> store_names;
    // The working crest stands on the bed of a headwater reach (the unsteady set-up): no crest
    // point below the bed its sections' inverts give at its station.
    bool is_crest_on_bed = false;
};

// Run-wide state of the set-up: error flag, first-message switch, scratch size reached, the
// areas' lateral lists (area k: entry k - 1) and the tailwater cross sections marked.
struct lw_setup_ctx {
    bool is_lw_error = false;
    bool is_lw_ok = true;
    bool is_message_first = true;
    int32_t scratch_n = 0;
    std::vector<std::vector<int32_t>> lw_hw_list, lw_tw_list;
    std::vector<int32_t> tw_xs_nodes;  // cross sections that serve as tailwater sections
};

struct lw_setup_side_out {
    std::vector<float> sta;
    std::vector<int32_t> node;
    // Bed slope of the interval beginning at each section (ft/ft), filled at job start for the
    // lateral-weir coefficient of a headwater reach (3.4e38 where not computed; empty before).
    std::vector<float> bed_slope;
    // Invert of each section of a tailwater reach (ft), filled by the unsteady set-up: water the
    // structure draws back out of the reach passes over no crest below them (empty otherwise).
    std::vector<float> bed;
    float frac = 0.0f;
    float sta_low = 0.0f;
    bool is_low_gate = false;
    std::vector<bool> xs_blocked;
    bool any_blocked = false;
    int n() const { return static_cast<int>(sta.size()); }
};

struct lw_setup_out {
    bool ok = false;  // the set-up ran to its end (the final order checks may still have failed)
    float adj = 0.0f;
    std::vector<float> crest_sta;             // the crest (point structures: first two stations redefined)
    std::vector<float> wcrest_sta, wcrest_el; // working crest (first n_wcrest entries in use)
    int32_t n_wcrest = 0, n_wcrest_alloc = 0;
    std::vector<float> ocrest_sta, ocrest_el; // working crest after the section stations went in
    float lrc_sta = 0.0f, ts_sta = 0.0f, brch_sta_cl = 0.0f;
    float coef = 0.0f;                        // breach-coefficient record
    bool is_on = false, is_brch_coef = false;
    bool is_avg_ws = false;
    float elmax = -undefined, elmin = undefined, elmin_gate = undefined, elmin_clv = undefined;
    float elmin_weir = undefined;
    std::vector<float> crest_a, crest_c;      // line of each working-crest segment
    int32_t ns_tw_ds = 0;
    lw_setup_side_out hw, tw;
    std::vector<float> sta_new;
    std::vector<int32_t> sta_new_hw_int, sta_new_tw_int;    // 1-based section interval per merged interval
    std::vector<int32_t> sta_new_hw_node, sta_new_tw_node;  // per merged station
    std::vector<bool> sta_new_blocked;
    bool is_blocked = false;
    int n_sta() const { return static_cast<int>(sta_new.size()); }
};

// Sets up one structure; the areas' lists in ctx must hold every area before the first call.
lw_setup_out lw_setup(const lw_setup_in& in, const lw_setup_model& m, lw_setup_ctx& ctx);

// The set-up input of a structure as the geometry reader left it (its record `r` with the side switches).
// Counts are taken as read (at most one past a capacity, so the capacity check reports them).
// The record has no breach-coefficient switch yet: the crest's coefficient applies.
lw_setup_in lw_setup_in_from_record(const l_weir_i& r);

// The stationing record the lateral hydraulics reads, from a finished set-up.
lw_layout lw_setup_layout(const lw_setup_out& s, const lw_setup_in& in);

// Stops the run (through the failure path) when a set-up failed or reported an error.
void lw_setup_stop_if_failed(const lw_setup_ctx& ctx);


}  // namespace wep
