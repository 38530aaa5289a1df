// Job-start set-up of the 2D flow areas: counts and result arrays of every area, the
// starting water surfaces of the cells, the pre-solve of each area, and the sloped
// initial fill of a region.
//
//   jobinit_q2d(multi, states, stores, s, list)   progress label, counts, result arrays with their starting
//                                 values, face distances, extra face outputs, then
//                                 jobinit_q2d_wsel
//   jobinit_q2d_wsel(multi, states, stores, s, list)   per area: cells at their bottoms,
//                                 raised to the storage area's initial water surface (not
//                                 after a restart), replaced from the cell-elevation file,
//                                 copied to the engine, raised in the x and y bands; then
//                                 the pre-step of the last region
//   jobinit_q2d_cell_wsel(r, nc, ws)   flood fill from cell nc at water surface ws across
//                                 faces whose bottom lies below ws; true when nc is wet
//   jobinit_q2d_pre_solve(multi, k, states, stores, s, ic_hours)   starting surfaces into the engine,
//                                 wet test, starting velocities, the area's results at the
//                                 starting state (maxima from the bottoms when the area has an
//                                 initial-conditions period or the run warm-up steps)
//   q2d_icond_area_init(r, seed, ws, slope)   sloped fill from a seed cell (1-based, ft);
//                                 true when the seed is wet
//   q2d_icond_area_init(r)        the same from the custom values of "2D_INIT": the seed cell
//                                 counted from 0, its water surface in plan units, the slope
//   q2d_wsel_list                 the cell water surfaces of the "Q2D_WSEL" file, read once
//
// Module data: none; the caller keeps the file's list for the run. Reads the region's
// mesh, bottoms and boundary store; writes the starting surfaces (setup.wsel_start), the
// engine's surfaces and velocities, and the area states.
// Units: ft, s; the slope in ft/ft.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "solver/q2d_region.h"

namespace wep {

struct q2d_wsel_list {
    bool is_read = false;    // the file was read
    Array1<double> values;   // one water surface per cell, in cell order (ft)
};

void jobinit_q2d(solvermultiple2d::SolverMultiple2D& multi, Array1<q2d_area_state>& states,
                 const std::vector<q2d_store_link>& stores, const q2d_run_settings& s, q2d_wsel_list& list);
void jobinit_q2d_wsel(solvermultiple2d::SolverMultiple2D& multi, Array1<q2d_area_state>& states,
                      const std::vector<q2d_store_link>& stores, const q2d_run_settings& s, q2d_wsel_list& list);
bool jobinit_q2d_cell_wsel(solverregion2d::SolverRegion2D& r, int32_t nc, float wsel);
void jobinit_q2d_pre_solve(solvermultiple2d::SolverMultiple2D& multi, int32_t nqd, Array1<q2d_area_state>& states,
                           const std::vector<q2d_store_link>& stores, const q2d_run_settings& s, float ic_hours);
bool q2d_icond_area_init(solverregion2d::SolverRegion2D& r, int32_t seed_cell, double seed_wsel, double slope);
bool q2d_icond_area_init(solverregion2d::SolverRegion2D& r);

// Highest cell number whose volume table has points (0 when none has).
int32_t q2d_num_cell_interior(const solverregion2d::SolverRegion2D& r);

}  // namespace wep
