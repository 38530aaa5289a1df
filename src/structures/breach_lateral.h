// The breach of a lateral structure in the unsteady run.
//
//   levee_con_l(clock, time, dt, z, dz, zsa, dzsa, theta, rec, k)
//                        the stage at the breach: the headwater weighted between the two
//                        reach sections around the centre line (or the headwater storage
//                        area), the tailwater at its cross section or storage area; the
//                        higher of the two drives the breach driver; the opening is then
//                        copied into the structure's breach block (primary and secondary)
//                        and the breach output, and the breach's weir coefficient into the
//                        structure record. The erosion model (DL_BREACH) is fed the two
//                        stages and the breach flow the structure's own evaluation left in
//                        the breach record
//   lw_un_breach(clock, time, dt, theta, rec, s)
//                        the breach of one lateral structure for an iteration: the breach
//                        flow, flow area and velocity of the last evaluation into the breach
//                        record, levee_con_l, and the working crest rebuilt from the
//                        structure's crest lowered by the open opening(s). A simple start
//                        that has not begun (breach_opens_crest) takes the flow over its
//                        window as its velocity, and its window of the starting width at the
//                        centre line is marked on the crest with points at its edges
//   lw_breach_open_shape(br, second, s)
//                        an open opening of the structure's breach block (the primary one, or
//                        the secondary one) as an outline shape; none while it is a pipe
//   lw_breach_window_of(rec)
//                        the structure's breach window as lw_un_breach last marked it (null
//                        without a breach)
//   lw_breach_side_ground(hw, tw)
//                        the ground an opening cannot cut below, along the working stationing:
//                        a river side's bed (the inverts of its sections at their stations), a
//                        storage area's lowest elevation; the higher of the two sides
//   lw_breach_weir_data(rec, d)
//                        the window edges for the weir walk, and the breach's coefficient
//                        over them once the opening is cut
//
// Module data: mod_lw_breach::window_a (per breach record: the stretch of the crest the
// opening lowers, or the window of a simple start before it begins; set by lw_un_breach,
// read by lw_breach_weir_data).
// Units: ft, h (time), s (dt).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/array.h"
#include "state/lateral_structure.h"
#include "state/lw_breach_window.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_weir.h"
#include "structures/lateral_weir_breach.h"

namespace wep {

struct step_clock;

// One side of a structure as its ground: a river's sections (nodes at their stations) or a
// storage area (nst); neither for a 2D area or the outside.
struct lw_ground_side {
    bool is_reach = false, is_store = false;
    std::span<const int32_t> node;
    std::span<const float> sta;
    int32_t nst = 0;
};
lw_breach_ground lw_breach_side_ground(const lw_ground_side& hw, const lw_ground_side& tw);

void levee_con_l(const step_clock& clock, float time, float dt, const Array1<float>& z, const Array1<float>& dz,
                 const Array1<float>& zsa, const Array1<float>& dzsa, float theta, l_weir_i& rec, int32_t k);
void lw_un_breach(const step_clock& clock, float time, float dt, float theta, l_weir_i& rec, lw_un_rec& s);
bool lw_breach_open_shape(const breach_i& br, bool second, lw_breach_shape& s);
const lw_breach_window* lw_breach_window_of(const l_weir_i& rec);
void lw_breach_weir_data(const l_weir_i& rec, lw_weir_data& d);

}  // namespace wep
