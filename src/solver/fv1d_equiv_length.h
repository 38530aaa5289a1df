// Equivalent lengths of a 1D finite-volume grid (module `equivlength1d`): the flow-area
// weighted mean of the channel, left and right path lengths of every interior reach cell
// and of every junction branch (from its face to the junction centre), in ft. The back-tracking
// turns velocities into crossing times with them.
//
//   initequivlength(el, geom)               sizes both arrays, all 0
//   allocateequivlength(el, nc, nj)         sizes them, values unset
//   deallocateequivlength(el)
//   updateequivlength(el, geom, facestate)  recomputes every value from the face flow areas
//
// Reach cell: areas averaged over its two faces. Junction branch i: areas halfway between
// its face and the centre, whose areas are the means over the branch faces. A cell or branch
// dry in all three sub-sections takes its channel length. Junction, end and storage-area
// cells have celllen 0. Room for 8 branches per junction.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_grid_geometry.h"

namespace wep::equivlength1d {

inline constexpr int32_t max_branches = 8;  // branch slots per junction

struct EquivLength1D {
    Array1<double> celllen;  // (ncells) equivalent length of an interior reach cell (ft), else 0
    Array2<double> junclen;  // (8, njunctions) equivalent length of branch i of junction j (ft)
};

void initequivlength(EquivLength1D& el, const gridgeometry1d::GridGeometry1D& geom);
void allocateequivlength(EquivLength1D& el, int32_t ncells, int32_t njunctions);
void deallocateequivlength(EquivLength1D& el);
void updateequivlength(EquivLength1D& el, const gridgeometry1d::GridGeometry1D& geom,
                       const gridbathstate1d::GridBathState1D& facestate);

}  // namespace wep::equivlength1d
