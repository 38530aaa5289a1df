// The 2D flow areas of one run and their job-start and volume-accounting steps; see
// q2d_run.h.
#include "coupling/q2d_run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "core/markers.h"
#include "hydraulics/pump_stations.h"
#include "core/text.h"
#include "coupling/q2d_bc_mapping.h"
#include "coupling/q2d_remote.h"
#include "state/step_clock.h"
#include "structures/lateral_unsteady.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_lateral_inside.h"
#include "hydraulics/steady_records.h"
#include "coupling/q2d_reach_end.h"
#include "coupling/q2d_step_end.h"
#include "input/read_storage.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_un_hooks.h"
#include "solver/q2d_bed_shear.h"
#include "solver/q2d_region.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/reach_2d_link.h"
#include "state/reach_records.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "steady/profile_records.h"

namespace wep {

namespace {

constexpr double metric_to_ft = 3.28084;

// f(line) for every boundary line of the four kinds of an area (flow lines with the
// internal and precipitation lines).
template <class Area, class F>
void each_line(Area& a, F&& f) {
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_nd, a.bc_nd_a.size()); ++k) f(a.bc_nd_a(k));
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_rc, a.bc_rc_a.size()); ++k) f(a.bc_rc_a(k));
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_hydro, a.bc_hydro_a.size()); ++k) f(a.bc_hydro_a(k));
    for (int32_t k = 1; k <= std::min<int32_t>(a.num_stage, a.bc_stage_a.size()); ++k) f(a.bc_stage_a(k));
}

// The links of the model into the areas that a plan of 2D areas has: the storage area each
// area stands for, and empty reach, structure and pump links.
q2d_links links_from_model() {
    q2d_links l;
    l.reaches.resize(static_cast<std::size_t>(std::max<long>(mod_data::reach.size(), 0)));
    l.lats.resize(static_cast<std::size_t>(std::max<long>(mod_data::job_c_sav.num_l_weir, 0)));
    l.pumps.resize(static_cast<std::size_t>(std::max<long>(mod_data::pump_i_a.size(), 0)));
    l.stores.resize(static_cast<std::size_t>(std::max<int32_t>(mod_q2d::num_q2d, 0)));
    q2d_reach_links_from_model(l);
    // pump stations with an end in a 2D cell: the area and cell the geometry reader found
    for (long k = 1; k <= mod_data::pump_i_a.size(); ++k) {
        const pump_i& p = mod_data::pump_i_a(k);
        q2d_pump_link& pl = l.pumps[static_cast<std::size_t>(k - 1)];
        if (p.is_sa_in && p.end_in.is_q2d) {
            pl.is_in_2d = true;
            pl.nqd_in = p.end_in.nqd;
            pl.cell_in = p.end_in.ncell;
        }
        if (p.loc_out > 0 && p.is_sa_out && p.end_out.is_q2d) {
            pl.is_out_2d = true;
            pl.nqd_out = p.end_out.nqd;
            pl.cell_out = p.end_out.ncell;
        }
    }
    for (int32_t n = 1; n <= mod_q2d::num_q2d; ++n) {
        q2d_store_link& s = l.stores[static_cast<std::size_t>(n - 1)];
        const int32_t nst = mod_q2d::q2d_area_a(n).nst;
        if (nst < 1 || nst > mod_data::store_a.ubound()) continue;
        const store& st = mod_data::store_a(nst);
        s.name = st.name;
        // A starting water surface given for the storage area raises the area's cells to it.
        s.wsel_ic = st.wsel < store_wsel_missing && st.wsel > -1.0e38f ? st.wsel : q2d_unset;
    }
    return l;
}

// The engine's post-processing after a step, the face bed shear, and the face and
// face-point velocity vectors and the shallow-water velocity Laplacians the diagnostics and
// the face outputs read, copied only when an output uses them.
void connect_engine(q2d_run& run) {
    q2d_run* p = &run;
    run.eng.postprocessvelocities = [p](solverregion2d::SolverRegion2D& r) {
        solverregion2d::postprocessregionvelocities(r);
        if (p->settings.is_laplace && r.control.solver_type == equations::shallow_water) {
            p->eng.lap_u = r.engine.coeff_sv.face_lap_x;
            p->eng.lap_v = r.engine.coeff_sv.face_lap_y;
        }
        if (p->settings.is_adapt_time_step) {
            p->eng.face_vx2 = r.engine.face_vel_x;
            p->eng.face_vy2 = r.engine.face_vel_y;
        }
        if (p->settings.is_node_x_y) {
            p->eng.node_vx8 = r.engine.point_vel_x;
            p->eng.node_vy8 = r.engine.point_vel_y;
        }
    };
    run.eng.postprocessbcflow = [](solverregion2d::SolverRegion2D& r, Array1<double>& flows) {
        solverregion2d::postprocessregionbcflow(r, flows);
    };
    run.eng.facebedshear = [](solverregion2d::SolverRegion2D& r, Array1<double>& shear) {
        bedshearstress::computefacebedshearstress(r, shear);
    };
}

