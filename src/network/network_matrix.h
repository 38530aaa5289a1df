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
//   matrix_varo(cx, w, reach)     rows of one reach (Modified Puls or ordinary)
//   matrix_org(cx, w, reach)      segment rows of an ordinary reach with its boundary rows
//   section_velocities()           the sections' velocities at their current stages and flows
//   wetting_front_prepare()        sizes the points' and reaches' wetting-front marks
//   wetting_front_marks_clear()    clears the marks of the step for the next one
//   matrix_reach_seg(cx, first, last)   segment rows of part of a reach, no boundary rows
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

#include "network/network_rows_context.h"
#include "network/network_work.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"

namespace wep {

struct step_clock;

void build_matrix(matrix_work& w, storage_work& stores, lateral_rows_work& lat, const step_clock& clock, int32_t iteration,
                  float time);
void matrix_varo(const rows_context& cx, boundary_work& w, int32_t reach);
// The channel, overbank and mean velocities and the top width of every reach section at its
// current stage and flow, as the rows of an assembly leave them: the results' values before
// any step has been assembled (the first row of a run continued from a restart file).
void section_velocities();

// Sizes, at their first use, the marks of the points whose storage over the step is booked
// whole in the continuity row of the segment above them (a wetting front over shallow flow)
// and of their reaches (mod_ccomp::storage_upstream_a, storage_front_reach_a).
void wetting_front_prepare();

// At the end of an accepted step: the next step starts with no point ahead of a front.
void wetting_front_marks_clear();
void matrix_org(const rows_context& cx, boundary_work& w, int32_t reach);
void matrix_reach_seg(const rows_context& cx, int32_t first, int32_t last);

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
