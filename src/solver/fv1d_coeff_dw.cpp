// Diffusion-wave coefficient data and cell equations of a 1D finite-volume region.
#include "solver/fv1d_coeff_dw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "solver/dw_coeff.h"
#include "solver/fv1d_cell_rows.h"

namespace wep::solvercoeffdw1d {

using gridgeometry1d::GridGeometry1D;
using hydraulicsetup::HydraulicSetup;
using matrices::SparseMatrix_d;
using solvercontrol::SolverControl;

void bcratingcurves1d(hydraulicsetup::HydraulicSetup& setup, ratingcurvestate::RatingCurveState& state,
                      const gridbathstate1d::GridBathState1D& fs, const Array1<int32_t>& bdrycellface) {
    // Conveyance is the sharing weight, the first entry of each face's elevation table finds the
    // lowest face, and the curve is read at the face water surface. Conveyance and surface come
    // from fs, so fs must be updated first.
    hydraulicsetup::updatehydraulicsetupbcratingcurves_by(
        setup, state, bdrycellface, [&](int32_t f) { return gridbathstate1d::getfaceconveyancestate(fs, f); },
        [&](int32_t f) { return std::as_const(fs.bath->bathfaces(f)).elev(1); }, [&](int32_t f) { return fs.facewsel(f); });
}

void deallocatecoeffdwdata(SolverCoeffDW1D& d) {
    deallocate_all(d.cellwsel_coef, d.facewsgrad_chan, d.facewsgrad_left, d.facewsgrad_right, d.gterm_chan, d.gterm_left,
                   d.gterm_right);
    gridbathstate1d::deallocatebathstate(d.facestate);
    ratingcurvestate::deallocateratcstate(d.ratcstate);
    facegradient1d::deallocatefacegrad(d.facegrad);
    geometry1d::cleargeometryviews(d);
}

// Negative counts give empty arrays. Only the plain arrays are sized; face state, rating-curve
// state, gradient operators and geometry views stay cleared until initcoeffdwdata fills them.
void allocatecoeffdwdata(SolverCoeffDW1D& d, int32_t ncells, int32_t nfaces) {
    deallocatecoeffdwdata(d);
    d.cellwsel_coef.allocate(std::max(ncells, 0));
    allocate_all(std::max(nfaces, 0), d.facewsgrad_chan, d.facewsgrad_left, d.facewsgrad_right, d.gterm_chan, d.gterm_left,
                 d.gterm_right);
}

void initcoeffdwdata(SolverCoeffDW1D& d, geometry1d::Geometry1D& geom) {
    // Allocation has to come first because it releases everything in d, the geometry views
    // included. The face arrays get nxsfaces entries, so only cross-section faces may index them.
    allocatecoeffdwdata(d, geom.gridgeom.ncells, geom.gridgeom.nxsfaces);
    gridbathstate1d::initbathstatefaces(d.facestate, geom.bath, geom.gridgeom.nxsfaces, false, true);
    ratingcurvestate::initratcstate(d.ratcstate, geom.ratcurves);
    facegradient1d::initfacegrad(d.facegrad, geom.gridgeom);
    geometry1d::bindgeometryviews(d, geom);
}

void computeiniveldw(SolverCoeffDW1D&, const SolverControl& control, const Array1<double>&, Array1<double>& facevel) {
    if (control.output_type >= 2) facevel.fill(0.0);
}

namespace {
// g-terms from the gradients: sqrt|S|, values below the threshold to +inf at a dry
// sub-section, then 1 / (-x), which gives -0 for +inf. A wet sub-section whose surface is
// level carries the flow of a level pool: it takes the g-term of flat_slope, not 0, which
// would close it.
void gterms(const Array1<double>& grad, const Array1<double>& rad, Array1<double>& g) {
    const int32_t n = static_cast<int32_t>(g.size());
    const double inf = std::numeric_limits<double>::infinity();
    const double flat_root = std::sqrt(solvercoeffdw::flat_slope);
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) {
        double x = std::sqrt(std::fabs(grad(i)));
        // x is replaced before the division, so nothing divides by zero. With flat_slope = 1e-10 a
        // level wet sub-section gets x = 1e-5 and g = -1e5. A slope of 1e-4 passes unchanged: x =
        // 0.01, g = -100.
        if (x < g_threshold) x = rad(i) > facegradient1d::wet_threshold ? flat_root : inf;
        g(i) = 1.0 / (-x);
    }
}
// Scalar form of gterms, returning 0 for a dry sub-section directly. Threshold and wet test have
// to stay the same in both, or a face recomputed alone would differ from the full pass.
inline double gterm_one(double s, double rad) {
    const double r = std::sqrt(std::fabs(s));
    if (r >= g_threshold) return -1.0 / r;
    return rad > facegradient1d::wet_threshold ? -1.0 / std::sqrt(solvercoeffdw::flat_slope) : 0.0;
}

// A wet sub-section whose gradient at the coefficients' surfaces is below the threshold.
inline bool is_level(double grad, double rad) {
    // Has to match the flat_root branch of gterms, because it selects the entries that
    // computefacegtermlevel replaces. A radius equal to wet_threshold counts as dry.
    return rad > facegradient1d::wet_threshold && std::sqrt(std::fabs(grad)) < g_threshold;
}
}  // namespace

