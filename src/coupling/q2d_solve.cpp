// The 2D flow areas over one 1D time step; see q2d_solve.h.
#include "coupling/q2d_solve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/output_sink.h"
#include "coupling/q2d_internal.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_step_beg.h"
#include "coupling/q2d_redo.h"
#include "coupling/q2d_step_books.h"
#include "coupling/q2d_step_end.h"
#include "services/sim_time_text.h"
#include "solver/grid_geometry.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "state/step_clock.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

int32_t equation_set(const q2d_area& a) { return a.is_momentum ? equations::shallow_water : equations::diffusion_wave; }

// The diagnostics of the step start from nothing.
void reset_diagnostics(q2d_run& run) {
    namespace q = mod_q2d;
    q::q2d_err_ratio = 0.0f;
    q::q2d_err = 0.0;
    q::q2d_iter = 0;
    q::q2d_err_cell = 0;
    q::q2d_err_nqd = 0;
    q::q2d_courant_face = 0;
    q::q2d_courant_cell = 0;
    q::q2d_courant_nqd = 0;
    q::q2d_courant_val = 0.0f;
    for (long n = 1; n <= run.states.size(); ++n) {
        q2d_area_state& st = run.states(n);
        st.iter_max = 0;
        st.err_cell = 0;
        st.courant_max_face = 0;
        st.courant_max = 0.0f;
        st.err_max = 0.0;
    }
}

int32_t area_count(const q2d_run& run) {
    return static_cast<int32_t>(
        std::min<long>({mod_q2d::num_q2d, mod_q2d::q2d_area_a.size(), run.states.size(), run.multi.num_regions}));
}

// The end of one 2D step of area n, with its face shear when "MAX_SHEAR" asks for it.
void area_end(double dt, q2d_run& run, int32_t n) {
    SolverRegion2D& r = run.multi.regions(n);
    q2d_area_state& st = run.states(n);
    q2d_solve_area_end(dt, r, mod_q2d::q2d_area_a(n), st, mod_un_data::hydro_a, run.links, run.settings, run.eng);
    if (mod_un_custom::custom(custom_slot::max_shear)) q2d_solve_shear(r, st, run.settings, run.eng);
}

// One solve of the areas with the clocks q2d_solve_area handed them, which are let go after.
void solved_areas(q2d_run& run) {
    solvermultiple2d::solvemultiple2d(run.multi);
    for (int32_t n = 1; n <= run.multi.num_regions; ++n) run.multi.regions(n).control.clock = nullptr;
}

// All areas together over the whole 1D step.
void solve_together(q2d_run& run, const step_clock& clock, float& time) {
    const double dt = clock.d_dt_sec;
    for (int32_t n = 1; n <= area_count(run); ++n)
        q2d_solve_area(dt, run.multi.regions(n), mod_q2d::q2d_area_a(n), run.states(n), run, 1.0f, time, clock);
    if (mod_un_custom::custom(custom_slot::q2d_init) && area_count(run) >= 1)
        q2d_solve_beg(run.multi.regions(1), run.states(1), run);
    solved_areas(run);
    for (int32_t n = 1; n <= area_count(run); ++n) area_end(dt, run, n);
}

// The areas one after another, each alone in its own sub-steps.
void solve_sliced(q2d_run& run, const step_clock& clock, float& time, const q2d_slice_output& slice_out) {
    const int32_t num = area_count(run);
    for (int32_t n = 1; n <= num; ++n) {
        for (int32_t m = 1; m <= num; ++m)
            solvercontrol::initsolvercontrolsolvertype(run.multi.regions(m).control,
                                                       m == n ? equation_set(mod_q2d::q2d_area_a(m)) : equations::none);
        const q2d_area& a = mod_q2d::q2d_area_a(n);
        const int32_t k = std::max(a.num_slice, 1);
        const double dt = clock.d_dt_sec / k;
        const double dt_hours = clock.d_dt_hours / k;
        int32_t day = mod_time::day_of_month_beg, month = mod_time::month_beg, year = mod_time::year_beg;
        int32_t day_of_year = 0;
        double hour = mod_time::d_hour_of_day_beg;
        std::string date_text;
        for (int32_t j = 1; j <= k; ++j) {
            const double t_end = j * clock.d_dt_hours / k + clock.d_t_beg;
            const float fraction = static_cast<float>(j) / static_cast<float>(k);
            q2d_solve_area(dt, run.multi.regions(n), mod_q2d::q2d_area_a(n), run.states(n), run, fraction, time, clock);
            solved_areas(run);
            area_end(dt, run, n);
            if (mod_hdf_output::is_hdf_write_every && mod_data::is_q2d_only && mod_q2d::num_q2d == 1 && j < k) {
                ddate(dt_hours, day, hour, month, year, day_of_year, date_text);
                if (slice_out) slice_out(t_end, year, month, day, hour);
            }
        }
    }
    if (mod_q2d::is_q2d_wet) host_line(" ITER2D= " + fmt::I(mod_q2d::q2d_iter, 3));
}

