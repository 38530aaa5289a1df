// Boundary cells and perimeter face points of a 2D mesh.
#include "solver/grid_bdry_geometry.h"

#include <algorithm>
#include <cstring>

namespace wep::bdrygeometry {

void deallocatebdrygeometry(BdryGeometry& b) {
    b.nbdryfacepoints = 0;
    deallocate_all(b.facebdrycell, b.bdrycellface, b.isbdryfacepoint, b.bdryinteriorcell, b.bdrynormaldist,
                   b.isbdrycell);
}

void allocatebdrygeometry(BdryGeometry& b, int32_t nc, int32_t np, int32_t nf) {
    deallocatebdrygeometry(b);
    const long c = std::max(nc, 0), p = std::max(np, 0), f = std::max(nf, 0);
    b.facebdrycell.allocate(f);
    b.isbdryfacepoint.allocate(p);
    allocate_all(c, b.bdrycellface, b.bdryinteriorcell, b.bdrynormaldist, b.isbdrycell);
}

void initbdrygeometry(BdryGeometry& b, const gridgeometry::GridGeometry& grid) {
    allocatebdrygeometry(b, grid.ncells, grid.nfacepoints, grid.nfaces);
    for (int32_t c = 1; c <= grid.ncells; ++c) {
        const gridcelldata::GridCellData& cd = grid.celldata(c);
        if (cd.numfaces != 1) continue;
        b.isbdrycell(c) = true;
        const int32_t f = cd.ccwfaces(1);
        b.bdrycellface(c) = f;
        b.facebdrycell(f) = c;
        const int32_t k = grid.faceleftcell(f);
        b.bdryinteriorcell(c) = k;
        b.bdrynormaldist(c) = (grid.cellx(c) - grid.cellx(k)) * grid.facenormalx(f) +
                              (grid.celly(c) - grid.celly(k)) * grid.facenormaly(f);
    }
    for (int32_t p = 1; p <= grid.nfacepoints; ++p) {
        const gridnodedata::GridNodeData& n = grid.nodedata(p);
        b.isbdryfacepoint(p) = n.numfaces < n.numcells;
        if (b.isbdryfacepoint(p)) ++b.nbdryfacepoints;
    }
}

void rescalebdrygeometry(BdryGeometry& b, double f) {
    // only the boundary cells hold a distance: an entry is written only when the product
    // differs from it bit for bit, so the zeros of the other cells stay unwritten storage
    for (double& d : b.bdrynormaldist) {
        const double r = d * f;
        if (std::memcmp(&r, &d, sizeof r) != 0) d = r;
    }
}

void bindbdryviews(const BdryViews& v, const BdryGeometry* b) {
    v.facebdrycell = b ? &b->facebdrycell : nullptr;
    v.bdrycellface = b ? &b->bdrycellface : nullptr;
    v.bdryinteriorcell = b ? &b->bdryinteriorcell : nullptr;
    v.bdrynormaldist = b ? &b->bdrynormaldist : nullptr;
    v.isbdryfacepoint = b ? &b->isbdryfacepoint : nullptr;
}

}  // namespace wep::bdrygeometry
