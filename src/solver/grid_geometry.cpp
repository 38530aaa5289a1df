// Mesh record of a 2D area: life cycle, rescale, and the two connectivity derivations.
#include "solver/grid_geometry.h"

#include <algorithm>

namespace wep::gridgeometry {

void deallocategridgeometry(GridGeometry& g) {
    g.cellx.deallocate();
    g.celly.deallocate();
    g.cellinvarea.deallocate();
    for (GridCellData& c : g.celldata) gridcelldata::deallocatecelldata(c);
    g.celldata.deallocate();
    g.facepointx.deallocate();
    g.facepointy.deallocate();
    g.facepointinvdualarea.deallocate();
    for (GridNodeData& n : g.nodedata) gridnodedata::deallocatenodedata(n);
    g.nodedata.deallocate();
    g.facepointa.deallocate();
    g.facepointb.deallocate();
    g.faceleftcell.deallocate();
    g.facerightcell.deallocate();
    g.facenormalx.deallocate();
    g.facenormaly.deallocate();
    g.facelength.deallocate();
    g.cellfacestart.deallocate();
    g.cellfaces.deallocate();
    g.cellfaceoriens.deallocate();
    g.ncells = g.nfacepoints = g.nfaces = 0;
}

void allocategridgeometry(GridGeometry& g, int32_t nc, int32_t np, int32_t nf) {
    deallocategridgeometry(g);
    g.ncells = nc;
    g.nfacepoints = np;
    g.nfaces = nf;
    const long c = std::max(nc, 0), p = std::max(np, 0), f = std::max(nf, 0);
    // numeric arrays start at zero: nothing may depend on them before the reader writes them
    g.cellx.allocate(c);
    g.celly.allocate(c);
    g.cellinvarea.allocate(c);
    g.celldata.allocate(c);
    g.facepointx.allocate(p);
    g.facepointy.allocate(p);
    g.facepointinvdualarea.allocate(p);
    g.nodedata.allocate(p);
    g.facepointa.allocate(f);
    g.facepointb.allocate(f);
    g.faceleftcell.allocate(f);
    g.facerightcell.allocate(f);
    g.facenormalx.allocate(f);
    g.facenormaly.allocate(f);
    g.facelength.allocate(f);
}

void rescalegridgeometry(GridGeometry& g, double f) {
    const double f2 = f * f;
    for (double& v : g.cellx) v *= f;
    for (double& v : g.celly) v *= f;
    for (double& v : g.cellinvarea) v /= f2;
    for (GridCellData& c : g.celldata) gridcelldata::rescalecelldata(c, f);
    for (double& v : g.facepointx) v *= f;
    for (double& v : g.facepointy) v *= f;
    for (double& v : g.facepointinvdualarea) v /= f2;
    for (GridNodeData& n : g.nodedata) gridnodedata::rescalenodedata(n, f);
    for (double& v : g.facelength) v *= f;
}

void computeallcellccwindexaroundccwnodes(GridGeometry& g) {
    for (int32_t c = 1; c <= g.ncells; ++c) {
        GridCellData& cd = g.celldata(c);
        for (int32_t k = 1; k <= static_cast<int32_t>(cd.ccwnodes.size()); ++k) {
            const GridNodeData& n = g.nodedata(cd.ccwnodes(k));
            for (int32_t l = 1; l <= static_cast<int32_t>(n.ccwcells.size()); ++l) {
                if (n.ccwcells(l) == c) {
                    cd.cellccwindexaroundccwnodes(k) = l;
                    break;
                }
            }
        }
    }
}

void computeallcellfacelists(GridGeometry& g) {
    g.cellfacestart.allocate(std::max(g.ncells, 0) + 1);
    int32_t n = 0;
    for (int32_t c = 1; c <= g.ncells; ++c) n += static_cast<int32_t>(g.celldata(c).ccwfaces.size());
    g.cellfaces.allocate(n);
    g.cellfaceoriens.allocate(n);
    int32_t k = 1;
    for (int32_t c = 1; c <= g.ncells; ++c) {
        g.cellfacestart(c) = k;
        const GridCellData& cd = g.celldata(c);
        for (long j = 1; j <= cd.ccwfaces.size(); ++j, ++k) {
            g.cellfaces(k) = cd.ccwfaces(j);
            g.cellfaceoriens(k) = cd.ccwfaceoriens(j);
        }
    }
    g.cellfacestart(std::max(g.ncells, 0) + 1) = k;
}

void computeallcelllrindexaroundccwfaces(GridGeometry& g) {
    for (int32_t c = 1; c <= g.ncells; ++c) {
        GridCellData& cd = g.celldata(c);
        for (int32_t k = 1; k <= static_cast<int32_t>(cd.ccwfaces.size()); ++k)
            cd.celllrindexaroundccwfaces(k) = g.faceleftcell(cd.ccwfaces(k)) == c ? 1 : 2;
    }
}

}  // namespace wep::gridgeometry
