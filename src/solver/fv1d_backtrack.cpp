// Back-tracking along a 1D finite-volume grid.
#include "solver/fv1d_backtrack.h"

#include <algorithm>
#include <cmath>

namespace wep::advection1d {

using gridgeometry1d::GridGeometry1D;

namespace {
// A 1-based writable view of a Bary8 for computebarycoords.
struct BaryView {
    // The member is a reference, so operator() can write through a const view. Filling the view
    // fills the Bary8 it was made from, which has to outlive it.
    Bary8& b;
    double& operator()(int32_t k) const { return b[static_cast<std::size_t>(k - 1)]; }
};
// Here d is the distance from face f along a path of length len. The array starts at zero, so
// unused entries read 0.
inline Bary8 end_weights(const GridGeometry1D& g, int32_t c, int32_t f, double d, double len) {
    Bary8 b{};
    BaryView v{b};
    gridgeometry1d::computebarycoords(g, c, f, d, len, v);
    return b;
}
const Bary8 no_bary{};
// The tracking ends inside cell c, entered across face f, with tleft still to go at this
// speed over a path len long: added at its end point, nothing left.
inline void end_in_cell(const GridGeometry1D& g, int32_t c, int32_t f, double len, double speed, double& tleft,
                        TrackResults& r, double w) {
    // The distance has to be taken before tleft is cleared: 20 s left at 2 ft/s puts the end point
    // 40 ft in from face f.
    const double d = speed * tleft;
    tleft = 0.0;
    addtrkresults(r, w, c, end_weights(g, c, f, d, len));
}
// The cell a tracking enters across face f with velocity v (first cell for v > 0).
inline int32_t entered_cell(const GridGeometry1D& g, int32_t f, double v) {
    return v > 0.0 ? g.facecell_ds(f) : g.facecell_us(f);
}
}  // namespace

void allocateadvection(Advection1D& adv, int32_t n) {
    // This nulls geom too, so initadvectioninivels then takes its face count from the length
    // allocated here. A later initadvectiongeom releases both lists again.
    deallocateadvection(adv);
    adv.betaface.allocate(n);
    adv.betavel.allocate(n);
}

void initadvectiongeom(Advection1D& adv, const GridGeometry1D& geom) {
    // no velocity-distribution lists: only initadvectioninivels fills them, and gives them
    // their length then
    deallocateadvection(adv);
    // The release above nulls every view, so initadvectionvels has to be called after this
    // function, not before it.
    adv.geom = &geom;
}

void deallocateadvection(Advection1D& adv) {
    adv.betaface.deallocate();
    adv.betavel.deallocate();
    adv.geom = nullptr;
    adv.celllen = nullptr;
    adv.junclen = nullptr;
    adv.facevel = nullptr;
    adv.facesplit = nullptr;
}

void initadvectionvels(Advection1D& adv, const Array1<double>& celllen, const Array2<double>& junclen,
                       const Array1<double>& facevel, const Array1<double>& facesplit) {
    // Only addresses are kept: the four arrays must outlive the trackings, and values changed in
    // them are seen by the next one.
    adv.celllen = &celllen;
    adv.junclen = &junclen;
    adv.facevel = &facevel;
    adv.facesplit = &facesplit;
}

int32_t advfromface(const Advection1D& adv, int32_t i, double& tleft, double vt, TrackResults& r, double w0) {
    // Travel times are lengths divided by this speed, so a start with practically no speed ends
    // here with its whole weight at cell 0.
    if (std::fabs(vt) < zero_velocity) {
        tleft = 0.0;
        addtrkresults(r, w0, 0, no_bary);
        return 0;
    }
    // One counter and one flag serve the whole tracking, including every path a junction splits
    // off.
    int32_t crossings = 0, cut = 0;
    advfromfaceintocell(adv, i, entered_cell(*adv.geom, i, vt), tleft, vt, r, w0, crossings, cut);
    return cut;
}

void advfromfaceintocell(const Advection1D& adv, int32_t f, int32_t c, double& tleft, double vt, TrackResults& r,
                         double w, int32_t& crossings, int32_t& cut) {
    // Counting comes before the cell is looked at, so entry 4097 ends the path. Nothing resets
    // cut, so one path that hits the bound marks the whole tracking.
    if (++crossings > max_crossings) {
        tleft = 0.0;
        addtrkresults(r, w, 0, no_bary);
        cut = 1;
        return;
    }
    const GridGeometry1D& g = *adv.geom;
    const int32_t t = gridgeometry1d::getcelltype(g, c);
    if (t == -4) {
        advtracklinear(adv, c, f, tleft, vt, r, w, crossings, cut);
    } else if (t == 1) {
        advtrackjunction(adv, c, f, tleft, vt, r, w, crossings, cut);
    } else if (t == -3 || t == -2) {
        // Cells of these two types end the path at once, however much time is left, with the full
        // weight on their first barycentric entry.
        tleft = 0.0;
        Bary8 b{};
        b[0] = 1.0;
        addtrkresults(r, w, c, b);
    } else {
        tleft = 0.0;
        addtrkresults(r, w, 0, no_bary);
    }
}

void advtracklinear(const Advection1D& adv, int32_t c, int32_t f, double& tleft, double vt, TrackResults& r, double w,
                    int32_t& crossings, int32_t& cut) {
    const GridGeometry1D& g = *adv.geom;
    const double len = (*adv.celllen)(c);
    const double speed = std::fabs(vt);
    const double tcross = len / speed;
    // For a 100 ft cell at 2 ft/s, tcross is 50 s: 20 s left ends inside, 80 s left goes on with
    // 30 s. Exactly 50 s crosses, with 0 s left for the next cell.
    if (tleft < tcross) {
        end_in_cell(g, c, f, len, speed, tleft, r, w);
        return;
    }
    const int32_t other = f == g.cellface_ds(c) ? g.cellface_us(c) : g.cellface_ds(c);
    // The velocity is taken anew at each face and its sign picks the next cell. Where the flows at
    // both faces oppose each other this can be cell c again, and max_crossings ends the bouncing.
    const double v = -(*adv.facevel)(other);
    if (std::fabs(v) < zero_velocity) {
        tleft = 0.0;
        addtrkresults(r, w, 0, no_bary);
        return;
    }
    tleft -= tcross;
    advfromfaceintocell(adv, other, entered_cell(g, other, v), tleft, v, r, w, crossings, cut);
}

void advtrackjunction(const Advection1D& adv, int32_t c, int32_t f, double& tleft, double vt, TrackResults& r,
                      double w, int32_t& crossings, int32_t& cut) {
    const GridGeometry1D& g = *adv.geom;
    const int32_t jn = gridgeometry1d::getjunctionidx(g, c);
    const gridjunctiondata1d::GridJunctionData1D& j = g.junctions(jn);
    const int32_t e = gridjunctiondata1d::getbranchidx(j, f);
    const double speed = std::fabs(vt);
    const double lb = (*adv.junclen)(e, jn);
    const double tb = lb / speed;
    // The entry branch's own length is covered first; the split below applies only to time left
    // after that.
    if (tleft < tb) {
        end_in_cell(g, c, f, lb, speed, tleft, r, w);
        return;
    }
    tleft -= tb;
    const Array1<double>& split = *adv.facesplit;
    double qsum = 0.0;
    for (int32_t k = 1; k <= j.nbranches; ++k)
        if (split(j.branchface(k)) * j.branchorien(k) < 0.0) qsum += std::fabs(split(j.branchface(k)));
    if (qsum == 0.0) {
        tleft = 0.0;
        addtrkresults(r, w, 0, no_bary);
        return;
    }
    const double tstart = tleft;
    for (int32_t k = 1; k <= j.nbranches; ++k) {
        const int32_t fk = j.branchface(k);
        if (!(split(fk) * j.branchorien(k) < 0.0)) continue;
        // With unit normals this is 1 for a branch straight opposite the entry, 0 at a right angle
        // and -1 for the entry branch itself, which the weight test below drops.
        const double dk = -(j.branchnormal_x(e) * j.branchnormal_x(k) + j.branchnormal_y(e) * j.branchnormal_y(k));
        // With w = 1, inflows of 30 and 10 and factors of 1 and 0.5, the weights are 0.75 and
        // 0.125. They need not add up to w.
        const double wk = w * (std::fabs(split(fk)) / qsum) * dk;
        if (!(wk > 0.0)) continue;
        // Each branch starts from the same remaining time, so one branch's travel does not shorten
        // another's.
        double t = tstart;
        const double lk = (*adv.junclen)(k, jn);
        const double tk = lk / speed;
        if (t < tk) {
            const double dist = speed * t;
            // The distance dist runs from the inner end of the branch, but the weights are
            // measured from face fk. With lk = 50 and dist = 20 the point lies 30 from the face.
            addtrkresults(r, wk, c, end_weights(g, c, fk, lk - dist, lk));
            continue;
        }
        const double v = -(*adv.facevel)(fk);
        if (std::fabs(v) < zero_velocity) {
            addtrkresults(r, wk, 0, no_bary);
            continue;
        }
        t -= tk;
        // The entry speed holds up to face fk, and v takes over from there. Passing crossings by
        // reference makes the bound cover all branches together.
        advfromfaceintocell(adv, fk, entered_cell(g, fk, v), t, v, r, wk, crossings, cut);
    }
    // The branches used up copies of the time, so the caller's value is cleared here.
    tleft = 0.0;
}

void initadvectioninivels(Advection1D& adv, const gridbathstate1d::GridBathState1D& fs, const Array1<double>& vel) {
    using namespace gridbathstate1d;
    const int32_t n = adv.geom ? adv.geom->nxsfaces : static_cast<int32_t>(adv.betaface.size());
    if (adv.betaface.size() != n || adv.betavel.size() != n) {
        adv.betaface.deallocate();
        adv.betavel.deallocate();
        adv.betaface.allocate(n);
        adv.betavel.allocate(n);
    }
    for (int32_t i = 1; i <= n; ++i) {
        const double k = getfaceconveyancestate(fs, i);
        const double a = getfaceareastate(fs, i);
        const double kbya = a > 0.0 ? k / a : 0.0;
        double b = 0.0;
        if (!(kbya < 1e-15)) {
            // Sums K times K/A over the three sub-sections. A channel with K 900 and A 100 and a
            // left overbank with K 100 and A 100 give 8100 + 100 = 8200; divided by the total K of
            // 1000 and the total K/A of 5, the coefficient is 1.64. A single sub-section gives 1.
            const double s = getfacechanconveyancestate(fs, i) * getfacechanconvbyareastate(fs, i) +
                             getfacefloodlconveyancestate(fs, i) * getfacefloodlconvbyareastate(fs, i) +
                             getfacefloodrconveyancestate(fs, i) * getfacefloodrconvbyareastate(fs, i);
            b = s / k / kbya;
        }
        adv.betaface(i) = b;
        adv.betavel(i) = b * vel(i);
    }
}

}  // namespace wep::advection1d
