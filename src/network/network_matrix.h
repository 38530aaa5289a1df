// Assembly of the network equations of one Newton iteration: the order in which every row
// builder writes the skyline matrix.
//
//   build_matrix(w, stores, lat, clock, iteration, time)  the rows of the step of clock:
//                                  clears the matrix (on the compressed-row path only the
//                                  elements written so far; not the skyline profile of a
//                                  finite-volume network, which never solves it), builds the
//                                  iteration's rows context (network_rows_context.h) and calls
//                                  the row builders in order (stores: the storage areas'
//                                  start-of-step volumes; lat: the lateral structures' rows);
//                                  with more than one thread the segment rows of the reaches
//                                  whose rows write no shared data run in parallel first, the
//                                  boundary rows and all other rows after them in reach order;
//                                  for a finite-volume network, which never solves the matrix,
//                                  each reach's boundary rows and only the section values of
//                                  its segment rows (velocities, top widths, equivalent
//                                  lengths: what the results and the later rows read), by the
//                                  same routines in the same order
//   matrix_varo(cx, w, reach)     rows of one reach (Modified Puls or ordinary)
//   matrix_org(cx, w, reach)      segment rows of an ordinary reach with its boundary rows
//
// The segment rows themselves are in network_segment_rows.h, the reach-end rows in boundary_rows.h.
// Unknowns are changes over the step; the equations are evaluated at the estimates
// Qe = q + theta*dq, Ze = z + theta*dz, and b holds minus the residuals, so that one
// solution is one Newton correction (see skyline.h for the layout).
//
// Module data read: mod_cbnd (reaches), mod_un_data (Modified Puls reaches, interior series),
// mod_ibc, mod_storage, mod_misc (rating sections, instability), mod_q1d. Written: through the
// row builders, mod_ccomp::asky and b.
//
// What the row builders keep from one call to the next is the caller's matrix_work and
// lateral_rows_work (network/network_work.h).
#pragma once

#include <cstdint>

#include "network/network_rows_context.h"
#include "network/network_work.h"

namespace wep {

struct step_clock;

void build_matrix(matrix_work& w, storage_work& stores, lateral_rows_work& lat, const step_clock& clock, int32_t iteration,
                  float time);
void matrix_varo(const rows_context& cx, boundary_work& w, int32_t reach);
void matrix_org(const rows_context& cx, boundary_work& w, int32_t reach);

}  // namespace wep