void computefacegtermall(SolverCoeffDW1D& d, const Array1<double>& cellws) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    facegradient1d::computefacewetgradall(d.facegrad, cellws, fs.facehydrad_chan, fs.facehydrad_left,
                                          fs.facehydrad_right, d.facewsgrad_chan, d.facewsgrad_left,
                                          d.facewsgrad_right);
    gterms(d.facewsgrad_chan, fs.facehydrad_chan, d.gterm_chan);
    gterms(d.facewsgrad_left, fs.facehydrad_left, d.gterm_left);
    gterms(d.facewsgrad_right, fs.facehydrad_right, d.gterm_right);
}

// The gradients of face i are stored in d, but the g-terms are only returned: gterm_chan,
// gterm_left and gterm_right keep their old values. Level wet sub-sections get the flat_slope
// value, without the correction from the iterate.
std::array<double, 3> computefacegtermone(SolverCoeffDW1D& d, const Array1<double>& cellws, int32_t i) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    d.facewsgrad_chan(i) = facegradient1d::computefacewetgradchan(d.facegrad, cellws, fs.facehydrad_chan, i);
    d.facewsgrad_left(i) = facegradient1d::computefacewetgradfloodl(d.facegrad, cellws, fs.facehydrad_left, i);
    d.facewsgrad_right(i) = facegradient1d::computefacewetgradfloodr(d.facegrad, cellws, fs.facehydrad_right, i);
    return {gterm_one(d.facewsgrad_chan(i), fs.facehydrad_chan(i)),
            gterm_one(d.facewsgrad_left(i), fs.facehydrad_left(i)),
            gterm_one(d.facewsgrad_right(i), fs.facehydrad_right(i))};
}

void computefacegtermlevel(SolverCoeffDW1D& d, const Array1<double>& curws) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const facegradient1d::FaceGradient1D& fg = d.facegrad;
    const double flat_root = std::sqrt(solvercoeffdw::flat_slope);
    const int32_t n = static_cast<int32_t>(d.gterm_chan.size());
    // the g-term of the iterate's gradient, no steeper than that of flat_slope (a gradient of
    // the iterate below it, round-off of a pool at rest, would only make the face stiffer)
    const auto of_iterate = [&](double s) { return -1.0 / std::max(std::sqrt(std::fabs(s)), flat_root); };
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) {
        // The test reads the gradients left by computefacegtermall, while the replacement is
        // computed from curws and does not overwrite them. If the iterate's slope is 1e-4, g goes
        // from -1e5 to -1 / 0.01 = -100. A slope of 1e-14 has root 1e-7, which is raised to 1e-5,
        // so g stays at -1e5.
        if (is_level(d.facewsgrad_chan(i), fs.facehydrad_chan(i)))
            d.gterm_chan(i) = of_iterate(facegradient1d::computefacewetgradchan(fg, curws, fs.facehydrad_chan, i));
        if (is_level(d.facewsgrad_left(i), fs.facehydrad_left(i)))
            d.gterm_left(i) = of_iterate(facegradient1d::computefacewetgradfloodl(fg, curws, fs.facehydrad_left, i));
        if (is_level(d.facewsgrad_right(i), fs.facehydrad_right(i)))
            d.gterm_right(i) = of_iterate(facegradient1d::computefacewetgradfloodr(fg, curws, fs.facehydrad_right, i));
    }
}