// The result writer's face shear: every area's shear and its maxima before the rows of an
// output, and the output-time shear of one area.
void connect_shear_output(const std::weak_ptr<q2d_run>& areas) {
    hdf_un_hooks::s_u_q2d_solve_shear_dv = [areas] {
        const std::shared_ptr<q2d_run> run = areas.lock();
        if (!run) return;
        for (int32_t n = 1; n <= std::min<long>(run->multi.num_regions, run->states.size()); ++n)
            q2d_solve_shear(run->multi.regions(n), run->states(n), run->settings, run->eng);
    };
    hdf_2d_source::face_shear = [areas](int32_t nqd, std::vector<double>& shear) {
        const std::shared_ptr<q2d_run> run = areas.lock();
        if (!run || nqd < 1 || nqd > run->multi.num_regions) return false;
        solverregion2d::SolverRegion2D& r = run->multi.regions(nqd);
        if (r.control.solver_type != equations::diffusion_wave && r.control.solver_type != equations::shallow_water)
            return false;
        Array1<double> tau(static_cast<long>(shear.size()));
        tau.fill(0.0);
        bedshearstress::computefacebedshearstress(r, tau);
        for (std::size_t j = 0; j < shear.size(); ++j) shear[j] = tau(static_cast<long>(j) + 1);
        return true;
    };
}

// A plan without 1D cross sections keeps one placeholder reach, which ends in normal depth.
void placeholder_reach() {
    mod_v_q::is_flow_solve = false;
    if (mod_data::job_c_sav.num_l_weir >= 1) mod_q2d::is_q2d_only_with_post = true;
    if (mod_un_data::reach_un_a.size() >= 1) {
        reach_un& r = mod_un_data::reach_un_a(1);
        r.is_ds_normal = true;
        r.friction_slope = 1.0e-4f;
    }
}

// The faces of a line of boundary faces must lie on the perimeter of the area: a face between
// two real cells would turn a real cell into a boundary cell of the solver. Stops the run
// naming the area, the line and the face (counted from 0).
template <class Line>
void check_perimeter(const solverregion2d::SolverRegion2D& r, const q2d_area& a, const Line& l) {
    const Array1<int32_t>& face_cell = r.geometry.bdry.facebdrycell;
    for (int32_t j = 1; j <= std::min<long>(l.num, l.face_a.size()); ++j) {
        const int32_t f = l.face_a(j);
        if (f >= 1 && f <= face_cell.size() && face_cell(f) > 0) continue;
        mod_writ::error_stop({"Error with 2D Boundary Condition",
                              "2D flow area \"" + rtrim(a.name) + "\", boundary line \"" + rtrim(l.name) + "\"",
                              "face " + std::to_string(static_cast<int64_t>(f) - 1) +
                                  " of the line is not on the perimeter of the area"});
    }
}

void check_boundary_lines(const solverregion2d::SolverRegion2D& r, const q2d_area& a) {
    each_line(a, [&](const auto& l) {
        if constexpr (std::is_same_v<std::decay_t<decltype(l)>, q2d_bc_flow>)
            if (l.is_internal || l.is_precip) return;  // lines of cells, not of boundary faces
        check_perimeter(r, a, l);
    });
}

}  // namespace

q2d_area_state* q2d_run_state(q2d_run* run, int32_t nqd) {
    if (!run || nqd < 1 || nqd > run->states.size()) return nullptr;
    return &run->states(nqd);
}

const q2d_area_state* q2d_run_state(const q2d_run* run, int32_t nqd) {
    if (!run || nqd < 1 || nqd > run->states.size()) return nullptr;
    return &run->states(nqd);
}

