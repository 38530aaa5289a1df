// Partial-grid state of a 2D engine; see q2d_partial_grid.h.
#include "solver/q2d_partial_grid.h"

#include <algorithm>

namespace wep::solverpartialgrid {

namespace {

void release_grid(GridPartialGeometry& g) {
    g = GridPartialGeometry{};
}

// Counts 0, no lists, the three full-size maps zeroed (no member).
void size_grid(GridPartialGeometry& g, int32_t ncells, int32_t nfaces) {
    release_grid(g);
    g.cellmap.allocate(std::max(ncells, 0));
    g.facemap.allocate(std::max(nfaces, 0));
}

}  // namespace

void allocateprtgrid(SolverPartialGrid& p, int32_t ncells, int32_t, int32_t nfaces) {
    if (!p.grid_a) p.grid_a = std::make_unique<GridPartialGeometry>();
    if (!p.grid_b) p.grid_b = std::make_unique<GridPartialGeometry>();
    size_grid(*p.grid_a, ncells, nfaces);
    size_grid(*p.grid_b, ncells, nfaces);
    p.current = p.grid_a.get();
    p.candidate = p.grid_b.get();
    p.level = 0;
    p.face_flows.deallocate();
    p.face_flows.allocate(std::max(nfaces, 0));
}

void deallocateprtgrid(SolverPartialGrid& p) {
    if (p.grid_a) release_grid(*p.grid_a);
    if (p.grid_b) release_grid(*p.grid_b);
    p.face_flows.deallocate();
    p.level = 0;
}

void resetprtgrid(SolverPartialGrid& p) {
    p.level = 0;
    if (p.face_flows.allocated()) p.face_flows.fill(unset_flow);
}

}  // namespace wep::solverpartialgrid
