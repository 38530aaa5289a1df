// Start-up of the lateral structures that have a 2D flow area on a side, over all structures
// of the plan, and the description of one structure taken from its set-up.
//
//   lw_q2d_struct_from_setup   the 2D sides (face points and their working stations), the
//                              working crest, the entered crest and the breach centre of a
//                              finished set-up, with the names of the structure's node
//   jobinit_lw                 switches the lateral-structure results to their segment form,
//                              sets up every structure with a 2D side in order (each one's
//                              faults reported, none fatal on its own), then stops the run
//                              through the failure path when any of them found an error
//   lw_xs_mean_bed             mean bed of one loaded cross section: bank elevations, the
//                              section clipped at its banks, main-channel area bank-full
//   lw_bed_slopes              slope of each interval between consecutive sections from their
//                              mean beds and the channel lengths between them
//   jobinit_lw_bed_slope       the slopes along the headwater sections of one structure
//   jobinit_lw_bed_slopes      every structure with the lateral-weir coefficient whose
//                              headwater is a reach: its slopes into its working records
//
// jobinit_lw leaves structures without a 2D side as they are. The bed slopes are read by the
// lateral-weir coefficient of the unsteady evaluation (mod_lw_un::rec_a, su.hw.bed_slope) and
// of the starting profile, whose set-up copies them (lateral_steady_node.h). Module data read:
// mod_data::l_weir_i_a, node_a (len_ch), the cross sections through md_xs_i. Lengths in ft,
// slopes ft/ft, 3.4e38 where a slope is not computed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "coupling/lw_jobinit_q2d.h"
#include "coupling/lw_jobinit_q2d_checks.h"

namespace wep {

struct lw_setup_in;
struct lw_setup_out;
struct node;

lw_q2d_struct lw_q2d_struct_from_setup(const lw_setup_in& in, const lw_setup_out& out, const node& nd);

// One structure and its openings (null: none to check).
struct lw_q2d_job {
    lw_q2d_struct* s = nullptr;
    lw_q2d_openings* o = nullptr;
};

void jobinit_lw(std::span<lw_q2d_job> structures, const lw_q2d_areas& a);

struct xs_i;
struct xs_ctl;

// Mean bed of section xs (loaded, bank stations set; left clipped at its banks): bank-full
// water surface from the ground at the two bank stations, then lw_mean_bed with the
// main-channel flow area at a flow of 1.
float lw_xs_mean_bed(xs_i& xs, xs_ctl& xc);
// Slope of interval i (between sections i and i + 1, 0-based) from the mean beds and the
// channel length between the two sections, lengths[i] (lw_bed_slope); one entry per section,
// the last 3.4e38; none for an empty list.
std::vector<float> lw_bed_slopes(std::span<const float> beds, std::span<const float> lengths);
// The slopes along the headwater sections at nodes hw_node: each section's mean bed, the
// channel length of the upper section of each interval (the reach length to the next section).
std::vector<float> jobinit_lw_bed_slope(std::span<const int32_t> hw_node);
void jobinit_lw_bed_slopes();

}  // namespace wep
