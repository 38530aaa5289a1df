// The solver region of one 2D flow area (module `solverregion2d`) and the regions of all
// areas of a run (module `solvermultiple2d`).
//
//   solverregion2d::SolverRegion2D     name, settings, geometry, boundary store, engine,
//                                      convergence record, the call-up of its outer iterations
//                                      into the run's 1D/2D coupling (compute1d, set by the
//                                      coupling); a new record holds the default region. It
//                                      stays in place (the parts hold views into each other)
//                                      and is not copied.
//   Entries that apply the region's thread count first (a count above 0 becomes the
//   OpenMP thread count, above 1 the team size the region's TeamSize gives, which
//   solveregion times and may change before each step; 0 or less changes nothing):
//     solveregion, presolveregion, getinivelregion, postprocessregionvelocities,
//     postprocessregionbcvol, postprocessregionbcflow, getregionvolume, initregionsolver
//   setparallel(r, n)                  the thread rule with n
//   rescalesolvergeometry(r, f), deallocatesolverregion(r, release), allocatesolverregion(r),
//   readregiongeometry(r, group, bcgroup, name)
//   facebottom(r, f), cellbottom(r, c) lowest elevation of a face or cell (ft)
//   activefacestate(r, is_momentum), activefacestate(r)
//                                      the face state of the equation set's coefficient data
//
//   solvermultiple2d::SolverMultiple2D the regions (region k: area k), the parallel switch
//                                      and the thread count of the loop over areas
//   loops over all areas: readmultiplegeometries, deallocatemultiplegeometries,
//   rescalemultiplegeometries, initmultiplesolvers, presolvemultiple2d,
//   getinivelmultiple2d, solvemultiple2d, postprocessmultiplevelocities
//   one area: presolveoneregion2d, getiniveloneregion2d, solveoneregion2d,
//   postprocessoneregionvelocities, postprocessoneregionbcvol, postprocessoneregionbcflow,
//   getoneregionvolume
//   allocatemultiplegeometries, initmultiple2dparallel, initmultiple2dnumthreads,
//   getregidbyname, getregbyname
//
// The linear solver factorises on the calling thread, so the thread rule has no library
// setting of its own to apply. Symbols: water surfaces and elevations in ft, velocities
// ft/s, volumes ft^3.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_geometry2d.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_convergence.h"
#include "solver/q2d_engine.h"
#include "solver/q2d_settings.h"
#include "solver/q2d_team_size.h"

namespace wep {

namespace solverregion2d {

struct SolverRegion2D {
    std::string name = std::string(16, '\0');      // (16) area name
    solvercontrol::SolverControl control;          // settings
    geometry2d::Geometry2D geometry;               // mesh, boundary, tables, rating curves
    hydraulicsetup::HydraulicSetup setup;          // boundary store; wsel_start holds the starting surfaces
    solverengine::SolverEngine engine;             // time-step engine
    solverconvergence::SolverConvergence convergence;
    compute1d_fn compute1d;  // call-up of every outer iteration into the run's 1D/2D coupling (set by the coupling; empty: none)
    teamsize::TeamSize team;  // the team size of the steps (the settings' thread count, or fewer while fewer run faster)
    // The engine's area number, water surfaces (per cell) and face normal velocities
    // under the names the set-up and step code use.
    int32_t& nqd = engine.area_index;
    Array1<double>& wsel = engine.wsel;
    Array1<double>& face_vel = engine.face_vel;
    gridbathstate::GridBathState& cell_bath = engine.bath_state;  // cell state at wsel

