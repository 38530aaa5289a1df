// Velocity vectors rebuilt from face normal velocities (module `faceinterp`): two
// vectors per face, one seen from each of its cells, and per-cell vectors at face points.
//
// Faces (face_interp.cpp):
//   FaceInterp                         per face and side, the two weights that give the
//                                      tangential component of a least-squares fit through
//                                      the face's normal velocity and those of its previous
//                                      and next face in that side's cell, and those two faces
//   allocateinterpfaces, initinterpfaces, initinterponeface, deallocateinterpfaces
//   computeinterpfaces / computeinterponeface          both sides, not merged
//   computeinterptanoneface                            normal, vn and the two tangents
//   computeinterpwetfaces / computeinterponewetface    wet rule: a boundary face takes the
//                                                      interior side on both sides, a wet
//                                                      interior face (wet > 0) the mean
//   computeinterpwetareafaces / ...onewetareaface      wet-area rule: the mean weighted by
//                                                      each side's neighbouring wet measures
//   avgonetanwetface, avgonewetface, computeinterptanonewetareaface,
//   avgonetanwetareaface, avgonewetareaface            the rules on given components
// Face points (face_interp_nodes.cpp):
//   computeinterpsimplenodes / avgonesimplenode        two face fields averaged to face
//                                                      points, weights 1/length
//   computeinterpnodes / avgonenode                    plain rule: per cell, its two faces
//   computeinterpwetnodes / avgonewetnode              wet rule: dry faces cut the fan into
//                                                      sectors that share one vector
//   computeinterpwetareanodes / avgonewetareanode      the same, weights wet/length
//   computeinterpwetfacesnodes                         the wet face rule, then the wet node
//                                                      rule, in one region
//
// Arrays: vn, wet measure, boundary marker one per face; u, v of shape (2, faces), row 1
// the vector seen from the face's first cell, row 2 from its second; pu, pv of shape
// (slots, face points), slots at least the most cells around one point of the mesh, slot
// k the vector seen from the k-th cell around the point in the
// mesh's counter-clockwise cell list (the slots of the mesh's face-point convention,
// gridgeometry::nodecellfaces). A face is dry when its wet measure is <= 0. The loops
// visit every face (face point), or with the partial switch on the partial grid's list;
// other entries keep what they held. Nothing is checked; the mesh reader guarantees at
// most 8 cells around a face point.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_partial.h"

namespace wep::faceinterp {

using gridgeometry::GridGeometry;
using gridpartialgeometry::GridPartialGeometry;

struct FaceInterp {
    Array1<double> w1x;  // first side: weight on the sum of vn*nx
    Array1<double> w1y;  // first side: weight on the sum of vn*ny
    Array1<double> w2x;  // second side: weight on the sum of vn*nx
    Array1<double> w2y;  // second side: weight on the sum of vn*ny
    Array2<int32_t> sides;  // (4, faces): previous and next face of the face in its first cell's
                            // counter-clockwise list, then in its second cell's; 0 where that
                            // cell lists fewer than two faces or not the face
};

// The tangential fit of one face: its unit normal, its normal velocity, the tangential
// component along (-ny, nx) seen from each side, and (wet-area rule) each side's weight.
struct FaceTangents {
    double nx = 0, ny = 0, vn = 0, t1 = 0, t2 = 0, a1 = 0, a2 = 0;
};

// (t1 + t2) / 2 of computeinterptanoneface(fi, g, vn, f), each side's sum in the same order
// of the same products (that of face f itself taken once for both sides).
double computeinterptanmean(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, int32_t f);

void allocateinterpfaces(FaceInterp& fi, int32_t n);
void initinterpfaces(FaceInterp& fi, const GridGeometry& g);
void initinterponeface(FaceInterp& fi, const GridGeometry& g, int32_t f);
void deallocateinterpfaces(FaceInterp& fi);

void computeinterpfaces(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array2<double>& u,
                        Array2<double>& v, bool partial, const GridPartialGeometry* pg);
void computeinterponeface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array2<double>& u,
                          Array2<double>& v, int32_t f);
void computeinterptanoneface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, int32_t f,
                             double& nx, double& ny, double& vnf, double& t1, double& t2);
FaceTangents computeinterptanoneface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn,
                                     int32_t f);

