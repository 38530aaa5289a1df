// Assembly of the network equations of one Newton iteration: the four-point
// implicit continuity and momentum rows of every reach segment, and the order in
// which every row builder writes the skyline matrix.
//
//   build_matrix(w, stores, lat, clock, iteration, time)  the rows of the step of clock:
//                                  clears the matrix (on the compressed-row path only the elements written so far; not the skyline
//                                  profile of a finite-volume network, which never solves
//                                  it) and calls the row
//                                  builders in order (stores: the storage areas' start-of-step
//                                  volumes; lat: the lateral structures' rows); with more
//                                  than one thread the segment rows of the reaches whose rows
//                                  write no shared data run in parallel first, the boundary
//                                  rows and all other rows after them in reach order; for a
//                                  finite-volume network, which never solves the matrix, each
//                                  reach's boundary rows and only the section values of its
//                                  segment rows (velocities, top widths, equivalent lengths:
//                                  what the results and the later rows read), by the same
//                                  routines in the same order
//   matrix_varo(w, reach, clock)  rows of one reach (Modified Puls or ordinary)
//   matrix_org(w, reach, clock)   segment rows of an ordinary reach with its boundary rows
//   section_velocities()           the sections' velocities at their current stages and flows
//   storage_owed_at_step_end(clock)  water the continuity rows of an accepted step let through unstored
//   storage_split_prepare()        sizes the owed water and the wetting-front marks of the points
//   continuity_inflows()           the other inflows of the segments' continuity rows after an assembly
//   matrix_reach_seg(first, last, clock)   segment rows of part of a reach, no boundary rows
//   matrix_slope(ics, v1, v2, dxe) contraction/expansion and minor-loss slope
//   exact_continuity(node)         continuity row replaced by exact flow continuity
//   stab_factors(ibc)              the three stability factors of a structure
//
// Unknowns are changes over the step; the equations are evaluated at the estimates
// Qe = q + theta*dq, Ze = z + theta*dz, and b holds minus the residuals, so that one
// solution is one Newton correction (see skyline.h for the layout).
//
// Module data read: mod_ccomp::z, q, dz, dq, irowz; mod_cbnd (reaches);
// mod_cxs::slgch, slgv, xmile; c_job_cont::theta; mod_data::gravity;
// mod_tepo::sftype; mod_un_con (Froude reduction); mod_un_data (loss coefficients,
// groundwater links); mod_un_custom (dq factor). Written: mod_ccomp::asky, b,
// length_weighted_a, dxequiv, vob, vch, vavg, vel_total_a, vel_ch_a, xstw.
//
// What the row builders keep from one call to the next is the caller's matrix_work and
// lateral_rows_work (network/network_work.h).
// Units: ft, cfs, ft2, seconds inside the rows; the step length dt_sec (s) from the step's clock.
#pragma once

#include <cstdint>

#include "network/network_work.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"

namespace wep {

struct step_clock;

// Weight of the step end in the implicit scheme, and the estimates Ze, Qe of point n at
// which every row builder evaluates its equations.
inline float theta() { return c_job_cont.theta; }
inline float ze(int32_t n) { return mod_ccomp::z(n) + theta() * mod_ccomp::dz(n); }
inline float qe(int32_t n) { return mod_ccomp::q(n) + theta() * mod_ccomp::dq(n); }

void build_matrix(matrix_work& w, storage_work& stores, lateral_rows_work& lat, const step_clock& clock, int32_t iteration,
                  float time);
void matrix_varo(boundary_work& w, int32_t reach, const step_clock& clock);
// The channel, overbank and mean velocities and the top width of every reach section at its
// current stage and flow, as the rows of an assembly leave them: the results' values before
// any step has been assembled (the first row of a run continued from a restart file).
void section_velocities();

// At the end of an accepted step, before its changes are applied: for every segment of an
// ordinary reach a stage of which has crossed the bank or the storage elevation of its
// section (mod_ccomp::storage_reach_switched_a), the water its continuity row let through
// beyond what it stored at the accepted changes (the Newton iterations stop within their
// tolerance, and across the floodplains' widths that leaves water the volume accounting
// counts as made or lost), with the tables' steps of the areas at the elevations crossed;
// the next step's row takes it in. Other reaches owe nothing. Into mod_ccomp::storage_owed_a.
void storage_owed_at_step_end(const step_clock& clock);

// Sizes, at their first use, the points' water owed by the last step, the pieces of their
// stages about their sections' bank and storage elevations, and the reaches' marks of a
// stage that crossed one (mod_ccomp::storage_owed_a, storage_zone_a, storage_range_a,
// storage_reach_switched_a).
void storage_split_prepare();

// After an assembly: the inflows of every segment's continuity row other than its end
// flows, storage and owed water (mod_ccomp::continuity_inflow_a), from the row's right-hand
// side and the part the segment rows wrote.
void continuity_inflows();
void matrix_org(boundary_work& w, int32_t reach, const step_clock& clock);
void matrix_reach_seg(int32_t first, int32_t last, const step_clock& clock);

// Loss slope of a segment and its flow-derivative terms.
struct matrix_slope_values {
    float svh1 = 0.0f;  // flow-derivative term at the upstream end (times 1/Q1)
    float svh2 = 0.0f;  // flow-derivative term at the downstream end (times 1/Q2)
    float svh = 0.0f;   // loss slope added to the friction slope
};
matrix_slope_values matrix_slope(int32_t ics, float v1, float v2, float dxe);

void exact_continuity(int32_t node);

struct stab_factor_values {
    float dsfstab = 0.0f;
    float dwfstab = 0.0f;
    float dwfx = 0.0f;
};
stab_factor_values stab_factors(int32_t ibc);

}  // namespace wep
