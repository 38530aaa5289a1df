// Reach ends joined to 2D flow areas, as the boundary rows of the network see them
// (mod_reach2d::link_a, filled by the plan reader and the 2D step coupling).
//
//   reach_us_in_2d(nr), reach_ds_in_2d(nr)   the end takes its boundary from a 2D area
//   reach_2d_handover_stage(nr)              stage the area hands to the downstream end: the
//                                            area's water surface at the end (unset above
//                                            1e38 before the area's first step), or the
//                                            stage a 1D/2D redo pass assumes
//   reach_2d_step_stage(nr)                  the area's stage at the downstream end as it
//                                            stood when the step's first solve began (kept
//                                            then, held through the step's redo passes): the
//                                            stage the step decides the end's form from
//   reach_2d_critical_flow(nr, q0, q_end, t_end, dt, z0, tol, stage_of)   the flow whose
//                                            critical stage floors the downstream end in the
//                                            step ending at t_end (h) of dt (h): the end's
//                                            starting flow q0, and where that flow rose from
//                                            the previous step's start (or no such flow is
//                                            known), raised at the step's iterations 1 to
//                                            reach_2d_critical_follow - 1 to the iteration's
//                                            end-of-step flow q_end where larger, then held
//                                            through the step's later iterations and its redo
//                                            passes; so too where it did not rise but the
//                                            end's starting stage z0 stood no more than tol
//                                            over q0's critical stage, if the larger flow's
//                                            critical stage lies more than tol over q0's
//                                            (stage_of(q): the end's critical stage at flow
//                                            q, unset above 1e38 where none is found)
//   reach_2d_ends_step_table()               the downstream ends' latest starting flow and its
//                                            step, for a restart file's step-to-step states
//                                            (output/restart_step_tables.h): a continued run
//                                            tells a rising flow at its first step as the
//                                            uninterrupted run does
//   reach_2d_keep_stage(nr, z, is_rating, is_critical)   the stage imposed at the downstream
//                                            end, whether the section's rating curve gave it
//                                            and whether the end passes critical depth
//   reach_2d_upstream_flow(nr)               flow imposed at the upstream end: the flow a
//                                            1D/2D redo pass assumes, else the area's
//                                            outflow into the reach after its last step,
//                                            blended during the warm-up with the flow held
//                                            when the warm-up began (the area's outflow when
//                                            the end held none); kept as the end's flow.
//                                            Before the area's first step the end keeps the
//                                            flow it has (unset above 1e38 when none is known)
//   reach_2d_upstream_growth(nr, k, z_held)  whether the upstream end's flow row takes the
//                                            area's outflow as growing by k (ft^2/s) per foot
//                                            its stage lies below z_held: outside warm-up and
//                                            redo, with the area's growth set by its last step
//                                            (decided from values held through the step)
// Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <functional>

#include "output/restart_step_tables.h"

namespace wep {

bool reach_us_in_2d(int32_t nr);
bool reach_ds_in_2d(int32_t nr);
float reach_2d_handover_stage(int32_t nr);
float reach_2d_step_stage(int32_t nr);
inline constexpr int32_t reach_2d_critical_follow = 3;
float reach_2d_critical_flow(int32_t nr, float q0, float q_end, double t_end, double dt, float z0, float tol,
                             const std::function<float(float)>& stage_of);
step_table reach_2d_ends_step_table();
void reach_2d_keep_stage(int32_t nr, float z, bool is_rating, bool is_critical);
float reach_2d_upstream_flow(int32_t nr);
bool reach_2d_upstream_growth(int32_t nr, float& k, float& z_held);

}  // namespace wep
