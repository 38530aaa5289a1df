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
//
// Structures without a 2D side are left as they are.
#pragma once

#include <span>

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

}  // namespace wep
