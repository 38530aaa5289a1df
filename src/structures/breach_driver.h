// The breach of a structure through its states: armed, growing (a closed pipe or an open
// trapezoid), formed, repairing, repaired and armed again for a secondary opening.
//
//   levee_con(clock, time, dt, stage, b, node)  one call of an iteration; acts on the first call of
//                                        a step only: triggers (time, stage, stage held for a
//                                        duration, cumulative or continuous), the start with
//                                        its "Breach at" message, growth by rates, progression
//                                        curve or velocity tables, end of formation, repair
//   levee_con_pipe(b, d)                 grows the closed pipe of the active opening by d;
//                                        true when the pipe must open
//   breach_message(node)                 the name and stamp line of a starting breach
//   breach_opens_crest(b)                the record's kind switches say the breach opens the
//                                        crest before it begins: the simple start (method code
//                                        1) without the pilot-channel phase (second method
//                                        code 1); inline and lateral structures alike
//
// With the custom keyword DL_BREACH every breach takes its opening from the erosion model
// (breach_coupling.h) once it grows; without it a breach marked for the model grows by its
// own settings, with a warning in the text output file.
//
// The step clock handed in gives the hours a cumulative duration trigger counts per step and
// the erosion model's step.
// Units: feet, hours of the run, the step dt in seconds, side slopes H:1V. The breach
// record keeps its stored field names; in the terms of the breach description:
//   time_above = counted hours at the duration stage, time_reached = when the stage last
//   rose to it, time_full = end of formation, time_repair = start of repair,
//   formation_time2 = initial-phase duration, pilot_bottom / pilot_width = what the initial
//   phase reaches, cut_width_init = width of a simple open start, pipe_width_init = initial
//   pipe height, bottom_repair / bottom_repaired = repaired fill now / at the end,
//   r584 = rate ratio, vel_now = breach velocity, is_full = formed, is_repair_done =
//   repaired, is_secondary = secondary opening growing, is_piping = starts as a pipe,
//   is_pipe_flow = the pipe still has a top, is_curve = progression curve, is_velocity =
//   velocity method, is_method2 = initial phase running, is_simple = simple start;
//   fields ending in 2 (bottom2, width2, pipe_top2, slope_l2, slope_r2, rate_down2,
//   rate_wide2) belong to the secondary opening.
#pragma once

#include <cstdint>
#include <string>

#include "state/gates_breaches.h"
#include "structures/breach_coupling.h"

namespace wep {

struct step_clock;

// k: the breach's index in levee_breach_con_a (its model slot key); water: the stages and
// flow at the breach for the erosion model (used with DL_BREACH only).
void levee_con(const step_clock& clock, float time, float dt, float stage, levee_breach_con& b, int32_t node,
               int32_t k = 0, const breach_water* water = nullptr);
bool levee_con_pipe(levee_breach_con& b, float d);
inline bool breach_opens_crest(const levee_breach_con& b) { return b.is_simple && !b.is_method2; }
std::string breach_message(int32_t node);

}  // namespace wep
