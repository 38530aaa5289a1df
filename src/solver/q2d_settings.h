// Settings of one solver region (a 2D flow area or the finite-volume 1D network): time
// step, equation set, time weighting, tolerances, thread count and the physical
// parameters of the area, with the products of them that the coefficients use every step.
//
//   physicsconstants::g0            base gravity of the latitude formula (ft/s^2)
//   physicsconstants::initgravity(g)   replaces g0 (run option "GRAVITY")
//   solvercontrol::SolverControl    the record; a new record holds the region defaults
//   initsolvercontrolcomputtl(...)  equation set, init and output types, theta, both
//                                   tolerances, iteration limit, both switches, threads
//   initsolvercontrolphysiscs(c, lat, long_mix, tran_mix), initsolvercontrollat(c, lat)
//                                   latitude, gravity by the latitude formula, Coriolis
//   initsolvercontroldt, -cn, -grav_r, -grav_d, -numthreads and the single-field setters
//   updatesolvercontrol(c)          refresh of the derived terms (gravity itself kept)
//   updatesolvercontrolglat/-negdtglat/-flat/-cncomplement/-dtcn/-dtcncomplement
//                                   one derived term each
//
// Latitude formula: phi = lat pi / 180, g = g0 (1 + 0.0053024 sin^2 phi - 5.8e-6 sin^2 2phi),
// Coriolis parameter 1.4584231710613175e-4 sin phi (1/s). Thread rule: a requested count
// above 0 is kept, otherwise the OpenMP maximum, halved when even.
// No setter checks its argument. Symbols: dt in s, gravity in ft/s^2, latitude in degrees.
#pragma once

#include <cstdint>

#include "state/fv_settings.h"
#include "state/run_values.h"

namespace wep {

namespace physicsconstants {
// Base gravity of the latitude formula (ft/s^2): the run value that the run option
// "GRAVITY" sets (read_un_values::gravity_2d).
inline double& g0 = read_un_values::gravity_2d;
void initgravity(double g);
}  // namespace physicsconstants

struct step_clock;

namespace solvercontrol {

inline constexpr double coriolis_factor = 1.4584231710613175e-4;  // twice the earth's rotation rate (1/s)

struct SolverControl {
    double dt = 0.0;                   // time step (s)
    double latitude = 0.0;             // latitude of the area (degrees)
    double long_mixing = 0.0;          // longitudinal mixing coefficient
    double tran_mixing = 0.0;          // transverse mixing coefficient
    int32_t solver_type = 1;           // equation set (equations): 0 none, 1 diffusion wave, 2 shallow water
    int32_t init_type = 1;             // step start (init_kind): 1 saved arrays, 2 engine, 3 repeat of a step
    int32_t output_type = 2;           // <2 none, 2 face normal velocities, 3 face vectors, 4 face-point vectors
    double theta = 1.0;                // time weighting (1 fully implicit)
    double tol_inner = 0.01;           // inner (Newton) tolerance
    double tol_outer = 0.01;           // outer tolerance (ft)
    int32_t max_iter = 20;             // Newton iterations of a step
    bool check_outer_conv = true;      // a step missing tol_outer is reported as not converged
    bool use_partial_grid = true;      // iterations may be restricted to an active grid
    int32_t num_threads = 1;           // OpenMP and linear-solver threads
    double gravity = 32.087687;        // gravitational acceleration (ft/s^2)
    double neg_dt_gravity = 0.0;       // derived: -(gravity dt) (ft/s)
    double coriolis = 0.0;             // derived: Coriolis parameter (1/s)
    double one_minus_theta = 0.0;      // derived: 1 - theta
    double dt_theta = 0.0;             // derived: theta dt (s)
    double dt_one_minus_theta = 0.0;   // derived: dt (1 - theta) (s)
    const step_clock* clock = nullptr; // the step's clock while the coupling solves the region
                                       // (read by the structure-flow call-ups; null outside a step)
};

void initsolvercontrolcomputtl(SolverControl& c, int32_t solver_type, int32_t init_type, int32_t output_type,
                               double theta, double tol_inner, double tol_outer, int32_t max_iter,
                               bool check_outer_conv, bool use_partial_grid, int32_t num_threads);
void initsolvercontrolphysiscs(SolverControl& c, double latitude, double long_mixing, double tran_mixing);
void initsolvercontrollat(SolverControl& c, double latitude);
void initsolvercontroldt(SolverControl& c, double dt);
void initsolvercontrolcn(SolverControl& c, double theta);
void initsolvercontrolgrav_r(SolverControl& c, float gravity);
void initsolvercontrolgrav_d(SolverControl& c, double gravity);
void initsolvercontrolnumthreads(SolverControl& c, int32_t num_threads);
inline void initsolvercontrolsolvertype(SolverControl& c, int32_t v) { c.solver_type = v; }
inline void initsolvercontrolinittype(SolverControl& c, int32_t v) { c.init_type = v; }
inline void initsolvercontroloutputtype(SolverControl& c, int32_t v) { c.output_type = v; }
inline void initsolvercontrolmaxiter(SolverControl& c, int32_t v) { c.max_iter = v; }
inline void initsolvercontroltol(SolverControl& c, double v) { c.tol_outer = v; }
inline void initsolvercontroltolin(SolverControl& c, double v) { c.tol_inner = v; }
inline void initsolvercontrolcheckouterconv(SolverControl& c, bool v) { c.check_outer_conv = v; }
inline void initsolvercontrolusepartialgrid(SolverControl& c, bool v) { c.use_partial_grid = v; }
inline void initsolvercontrollongmix(SolverControl& c, double v) { c.long_mixing = v; }
inline void initsolvercontroltranmix(SolverControl& c, double v) { c.tran_mixing = v; }

void updatesolvercontrol(SolverControl& c);
void updatesolvercontrolglat(SolverControl& c);
void updatesolvercontrolnegdtglat(SolverControl& c);
void updatesolvercontrolflat(SolverControl& c);
void updatesolvercontrolcncomplement(SolverControl& c);
void updatesolvercontroldtcn(SolverControl& c);
void updatesolvercontroldtcncomplement(SolverControl& c);

}  // namespace solvercontrol

}  // namespace wep
