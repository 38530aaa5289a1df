// Mesh record of a 2D area: life cycle, rescale, and the two connectivity derivations.
#include "solver/grid_geometry.h"

#include <algorithm>

#include "solver/mesh_errors.h"

namespace wep::gridgeometry {

void deallocategridgeometry(GridGeometry& g) {
    deallocate_all(g.cellx, g.celly, g.cellinvarea);
    gridcelldata::deallocatecelldata(g.celldata);
    deallocate_all(g.facepointx, g.facepointy, g.facepointinvdualarea);
    gridnodedata::deallocatenodedata(g.nodedata);
    deallocate_all(g.facepointa, g.facepointb, g.faceleftcell, g.facerightcell, g.facenormalx, g.facenormaly,
                   g.facelength);
    // With zero counts, loops over 1..ncells or 1..nfacepoints do nothing on a released record.
    g.ncells = g.nfacepoints = g.nfaces = 0;
}

void allocategridgeometry(GridGeometry& g, int32_t nc, int32_t np, int32_t nf) {
    deallocategridgeometry(g);
    // The counts are stored after the release, which zeroes them. They are kept as passed; only
    // the array sizes are clamped at 0, and a negative count makes the loops here run zero times.
    g.ncells = nc;
    g.nfacepoints = np;
    g.nfaces = nf;
    const long c = std::max(nc, 0), p = std::max(np, 0), f = std::max(nf, 0);
    // numeric arrays start at zero: nothing may depend on them before the reader writes them
    allocate_all(c, g.cellx, g.celly, g.cellinvarea);
    // This gives every cell an empty list, so celldata(c) can be queried at once; the real lists
    // need a further allocation from the counts per cell.
    gridcelldata::allocatecelldata(g.celldata, static_cast<int32_t>(c));
    allocate_all(p, g.facepointx, g.facepointy, g.facepointinvdualarea);
    gridnodedata::allocatenodedata(g.nodedata, static_cast<int32_t>(p));
    allocate_all(f, g.facepointa, g.facepointb, g.faceleftcell, g.facerightcell, g.facenormalx, g.facenormaly,
                 g.facelength);
}

void rescalegridgeometry(GridGeometry& g, double f) {
    const double f2 = f * f;
    for (double& v : g.cellx) v *= f;
    for (double& v : g.celly) v *= f;
    // An inverse area shrinks as the lengths grow: with f = 3.28084, f2 is about 10.764 and 0.01
    // becomes about 0.000929. The factor is applied in place, so a second call compounds it.
    for (double& v : g.cellinvarea) v /= f2;
    gridcelldata::rescalecelldata(g.celldata, f);
    for (double& v : g.facepointx) v *= f;
    for (double& v : g.facepointy) v *= f;
    for (double& v : g.facepointinvdualarea) v /= f2;
    gridnodedata::rescalenodedata(g.nodedata, f);
    // The face normals are left out because they are unit vectors, which a change of length unit
    // does not alter.
    for (double& v : g.facelength) v *= f;
}

// The positions are kept in 8 bits: the reader stops on a face point with more cells.
static_assert(max_node_cells <= 127);

// Inverts the cell lists of the face points, so both those lists and each cell's ccwnodes must be
// filled first.
void computeallcellccwindexaroundccwnodes(GridGeometry& g) {
    for (int32_t c = 1; c <= g.ncells; ++c) {
        const gridcelldata::GridCellDataEdit cd = g.celldata.edit(c);
        for (int32_t k = 1; k <= cd.numnodes; ++k) {
            const GridView<const int32_t> cells = getccwcellsaroundnode(g, cd.ccwnodes(k));
            for (int32_t l = 1; l <= cells.size(); ++l) {
                // If a face point lists cells 12, 7, 30, cell 7 stores slot 2. The first match
                // wins, and an entry without a match keeps its earlier value.
                if (cells(l) == c) {
                    cd.cellccwindexaroundccwnodes(k) = static_cast<int8_t>(l);
                    break;
                }
            }
        }
    }
}

int32_t getmaxcellsaroundnode(const GridGeometry& g) {
    int32_t m = 0;
    for (int32_t p = 1; p <= g.nfacepoints; ++p) m = std::max(m, getnumcellsaroundnode(g, p));
    return m;
}

// Needs faceleftcell and each cell's ccwfaces in place. For a face with left cell 5 and right cell
// 9, cell 5 stores 1 and cell 9 stores 2; facerightcell is not consulted, so any cell other than
// the left one gets 2.
void computeallcelllrindexaroundccwfaces(GridGeometry& g) {
    for (int32_t c = 1; c <= g.ncells; ++c) {
        const gridcelldata::GridCellDataEdit cd = g.celldata.edit(c);
        for (int32_t k = 1; k <= cd.numfaces; ++k)
            cd.celllrindexaroundccwfaces(k) = g.faceleftcell(cd.ccwfaces(k)) == c ? 1 : 2;
    }
}

}  // namespace wep::gridgeometry
