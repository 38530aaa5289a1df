// Face Laplacians on diamond control volumes.
#include "solver/face_laplace.h"

#include "solver/face_interp.h"
#include "solver/grid_interp.h"
#include "solver/grid_ops_gradient.h"

namespace wep::facelaplace {

namespace {

// The four corners of a diamond as 1-based coordinate lists for gridgeometry::area.
struct Corners {
    double v[4] = {};
    int32_t size() const { return 4; }
    double operator()(int32_t k) const { return v[k - 1]; }
};

}  // namespace

// Starts by releasing, which also drops the grid binding, so any rebinding has to come after this
// call.
void allocatefacelaplace(FaceLaplace& fl, int32_t nfaces, int32_t ncells, int32_t nfacepoints) {
    deallocatefacelaplace(fl);
    // Allocation zeroes every element: a working-array entry that no evaluation has
    // covered yet (outside a partial grid) reads as a zero gradient.
    allocate_all(nfaces, fl.dxab, fl.dyab, fl.dxlr, fl.dylr, fl.invarea);
    allocate_all(ncells, fl.cellgx, fl.cellgy);
    allocate_all(nfacepoints, fl.nodegx, fl.nodegy);
}

void deallocatefacelaplace(FaceLaplace& fl) {
    for (Array1<double>* a : {&fl.dxab, &fl.dyab, &fl.dxlr, &fl.dylr, &fl.invarea, &fl.cellgx, &fl.cellgy,
                              &fl.nodegx, &fl.nodegy})
        a->deallocate();
    // The views and pointers refer to a grid owned elsewhere, so they are only reset;
    // computelaplacianall dereferences grid and needs initfacelaplace to run again first.
    fl.grid = nullptr;
    fl.nodefit = nullptr;
    fl.facea = fl.faceb = fl.facel = fl.facer = GridView<const int32_t>();
}

void initonefacelaplacefv(FaceLaplace& fl, const GridGeometry& g, int32_t f) {
    // Mean of the coordinates (xs, ys) over a list of ids.
    auto mean = [](GridView<const int32_t> ids, const Array1<double>& xs, const Array1<double>& ys, double& x,
                   double& y) {
        double sx = 0.0, sy = 0.0;
        for (const int32_t i : ids) {
            sx += xs(i);
            sy += ys(i);
        }
        // The list length is the divisor, so each list must hold at least one id.
        x = sx / ids.size();
        y = sy / ids.size();
    };
    auto vertex_mean = [&](int32_t c, double& x, double& y) {
        mean(gridgeometry::getccwnodesaroundcell(g, c), g.facepointx, g.facepointy, x, y);
    };
    // An end corner of the diamond is the mean of the surrounding cells' positions, not the face
    // point's own coordinates.
    auto centre_mean = [&](int32_t p, double& x, double& y) {
        mean(gridgeometry::getccwcellsaroundnode(g, p), g.cellx, g.celly, x, y);
    };
    double xl, yl, xr, yr, xa, ya, xb, yb;
    vertex_mean(g.faceleftcell(f), xl, yl);
    vertex_mean(g.facerightcell(f), xr, yr);
    centre_mean(g.facepointa(f), xa, ya);
    centre_mean(g.facepointb(f), xb, yb);
    fl.dxab(f) = xb - xa;
    fl.dyab(f) = yb - ya;
    fl.dxlr(f) = xr - xl;
    fl.dylr(f) = yr - yl;
    // Corners go round the diamond as a, right, b, left, so ab and lr are its diagonals;
    // computelaplacianone relies on the same order for its signs.
    const Corners x{{xa, xr, xb, xl}}, y{{ya, yr, yb, yl}};
    fl.invarea(f) = 1.0 / gridgeometry::area(x, y);
}

void initfacelaplacefv(FaceLaplace& fl, const GridGeometry& g) {
    gridops::for_each_member(gridops::Members{nullptr, g.nfaces}, [&](int32_t f) { initonefacelaplacefv(fl, g, f); });
}

void initfacelaplace(FaceLaplace& fl, const GridGeometry& g, const fitinterp::FitInterp& nodefit) {
    allocatefacelaplace(fl, g.nfaces, g.ncells, g.nfacepoints);
    initfacelaplacefv(fl, g);
    // Only addresses and views are kept: the grid and nodefit must outlive fl, and the grid's
    // connectivity arrays must stay in place.
    fl.grid = &g;
    fl.nodefit = &nodefit;
    fl.facea = grid_view(g.facepointa);
    fl.faceb = grid_view(g.facepointb);
    fl.facel = grid_view(g.faceleftcell);
    fl.facer = grid_view(g.facerightcell);
}

// Integrates the gradient's outward flux round the diamond, averaging the two corner gradients on
// each edge, then divides by the area. Collecting terms per corner leaves differences across the
// two diagonals. With a=(0,-1), r=(1,0), b=(0,1), l=(-1,0) and gradient (x, y), dyab=2, dxlr=2 and
// invarea=0.5, giving 0.5*0.5*(2*2+2*2)=2.
double computelaplacianone(const FaceLaplace& fl, const Array1<double>& cgx, const Array1<double>& cgy,
                           const Array1<double>& pgx, const Array1<double>& pgy, int32_t f) {
    const int32_t l = fl.facel(f), r = fl.facer(f), a = fl.facea(f), b = fl.faceb(f);
    return 0.5 * fl.invarea(f) *
           ((cgx(r) - cgx(l)) * fl.dyab(f) + (pgx(a) - pgx(b)) * fl.dylr(f) - (cgy(r) - cgy(l)) * fl.dxab(f) -
            (pgy(a) - pgy(b)) * fl.dxlr(f));
}

void computelaplacianall(FaceLaplace& fl, const Array2<double>& field, Array1<double>& lap, bool partial,
                         const GridPartialGeometry* pg) {
    const GridGeometry& g = *fl.grid;
    // Both gradient sets must be complete before the face loop, which reads them from two cells
    // and two points. They live in fl, so concurrent calls need separate FaceLaplace objects.
    gridgradient::computecellgradall(g, field, fl.cellgx, fl.cellgy, partial, pg);
    gridgradient::computenodegradall(g, field, fl.nodegx, fl.nodegy, partial, pg);
    gridops::for_each_member(gridops::face_members(partial, pg, g.nfaces), [&](int32_t f) {
        lap(f) = computelaplacianone(fl, fl.cellgx, fl.cellgy, fl.nodegx, fl.nodegy, f);
    });
}

void computelaplaciandoubleall(FaceLaplace& fl, const Array2<double>& u, const Array2<double>& v, Array1<double>& lu,
                               Array1<double>& lv, Array1<double>& pu, Array1<double>& pv, bool partial,
                               const GridPartialGeometry* pg) {
    computelaplacianall(fl, u, lu, partial, pg);
    // Overwrites the gradients of u, which is fine because lu is already finished; fl is left
    // holding those of v.
    computelaplacianall(fl, v, lv, partial, pg);
    // Each visited point averages all its faces, so in a partial run a face outside the face list
    // contributes whatever lu and lv already held.
    faceinterp::computeinterpsimplenodes(*fl.grid, lu, lv, pu, pv, partial, pg);
}

}  // namespace wep::facelaplace
