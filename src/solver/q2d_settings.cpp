// Settings of one solver region; see q2d_settings.h.
#include "solver/q2d_settings.h"

#include <omp.h>

#include <cmath>

#include "input/plan_hdf_q2d.h"

namespace wep {

namespace physicsconstants {
// g0 is a reference, so this writes the run value itself. Records already set up keep their
// gravity until a latitude call or updatesolvercontrolglat recomputes it.
void initgravity(double g) { g0 = g; }
}  // namespace physicsconstants

namespace solvercontrol {

namespace {

struct LatitudeTerms {
    double gravity;   // ft/s^2
    double coriolis;  // 1/s
};

LatitudeTerms latitude_terms(double latitude) {
    const double phi = latitude * 3.141592653589793 / 180.0;
    const double s1 = std::sin(phi);
    const double s2 = std::sin(phi + phi);
    // Gravity uses squared sines and is equal in both hemispheres, while the Coriolis term turns
    // negative for southern latitudes. At 45 degrees the bracket is 1 + 0.0026512 - 0.0000058 =
    // 1.0026454.
    return {physicsconstants::g0 * (1.0 + 0.0053024 * s1 * s1 - 5.8e-6 * s2 * s2), coriolis_factor * s1};
}

}  // namespace

void initsolvercontrolcomputtl(SolverControl& c, int32_t solver_type, int32_t init_type, int32_t output_type,
                               double theta, double tol_inner, double tol_outer, int32_t max_iter,
                               bool check_outer_conv, bool use_partial_grid, int32_t num_threads) {
    c.solver_type = solver_type;
    c.init_type = init_type;
    c.output_type = output_type;
    c.theta = theta;
    c.tol_inner = tol_inner;
    c.tol_outer = tol_outer;
    c.max_iter = max_iter;
    c.check_outer_conv = check_outer_conv;
    c.use_partial_grid = use_partial_grid;
    c.one_minus_theta = 1.0 - theta;
    // Uses the dt already in the record; if the step is set later, initsolvercontroldt forms these
    // products again. With theta = 0.6 and dt = 10 they are 6 and 4.
    c.dt_theta = theta * c.dt;
    c.dt_one_minus_theta = c.dt * (1.0 - theta);
    initsolvercontrolnumthreads(c, num_threads);
}

void initsolvercontrolphysiscs(SolverControl& c, double latitude, double long_mixing, double tran_mixing) {
    initsolvercontrollat(c, latitude);
    c.long_mixing = long_mixing;
    c.tran_mixing = tran_mixing;
}

void initsolvercontrollat(SolverControl& c, double latitude) {
    c.latitude = latitude;
    const LatitudeTerms t = latitude_terms(latitude);
    c.gravity = t.gravity;
    c.neg_dt_gravity = -(c.gravity * c.dt);
    c.coriolis = t.coriolis;
}

void initsolvercontroldt(SolverControl& c, double dt) {
    c.dt = dt;
    c.neg_dt_gravity = -(c.gravity * dt);
    c.dt_theta = c.theta * dt;
    // Relies on the stored complement, so one_minus_theta must already match theta.
    c.dt_one_minus_theta = dt * c.one_minus_theta;
}

void initsolvercontrolcn(SolverControl& c, double theta) {
    c.theta = theta;
    c.one_minus_theta = 1.0 - theta;
    c.dt_theta = theta * c.dt;
    c.dt_one_minus_theta = c.dt * (1.0 - theta);
}

void initsolvercontrolgrav_r(SolverControl& c, float gravity) { initsolvercontrolgrav_d(c, static_cast<double>(gravity)); }

// Overrides the latitude value and leaves latitude and Coriolis alone; a later
// initsolvercontrollat replaces this gravity.
void initsolvercontrolgrav_d(SolverControl& c, double gravity) {
    c.gravity = gravity;
    c.neg_dt_gravity = -(c.dt * gravity);
}

void initsolvercontrolnumthreads(SolverControl& c, int32_t num_threads) {
    c.num_threads = q2d_thread_count(num_threads, omp_get_max_threads());
}

// presolvetimestep calls this at each step, so the products match dt, theta and gravity even after
// single-field changes. Only Coriolis is taken from the latitude, which lets a directly set
// gravity survive.
void updatesolvercontrol(SolverControl& c) {
    c.neg_dt_gravity = -(c.gravity * c.dt);
    c.coriolis = latitude_terms(c.latitude).coriolis;
    c.one_minus_theta = 1.0 - c.theta;
    c.dt_theta = c.theta * c.dt;
    c.dt_one_minus_theta = c.dt * (1.0 - c.theta);
}

void updatesolvercontrolglat(SolverControl& c) { c.gravity = latitude_terms(c.latitude).gravity; }
// Reads the stored gravity, so after a latitude change updatesolvercontrolglat has to run first.
void updatesolvercontrolnegdtglat(SolverControl& c) { c.neg_dt_gravity = -(c.dt * c.gravity); }
void updatesolvercontrolflat(SolverControl& c) { c.coriolis = latitude_terms(c.latitude).coriolis; }
void updatesolvercontrolcncomplement(SolverControl& c) { c.one_minus_theta = 1.0 - c.theta; }
void updatesolvercontroldtcn(SolverControl& c) { c.dt_theta = c.dt * c.theta; }
// Reads the stored complement, so after a change of theta updatesolvercontrolcncomplement has to
// run first.
void updatesolvercontroldtcncomplement(SolverControl& c) { c.dt_one_minus_theta = c.dt * c.one_minus_theta; }

}  // namespace solvercontrol

}  // namespace wep
