// Topology of a 1D finite-volume grid, dual-cell lengths and barycentric weights.
// See fv1d_grid_geometry.h.
#include "solver/fv1d_grid_geometry.h"

#include <algorithm>

namespace wep {

namespace struccelldata {

// Old lists are released first, so a record can be sized again; a negative n counts as 0.
void allocatecellsdata(StrucCellData& list, int32_t n) {
    deallocatecellsdata(list);
    list.count = std::max(n, 0);
    // a cell without sides (most cells) holds no lists
    if (list.count > 0) allocate_all(list.count, list.idx, list.orien);
}

void deallocatecellsdata(StrucCellData& list) {
    deallocate_all(list.idx, list.orien);
    list.count = 0;
}

// Face numbers and orientations carry no length, so a change of units leaves them as they are.
void rescalecellsdata(StrucCellData&, double) {}

}  // namespace struccelldata

namespace gridjunctiondata1d {

void allocatejunctiondata(GridJunctionData1D& junc, int32_t n) {
    deallocatejunctiondata(junc);
    junc.nbranches = std::max(n, 0);
    allocate_all(junc.nbranches, junc.branchface, junc.branchorien, junc.branchnormal_x, junc.branchnormal_y,
                 junc.branchlength_chan, junc.branchlength_left, junc.branchlength_right);
}

void deallocatejunctiondata(GridJunctionData1D& junc) {
    deallocate_all(junc.branchface, junc.branchorien, junc.branchnormal_x, junc.branchnormal_y, junc.branchlength_chan,
                   junc.branchlength_left, junc.branchlength_right);
    junc.nbranches = 0;
}

// Only the three branch lengths scale; the normals are unit directions and the rest are face
// numbers and signs.
void rescalejunctiondata(GridJunctionData1D& junc, double f) {
    for (Array1<double>* a : {&junc.branchlength_chan, &junc.branchlength_left, &junc.branchlength_right})
        for (double& x : *a) x *= f;
}

// Linear search over the branches; 0 can mean not found because positions start at 1.
int32_t getbranchidx(const GridJunctionData1D& junc, int32_t face) {
    for (int32_t k = 1; k <= junc.nbranches; ++k)
        if (junc.branchface(k) == face) return k;
    return 0;
}

}  // namespace gridjunctiondata1d

namespace gridgeometry1d {

void allocategridgeometry(GridGeometry1D& geom, int32_t ncells, int32_t nxsfaces, int32_t nsides, int32_t njunctions) {
    deallocategridgeometry(geom);
    geom.ncells = std::max(ncells, 0);
    geom.nxsfaces = std::max(nxsfaces, 0);
    geom.nsides = std::max(nsides, 0);
    geom.njunctions = std::max(njunctions, 0);
    allocate_all(geom.ncells, geom.celltype, geom.cellface_ds, geom.cellface_us, geom.celllength_chan, geom.celllength_left,
                 geom.celllength_right, geom.cellarea);
    geom.junctions.allocate(geom.njunctions);
    geom.cellsides.allocate(geom.ncells);
    // Sides are numbered after the cross sections, so the cell links cover both kinds of face,
    // while the widths below exist for cross sections only. With 10 cross sections and 2 sides,
    // side faces are 11 and 12.
    allocate_all(geom.nxsfaces + geom.nsides, geom.facecell_ds, geom.facecell_us);
    allocate_all(geom.nxsfaces, geom.facelength_chan, geom.facelength_left, geom.facelength_right);
}

void deallocategridgeometry(GridGeometry1D& geom) {
    // The lists inside the junction and side records are released while the arrays holding those
    // records still exist. The counts go to zero at the end, so they agree with the empty arrays.
    for (gridjunctiondata1d::GridJunctionData1D& j : geom.junctions) gridjunctiondata1d::deallocatejunctiondata(j);
    for (struccelldata::StrucCellData& l : geom.cellsides) struccelldata::deallocatecellsdata(l);
    geom.junctions.deallocate();
    geom.cellsides.deallocate();
    deallocate_all(geom.celltype, geom.cellface_ds, geom.cellface_us, geom.facecell_ds, geom.facecell_us,
                   geom.celllength_chan, geom.celllength_left, geom.celllength_right, geom.cellarea, geom.facelength_chan,
                   geom.facelength_left, geom.facelength_right);
    geom.ncells = geom.nxsfaces = geom.nsides = geom.njunctions = 0;
}

void rescalegridgeometry(GridGeometry1D& geom, double f) {
    for (Array1<double>* a : {&geom.celllength_chan, &geom.celllength_left, &geom.celllength_right, &geom.facelength_chan,
                              &geom.facelength_left, &geom.facelength_right})
        for (double& x : *a) x *= f;
    // Plan area takes the square of the factor: with f = 2 a length of 100 becomes 200 and an area
    // of 5000 becomes 20000.
    for (double& x : geom.cellarea) x *= f * f;
    for (int32_t k = 1; k <= geom.njunctions; ++k) gridjunctiondata1d::rescalejunctiondata(geom.junctions(k), f);
    for (struccelldata::StrucCellData& l : geom.cellsides) struccelldata::rescalecellsdata(l, f);
}

const gridjunctiondata1d::GridJunctionData1D* getjunctiondata(const GridGeometry1D& geom, int32_t cell) {
    const int32_t t = geom.celltype(cell);
    // The pointer refers into geom.junctions and holds only until the grid is allocated again or
    // released. A positive cell type is itself the junction's index.
    return t > 0 ? &geom.junctions(t) : nullptr;
}

// Derived from the cell type alone: a reach cell counts 2 without a look at its face links.
// Storage-area cells give 0, so loops over cross sections pass them by.
int32_t getnumxsaroundcell(const GridGeometry1D& geom, int32_t cell) {
    const int32_t t = geom.celltype(cell);
    if (t == -4) return 2;
    if (t == -3 || t == -2) return 1;
    if (t > 0) return geom.junctions(t).nbranches;
    return 0;
}

namespace {

// The part of one cell in the dual length of face: half a reach cell, a junction's branch.
void add_cell_part(const GridGeometry1D& geom, int32_t cell, int32_t face, std::array<double, 3>& len) {
    const int32_t t = geom.celltype(cell);
    if (t == -4) {
        len[0] += geom.celllength_chan(cell) * 0.5;
        len[1] += geom.celllength_left(cell) * 0.5;
        len[2] += geom.celllength_right(cell) * 0.5;
    } else if (t > 0) {
        const gridjunctiondata1d::GridJunctionData1D& j = geom.junctions(t);
        const int32_t b = gridjunctiondata1d::getbranchidx(j, face);
        // A face that is not a branch of this junction adds nothing, and the index 0 never reaches
        // the 1-based arrays.
        if (b == 0) return;
        len[0] += j.branchlength_chan(b);
        len[1] += j.branchlength_left(b);
        len[2] += j.branchlength_right(b);
    }
}

}  // namespace

// Sums the parts on both sides of the face, for each sub-section on its own. A reach cell of
// length 200 downstream and a junction branch of 50 upstream give 100 + 50 = 150; at an external
// boundary the end cell adds 0, leaving only the inner half.
std::array<double, 3> getdualcelllengths(const GridGeometry1D& geom, int32_t face) {
    std::array<double, 3> len{0.0, 0.0, 0.0};
    add_cell_part(geom, geom.facecell_ds(face), face, len);
    add_cell_part(geom, geom.facecell_us(face), face, len);
    return len;
}

// Each of these three works out all the lengths and keeps one, so code that needs several does
// better with a single getdualcelllengths call.
double getdualcellchanlength(const GridGeometry1D& geom, int32_t face) { return getdualcelllengths(geom, face)[0]; }
double getdualcellfloodllength(const GridGeometry1D& geom, int32_t face) { return getdualcelllengths(geom, face)[1]; }
double getdualcellfloodrlength(const GridGeometry1D& geom, int32_t face) { return getdualcelllengths(geom, face)[2]; }

Array1<double> barycoords(const GridGeometry1D& geom, int32_t cell, int32_t face, double dist, double len) {
    // One weight per cross-section face, the size computebarycoords writes to; a storage-area cell
    // gets an empty array. len is a divisor and must not be 0. In a reach cell, dist 25 of len 100
    // from the downstream face gives 0.75 and 0.25; in a three-branch junction the given branch
    // gets 0.8333 and the others 0.0833 each, again summing to 1.
    Array1<double> w(std::max(getnumxsaroundcell(geom, cell), 0));
    computebarycoords(geom, cell, face, dist, len, w);
    return w;
}

}  // namespace gridgeometry1d
}  // namespace wep
