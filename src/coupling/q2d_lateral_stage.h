// Lateral structures that give their 2D tailwater a stage (the stage form): the river's weir
// sets the water surface of the area's boundary cells along the structure at the start of
// each 2D step, the area's solution decides what flows through them, and the river gives up
// exactly that volume in its next solve.
//
//   q2d_lat_stage_of_area(t, face_len, area)
//       the water surface at which a face's property table holds the flow area `area`: the
//       table's lowest elevation for no area, linear interpolation between the table's points
//       below its largest area, above it a vertical wall of the face's length
//   q2d_lat_stage_warmup(start, z, ratio)
//       the warm-up blend ratio * start + (1 - ratio) * z
//   q2d_lat_stage_records(n)
//       the working records of structure n when it is a stage-form structure set up, else null
//   q2d_lat_stage_solve_beg(links)
//       at the start of the 2D solve of a 1D step: each stage-form structure starts gathering
//       the volume its area takes in this step; a new step owes what was in flight after the
//       step before, a step solved again owes the same
//   q2d_lat_stage_in_flight(n), q2d_lat_stage_segments(n)
//       structure n's volume in flight that the step beginning now takes (per stationing
//       segment; zeros when the last 2D solve did not end now), its segment count
//   q2d_lat_stage_set_in_flight(n, vol)
//       the volume in flight read from a restart file: the run's first step takes it
//   q2d_lat_stage_take_table()
//       the restart file's table of the area's take each stationing segment's river gives up
//       in the next step (its flow, its slope with the headwater stage, the stage it was taken
//       at, the step it belongs to): a run continued from the file gives up the same take in
//       its first step as the uninterrupted run; a file without the table gives up the
//       area's take of that step a step late
//   q2d_lat_stage_redo_flows(n, assumed, computed)
//       for the 1D/2D redo check of the step just solved: per stationing segment the flow the
//       river gave up in it (assumed) and the flow the area took (computed), each the step's
//       volume over its length; false (both empty) when the last 2D solve was of another step
//   q2d_lat_stage_redo_assume(n, relaxed)
//       after that check: the volumes the river gives up when the step is solved again, the
//       relaxed flows over the step when the check moved them (relaxed), else what the area
//       took (null)
//   q2d_lat_stage_tw_areas(u, area_seg, ntw)
//       the flow areas over the crest of the free weir (lw_stage_free_weir) summed per
//       tailwater segment
//   q2d_solve_area_beg_lat_stage(r, st, lat, n, v)
//       the stage of each tailwater boundary cell of structure n (none while the area's
//       control names neither equation set, 1 or 2, after the headwater values): the weir
//       evaluated at the largest headwater value along the crest with the tailwater held at
//       the lowest crest;
//       (an open breach first lays the crest as it is now onto the tailwater faces);
//       its flow area over the crest summed per tailwater segment; that area turned into a
//       water surface on the segment's face table; blended with the start stage during the
//       warm-up; written as the cell's stage value (segments the set-up excludes take none);
//       a positive flow area marks the area wet
//   q2d_solve_area_end_lat_stage(dt, r, st, lat, n)
//       after a 2D step: structure n's segment flows rebuilt from the boundary flows of its
//       tailwater cells (each cell's flow shared among the stationing segments it covers by
//       their flow areas over the crest), counted as the area's exchange with the 1D network
//       and gathered as volume for the river (in flight: what was owed at the step's start,
//       less what the river gave up in the step, plus what the area took); its tailwater
//       values refreshed from the cells;
//       the area's flows become the weir's part of the structure's flows, with its result
//       records (the weir summary that of the start-of-step evaluation; the other components,
//       a flow series, which passes into the cells behind the boundary, keep what the river
//       gave up to them in the step, so that every 2D sub-step of the step passes them on, and
//       the total adds them);
//       a breach grown by velocity gets the flow through its opening
//       (q2d_lateral_stage_breach.h)
//
// Module data read: mod_lw_un::rec_a (working records: written are the stage-form record, the
// state's headwater values and tailwater values), mod_data::l_weir_i_a, c_job_cont.theta,
// mod_time (warm-up ratio, step times); written: mod_qvx_best::l_weir_qvx_a and
// l_weir_qvx_best_a, mod_q2d::is_q2d_wet. Signs: the area's boundary flows are positive out of
// the area, the structure's segment flows positive from the river into the area. Units: ft,
// ft^2, s, ft^3/s, ft^3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "coupling/q2d_links.h"
#include "coupling/q2d_step_beg.h"
#include "output/restart_step_tables.h"
#include "solver/grid_bath_tables.h"
#include "solver/q2d_region.h"
#include "structures/lateral_unsteady.h"

namespace wep {

double q2d_lat_stage_of_area(const gridbathface::GridBathFace& t, double face_len, double area);

double q2d_lat_stage_warmup(float start, double z, float ratio);

lw_un_rec* q2d_lat_stage_records(int32_t n);

void q2d_lat_stage_solve_beg(const q2d_links& links);

std::vector<double> q2d_lat_stage_tw_areas(const lw_un_rec& u, const std::vector<float>& area_seg, std::size_t ntw);

std::vector<double> q2d_lat_stage_in_flight(int32_t n);
std::size_t q2d_lat_stage_segments(int32_t n);
void q2d_lat_stage_set_in_flight(int32_t n, const std::vector<double>& vol);
step_table q2d_lat_stage_take_table();

bool q2d_lat_stage_redo_flows(int32_t n, std::vector<float>& assumed, std::vector<float>& computed);
void q2d_lat_stage_redo_assume(int32_t n, const std::vector<float>* relaxed);

void q2d_solve_area_beg_lat_stage(solverregion2d::SolverRegion2D& r, q2d_area_state& st,
                                  const q2d_lat_link& lat, int32_t n, const q2d_step_lists& v);

void q2d_solve_area_end_lat_stage(double dt, const solverregion2d::SolverRegion2D& r, q2d_area_state& st,
                                  const q2d_lat_link& lat, int32_t n);

}  // namespace wep