void q2d_build_regions(solvermultiple2d::SolverMultiple2D& multi, hid_t areas_group, hid_t bc_group) {
    std::vector<std::string> names;
    for (int32_t k = 1; k <= mod_q2d::num_q2d; ++k) names.push_back(mod_q2d::name_a(k));
    solvermultiple2d::readmultiplegeometries(multi, areas_group, bc_group, names);
    if (mod_data::is_metric) solvermultiple2d::rescalemultiplegeometries(multi, metric_to_ft);
    for (int32_t k = 1; k <= multi.num_regions; ++k) {
        const q2d_solver_control& c = mod_q2d::solver_control_a(k);
        solvercontrol::SolverControl& sc = multi.regions(k).control;
        solvercontrol::initsolvercontrolcomputtl(sc, c.equation_set, c.init_type, c.output_type, c.theta, c.inner_tol,
                                                 c.outer_tol, c.max_iter, c.is_outer_check, c.is_partial_grid,
                                                 c.num_threads);
        solvercontrol::initsolvercontrolphysiscs(sc, c.latitude, c.mix_long, c.mix_trans);
    }
    solvermultiple2d::initmultiple2dparallel(multi, mod_q2d::is_multi_parallel);
    solvermultiple2d::initmultiple2dnumthreads(multi, mod_q2d::multi_nthreads);
    solvermultiple2d::initmultiplesolvers(multi);
}

std::shared_ptr<q2d_run> q2d_run_jobinit_areas() {
    const std::shared_ptr<q2d_run> holder = std::make_shared<q2d_run>();
    q2d_run& run = *holder;
    // The rating curves are looked up in the plan's boundary conditions; without that group
    // the areas' own group stands in (it holds no curves).
    const hid_t bc = mod_hdf::bc_id > 0 ? mod_hdf::bc_id : mod_hdf::q2d_id;
    q2d_build_regions(run.multi, mod_hdf::q2d_id, bc);
    run.states.allocate(run.multi.num_regions);
    run.links = links_from_model();
    run.settings = q2d_run_settings_from_model();
    run.slices = q2d_section_slices_from_model();
    connect_engine(run);
    if (mod_data::is_no_1d_xsec) placeholder_reach();
    jobinit_q2d(run.multi, run.states, run.links.stores, run.settings, run.wsel_list);
    // The result writers and the pump stations find the areas of this holder while it lives.
    const std::weak_ptr<q2d_run> areas = holder;
    hdf_2d_source::area_state = [areas](int32_t nqd) { return q2d_run_state(areas.lock().get(), nqd); };
    pump_q2d_hooks::cell_stage = [areas](int32_t nqd, int32_t cell, double& wsel, double& el_min) {
        const std::shared_ptr<q2d_run> r = areas.lock();
        if (!r || nqd < 1 || nqd > r->multi.num_regions) return false;
        const solverregion2d::SolverRegion2D& g = r->multi.regions(nqd);
        if (cell < 1 || cell > g.wsel.size() || cell > g.geometry.bath.cellminelev.size()) return false;
        wsel = g.wsel(cell);
        el_min = solverregion2d::cellbottom(g, cell);
        return true;
    };
    connect_shear_output(areas);
    return holder;
}

void q2d_run_jobinit_lw(q2d_run& run) { q2d_lateral_jobinit(run.multi, run.links); }

void q2d_run_jobinit_wsel(q2d_run& run) {
    jobinit_q2d_wsel(run.multi, run.states, run.links.stores, run.settings, run.wsel_list);
}

