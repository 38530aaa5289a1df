// The solver region of one 2D flow area as the area set-up sees it: name, settings,
// geometry, boundary store, convergence record and the engine state the set-up reads and
// writes (cell water surfaces, face normal velocities, cell and face states). The time-step
// engine adds its own parts to the region.
//
//   solverregion2d::SolverRegion2D        the record (must stay in place: the geometry and
//                                         the states hold views into each other)
//   initregionsolver(r, with_face_vel)    boundary store from the mesh's boundary flags, engine
//                                         arrays sized, cell and face states set up
//   presolveregion(r)                     threads; derived settings refreshed; init type 2:
//                                         stages into the engine's surfaces, copied to the
//                                         saved ones; otherwise stages into the saved surfaces,
//                                         copied to the engine's; cell state brought up to date
//   getinivelregion(r)                    starting velocities: face normal velocities 0 when
//                                         the output type asks for them
//   facebottom(r, f)                      lowest elevation of face f (ft)
//   solvermultiple2d::SolverMultiple2D    the regions of all areas of a run (region k: area k)
//
// Symbols: water surfaces and elevations in ft, velocities ft/s.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_geometry2d.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_convergence.h"
#include "solver/q2d_settings.h"

namespace wep {

namespace solverregion2d {

struct SolverRegion2D {
    std::string name;                              // (16) area name
    int32_t nqd = 0;                               // number of the area
    solvercontrol::SolverControl control;          // settings
    geometry2d::Geometry2D geometry;               // mesh, boundary, tables, rating curves
    hydraulicsetup::HydraulicSetup setup;          // boundary store; wsel_start holds the starting surfaces
    solverconvergence::SolverConvergence convergence;
    Array1<double> wsel;                           // per cell: the engine's water surfaces (ft)
    Array1<double> face_vel;                       // per face: the engine's normal velocities (ft/s)
    gridbathstate::GridBathState cell_bath;        // cell state at wsel
    gridbathstate::GridBathState face_bath;        // face state of the coefficient data
};

void initregionsolver(SolverRegion2D& r, bool with_face_vel);
void presolveregion(SolverRegion2D& r);
void getinivelregion(SolverRegion2D& r);
inline double facebottom(const SolverRegion2D& r, int32_t f) { return r.geometry.bath.faceminelev(f); }
inline double cellbottom(const SolverRegion2D& r, int32_t c) { return r.geometry.bath.cellminelev(c); }

}  // namespace solverregion2d

namespace solvermultiple2d {
struct SolverMultiple2D {
    Array1<solverregion2d::SolverRegion2D> regions;  // region k: 2D area k
    int32_t num_regions = 0;
    bool is_parallel = false;  // areas solved side by side
    int32_t num_threads = 1;   // threads over the areas
};
}  // namespace solvermultiple2d

}  // namespace wep
