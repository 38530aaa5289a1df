// Connectivity lists of cells and face points: allocation, release, rescale.
#include "solver/grid_cell_data.h"

#include <algorithm>

namespace wep {

namespace {

// starts(1..n+1) from the counts; returns the total.
long fill_starts(Array1<int32_t>& starts, std::span<const int32_t> counts) {
    const long n = static_cast<long>(counts.size());
    // One entry beyond the last element lets the length of list i be read as starts(i+1) -
    // starts(i), with no special case at the end.
    starts.allocate(n + 1);
    long k = 1;
    for (long i = 1; i <= n; ++i) {
        starts(i) = static_cast<int32_t>(k);
        // Counts 4, 0, 3 give starts 1, 5, 5, 8 and a return value of 7; an element without
        // entries shares its start with the next one, and a negative count adds nothing.
        k += std::max(counts[static_cast<std::size_t>(i - 1)], 0);
    }
    starts(n + 1) = static_cast<int32_t>(k);
    return k - 1;
}

// Equal starts make every list zero entries long while the element count still reads as n.
void empty_starts(Array1<int32_t>& starts, int32_t n) { starts.allocate_fill(1, std::max(n, 0) + 1, 1); }

}  // namespace

namespace gridcelldata {

void allocatecelldata(GridCellLists& l, std::span<const int32_t> nfaces, std::span<const int32_t> nnodes) {
    deallocatecelldata(l);
    const long nf = fill_starts(l.facestart, nfaces), nn = fill_starts(l.nodestart, nnodes);
    allocate_all(nf, l.ccwfaces, l.ccwfaceoriens, l.ccwfacedxs, l.ccwfacedys, l.celllrindexaroundccwfaces);
    allocate_all(nn, l.ccwnodes, l.cellccwindexaroundccwnodes);
}

void allocatecelldata(GridCellLists& l, int32_t ncells) {
    // The empty spans release the old lists and leave each start array with a single entry; the
    // next two calls then replace both, so size() reports ncells.
    allocatecelldata(l, {}, {});
    empty_starts(l.facestart, ncells);
    empty_starts(l.nodestart, ncells);
}

void deallocatecelldata(GridCellLists& l) {
    deallocate_all(l.facestart, l.nodestart, l.ccwfaces, l.ccwnodes, l.ccwfaceoriens, l.celllrindexaroundccwfaces,
                   l.cellccwindexaroundccwnodes, l.ccwfacedxs, l.ccwfacedys);
}

void rescalecelldata(GridCellLists& l, double f) {
    // Only the edge vectors carry a length; ids, orientations and slots do not depend on the unit.
    for (double& v : l.ccwfacedxs) v *= f;
    for (double& v : l.ccwfacedys) v *= f;
}

}  // namespace gridcelldata

namespace gridnodedata {

void allocatenodedata(GridNodeLists& l, std::span<const int32_t> nfaces, std::span<const int32_t> ncells) {
    deallocatenodedata(l);
    // Faces and cells need separate starts because a perimeter point has one more cell than faces,
    // which shifts the positions of all later points.
    const long nf = fill_starts(l.facestart, nfaces), nc = fill_starts(l.cellstart, ncells);
    allocate_all(nf, l.ccwfaces, l.ccwfaceoriens, l.ccwdualdxs, l.ccwdualdys);
    l.ccwcells.allocate(nc);
}

void allocatenodedata(GridNodeLists& l, int32_t npoints) {
    allocatenodedata(l, {}, {});
    empty_starts(l.facestart, npoints);
    empty_starts(l.cellstart, npoints);
}

void deallocatenodedata(GridNodeLists& l) {
    deallocate_all(l.facestart, l.cellstart, l.ccwfaces, l.ccwcells, l.ccwfaceoriens, l.ccwdualdxs, l.ccwdualdys);
}

void rescalenodedata(GridNodeLists& l, double f) {
    for (double& v : l.ccwdualdxs) v *= f;
    for (double& v : l.ccwdualdys) v *= f;
}

}  // namespace gridnodedata

}  // namespace wep
