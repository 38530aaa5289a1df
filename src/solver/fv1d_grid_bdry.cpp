// Boundary cells of a 1D finite-volume grid. See fv1d_grid_bdry.h.
#include "solver/fv1d_grid_bdry.h"

#include <algorithm>

namespace wep::bdrygeometry1d {

void allocatebdrygeometry(BdryGeometry1D& b, int32_t ncells, int32_t nfaces) {
    deallocatebdrygeometry(b);
    b.facebdrycell.allocate(std::max(nfaces, 0));
    for (Array1<int32_t>* a : {&b.bdrycellface, &b.bdrycellinner, &b.bdrycellflag}) a->allocate(std::max(ncells, 0));
}

void deallocatebdrygeometry(BdryGeometry1D& b) {
    b.nbdrycells = 0;
    for (Array1<int32_t>* a : {&b.facebdrycell, &b.bdrycellface, &b.bdrycellinner, &b.bdrycellflag}) a->deallocate();
}

void rescalebdrygeometry(BdryGeometry1D&, double) {}

void initbdrygeometry(BdryGeometry1D& b, const gridgeometry1d::GridGeometry1D& geom) {
    allocatebdrygeometry(b, geom.ncells, geom.nxsfaces);
    for (Array1<int32_t>* a : {&b.facebdrycell, &b.bdrycellface, &b.bdrycellinner, &b.bdrycellflag}) a->fill(0);
    for (int32_t i = 1; i <= geom.ncells; ++i) {
        const int32_t t = geom.celltype(i);
        if (t != -2 && t != -3) continue;
        b.nbdrycells += 1;
        b.bdrycellflag(i) = -1;
        // A downstream-end cell touches the reach's last cross section, an upstream-end
        // cell its first; the interior cell lies across that face.
        const int32_t f = t == -2 ? geom.cellface_us(i) : geom.cellface_ds(i);
        b.bdrycellface(i) = f;
        if (f < 1 || f > geom.nxsfaces) continue;  // an end cell without its face: no interior cell
        b.facebdrycell(f) = i;
        b.bdrycellinner(i) = t == -2 ? geom.facecell_us(f) : geom.facecell_ds(f);
    }
}

}  // namespace wep::bdrygeometry1d
