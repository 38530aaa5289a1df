// Equivalent lengths of a 1D finite-volume grid.
#include "solver/fv1d_equiv_length.h"

namespace wep::equivlength1d {

using gridgeometry1d::GridGeometry1D;

// Both arrays are released before they are sized, so a second call with other counts replaces the
// old sizes.
void allocateequivlength(EquivLength1D& el, int32_t ncells, int32_t njunctions) {
    el.celllen.deallocate();
    el.junclen.deallocate();
    el.celllen.allocate(ncells);
    el.junclen.allocate(max_branches, njunctions);
}

// The zero fill lasts for unused branch slots: updateequivlength writes junclen only for branches
// a junction has, so a junction of three keeps 0 in slots 4 to 8.
void initequivlength(EquivLength1D& el, const GridGeometry1D& geom) {
    allocateequivlength(el, geom.ncells, geom.njunctions);
    el.celllen.fill(0.0);
    el.junclen.fill(0.0);
}

void deallocateequivlength(EquivLength1D& el) {
    el.celllen.deallocate();
    el.junclen.deallocate();
}

namespace {
// Area-weighted mean of the three lengths; the channel length where all areas are 0.
inline double weighted(double ac, double al, double ar, double lc, double ll, double lr) {
    const double a = ac + al + ar;
    // Written as a negated test so that a NaN sum also takes the channel length; a zero sum would
    // otherwise divide 0 by 0.
    if (!(a > 0.0)) return lc;
    // Areas 30, 10 and 0 with lengths 100, 200 and 50 give (3000 + 2000) / 40 = 125.
    return (ac * lc + al * ll + ar * lr) / a;
}
}  // namespace

// Reads the face areas as they stand in fs, so these must be computed for the wanted water surface
// first.
void updateequivlength(EquivLength1D& el, const GridGeometry1D& geom, const gridbathstate1d::GridBathState1D& fs) {
    for (int32_t k = 1; k <= geom.ncells; ++k) {
        const int32_t t = gridgeometry1d::getcelltype(geom, k);
        if (t == -4) {
            const int32_t f1 = geom.cellface_ds(k), f2 = geom.cellface_us(k);
            const double ac = 0.5 * (fs.facearea_chan(f1) + fs.facearea_chan(f2));
            const double al = 0.5 * (fs.facearea_left(f1) + fs.facearea_left(f2));
            const double ar = 0.5 * (fs.facearea_right(f1) + fs.facearea_right(f2));
            el.celllen(k) = weighted(ac, al, ar, geom.celllength_chan(k), geom.celllength_left(k), geom.celllength_right(k));
        } else if (t == 1) {
            el.celllen(k) = 0.0;
            const int32_t jn = gridgeometry1d::getjunctionidx(geom, k);
            const auto& j = geom.junctions(jn);
            const int32_t n = j.nbranches;
            double mc = 0.0, ml = 0.0, mr = 0.0;
            for (int32_t b = 1; b <= n; ++b) {
                const int32_t f = j.branchface(b);
                mc += fs.facearea_chan(f);
                ml += fs.facearea_left(f);
                mr += fs.facearea_right(f);
            }
            mc /= n;
            ml /= n;
            mr /= n;
            // The means above take in every branch, while lengths are stored only up to the slots
            // junclen has.
            for (int32_t b = 1; b <= n && b <= max_branches; ++b) {
                const int32_t f = j.branchface(b);
                // With channel areas 30, 60 and 90 the mean is 60, so branch 1 weights its channel
                // length by 0.5 * (60 + 30) = 45.
                el.junclen(b, jn) = weighted(0.5 * (mc + fs.facearea_chan(f)), 0.5 * (ml + fs.facearea_left(f)),
                                             0.5 * (mr + fs.facearea_right(f)), j.branchlength_chan(b),
                                             j.branchlength_left(b), j.branchlength_right(b));
            }
        } else {
            el.celllen(k) = 0.0;
        }
    }
}

}  // namespace wep::equivlength1d
