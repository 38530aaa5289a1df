// The shallow-water coefficient record: set-up, release, the start-of-step vectors, the
// initial velocities, and the face and cell averages.
#include <algorithm>

#include "solver/sw_coeff.h"
#include "solver/loop_chunk.h"

namespace wep::solvercoeffsv {

namespace {

// The record's views into the area's boundary record.
bdrygeometry::BdryViews bdry_views(SolverCoeffSV& c) {
    return {c.bdry_cell_of_face, c.face_of_bdry_cell, c.interior_of_bdry_cell, c.bdry_normal_dist, c.bdry_point_flag};
}

// Releases the per-step fields and the operators (the gradient matrices only when release
// is true) and clears the references.
void release_owned(SolverCoeffSV& c, bool release) {
    deallocate_all(c.wsel_theta, c.point_fit_vel_x, c.point_fit_vel_y, c.point_lap_x, c.point_lap_y, c.face_lap_x,
                   c.face_lap_y, c.face_mid_vel, c.face_mean_vel_x, c.face_mean_vel_y, c.face_eddy_scale,
                   c.face_friction_factor, c.face_adv_normal, c.face_adv_tangent, c.face_mixing, c.face_bterm,
                   c.point_vel_x, c.point_vel_y, c.face_vel_x, c.face_vel_y);
    faceinterp::deallocateinterpfaces(c.face_interp);
    fitinterp::deallocatefitinterp(c.fit_cells);
    fitinterp::deallocatefitinterp(c.fit_points);
    facelaplace::deallocatefacelaplace(c.face_laplace);
    gridbathstate::deallocatebathstate(c.face_state);
    ratingcurvestate::deallocateratcstate(c.ratc_state);
    advection::deallocateadvection(c.advection);
    facegradient::deallocatefacegrad(c.face_grad, false, release);
    c.grid = nullptr;
    bdrygeometry::bindbdryviews(bdry_views(c), nullptr);
}

// dst = src element by element over the smaller of the two extents, as a static worksharing
// loop of the calling team without a barrier at its end (the copies of one region run side
// by side: none of them reads what another writes).
void copy_over(const Array1<double>& src, Array1<double>& dst) {
    const long n = std::min(src.size(), dst.size());
    const double* from = src.data();
    double* to = dst.data();
#pragma omp for schedule(static, gridops::element_chunk) nowait
    for (long i = 0; i < n; ++i) to[i] = from[i];
}

// dst = src slot by slot over the slots and columns both hold: the two may have different
// numbers of slots per column (face-point arrays sized by different meshes' fans). A
// worksharing loop as above.
void copy_over(const Array2<double>& src, Array2<double>& dst) {
    const long rows = std::min(src.extent(1), dst.extent(1)), cols = std::min(src.extent(2), dst.extent(2));
    const long rs = src.extent(1), rd = dst.extent(1);
    const double* from = src.data();
    double* to = dst.data();
    if (rs == rd && rows == rs) {
        // the same column layout: one run of all the columns
        const long n = rows * cols;
#pragma omp for schedule(static, gridops::element_chunk) nowait
        for (long i = 0; i < n; ++i) to[i] = from[i];
        return;
    }
#pragma omp for schedule(static, gridops::element_chunk) nowait
    for (long j = 0; j < cols; ++j)
        for (long i = 0; i < rows; ++i) to[j * rd + i] = from[j * rs + i];
}

}  // namespace

void allocatecoeffsvdata(SolverCoeffSV& c, int32_t ncells, int32_t npoints, int32_t nfaces, int32_t pointslots) {
    release_owned(c, false);
    const long nc = std::max(ncells, 0), np = std::max(npoints, 0), nf = std::max(nfaces, 0);
    // Zero-filled: no routine reads a field before writing it, but a defined start costs little.
    c.wsel_theta.allocate(nc);
    allocate_all(np, c.point_fit_vel_x, c.point_fit_vel_y, c.point_lap_x, c.point_lap_y);
    allocate_all(nf, c.face_lap_x, c.face_lap_y, c.face_mid_vel, c.face_mean_vel_x, c.face_mean_vel_y, c.face_eddy_scale,
                 c.face_friction_factor, c.face_adv_normal, c.face_adv_tangent, c.face_mixing, c.face_bterm);
    const long ns = std::clamp(pointslots, 1, 8);
    c.point_vel_x.allocate(ns, np);
    c.point_vel_y.allocate(ns, np);
    c.face_vel_x.allocate(2, nf);
    c.face_vel_y.allocate(2, nf);
}

void initcoeffsvdata(SolverCoeffSV& c, geometry2d::Geometry2D& geo, std::string_view area) {
    const gridgeometry::GridGeometry& g = geo.grid;
    allocatecoeffsvdata(c, g.ncells, g.nfacepoints, g.nfaces, gridgeometry::getmaxcellsaroundnode(g));
    faceinterp::initinterpfaces(c.face_interp, g);
    fitinterp::initfitinterpcells(c.fit_cells, g);
    fitinterp::initfitinterpnodes(c.fit_points, g);
    facelaplace::initfacelaplace(c.face_laplace, g, c.fit_points);
    gridbathstate::initbathstatefaces(c.face_state, geo.bath, g.nfaces, true, false);
    ratingcurvestate::initratcstate(c.ratc_state, geo.curves);
    advection::initadvectiongeom(c.advection, g, geo.bdry);
    facegradient::initfacegrad(c.face_grad, g, geo.bdry, geo, false, c.face_interp, area);
    c.grid = &g;
    bdrygeometry::bindbdryviews(bdry_views(c), &geo.bdry);
}

void deallocatecoeffsvdata(SolverCoeffSV& c, bool release) { release_owned(c, release); }

void preprocesssv(SolverCoeffSV& c, const SolverControl& control, const Array1<double>& w0,
                  const Array1<double>& vn0, const Array2<double>& u, const Array2<double>& v,
                  const Array2<double>& pu, const Array2<double>& pv) {
    if (control.init_type == init_kind::from_setup) {
        // The face state has not been evaluated in this run yet: evaluate it at the
        // start-of-step surfaces, so that the wet rules see the real wet faces.
        gridbathstate::updatefacestate(c.face_state, w0);
        faceinterp::computeinterpwetfaces(c.face_interp, *c.grid, c.face_state.facearea, *c.bdry_cell_of_face, vn0,
                                          c.face_vel_x, c.face_vel_y, false, nullptr);
        faceinterp::computeinterpwetnodes(*c.grid, c.face_state.facearea, *c.bdry_point_flag, c.face_vel_x,
                                          c.face_vel_y, c.point_vel_x, c.point_vel_y, false, nullptr);
    } else if (control.init_type == init_kind::from_engine) {
        // the record's vectors from the caller's, in one region
#pragma omp parallel
        {
            copy_over(u, c.face_vel_x);
            copy_over(v, c.face_vel_y);
            copy_over(pu, c.point_vel_x);
            copy_over(pv, c.point_vel_y);
        }
    }
}

void computeinivelsv(const SolverCoeffSV& c, const SolverControl& control, const Array1<double>& vn0,
                     Array1<double>& vn, Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv) {
    if (control.init_type == init_kind::from_engine) return;
    // the caller's vectors from the start-of-step velocities and the record's, in one region
#pragma omp parallel
    {
        copy_over(vn0, vn);
        copy_over(c.face_vel_x, u);
        copy_over(c.face_vel_y, v);
        copy_over(c.point_vel_x, pu);
        copy_over(c.point_vel_y, pv);
    }
}

void avgfacedyn4(const Array2<double>& a, const Array2<double>& b, Array1<double>& out, bool partial,
                 const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::face_members(partial, pg, static_cast<int32_t>(out.size())), [&](int32_t f) {
        out(f) = facemean4(a, b, f);
    });
}

void avgfacedyn2(const Array2<double>& a, Array1<double>& out, bool partial, const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::face_members(partial, pg, static_cast<int32_t>(out.size())),
                             [&](int32_t f) { out(f) = facemean2(a, f); });
}

void avgcelldyn2(const Array1<double>& a, const Array1<double>& b, Array1<double>& out, bool partial,
                 const GridPartialGeometry* pg) {
    gridops::for_each_member(gridops::cell_members(partial, pg, static_cast<int32_t>(out.size())),
                             [&](int32_t i) { out(i) = 0.5 * (a(i) + b(i)); });
}

}  // namespace wep::solvercoeffsv