void q2d_run_jobinit_bc(q2d_run& run) {
    for (int32_t n = 1; n <= std::min<long>(run.multi.num_regions, mod_q2d::q2d_area_a.size()); ++n)
        check_boundary_lines(run.multi.regions(n), mod_q2d::q2d_area_a(n));
    jobinit_q2d_bc(run.multi, mod_q2d::q2d_area_a, run.states, mod_un_data::hydro_a, run.links, run.settings);
    q2d_reach_start_flows_to_model(run.links);
    for (int32_t n = 1; n <= std::min<long>(run.multi.num_regions, mod_q2d::q2d_area_a.size()); ++n)
        q2d_lateral_check_cells(run.multi.regions(n), mod_q2d::q2d_area_a(n), run.links);
    for (int32_t n = 1; n <= run.multi.num_regions; ++n) {
        mod_un_data::prog_un_update();
        jobinit_q2d_pre_solve(run.multi, n, run.states, run.links.stores, run.settings,
                              mod_q2d::q2d_area_a(n).icond_hours);
        mod_un_data::prog_un_update();
        if (static_cast<std::size_t>(n) <= run.links.stores.size())
            for (int32_t k : run.links.stores[static_cast<std::size_t>(n - 1)].lat_con)
                q2d_solve_area_end_lat(run.multi.regions(n), mod_q2d::q2d_area_a(n), run.states(n), run.links, k);
    }
    // The ramp-up runs inside the trials of the 1D initial conditions, which follow.
    run.ic.start(run.multi.num_regions, static_cast<int32_t>(run.links.reaches.size()),
                 static_cast<int32_t>(mod_un_data::hydro_a.size()));
    run.section = q2d_icond_section_from_model();
    run.lat.side_wsel = [&run](int32_t lat, solverregion2d::SolverRegion2D& r, q2d_area& a, q2d_area_state& st) {
        q2d_icond_area_beg_lat_wsel(r, a, st, run.links, lat);
    };
    run.lat.start = [&run](int32_t lat) { q2d_icond_lat_start(lat, run.links); };
    run.lat.side_flows = [&run](int32_t lat, solverregion2d::SolverRegion2D&, q2d_area&, double dt,
                                q2d_lat_segments& seg) {
        q2d_icond_area_beg_lat(lat, run.links, dt, step_clock_of_warmup(), seg);
    };
    // A structure inside the area: evaluated at each ramp-up step as at the start of a step,
    // and its water surfaces from the final cells of the ramp-up.
    run.lat.inside_flows = [&run](int32_t lat, solverregion2d::SolverRegion2D& r, double dt, q2d_lat_segments& seg) {
        seg = q2d_lat_segments{};
        if (const lw_un_rec* u = q2d_icond_area_beg_lat_inside(run.links, lat, r, dt, step_clock_of_warmup())) {
            seg.q_hw = u->st.c.hw_cell_q;
            seg.q_tw = u->st.c.tw_cell_q;
            seg.area_hw = u->st.c.hw_cell_area;
            seg.area_tw = u->st.c.tw_cell_area;
            seg.is_remote = u->remote.is_remote;
        }
    };
    run.lat.end = [&run](int32_t lat, solverregion2d::SolverRegion2D& r, q2d_area& a) {
        (void)lat;
        q2d_lat_inside_refresh(r, a, nullptr, run.links);
    };
    run.lat.remote = [](int32_t lat, solverregion2d::SolverRegion2D& r, q2d_area_state&, hydraulicsetup::ValueView int_flow,
                        bool is_hw, bool is_tw) {
        if (lat < 1 || static_cast<std::size_t>(lat) > mod_lw_un::rec_a.size()) return;
        const lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(lat - 1)];
        if (is_hw) q2d_remote_lat_beg(r, lat, u, true, int_flow);
        if (is_tw) q2d_remote_lat_beg(r, lat, u, false, int_flow);
    };
}

namespace {

// The starting stage of reach k where it ends in an area that has no ramp-up: the highest
// water surface among the wet cells behind the end's faces (a cell is wet when its surface
// is above its lowest elevation). With no wet cell the reach has no stage to start from, and
// the run stops, unless its last section carries its own rating curve.
void reach_start_stage_without_ramp(q2d_run& run, int32_t k, steady_reach& sr) {
    const q2d_reach_link& rl = run.links.reaches[static_cast<std::size_t>(k - 1)];
    const int32_t nqd = rl.ds.nqd;
    if (nqd < 1 || nqd > run.multi.num_regions || nqd > mod_q2d::q2d_area_a.ubound()) return;
    if (mod_q2d::q2d_area_a(nqd).is_icond) return;  // the ramp-up hands the stage over
    if (k > mod_reach2d::link_a.ubound()) return;
    const solverregion2d::SolverRegion2D& r = run.multi.regions(nqd);
    float highest = -undefined;
    for (int32_t c : mod_reach2d::link_a(k).ds.cell_in_a) {
        if (c < 1 || c > r.wsel.size()) continue;
        const double ws = r.wsel(c);
        if (ws > solverregion2d::cellbottom(r, c)) highest = std::max(highest, static_cast<float>(ws));
    }
    if (highest > -1.0e38f) {
        sr.ws_ds_2d = highest;
        return;
    }
    if (mod_misc::is_rating_xsec)
        for (int32_t j = 1; j <= std::min<int32_t>(mod_misc::num_nsec_rating, mod_misc::nsec_rating_pt_a.ubound()); ++j)
            if (mod_misc::nsec_rating_pt_a(j) == rl.node_ds) return;
    const reach& rc = mod_data::reach(k);
    const std::string area = nqd <= mod_q2d::name_a.ubound() ? mod_q2d::name_a(nqd) : std::string();
    mod_writ::error_stop(std::vector<std::string>{
        "FONT= RED LARGE", "Error with 1D/2D Connection", " ", "FONT= RED",
        "The 1D Reach at " + trim(rc.river_name) + " " + trim(rc.reach_name),
        "is connected to the 2D Area " + fit(area, 64),
        "For the 1D computations, there must be a valid starting WSEL at the",
        "1D/2D boundary.  Adding an initial WSEL to the 2D area or a",
        "2D Initial Conditions Ramp Up Time (see Calculations Options)", "to the 2D Area should fix the problem."});
}

}  // namespace

