// The initial-conditions (ramp-up) run of the 2D areas; see q2d_icond_run.h.
#include "coupling/q2d_icond_run.h"

#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/output_sink.h"
#include "core/text.h"
#include "coupling/q2d_reach_end.h"
#include "coupling/q2d_setup.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/node.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

using solverregion2d::SolverRegion2D;
using solvermultiple2d::SolverMultiple2D;

namespace icr {  // helpers of this file (named: the unity build joins files)

// The result goes to initsolvercontrolsolvertype as the equation choice: 2 for an area with
// is_momentum set, 1 for the others.
int32_t flow_set(const q2d_area& a) { return a.is_momentum ? 2 : 1; }

// An end that is not joined to a 2D area fails here whatever its nqd holds. A reach with both ends
// in the same area passes for each end, so it counts as inflow and as leaving reach.
bool in_area(const q2d_reach_end& e, const q2d_area& a) { return e.is_2d && e.nqd == a.nqd; }

// Starting flow of the single reach that leaves the area: the inflow of the reaches ending
// in it plus the flows of its flow lines, given to the reach and to the nodes of its
// profile.
void give_start_flow(q2d_reach_link& rl, q2d_icond_reach& ic, const q2d_area& a, const Array1<hydro>& hydros,
                     float q_in) {
    // The flows are summed at full size, without the ramp ratio: an inflow of 300 with line flows
    // of 50 and -20 gives 330. Precipitation entries are left out.
    float q = q_in;
    for (int32_t k = 1; k <= a.num_hydro && k <= a.bc_hydro_a.size(); ++k) {
        const q2d_bc_flow& l = a.bc_hydro_a(k);
        if (!l.is_precip && l.nh_pt >= 1 && l.nh_pt <= hydros.size()) q += hydros(l.nh_pt).flow;
    }
    rl.q_ic_user = q;
    // This flag also keeps reaches_ready from handing out a second starting flow when a later
    // trial finds the stage still unset.
    rl.is_q_ic_user = true;
    ic.q_prof_ic = q;
    ic.is_q_prof_ic = true;
    ic.us_q_bc = ic.us_q_2d = q;
    // Nodes count from 1, so a first node below 1 is raised to it, and the loop ends at the last
    // node that exists.
    for (int32_t n = std::max(rl.node_us, 1); n <= rl.node_ds && n <= mod_data::node_a.size(); ++n) {
        mod_data::node_a(n).q_prof = q;
        if (n <= mod_v_q::q_nsec_a.size()) mod_v_q::q_nsec_a(n) = q;
    }
}

// The reaches joined to the area before its run: false while the area must wait for a 1D
// value (is_icond_all_done cleared). A leaving reach's stage is applied to the starting
// surfaces once.
bool reaches_ready(SolverMultiple2D& multi, int32_t n, q2d_area& a, Array1<q2d_area_state>& states,
                   q2d_icond_env& env) {
    SolverRegion2D& r = multi.regions(n);
    // Reach numbers count from 1 and both vectors from 0. Numbers without an entry in either
    // vector are dropped here, which lets the two loops below index with nr - 1 unchecked.
    std::vector<int32_t> joined;
    for (int32_t i = 1; i <= a.num_reach_con && i <= a.reach_con_a.size(); ++i) {
        const int32_t nr = a.reach_con_a(i);
        if (nr >= 1 && static_cast<std::size_t>(nr) <= env.links.reaches.size() &&
            static_cast<std::size_t>(nr) <= env.ic.reaches.size())
            joined.push_back(nr);
    }
    float q_in = 0.0f;
    int32_t n_out = 0;
    // This pass must finish before the next one, which needs the complete inflow and the number of
    // leaving reaches. An unset inflow returns from here, before any stage has touched the
    // starting surfaces.
    for (int32_t nr : joined) {
        const q2d_reach_link& rl = env.links.reaches[static_cast<std::size_t>(nr - 1)];
        const q2d_icond_reach& ic = env.ic.reaches[static_cast<std::size_t>(nr - 1)];
        if (in_area(rl.us, a)) ++n_out;
        if (in_area(rl.ds, a)) {
            // Values above 1.0e38 count as unset, here and in the tests below.
            if (ic.ds_q_bc > 1.0e38f) {
                mod_un_con::is_icond_all_done = false;
                return false;
            }
            q_in += ic.ds_q_bc;
        }
    }
    for (int32_t nr : joined) {
        q2d_reach_link& rl = env.links.reaches[static_cast<std::size_t>(nr - 1)];
        q2d_icond_reach& ic = env.ic.reaches[static_cast<std::size_t>(nr - 1)];
        if (!in_area(rl.us, a)) continue;
        if (ic.us_wsel_bc > 1.0e38f) {
            mod_un_con::is_icond_all_done = false;
            // With two or more leaving reaches nothing here tells how the total divides between
            // them, so no flow is handed out and the area just waits.
            if (n_out == 1 && q_in < 1.0e38f && !rl.is_q_ic_user) give_start_flow(rl, ic, a, env.hydros, q_in);
            return false;
        }
        // us_wsel_2d doubles as the "already applied" mark. If a second leaving reach sends the
        // area back to wait, the next trial skips the reach whose stage is in place.
        if (ic.us_wsel_2d > 1.0e38f) {
            const float w = ic.us_wsel_bc;
            ic.us_wsel_2d = w;
            // q2d_icond has switched every region to no equations, so this area's own are set for
            // the surface change and the pre-solve, then switched off again below.
            solvercontrol::initsolvercontrolsolvertype(r.control, flow_set(a));
            bool wet = false;
            for (std::size_t j = 0; j < rl.us.link_cell.size(); ++j) {
                // A missing face becomes 0, which is no face of the region, so
                // q2d_icond_inner_cell gives back the boundary cell itself.
                const int32_t f = j < rl.us.link_face.size() ? rl.us.link_face[j] : 0;
                if (jobinit_q2d_cell_wsel(r, q2d_icond_inner_cell(r, f, rl.us.link_cell[j]), w)) wet = true;
            }
            // One pre-solve follows after all cells of the line have their stage, and it is
            // skipped when no cell reported a change to wet.
            if (wet) jobinit_q2d_pre_solve(multi, n, states, env.links.stores, env.s, a.icond_hours);
            solvercontrol::initsolvercontrolsolvertype(r.control, equations::none);
        }
    }
    return true;
}

// The area's results, lines and joined reaches from the final state of its run.
void end_copies(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, q2d_icond_env& env) {
    if (st.cell_bc_flow_a.size() < r.geometry.grid.ncells) st.cell_bc_flow_a.allocate(r.geometry.grid.ncells);
    // The boundary flows are computed first because q_at below reads them from cell_bc_flow_a.
    solverregion2d::postprocessregionbcflow(r, st.cell_bc_flow_a);
    solverregion2d::postprocessregionvelocities(r);
    const Array1<double>& bottom = r.geometry.bath.cellminelev;
    for (long m = 1; m <= std::min({st.cell_ws_a.size(), r.wsel.size()}); ++m)
        st.cell_ws_a(m) = static_cast<float>(r.wsel(m));
    // Depth is the water surface less the lowest cell elevation: 105.5 over a bottom of 103.0
    // gives 2.5. The subtraction is done in double and rounded to float afterwards.
    for (long m = 1; m <= std::min({st.cell_depth_a.size(), r.wsel.size(), bottom.size()}); ++m)
        st.cell_depth_a(m) = static_cast<float>(r.wsel(m) - bottom(m));
    for (long f = 1; f <= std::min(st.face_vel_a.size(), r.face_vel.size()); ++f)
        st.face_vel_a(f) = static_cast<float>(r.face_vel(f));

    // A cell outside the array gives a flow of 0, while ws_at gives q2d_unset, because 0 could be
    // a real elevation.
    const auto q_at = [&](int32_t c) {
        return c >= 1 && c <= st.cell_bc_flow_a.size() ? static_cast<float>(st.cell_bc_flow_a(c)) : 0.0f;
    };
    const auto ws_at = [&](int32_t c) { return c >= 1 && c <= r.wsel.size() ? static_cast<float>(r.wsel(c)) : q2d_unset; };
    // Normal-depth lines keep their earlier values when the area stayed dry; the rating-curve
    // lines below are copied either way.
    if (a.is_bc_nd && st.is_wet)
        for (int32_t k = 1; k <= a.num_nd; ++k) {
            q2d_bc_nd& l = a.bc_nd_a(k);
            for (int32_t j = 1; j <= l.num && j <= l.cell_a.size(); ++j) {
                if (j <= l.val_a.size()) l.val_a(j) = q_at(l.cell_a(j));
                if (j <= l.ws_a.size()) l.ws_a(j) = ws_at(l.cell_a(j));
            }
        }
    if (a.is_bc_rc)
        for (int32_t k = 1; k <= a.num_rc; ++k) {
            q2d_bc_rc& l = a.bc_rc_a(k);
            for (int32_t j = 1; j <= l.num && j <= l.cell_a.size(); ++j) {
                if (j <= l.ws_a.size()) l.ws_a(j) = ws_at(l.cell_a(j));
                if (j <= l.val_a.size()) l.val_a(j) = q_at(l.cell_a(j));
            }
        }
    if (a.num_reach_con > 0) q2d_solve_area_end_reach(a, st, r, env.links, dt);
    for (int32_t k = 1; k <= env.hydros.size(); ++k) {
        const hydro& h = env.hydros(k);
        if (h.area_2d != a.nqd || h.is_precip) continue;
        const int32_t n = std::min<int32_t>(h.num_cell, static_cast<int32_t>(h.cell_a.size()));
        // Each kind of line receives the quantity it does not prescribe: a flow line gets the
        // water surfaces of its cells, a stage line their flows.
        if (h.is_flow && h.bc_line >= 1 && h.bc_line <= a.num_hydro) {
            q2d_bc_flow& l = a.bc_hydro_a(h.bc_line);
            for (int32_t j = 1; j <= n && j <= l.ws_a.size(); ++j) l.ws_a(j) = ws_at(h.cell_a(j));
        } else if (!h.is_flow && h.bc_line >= 1 && h.bc_line <= a.num_stage) {
            q2d_bc_stage& l = a.bc_stage_a(h.bc_line);
            for (int32_t j = 1; j <= n && j <= l.val_a.size(); ++j) l.val_a(j) = q_at(h.cell_a(j));
        }
    }
    // The hook may be unset, and calling an empty std::function throws, hence the test before the
    // loop.
    if (env.lat.end && a.nqd >= 1 && static_cast<std::size_t>(a.nqd) <= env.links.stores.size())
        for (int32_t lat : env.links.stores[static_cast<std::size_t>(a.nqd - 1)].hyd_lat) env.lat.end(lat, r, a);
}

}  // namespace icr