void precoeffdw(SolverCoeffDW1D& d, const SolverControl&, HydraulicSetup& setup, const Array1<double>& cellws,
                const Array1<double>& curws, const Array1<double>&, const Array1<double>&, const Array1<double>&,
                bool later) {
    const Array1<double>* ws = &cellws;
    // Later passes work from a copy of the surfaces kept in d. Otherwise cellws is used directly
    // and cellwsel_coef keeps its old content.
    if (later) {
        const int32_t n = static_cast<int32_t>(d.cellwsel_coef.size());
#pragma omp parallel for schedule(static)
        for (int32_t i = 1; i <= n; ++i) d.cellwsel_coef(i) = cellws(i);
        ws = &d.cellwsel_coef;
    }
    // The order matters: the rating curves need the conveyances and face surfaces set here, the
    // g-terms need the hydraulic radii, and computefacegtermlevel needs the gradients from
    // computefacegtermall. Face state and gradients must come from the same surfaces; only the
    // last step looks at curws.
    gridbathstate1d::updatefacestate(d.facestate, *ws);
    bcratingcurves1d(setup, d.ratcstate, d.facestate, *d.bdrycellface);
    computefacegtermall(d, *ws);
    computefacegtermlevel(d, curws);
}

// ---- cell equations

bool computecoeffdwinnercellfaceinnerbc(const SolverCoeffDW1D& d, SparseMatrix_d& m, Array1<double>& b,
                                        const Array1<double>& h, double dt, const HydraulicSetup& setup, int32_t p,
                                        int32_t f, double s) {
    return fv1dcellrows::inner_boundary_face(d.geom->gridgeom, m, b, h, dt, setup, p, f, s);
}

