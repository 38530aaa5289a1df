// A 1D finite-volume region (module `solverregion1d`): settings, geometry, boundary-condition
// store, time-step engine, the convergence record of its last step and the call-up of its
// outer iterations into the network run's structures, with thin operations that apply the
// region's thread count first and hand its parts to the engine.
//
//   SolverRegion1D
//   initregionsolver(r)        hydraulic set-up for the equation set, then the engine
//   solveregion(r)             one time step
//   presolveregion(r), getinivelregion(r), getregionvolume(r)
//   postprocessregionbcflow(r, out), postprocessregionbcvol(r, out), postprocessregionvelocities(r)
//   setparallel(r, n)          a count above 0 goes to OpenMP, else nothing
//   rescalesolvergeometry(r, f), deallocatesolverregion(r[, freematrices]), allocatesolverregion(r)
//   readregiongeometry(r, gridgroup, bcgroup, name)
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "solver/fv1d_engine.h"
#include "solver/fv1d_geometry.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_convergence.h"
#include "solver/q2d_settings.h"

namespace wep::solverregion1d {

struct SolverRegion1D {
    std::string name;                                  // region name (16 characters)
    solvercontrol::SolverControl control;              // settings of the region
    geometry1d::Geometry1D geometry;                   // grid, boundary cells, tables, rating curves
    hydraulicsetup::HydraulicSetup hydraulics;         // boundary kinds and values, source flows
    solverengine1d::SolverEngine1D engine;             // time-step engine
    solverconvergence::SolverConvergence convergence;  // measures of the last step
    // call-up of every shallow-water outer iteration into the network run's structures (set
    // by the network run's step; none: no call-up)
    solvercoeffsv1d::StructureFlowsHook structureflows1d = nullptr;
};

void setparallel(const SolverRegion1D& r, int32_t n);
void initregionsolver(SolverRegion1D& r);
void solveregion(SolverRegion1D& r);
void presolveregion(SolverRegion1D& r);
void getinivelregion(SolverRegion1D& r);
double getregionvolume(SolverRegion1D& r);
void postprocessregionbcflow(SolverRegion1D& r, Array1<double>& out);
void postprocessregionbcvol(SolverRegion1D& r, Array1<double>& out);
void postprocessregionvelocities(SolverRegion1D& r);
void rescalesolvergeometry(SolverRegion1D& r, double f);
void deallocatesolverregion(SolverRegion1D& r, bool freematrices = true);
void allocatesolverregion(SolverRegion1D& r);
void readregiongeometry(SolverRegion1D& r, hid_t gridgroup, hid_t bcgroup, std::string_view name);

}  // namespace wep::solverregion1d