void q2d_icond_ramp(double t, double rr, float& ratio, float& ratio_p) {
    // With rr = 14400 s, t = 3600 s gives 0.25 and a complement of 0.75. A period of zero or less
    // means no ramp, which also avoids the division by zero.
    ratio = rr > 0.0 ? std::min(static_cast<float>(t / rr), 1.0f) : 1.0f;
    ratio_p = std::clamp(1.0f - ratio, 0.0f, 1.0f);
}

std::string q2d_icond_simtime_text(double t, double p) {
    // The time counts up to the simulation start at 0: t = 3600 with p = 14400 gives -3.0000. The
    // text is then padded to 132 characters.
    std::string text = fmt::F((t - p) / 3600.0, 13, 4);
    text.resize(132, ' ');
    return text;
}

std::string q2d_icond_iter_line(int32_t n) { return rtrim("ITER2D= " + fmt::I(n, 3)); }

void q2d_icond(SolverMultiple2D& multi, Array1<q2d_area>& areas, Array1<q2d_area_state>& states, q2d_icond_env& env) {
    const int32_t num = std::min<int32_t>({multi.num_regions, static_cast<int32_t>(areas.size()),
                                           static_cast<int32_t>(states.size())});
    // The list only grows, so flags set in earlier trials survive.
    if (env.ic.done.size() < static_cast<std::size_t>(num)) env.ic.done.resize(static_cast<std::size_t>(num), false);
    for (int32_t n = 1; n <= num; ++n) {
        // solvemultiple2d is given all regions, so all are switched off before each area's turn.
        // The area run before this one would otherwise still carry the equations of its last step.
        for (int32_t k = 1; k <= multi.num_regions; ++k)
            solvercontrol::initsolvercontrolsolvertype(multi.regions(k).control, equations::none);
        q2d_area& a = areas(n);
        // This is a proxy for one packed bit; assigning to it writes env.ic.done itself.
        std::vector<bool>::reference done = env.ic.done[static_cast<std::size_t>(n - 1)];
        if (!a.is_icond) {
            done = true;
            continue;
        }
        if (done) continue;
        mod_un_data::prog_un_reset();
        mod_writ::line_a(1) = "LABEL= " + rtrim(a.name) + " initial conditions";
        mod_writ::mwr_l_all(1);
        // A ramp-up of 12 hours with a ramp fraction of 0.5 gives p = 43200 s and rr = 21600 s,
        // leaving the second half at full boundary values.
        const double p = static_cast<double>(a.icond_hours) * 3600.0;
        const double rr = static_cast<double>(a.bc_ramp_frac) * p;
        q2d_icond_area(p, rr, multi, n, a, states, env);
    }
}

