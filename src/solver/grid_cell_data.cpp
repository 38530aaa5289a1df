// Connectivity records of cells and face points: allocation, release, rescale.
#include "solver/grid_cell_data.h"

#include <algorithm>

namespace wep {

namespace gridcelldata {

void allocatecelldata(GridCellData& c, int32_t nfaces, int32_t nnodes) {
    deallocatecelldata(c);
    c.numfaces = nfaces;
    c.numnodes = nnodes;
    const long nf = std::max(nfaces, 0), nn = std::max(nnodes, 0);
    c.ccwfaces.allocate(nf);
    c.ccwfaceoriens.allocate(nf);
    c.ccwfacedxs.allocate(nf);
    c.ccwfacedys.allocate(nf);
    c.ccwnodes.allocate(nn);
    c.cellccwindexaroundccwnodes.allocate(nn);
    c.celllrindexaroundccwfaces.allocate(nf);
}

void deallocatecelldata(GridCellData& c) {
    c.ccwfaces.deallocate();
    c.ccwfaceoriens.deallocate();
    c.ccwfacedxs.deallocate();
    c.ccwfacedys.deallocate();
    c.ccwnodes.deallocate();
    c.cellccwindexaroundccwnodes.deallocate();
    c.celllrindexaroundccwfaces.deallocate();
    c.numfaces = 0;
    c.numnodes = 0;
}

void rescalecelldata(GridCellData& c, double f) {
    for (double& v : c.ccwfacedxs) v *= f;
    for (double& v : c.ccwfacedys) v *= f;
}

}  // namespace gridcelldata

namespace gridnodedata {

void allocatenodedata(GridNodeData& n, int32_t nfaces, int32_t ncells) {
    deallocatenodedata(n);
    n.numfaces = nfaces;
    n.numcells = ncells;
    const long nf = std::max(nfaces, 0), nc = std::max(ncells, 0);
    n.ccwfaces.allocate(nf);
    n.ccwfaceoriens.allocate(nf);
    n.ccwdualdxs.allocate(nf);
    n.ccwdualdys.allocate(nf);
    n.ccwcells.allocate(nc);
}

void deallocatenodedata(GridNodeData& n) {
    n.ccwfaces.deallocate();
    n.ccwfaceoriens.deallocate();
    n.ccwdualdxs.deallocate();
    n.ccwdualdys.deallocate();
    n.ccwcells.deallocate();
    n.numfaces = 0;
    n.numcells = 0;
}

void rescalenodedata(GridNodeData& n, double f) {
    for (double& v : n.ccwdualdxs) v *= f;
    for (double& v : n.ccwdualdys) v *= f;
}

}  // namespace gridnodedata

}  // namespace wep