void computecoeffdwinnercellface(const SolverCoeffDW1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                                 const SolverControl& control, const HydraulicSetup& setup, int32_t p, int32_t f,
                                 double s) {
    const double dt = control.dt;
    if (computecoeffdwinnercellfaceinnerbc(d, m, b, h, dt, setup, p, f, s)) return;
    const GridGeometry1D& g = d.geom->gridgeom;
    const bool xs = gridgeometry1d::isfacexs(g, f);
    const int32_t r = xs ? (*d.facebdrycell)(f) : 0;
    const int32_t kr = r > 0 ? setup.cell_type(r) : 0;
    switch (kr) {
        case hydraulicsetup::cell_closed: return;
        // A known flow does not depend on h, so it goes to b alone. The factor s turns a flow
        // counted from from-cell to to-cell into an outflow of p: with dt = 10, s = 1 and a flow
        // of 5, b(p) drops by 50, the volume leaving the cell.
        case hydraulicsetup::cell_flow: b(p) += -dt * s * setup.flow_val(setup.cell_pos(r)); return;
        case hydraulicsetup::cell_grad:
        case hydraulicsetup::cell_fgrad:
        case hydraulicsetup::cell_igrad: {
            // The slope kinds use the conveyance of the whole face with a given slope, so the
            // g-terms play no part.
            const double k = gridbathstate1d::getfaceconveyancestate(d.facestate, f);
            const int32_t pos = setup.cell_pos(r);
            const double gv = kr == hydraulicsetup::cell_grad    ? setup.grad_val(pos)
                              : kr == hydraulicsetup::cell_fgrad ? setup.fgrad_val(pos)
                                                                 : setup.igrad_val(pos);
            b(p) += -dt * s * fv1dcellrows::conveyance_slope_flow(k, gv);
            return;
        }
        // This value is refreshed by bcratingcurves1d within precoeffdw, so it follows the outer
        // iteration's surfaces but is a constant during one assembly.
        case hydraulicsetup::cell_ratc: b(p) += -dt * s * setup.ratc_val(setup.cell_pos(r)); return;
        case hydraulicsetup::cell_flowvel: b(p) += -dt * s * setup.flowvel_val(1, setup.cell_pos(r)); return;
        default: break;
    }
    // Boundary kinds not listed in the switch go on to the conveyance flow. Other than
    // cross-section faces must leave here, before the face arrays are indexed.
    if (!xs) return;
    const double cc = dt * s * d.facestate.conv_chan(f) * d.gterm_chan(f);
    const double cl = dt * s * d.facestate.conv_left(f) * d.gterm_left(f);
    const double cr = dt * s * d.facestate.conv_right(f) * d.gterm_right(f);
    if (cc == 0.0 && cl == 0.0 && cr == 0.0) return;
    // The column indices come from the channel operator alone, so all three operators must hold
    // the same columns in the same order for a face; otherwise wl(e) and wr(e) would be added to
    // the wrong cell.
    const auto cols = matrices::getrowidx_d(d.facegrad.chan, f);
    const auto wc = matrices::getrowval_d(d.facegrad.chan, f);
    const auto wl = matrices::getrowval_d(d.facegrad.floodl, f);
    const auto wr = matrices::getrowval_d(d.facegrad.floodr, f);
    const double theta = control.theta, omt = control.one_minus_theta;
    for (long e = 1; e <= cols.size(); ++e) {
        const int32_t j = cols(e);
        // Channel only, with dt = 10, s = 1, K = 1000 and g = -100, cc is -1e6. A length of 100
        // gives weights -0.01 and 0.01, so ee is 1e4 for the from-cell and -1e4 for the to-cell.
        // At theta = 0.6 the matrix gets 6000 and -6000, and b gets -4000 h0(from) + 4000 h0(to).
        // The negative g makes the diagonal positive.
        const double ee = cc * wc(e) + cl * wl(e) + cr * wr(e);
        matrices::addtoentry_d(m, p, j, theta * ee);
        b(p) += -omt * ee * setup.wsel_start(j);
    }
}

void computecoeffdwcell(const SolverCoeffDW1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                        const SolverControl& control, const HydraulicSetup& setup, int32_t p) {
    const GridGeometry1D& g = d.geom->gridgeom;
    fv1dcellrows::cell_row(
        g, *d.bdrycellinner, m, b, setup, p,
        [&](int8_t kg, int32_t i) {
            // Surface difference over half the channel length of cell i: 200 ft at a slope of
            // 0.001 gives 0.1 ft. An index of 0 or less gives 0 without reading a length.
            const double half = i > 0 ? 0.5 * g.celllength_chan(i) : 0.0;
            const int32_t pos = setup.cell_pos(p);
            const double gv = kg == hydraulicsetup::cell_grad    ? setup.grad_val(pos)
                              : kg == hydraulicsetup::cell_fgrad ? setup.fgrad_val(pos)
                                                                 : setup.igrad_val(pos);
            return half * gv;
        },
        [&](int32_t f, double orien) { computecoeffdwinnercellface(d, m, b, h, control, setup, p, f, orien); });
}

void computecoeffdw(const SolverCoeffDW1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                    const SolverControl& control, const HydraulicSetup& setup) {
    fv1dcellrows::assemble_cells(m, b, control, setup,
                                 [&](int32_t p) { computecoeffdwcell(d, m, b, h, control, setup, p); });
}

}  // namespace wep::solvercoeffdw1d