// The water surface of cell i restarted from its face flows: the mean depth of the
// dominating direction of flow, weighted by the share of the imbalance.
double balanced_surface(const gridgeometry::GridGeometry& g, const q2d_area_state& st, int32_t i, float z,
                        double ws) {
    float q_in = 0.0f, q_out = 0.0f, sq_in = 0.0f, sq_out = 0.0f;
    const auto faces = gridgeometry::getccwfacesaroundcell(g, i);
    const auto signs = gridgeometry::getccwfaceoriensaroundcell(g, i);
    for (int32_t k = 1; k <= gridgeometry::getnumfacesaroundcell(g, i); ++k) {
        const int32_t f = faces(k);
        if (f < 1 || f > st.face_flow_a.size() || f > st.face_ws_a.size()) continue;
        const float q = -static_cast<float>(signs(k)) * st.face_flow_a(f);  // positive into the cell
        const float d = st.face_ws_a(f) - z;
        if (q > 0.0f) {
            q_in += q;
            sq_in += q * d;
        } else if (q < 0.0f) {
            q_out += std::fabs(q);
            sq_out += std::fabs(q) * d;
        }
    }
    if (q_in == 0.0f && q_out == 0.0f) return ws;
    const float lo = std::min(q_in, q_out);
    if (lo > 0.0f && std::fabs(q_in - q_out) / lo < 0.1f) return ws;
    const float d_in = q_in > 0.0f ? sq_in / q_in : 0.0f;
    const float d_out = q_out > 0.0f ? sq_out / q_out : 0.0f;
    const float net = q_in - q_out;
    float d = 0.0f;
    if (net > 0.0f) {
        const float f = net / q_in;
        d = f * d_in + (1.0f - f) * d_out;
    } else if (net < 0.0f) {
        const float f = std::fabs(net) / q_out;
        d = f * d_out + (1.0f - f) * d_in;
    } else {
        return ws;  // equal and opposite flows: in balance
    }
    return static_cast<double>(z + d);
}

}  // namespace

void q2d_solve(q2d_run& run, const step_clock& clock, float& time, const q2d_slice_output& slice_out) {
    reset_diagnostics(run);
    // Structures between 2D cells move the same water out of one side and into the other
    // over the whole step, whichever area solves first.
    q2d_internal_eval(run.multi, run.links, clock, time);
    // Structures that give an area a stage gather what the area takes in this step.
    q2d_lat_stage_solve_beg(run.links);
    bool is_sliced = false;
    for (int32_t n = 1; n <= area_count(run); ++n) is_sliced = is_sliced || mod_q2d::q2d_area_a(n).is_slice;
    if (is_sliced)
        solve_sliced(run, clock, time, slice_out);
    else
        solve_together(run, clock, time);
    q2d_solve_end(run);
}

void q2d_solve_area(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, q2d_run& run, float fraction,
                    float& /*time*/, const step_clock& clock) {
    // the call-up into the coupling of every outer iteration reads the step's clock from the
    // control until the areas' solve is done (solved_areas)
    r.control.clock = &clock;
    solvercontrol::initsolvercontrolsolvertype(r.control, equation_set(a));
    q2d_step_books_begin(r, st);
    q2d_solve_area_beg(dt, r, a, st, mod_un_data::hydro_a, run.links, run.settings, run.slices, fraction, clock);
    if (!st.is_wet) {
        solvercontrol::initsolvercontrolsolvertype(r.control, equations::none);
        return;
    }
    solvercontrol::initsolvercontrolsolvertype(r.control, equation_set(a));
    solvercontrol::initsolvercontrolinittype(r.control, mod_redo::is_redo_q2d_restart ? init_kind::repeat_step
                                                                                     : init_kind::from_engine);
    solvercontrol::initsolvercontroldt(r.control, dt);
}

void q2d_solve_beg(SolverRegion2D& r, const q2d_area_state& st, q2d_run& run) {
    if (!run.is_solve_beg_called) {
        run.is_solve_beg_called = true;
        solvercontrol::initsolvercontrolsolvertype(r.control, equations::diffusion_wave);
        q2d_icond_area_init(r);
        solvercontrol::initsolvercontrolinittype(r.control, init_kind::from_setup);
        return;
    }
    Array1<double>& ws_init = r.setup.wsel_start;
    const long nc = std::min(ws_init.size(), r.wsel.size());
    for (long i = 1; i <= nc; ++i) ws_init(i) = r.wsel(i);
    // Without the face flows and face water surfaces of the last step the copied surfaces stay.
    if (st.face_flow_a.size() > 0 && st.face_ws_a.size() > 0) {
        const gridgeometry::GridGeometry& g = r.geometry.grid;
        for (int32_t i = 1; i <= std::min<long>(nc, g.ncells); ++i)
            ws_init(i) = balanced_surface(g, st, i, static_cast<float>(solverregion2d::cellbottom(r, i)), ws_init(i));
    }
    solvercontrol::initsolvercontrolinittype(r.control, init_kind::from_setup);
    solverregion2d::presolveregion(r);
    solverregion2d::getinivelregion(r);
}

void q2d_solve_end(q2d_run& run) {
    float top = 0.0f;
    for (long n = 1; n <= std::min<long>(mod_q2d::num_q2d, run.states.size()); ++n) {
        const q2d_area_state& st = run.states(n);
        if (st.courant_max > top) {
            top = st.courant_max;
            mod_q2d::q2d_courant_face = st.courant_max_face;
            mod_q2d::q2d_courant_cell = st.courant_max_cell;
            mod_q2d::q2d_courant_nqd = static_cast<int32_t>(n);
        }
    }
    mod_q2d::q2d_courant_val = top;
}

}  // namespace wep