    SolverRegion2D() = default;
    SolverRegion2D(const SolverRegion2D&) = delete;
    SolverRegion2D& operator=(const SolverRegion2D&) = delete;
};

void solveregion(SolverRegion2D& r);
void presolveregion(SolverRegion2D& r);
void getinivelregion(SolverRegion2D& r);
void postprocessregionvelocities(SolverRegion2D& r);
void postprocessregionbcvol(SolverRegion2D& r, Array1<double>& volumes);
void postprocessregionbcflow(SolverRegion2D& r, Array1<double>& flows);
double getregionvolume(SolverRegion2D& r);
void initregionsolver(SolverRegion2D& r);
void setparallel(const SolverRegion2D& r, int32_t n);
void rescalesolvergeometry(SolverRegion2D& r, double f);
void deallocatesolverregion(SolverRegion2D& r, bool release);
void allocatesolverregion(SolverRegion2D& r);
void readregiongeometry(SolverRegion2D& r, hid_t group, hid_t bcgroup, std::string_view name);
inline double facebottom(const SolverRegion2D& r, int32_t f) { return r.geometry.bath.faceminelev(f); }
inline double cellbottom(const SolverRegion2D& r, int32_t c) { return r.geometry.bath.cellminelev(c); }
// The face state that the area's equation set keeps up to date in every outer iteration:
// the shallow-water coefficient data's with momentum, the diffusion-wave data's otherwise.
// The coupling reads its face areas and water surfaces and brings single faces to a water
// surface of its own (flow lines, their velocities after a step), as the solver then sees.
inline const gridbathstate::GridBathState& activefacestate(const SolverRegion2D& r, bool is_momentum) {
    return is_momentum ? r.engine.coeff_sv.face_state : r.engine.coeff_dw.facestate;
}
inline gridbathstate::GridBathState& activefacestate(SolverRegion2D& r, bool is_momentum) {
    return is_momentum ? r.engine.coeff_sv.face_state : r.engine.coeff_dw.facestate;
}
// The same for a caller without the area record: the face state of the coefficient data
// the region's engine was set up with (the shallow-water data's when those are set up).
inline gridbathstate::GridBathState& activefacestate(SolverRegion2D& r) {
    return activefacestate(r, r.engine.coeff_sv.face_state.bath != nullptr);
}

}  // namespace solverregion2d

namespace solvermultiple2d {

using solverregion2d::SolverRegion2D;

// The regions 1..n, each created in place as a default region.
class RegionList {
public:
    void allocate(long n);
    void deallocate();
    bool allocated() const { return allocated_; }
    long size() const { return n_; }
    SolverRegion2D& operator()(long k) {
        WEP_ARRAY_CHECK("regions", k, 1L, n_);
        return p_[k - 1];
    }
    const SolverRegion2D& operator()(long k) const {
        WEP_ARRAY_CHECK("regions", k, 1L, n_);
        return p_[k - 1];
    }

private:
    std::unique_ptr<SolverRegion2D[]> p_;
    long n_ = 0;
    bool allocated_ = false;
};

struct SolverMultiple2D {
    int32_t num_regions = 0;
    RegionList regions;         // region k: 2D area k
    bool is_parallel = false;   // areas solved side by side
    int32_t num_threads = 1;    // threads over the areas
};

void readmultiplegeometries(SolverMultiple2D& m, hid_t groups, hid_t bcgroup, const std::vector<std::string>& names);
void deallocatemultiplegeometries(SolverMultiple2D& m, bool release);
void rescalemultiplegeometries(SolverMultiple2D& m, double f);
void initmultiplesolvers(SolverMultiple2D& m);
void presolvemultiple2d(SolverMultiple2D& m);
void getinivelmultiple2d(SolverMultiple2D& m);
void solvemultiple2d(SolverMultiple2D& m);
void postprocessmultiplevelocities(SolverMultiple2D& m);
void presolveoneregion2d(SolverMultiple2D& m, int32_t i);
void getiniveloneregion2d(SolverMultiple2D& m, int32_t i);
void solveoneregion2d(SolverMultiple2D& m, int32_t i);
void postprocessoneregionvelocities(SolverMultiple2D& m, int32_t i);
void postprocessoneregionbcvol(SolverMultiple2D& m, Array1<double>& volumes, int32_t i);
void postprocessoneregionbcflow(SolverMultiple2D& m, Array1<double>& flows, int32_t i);
double getoneregionvolume(SolverMultiple2D& m, int32_t i);
void allocatemultiplegeometries(SolverMultiple2D& m, int32_t n);
inline void initmultiple2dparallel(SolverMultiple2D& m, bool flag) { m.is_parallel = flag; }
void initmultiple2dnumthreads(SolverMultiple2D& m, int32_t n);
// The HDF5 group of the named area (trailing blanks removed) under groups; the caller
// closes it. A missing group stops the run with the "GETregId" report.
hid_t getregidbyname(hid_t groups, std::string_view name);
SolverRegion2D* getregbyname(SolverMultiple2D& m, std::string_view name);

}  // namespace solvermultiple2d

}  // namespace wep
