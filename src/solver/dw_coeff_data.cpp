// The diffusion-wave coefficient record: set-up, release, initial velocities and the
// start-of-step hook.
#include <algorithm>

#include "solver/dw_coeff.h"

namespace wep::solvercoeffdw {

namespace {

// The record's views into the area's boundary record.
bdrygeometry::BdryViews bdry_views(SolverCoeffDW& c) {
    // Binding and clearing both go through this list, so a new boundary view has to be added here
    // to be covered by both.
    return {c.facebdrycell, c.bdrycellface, c.bdryinteriorcell, c.bdrynormaldist, c.isbdryfacepoint};
}

// Releases what the record owns (the gradient matrices only when release is true) and
// clears its references.
void release_owned(SolverCoeffDW& c, bool release) {
    deallocate_all(c.ws, c.gradn, c.gradt, c.gterm, c.gradniter);
    faceinterp::deallocateinterpfaces(c.interp);
    gridbathstate::deallocatebathstate(c.facestate);
    ratingcurvestate::deallocateratcstate(c.ratcstate);
    facegradient::deallocatefacegrad(c.facegrad, true, release);
    c.grid = nullptr;
    bdrygeometry::bindbdryviews(bdry_views(c), nullptr);
}

}  // namespace

// Releasing first lets a record be set up again; the false flag leaves the gradient matrices out
// of that release. Negative counts become 0 and give empty arrays.
void allocatecoeffdwdata(SolverCoeffDW& c, int32_t ncells, int32_t nfaces) {
    release_owned(c, false);
    c.ws.allocate(std::max(ncells, 0));
    allocate_all(std::max(nfaces, 0), c.gradn, c.gradt, c.gterm, c.gradniter);
}

// The order matters: allocation also clears the mesh pointer and the boundary views, so these are
// bound last, and the gradient set-up takes the interpolation weights built before it. The record
// keeps the address of the mesh inside geo, which must therefore outlive it.
void initcoeffdwdata(SolverCoeffDW& c, geometry2d::Geometry2D& geo, std::string_view area) {
    const gridgeometry::GridGeometry& g = geo.grid;
    allocatecoeffdwdata(c, g.ncells, g.nfaces);
    faceinterp::initinterpfaces(c.interp, g);
    gridbathstate::initbathstatefaces(c.facestate, geo.bath, g.nfaces, true, true);
    ratingcurvestate::initratcstate(c.ratcstate, geo.curves);
    facegradient::initfacegrad(c.facegrad, g, geo.bdry, geo, false, c.interp, area);
    c.grid = &g;
    bdrygeometry::bindbdryviews(bdry_views(c), &geo.bdry);
}

void deallocatecoeffdwdata(SolverCoeffDW& c, bool release) { release_owned(c, release); }

// Each output type adds to the one below it: type 3 zeroes vn, u and v but leaves pu and pv
// untouched, and a type below 2 touches no array.
void computeiniveldw(const SolverCoeffDW&, const SolverControl& control, const Array1<double>&, Array1<double>& vn,
                     Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv) {
    const int32_t t = control.output_type;
    if (t < 2) return;
    vn.fill(0.0);
    if (t < 3) return;
    u.fill(0.0);
    v.fill(0.0);
    if (t < 4) return;
    pu.fill(0.0);
    pv.fill(0.0);
}

void preprocessdw(SolverCoeffDW&, const SolverControl&) {}

}  // namespace wep::solvercoeffdw
