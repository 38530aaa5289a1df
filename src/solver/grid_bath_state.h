// Hydraulic state of a 2D area at the current water surfaces: the results of the latest
// lookups of the sub-grid tables, per cell and per face.
//
//   gridbathstate::GridBathState        last water surfaces, plan areas, volumes; face
//                                       areas, radii, n, and on request R^(2/3)/n and the
//                                       conveyance A R^(2/3)/n
//   allocatebathstatecells/-nodes/-faces, allocatebathstate   size the parts
//   initbathstatecells/-nodes/-faces, initbathstate           size, set the last water
//                                       surfaces to the start value, refer to the tables
//   deallocatebathstate/-cells/-nodes/-faces                  release
//   updatecellstate(s, ws)              cell lookups at the cell water surfaces
//   updatenodestate(s, ws)              nothing (the face-point tables are never filled)
//   updatefacestate(s, ws)              face lookups, then R^(2/3), /n, *A over all faces
//   updatefacestate_team(s, ws[, shares]) the same by the threads of the calling team
//   getfaceconveyancestate(s, i)        conveyance of face i (ft^3/s)
//   getfaceconvbyareastate(s, i)        R^(2/3)/n of face i
//   copyfacewsel(s, out)                the face water surfaces in single precision, for the
//                                       faces looked up since the state was set up
//
// The last water surfaces start at the most negative finite double, so that the first
// update computes every table. The exponent 2/3 is the double 0.6666666666666666.
#pragma once

#include <cstdint>
#include <limits>

#include "core/array.h"
#include "solver/grid_bathymetry.h"
#include "solver/loop_chunk.h"

namespace wep::gridbathstate {

inline constexpr double start_wsel = -std::numeric_limits<double>::max();
inline constexpr double two_thirds = 0.6666666666666666;

struct GridBathState {
    Array1<double> cellwsel;    // water surface of each cell's last lookup (ft)
    Array1<double> cellarea;    // plan area at that water surface (ft^2)
    Array1<double> cellvol;     // volume at that water surface (ft^3)
    Array1<double> nodewsel;    // last water surface of each face-point table (ft)
    Array1<double> nodevalue1;  // length column at that water surface (ft)
    Array1<double> nodevalue2;  // unitless column at that water surface
    Array1<double> facewsel;    // face water surface of each face's last lookup (ft)
    Array1<double> facearea;    // flow area A (ft^2)
    Array1<double> facehydrad;  // hydraulic radius R (ft)
    Array1<double> facemann;    // Manning's n, converted
    bool keepkbya = false;      // facekbya kept
    Array1<double> facekbya;    // R^(2/3)/n
    bool keepk = false;         // faceconv kept
    Array1<double> faceconv;    // A R^(2/3)/n (ft^3/s)
    gridbathymetry::GridBathymetry* bath = nullptr;  // the tables evaluated (not owned)
};

void allocatebathstatecells(GridBathState& s, int32_t ncells);
void allocatebathstatenodes(GridBathState& s, int32_t nnodes);
void allocatebathstatefaces(GridBathState& s, int32_t nfaces, bool keepkbya, bool keepk);
void allocatebathstate(GridBathState& s, int32_t ncells, int32_t nnodes, int32_t nfaces, bool keepkbya, bool keepk);
void initbathstatecells(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t ncells);
void initbathstatenodes(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t nnodes);
void initbathstatefaces(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t nfaces, bool keepkbya,
                        bool keepk);
void initbathstate(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t ncells, int32_t nnodes,
                   int32_t nfaces, bool keepkbya, bool keepk);
void deallocatebathstate(GridBathState& s);
void deallocatebathstatecells(GridBathState& s);
void deallocatebathstatenodes(GridBathState& s);
void deallocatebathstatefaces(GridBathState& s);

void updatecellstate(GridBathState& s, const Array1<double>& ws);
void updatenodestate(GridBathState& s, const Array1<double>& ws);
void updatefacestate(GridBathState& s, const Array1<double>& ws);
// The same as worksharing loops of the calling team (orphaned: called inside a parallel
// region by every thread of it, which share the faces; outside one, the calling thread alone),
// the faces dealt by the region's shares when it gives them (each loop ends with a barrier).
void updatefacestate_team(GridBathState& s, const Array1<double>& ws, gridops::TeamShares* shares = nullptr);
double getfaceconveyancestate(const GridBathState& s, int32_t i);
double getfaceconvbyareastate(const GridBathState& s, int32_t i);
// out(i) := facewsel(i) in single precision for every face up to the shorter length that
// has been looked up; a face still at the start value keeps its entry of out (the start
// value is no water surface and lies far outside the single-precision range).
void copyfacewsel(const GridBathState& s, Array1<float>& out);

}  // namespace wep::gridbathstate