void computeinterpwetfaces(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                           const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                           Array2<double>& v, bool partial, const GridPartialGeometry* pg);
void computeinterponewetface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                             const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                             Array2<double>& v, int32_t f);
void avgonetanwetface(const Array1<double>& wet, const Array1<int32_t>& bdry, double& t1, double& t2, int32_t f);
void avgonewetface(const Array1<double>& wet, const Array1<int32_t>& bdry, Array2<double>& u, Array2<double>& v,
                   int32_t f);

FaceTangents computeinterptanonewetareaface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                                            const Array1<double>& vn, int32_t f);
void computeinterpwetareafaces(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                               const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                               Array2<double>& v, bool partial, const GridPartialGeometry* pg);
void computeinterponewetareaface(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                                 const Array1<int32_t>& bdry, const Array1<double>& vn, Array2<double>& u,
                                 Array2<double>& v, int32_t f);
void avgonetanwetareaface(const Array1<double>& wet, const Array1<int32_t>& bdry, double& t1, double& t2, double a1,
                          double a2, int32_t f);
void avgonewetareaface(const Array1<double>& wet, const Array1<int32_t>& bdry, Array2<double>& u, Array2<double>& v,
                       double a1, double a2, int32_t f);

// ---- face points
void computeinterpsimplenodes(const GridGeometry& g, const Array1<double>& fa, const Array1<double>& fb,
                              Array1<double>& pa, Array1<double>& pb, bool partial, const GridPartialGeometry* pg);
void avgonesimplenode(const GridGeometry& g, const Array1<double>& fa, const Array1<double>& fb, Array1<double>& pa,
                      Array1<double>& pb, int32_t p);

void computeinterpnodes(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                        const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                        bool partial, const GridPartialGeometry* pg);
void avgonenode(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag, const Array2<double>& u,
                const Array2<double>& v, Array2<double>& pu, Array2<double>& pv, int32_t p);
void computeinterpwetnodes(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                           const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                           bool partial, const GridPartialGeometry* pg);
void avgonewetnode(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                   const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                   int32_t p);
// computeinterpwetfaces, then (withpoints) computeinterpwetnodes from its face vectors, in
// one parallel region (a barrier between the two)
void computeinterpwetfacesnodes(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& wet,
                                const Array1<int32_t>& bdry, const Array1<bool>& bflag, const Array1<double>& vn,
                                Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                                bool partial, const GridPartialGeometry* pg, bool withpoints);
void computeinterpwetareanodes(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                               const Array2<double>& u, const Array2<double>& v, Array2<double>& pu,
                               Array2<double>& pv, bool partial, const GridPartialGeometry* pg);
void avgonewetareanode(const GridGeometry& g, const Array1<double>& wet, const Array1<bool>& bflag,
                       const Array2<double>& u, const Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                       int32_t p);

// The two sides' tangential components of face f (t1, t2 of computeinterptanoneface) from
// the side table: false (nothing set) for a face beyond the table.
inline bool computeinterptanpair(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn, int32_t f,
                                 double& t1, double& t2) {
    if (f > fi.sides.extent(2)) return false;
    const double vf = vn(f);
    const double fx = vf * g.facenormalx(f), fy = vf * g.facenormaly(f);
    auto side = [&](int32_t p, int32_t q, double wx, double wy) {
        if (p == 0) return 0.0;
        double sx = 0.0, sy = 0.0;
        sx += vn(p) * g.facenormalx(p);
        sy += vn(p) * g.facenormaly(p);
        sx += fx;
        sy += fy;
        sx += vn(q) * g.facenormalx(q);
        sy += vn(q) * g.facenormaly(q);
        return wx * sx + wy * sy;
    };
    t1 = side(fi.sides(1, f), fi.sides(2, f), fi.w1x(f), fi.w1y(f));
    t2 = side(fi.sides(3, f), fi.sides(4, f), fi.w2x(f), fi.w2y(f));
    return true;
}

inline double computeinterptanmean(const FaceInterp& fi, const GridGeometry& g, const Array1<double>& vn,
                                   int32_t f) {
    double t1 = 0.0, t2 = 0.0;
    if (!computeinterptanpair(fi, g, vn, f, t1, t2)) {
        const FaceTangents t = computeinterptanoneface(fi, g, vn, f);
        t1 = t.t1;
        t2 = t.t2;
    }
    return (t1 + t2) * 0.5;
}

}  // namespace wep::faceinterp
