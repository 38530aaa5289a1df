// Back-tracking along a face-point velocity field (module `advection`): from a point on a
// face (or at a face point) a walk moves backwards along the velocity, cell by cell, for a
// given time. Inside a cell the path is straight; its direction is renewed at every face
// crossing (the velocity interpolated along the crossed face) and at every face point
// reached (that point's velocity).
//
//   Advection                       references to the mesh, the face-point velocities of
//                                   the current pass and the per-cell boundary flags
//   initadvectiongeom(a, grid, bdry)   binds the mesh and boundary flags, clears velocities
//   initadvectionvels(a, u, v)         the velocities of the next pass (one per face point)
//   allocateadvection, deallocateadvection   clear every reference
//   advfromedge(a, f, t, time, wx, wy, r)    walk from the point of face f at parameter t
//   advfromnode(a, q, time, wx, wy, r)       walk from face point q
//   advtrack(a, c, x, y, time, wx, wy, r)    walk on from (x, y) in cell c, relative to the
//                                   cell's first face point
//   advtracktowardsnode, advtracktowardsedge  the walk's steps towards a face point and a face
//   walkcaphits()                   walks ended at the segment cap since the run started
//
// The direction (wx, wy) is already the negated velocity; time (s) is reduced by every
// straight segment completed and set to 0 when the walk ends inside a cell. The result
// (WalkResult) describes the end point as first point + weight (second point - first
// point) inside end cell; a point is a face point (node > 0) or a face and its parameter
// (node = 0), and the fields of the other form keep what they held. End cell 0: the
// direction vanished (|w|^2 < 1e-12). A path leaving the mesh ends on the perimeter face
// with the virtual cell as end cell and weight 0.
//
// Around a face point the cell chosen is the one whose sector contains the direction:
// with the mesh's convention (the cell in slot j lies between faces j-1 and j, and the
// stored orientation turns each face's normal towards the cell counter-clockwise of it),
// the direction must not point clockwise of face j-1 nor counter-clockwise of face j.
//
// A walk is capped at 10 000 segments: it then ends where it is, as a cell without an exit
// ahead (second point = first point, weight 0); the first such walk of a run sends one
// line to the host. Walks keep no state; many may run at once on one record.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"
#include "solver/grid_view.h"

namespace wep::advection {

using gridgeometry::GridGeometry;

inline constexpr int32_t max_walk_segments = 10000;

struct Advection {
    const GridGeometry* grid = nullptr;
    GridView<const double> unode;      // x velocity per face point
    GridView<const double> vnode;      // y velocity per face point
    GridView<const bool> isbdrycell;   // per cell: a virtual boundary cell
};

struct WalkResult {
    int32_t endcell = 0;  // cell of the end point; 0: no result
    int32_t node1 = 0;    // face point of the first point, 0 when it lies on a face
    int32_t node2 = 0;    // face point of the second point, 0 when it lies on a face
    int32_t face1 = 0;    // face of the first point when node1 = 0
    int32_t face2 = 0;    // face of the second point when node2 = 0
    double t1 = 0.0;      // face parameter of the first point
    double t2 = 0.0;      // face parameter of the second point
    double weight = 0.0;  // end point = first + weight (second - first)
};

void initadvectiongeom(Advection& a, const GridGeometry& grid, const bdrygeometry::BdryGeometry& bdry);
void initadvectionvels(Advection& a, const Array1<double>& u, const Array1<double>& v);
void allocateadvection(Advection& a);
void deallocateadvection(Advection& a);

void advfromedge(const Advection& a, int32_t f, double t, double& time, double wx, double wy, WalkResult& r);
void advfromnode(const Advection& a, int32_t q, double& time, double wx, double wy, WalkResult& r);
void advtrack(const Advection& a, int32_t c, double x, double y, double& time, double wx, double wy, WalkResult& r);
void advtracktowardsnode(const Advection& a, int32_t c, double x, double y, double& time, double wx, double wy,
                         int32_t q, double tq, WalkResult& r);
void advtracktowardsedge(const Advection& a, int32_t c, double x, double y, double& time, double wx, double wy,
                         int32_t f, double s, double tau, WalkResult& r);

int64_t walkcaphits();

}  // namespace wep::advection
