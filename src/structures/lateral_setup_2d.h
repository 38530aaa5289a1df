// The 2D side of the lateral-structure set-up.
//
//   lw_setup_2d_internal   merged stationing of a structure inside one 2D area: its headwater
//                          face-point list, interval i being cell i of both sides
//
// The face tables that the 2D areas lay from a structure's crest are the coupling's
// (coupling/q2d_lw_face_bath.h). Stations are in the working stationing (first crest point
// at 0); nothing is kept between calls.
#pragma once

namespace wep {

struct lw_setup_out;

// Merged stationing and section interval maps of a structure inside one 2D area.
void lw_setup_2d_internal(lw_setup_out& out);

}  // namespace wep