void q2d_icond_area(double p, double rr, SolverMultiple2D& multi, int32_t n, q2d_area& a,
                    Array1<q2d_area_state>& states, q2d_icond_env& env) {
    SolverRegion2D& r = multi.regions(n);
    q2d_area_state& st = states(n);
    solvercontrol::SolverControl& c = r.control;
    if (env.is_2d_init) {
        solvercontrol::initsolvercontrolsolvertype(c, equations::diffusion_wave);
        q2d_icond_area_init(r);
    }
    // Returning here leaves the done flag false, so a later trial enters again. The lateral
    // structures are started after this point, once no joined reach is holding the area back.
    if (a.num_reach_con > 0 && !icr::reaches_ready(multi, n, a, states, env)) return;
    if (env.lat.start && a.nqd >= 1 && static_cast<std::size_t>(a.nqd) <= env.links.stores.size())
        for (int32_t lat : env.links.stores[static_cast<std::size_t>(a.nqd - 1)].lat_con)
            if (static_cast<std::size_t>(lat) <= env.links.lats.size() && lat >= 1 &&
                !env.links.lats[static_cast<std::size_t>(lat - 1)].is_q2d_internal)
                env.lat.start(lat);

    // A warm-up step of 0.1 h with 4 slices gives 90 s; a slice count below 1 is taken as 1.
    const double dt = env.dt_warmup_hours * 3600.0 / std::max(a.num_slice, 1);
    // The comparisons are negated so that a NaN fails them too. The last one keeps the run below
    // about ten million steps.
    if (!(dt > 0.0) || !std::isfinite(dt) || !(p / dt < 1.0e7))
        mod_writ::error_stop({"FONT= RED LARGE", "Error in the initial conditions of 2D area " + rtrim(a.name),
                              "FONT= RED",
                              "The warm-up time step of " + rtrim(fmt::G0(static_cast<float>(env.dt_warmup_hours))) +
                                  " hours divided into " + std::to_string(std::max(a.num_slice, 1)) +
                                  " 2D time slices gives no usable step over its ramp-up period (\"2D Initial "
                                  "Conditions Ramp Up Time (hrs)\" = " + rtrim(fmt::G0(a.icond_hours)) + ")",
                              " "});
    st.dt_sec = static_cast<float>(dt);
    if (env.ic.done.size() < static_cast<std::size_t>(n)) env.ic.done.resize(static_cast<std::size_t>(n), false);
    double t = 0.0;
    // Steps are not shortened to fit: p = 3600 with dt = 1000 takes four, ending at t = 4000. The
    // ramp ratio is capped at 1, so the overshoot does not raise the boundary values.
    for (bool last = false; !last;) {
        t += dt;
        wepappsetsimtime(q2d_icond_simtime_text(t, p));
        wepappsetprogress(static_cast<float>(t / p));
        last = t >= p;
        float ratio = 1.0f, ratio_p = 0.0f;
        q2d_icond_ramp(t, rr, ratio, ratio_p);
        // This must come before the is_wet test, since it marks the area wet when water arrives.
        // Until then the steps pass with no equations set.
        q2d_icond_area_beg(dt, r, a, st, ratio, env);
        if (st.is_wet) {
            solvercontrol::initsolvercontrolsolvertype(c, icr::flow_set(a));
            solvercontrol::initsolvercontrolinittype(c, init_kind::from_engine);
            solvercontrol::initsolvercontroldt(c, dt);
        } else {
            solvercontrol::initsolvercontrolsolvertype(c, equations::none);
        }
        // Placed after the block above so that it replaces from_engine; in the reverse order a wet
        // area would carry on from its last state.
        if (env.is_2d_init) solvercontrol::initsolvercontrolinittype(c, init_kind::setup_again);
        solvermultiple2d::solvemultiple2d(multi);
        mod_un_data::prog_un_update();
        // The count is reported less one, held at 0 for a step without iterations.
        host_line(q2d_icond_iter_line(std::max(r.convergence.num_iter - 1, 0)));
    }
    icr::end_copies(dt, r, a, st, env);
    // Set last, after the results are copied, because a done area is skipped by q2d_icond in later
    // trials.
    env.ic.done[static_cast<std::size_t>(n - 1)] = true;
}

}  // namespace wep
