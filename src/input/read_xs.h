// Cross-section records of the geometry/plan run file.
//
//   read_se(reach, rs, f, start, n, is_ground)   one station-elevation set: the count line
//                                     and the points into the pools se_sta_a/se_el_a; checks
//                                     order, duplicates, walls without width, stations within
//                                     the station limit and (the ground line) elevations within
//                                     the elevation limit
//   read_xs(job, reach, rs, f, nxs, is_q_dist)
//                                     every record of one cross section, stored under
//                                     section number nxs; returns its flow-distribution switch
//
// Module data written: mod_data se_sta_a, se_el_a, se_pt_a, num_se_a, mann_pt_a,
// mann_sta_a, mann_val_a, mann_v_a, levee_a, chst_l_a, chst_r_a, encrbl_a, clip_b_a,
// in_rc_pt_a, in_rc_a, ineff_a, q_dist_pt_a, q_dist_sta_a, ice_i_a, p_debris_pt_a,
// p_debris_a, pilot_a, ht_xs_i_a; counters of mod_data::total.
// Every count and index is checked against the room it fills before it is stored.
// Stations and elevations in ft (or m).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

inline constexpr int se_set_max = 3;   // station-elevation sets of one section
inline constexpr int mann_n_max = 20;  // roughness stations of one section

void read_se(std::string_view reach, std::string_view rs, TextFile& f, int32_t& start, int32_t& n,
             bool is_ground = false);
void read_xs(const job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t nxs,
             bool& is_q_dist);

}  // namespace wep