void q2d_run_icond_trial(q2d_run& run) {
    const int32_t nr = static_cast<int32_t>(std::min({run.ic.reaches.size(), run.links.reaches.size(),
                                                      static_cast<std::size_t>(mod_steady::reach_a.size())}));
    for (int32_t k = 1; k <= nr; ++k) {
        steady_reach& sr = mod_steady::reach_a(k);
        q2d_icond_reach& ic = run.ic.reaches[static_cast<std::size_t>(k - 1)];
        const q2d_reach_link& rl = run.links.reaches[static_cast<std::size_t>(k - 1)];
        // The traversal holds back a reach ending in an area until its starting stage is
        // known, and a reach leaving one until its flow is known.
        sr.is_us_2d = rl.us.is_2d;
        sr.is_ds_2d = rl.ds.is_2d;
        if (rl.ds.is_2d && !is_defined(sr.ws_ds_2d)) reach_start_stage_without_ramp(run, k, sr);
        if (is_defined(sr.ws_us_2d)) ic.us_wsel_bc = sr.ws_us_2d;
        if (sr.is_q_known && rl.node_ds >= 1 && rl.node_ds <= mod_data::node_a.ubound() &&
            is_defined(mod_data::node_a(rl.node_ds).q_prof))
            ic.ds_q_bc = mod_data::node_a(rl.node_ds).q_prof;
    }
    q2d_icond_env env{mod_un_data::hydro_a, run.links, run.ic, run.settings, run.slices, run.section, run.lat};
    env.dt_warmup_hours = mod_time::d_time_delta_warmup;
    env.is_2d_init = mod_un_custom::custom(custom_slot::q2d_init);
    q2d_icond(run.multi, mod_q2d::q2d_area_a, run.states, env);
    for (int32_t k = 1; k <= nr; ++k) {
        steady_reach& sr = mod_steady::reach_a(k);
        const q2d_icond_reach& ic = run.ic.reaches[static_cast<std::size_t>(k - 1)];
        if (ic.ds_wsel_bc <= 1.0e38f) sr.ws_ds_2d = ic.ds_wsel_bc;
        if (ic.is_q_prof_ic) sr.is_q_known = true;
    }
}

void q2d_starting_volume(q2d_run& run) {
    for (int32_t n = 1; n <= std::min<long>(run.multi.num_regions, mod_q2d::q2d_area_a.size()); ++n) {
        q2d_area& a = mod_q2d::q2d_area_a(n);
        q2d_area_state& st = run.states(n);
        solvercontrol::initsolvercontrolcn(run.multi.regions(n).control, a.theta);
        st.vol_start = solvermultiple2d::getoneregionvolume(run.multi, n);
        st.vol_in = st.vol_out = st.vol_reach_in = st.vol_reach_out = 0.0;
        each_line(a, [](auto& l) { l.work1 = 0.0; });  // every line starts a new volume total
    }
}

void q2d_ending_volume(q2d_run& run) {
    for (int32_t n = 1; n <= run.multi.num_regions; ++n)
        run.states(n).vol_end = solvermultiple2d::getoneregionvolume(run.multi, n);
}

std::vector<q2d_volume_total> q2d_volume_rows(const q2d_run* run) {
    std::vector<q2d_volume_total> rows;
    if (!run) return rows;
    for (int32_t n = 1; n <= std::min<long>(run->states.size(), mod_q2d::name_a.size()); ++n) {
        const q2d_area_state& st = run->states(n);
        q2d_volume_total r{mod_q2d::name_a(n), st.vol_start, st.vol_end, st.vol_in + st.vol_reach_in,
                           st.vol_out + st.vol_reach_out};
        r.ext_in = st.vol_in;
        r.ext_out = st.vol_out;
        if (n <= mod_q2d::q2d_area_a.ubound()) {
            // each line by the sign of its own net volume (work1: cumulative, positive in)
            const q2d_area& a = mod_q2d::q2d_area_a(n);
            const auto lines = [&r](bool present, int32_t count, const auto& list) {
                if (!present) return;
                for (int32_t k = 1; k <= std::min<int32_t>(count, list.size()); ++k) {
                    const double v = list(k).work1;
                    (v > 0.0 ? r.line_in : r.line_out) += std::fabs(v);
                }
            };
            lines(a.is_bc_nd, a.num_nd, a.bc_nd_a);
            lines(a.is_bc_rc, a.num_rc, a.bc_rc_a);
            lines(a.is_bc_hydro, a.num_hydro, a.bc_hydro_a);
            lines(a.is_bc_stage, a.num_stage, a.bc_stage_a);
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace wep
