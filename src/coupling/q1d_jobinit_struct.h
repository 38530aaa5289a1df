// Structure sides of the finite-volume 1D network, set up once at job start: the pieces of
// lateral structures whose headwater is a reach and the pump stations become sides (faces
// numbered after the cross-section faces, joined to their cells' side lists), and the faces
// of internal boundaries modelled by families of rating curves are declared to the region.
//
//   jobinit_q1d_f_con(job, r, face_pt_a, bdry_a)        number the sides, fill their cells
//   jobinit_q1d_f_con_sides(g, cell, count, sides, is_hw)  append sides to a cell's side list
//   jobinit_q1d_f_con_bdry(job, r, face_pt_a, bdry_a, s)  declare the sides (lateral-structure faces)
//   jobinit_q1d_f_con_ib(job, r)                        declare the rating-curve-family faces
//   q1d_lat_num_piece(nlw)                              pieces (sides) of lateral structure nlw
//
// Sides: the pieces of the lateral structures in structure order, each structure's in
// stationing order (a piece is an interval of the structure's merged stationing), then one
// side per pump station. Side k is face F + k (F cross-section faces) and position k of the
// lateral-face list. A side's from-cell is the piece's headwater cell (the cell pumped from),
// its to-cell the piece's tailwater cell (the cell pumped to); 0 where the flow leaves the
// network: a tailwater outside the system or in a 2D area, a pump without outlet or with an
// end in a 2D area. A piece whose midpoint lies beyond the sections of a side takes the
// cell of the side's nearest segment (its first or last).
//
// Module data read: mod_data::l_weir_i_a, pump_i_a, mod_lw_un::rec_a (the structures'
// stationing: sections and merged stations of the set-up), mod_pump::num_pump,
// mod_ibc::node2ics, nibc, varo_ibc::ibc_con, mod_q1d::nsa2ncsa. Written: the grid's side
// cells and side lists, the q1d_ fields of the lateral-structure and pump records,
// varo_ibc::ibc_q1d_fmrc_pt_a, the region's face kinds -12 and -9.
#pragma once

#include <cstdint>
#include <span>

#include "core/array.h"
#include "solver/fv1d_region.h"

namespace wep {

struct job_c;

void jobinit_q1d_f_con(const job_c& job, solverregion1d::SolverRegion1D& r, Array1<int32_t>& face_pt_a,
                       Array1<int32_t>& bdry_a);
// Appends the first count entries of sides to the side list of cell, orientation +1 when
// is_hw (the side's flow leaves the cell), else -1; earlier entries keep their places.
void jobinit_q1d_f_con_sides(gridgeometry1d::GridGeometry1D& g, int32_t cell, int32_t count,
                             std::span<const int32_t> sides, bool is_hw);
void jobinit_q1d_f_con_bdry(const job_c& job, solverregion1d::SolverRegion1D& r, const Array1<int32_t>& face_pt_a,
                            const Array1<int32_t>& bdry_a, int32_t s);
void jobinit_q1d_f_con_ib(const job_c& job, solverregion1d::SolverRegion1D& r);

// The sides lateral structure nlw becomes: merged stations - 1 when its headwater is a reach
// (and its stationing is set up), else 0. The side count of the grid is the sum of these over
// the structures plus the pump stations.
int32_t q1d_lat_num_piece(int32_t nlw);

}  // namespace wep
