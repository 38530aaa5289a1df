// One step of the 1D network by its finite-volume region, and the start-up loading of the
// network's state into the region. See q1d_solve.h.
#include "coupling/q1d_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/state_reset.h"
#include "coupling/q1d_compute.h"
#include "coupling/q1d_region.h"
#include "network/network_properties.h"
#include "network/update_unknowns.h"
#include "output/hdf_un_hooks.h"
#include "solver/fv1d_coeff_sv.h"
#include "structures/lateral_unsteady.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

q1d_piece_flows q1d_structure_piece_flows(int32_t k) {
    if (k < 1 || static_cast<std::size_t>(k) > mod_lw_un::rec_a.size()) return q1d_piece_flows{};
    const lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
    if (!s.is_set_up) return q1d_piece_flows{};
    return q1d_piece_flows{s.st.c.q_sta, s.st.c.dqdz_hw_sta, s.st.c.dqdz_tw_sta};
}

namespace {

// The region holds the cell surfaces, face velocities and face flows a restart file gave it:
// the first step continues from them as from a step of its own (until that step).
bool is_restored = false;
const solverregion1d::SolverRegion1D* restored_region = nullptr;  // the region given it (not owned)
WEP_KEEP_INITIAL(is_restored, restored_region);


// Copies src into dst, reusing dst's storage when the extents agree.
void copy_into(Array1<double>& dst, const Array1<double>& src) {
    if (!src.allocated()) return;
    if (!dst.allocated() || dst.lbound() != src.lbound() || dst.ubound() != src.ubound()) {
        dst = src;
        return;
    }
    std::copy(src.begin(), src.end(), dst.begin());
}

// Initial face velocity of a cross section: q / A when it is a finite value below 1e38 in
// magnitude, else 0. (The preset +HUGE would make the first step's face flows, area times
// velocity, infinite; a negative start flow is a velocity like any other.)
double start_velocity(float q, float z, int32_t i) {
    const cvar_values c = cvar(0.0f, q, z, i);
    const float a = c.ac + c.av;
    const float v = q / a;
    if (std::isfinite(v) && std::fabs(v) < 1.0e38f) return static_cast<double>(v);
    return 0.0;
}

// The level of reach cell k at which its downstream face, the other cells at ws, stands at
// the stage zd: found by bisection between the cell's bottom and hi (the face's level rises
// with the level of the cell above it).
// A reach-end cell below it follows the cell's level, as it does when the reach-end cells are
// set.
double level_for_face(const solverregion1d::SolverRegion1D& r, Array1<double>& ws, int32_t k, float zd, double hi) {
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const gridbathymetry1d::GridBathymetry1D& bath = r.geometry.bath;
    const int32_t f = g.cellface_ds(k), below = g.facecell_ds(f);
    const bool follows = gridgeometry1d::getbdrycellorientation(g, below) != 0;
    const auto level_at = [&](double w) {
        ws(k) = w;
        if (follows) ws(below) = w;
        return gridbathymetry1d::facewaterlevel(bath, ws, f);
    };
    const double target = static_cast<double>(zd);
    double lo = bath.cellminelev(k);
    if (!(hi > lo) || !(level_at(hi) > target)) return std::max(hi, lo);
    for (int it = 0; it < 60 && hi - lo > 1e-6; ++it) {
        const double mid = 0.5 * (lo + hi);
        (level_at(mid) > target ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

// The start water surfaces of the cells from the network's unknowns into ws (the set-up's
// initial array, or a copy of it for the results before the first step).
void start_cells(const job_c& job, const solverregion1d::SolverRegion1D& r, Array1<double>& ws) {
    namespace cc = mod_ccomp;
    namespace mq = mod_q1d;
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const gridbathymetry1d::GridBathymetry1D& bath = r.geometry.bath;
    const Array1<double>& invert = bath.cellminelev;
    const int32_t nics = mod_ibc::num_of_ics;
    // Interior reach cells: the mean water surface of their two cross sections, at the
    // invert when both sections were dry at the start.
    const auto is_dry = [](int32_t ics) {
        const int32_t n = mod_ibc::ics2node(ics);
        return n >= 1 && n <= mq::is_node_dry_a.ubound() && mq::is_node_dry_a(n);
    };
    for (int32_t k = mq::pt_first_q1d_linear_cell; k <= mq::pt_first_q1d_bdry_cell - 1; ++k) {
        const int32_t d = g.cellface_ds(k), u = g.cellface_us(k);
        const float w = (cc::z(d) + cc::z(u)) * 0.5f;
        ws(k) = is_dry(d) && is_dry(u) ? invert(k) : static_cast<double>(w);
    }

    // Crossings (bridge, culvert, multiple opening): the cell that spans the structure starts
    // above the section that follows it by as much as that section stands above the next cell.
    for (int32_t n = 1; n <= job.num_node && n <= mod_data::node_a.ubound(); ++n) {
        const int32_t t = mod_data::node_a(n).node_type;
        if (!node_kind::is_ib(t) || n + 1 > mod_ibc::node2ics.ubound()) continue;
        const int32_t f = mod_ibc::node2ics(n + 1);
        if (f < 1 || f > nics) continue;
        const float wd = static_cast<float>(ws(g.facecell_ds(f)));
        ws(g.facecell_us(f)) = static_cast<double>(cc::z(f) + std::max(cc::z(f) - wd, 0.0f));
    }

    // Storage-area cells.
    if (mq::pt_first_q1d_sa_cell > 0)
        for (int32_t k = mq::pt_first_q1d_sa_cell; k <= mq::pt_first_q1d_linear_cell - 1; ++k)
            ws(k) = static_cast<double>(mod_storage::zsa(mq::ncsa2nsa(k)));

    // Junction cells: the first section of the first reach leaving the junction.
    for (int32_t j = 1; j <= job.num_junction; ++j) {
        const int32_t m = mod_data::junction(j).node_ds(1);
        ws(j) = static_cast<double>(cc::z(mod_ibc::node2ics(m)));
    }

    // A cell whose level does not reach its upper section's invert lies in its fall: a level
    // pool there holds far more than the water that gives its downstream section its stage
    // (on a steep bed many times more, which would run down the reach as a flood in the first
    // steps). Such a cell starts at the level at which its downstream face stands at that
    // section's stage, the cells below it set first.
    for (int32_t k = mq::pt_first_q1d_bdry_cell - 1; k >= mq::pt_first_q1d_linear_cell; --k) {
        const int32_t d = g.cellface_ds(k), u = g.cellface_us(k);
        if (!(ws(k) < bath.faceminelev(u)) || !(cc::z(d) > bath.faceminelev(d))) continue;
        ws(k) = level_for_face(r, ws, k, cc::z(d), ws(k));
    }

    // Reach-end cells: as the interior cell across their boundary face.
    for (int32_t k = mq::pt_first_q1d_bdry_cell; k <= mq::num_of_q1d_cells; ++k)
        ws(k) = ws(r.geometry.bdrygeom.bdrycellinner(k));

    // No cell starts below its invert.
    for (long k = ws.lbound(); k <= ws.ubound(); ++k) ws(k) = std::max(ws(k), invert(k));
}

}  // namespace

// The network's starting state into the region's initial arrays and face flows.

void q1d_solve_load_start(const job_c& job, solverregion1d::SolverRegion1D& r) {
    namespace cc = mod_ccomp;
    namespace mq = mod_q1d;
    gridbathymetry1d::GridBathymetry1D& bath = r.geometry.bath;
    hydraulicsetup::HydraulicSetup& s = r.hydraulics;
    Array1<double>& ws = s.wsel_start;

    cc::dz.fill(0.0f);
    cc::dq.fill(0.0f);
    solvercontrol::initsolvercontrolinittype(r.control, init_kind::from_setup);

    // Faces: flows and start velocities.
    const int32_t nics = mod_ibc::num_of_ics;
    const bool has_vel = s.face_vel_start.allocated();
    for (int32_t i = 1; i <= nics; ++i) {
        r.engine.faceflow(i) = static_cast<double>(cc::q(i));
        if (has_vel) s.face_vel_start(i) = start_velocity(cc::q(i), cc::z(i), i);
    }

    // Interior reach cells: their table searches start again.
    for (int32_t k = mq::pt_first_q1d_linear_cell; k <= mq::pt_first_q1d_bdry_cell - 1; ++k)
        if (bath.bathcells(k).npts > 0) bath.bathcells(k).lastidx = 1;
    start_cells(job, r, ws);
}

// The region's result as changes of the network's unknowns, and the step's diagnostics.
void q1d_solve_changes(solverregion1d::SolverRegion1D& r) {
    namespace cc = mod_ccomp;
    namespace mq = mod_q1d;
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const solverengine1d::SolverEngine1D& e = r.engine;
    const Array1<double>& facewsel = e.coeffsv.facestate.facewsel;
    for (int32_t i = 1; i <= mod_ibc::num_of_ics; ++i) {
        cc::dz(i) = static_cast<float>(facewsel(i)) - cc::z(i);
        cc::dq(i) = static_cast<float>(e.faceflow(i)) - cc::q(i);
    }
    if (mq::pt_first_q1d_sa_cell > 0)
        for (int32_t k = mq::pt_first_q1d_sa_cell; k <= mq::pt_first_q1d_linear_cell - 1; ++k) {
            const int32_t sa = mq::ncsa2nsa(k);
            mod_storage::dzsa(sa) = static_cast<float>(e.cellwsel(k) - static_cast<double>(mod_storage::zsa(sa)));
        }

    const solverconvergence::SolverConvergence& conv = r.convergence;
    mq::q1d_iter = conv.num_iter;
    mq::q1d_err = conv.outer_correction_trimmed;
    mq::q1d_err_ratio = static_cast<float>(mq::q1d_err / mq::q1d_tol);
    // the residual the last inner iterations left (a solve that failed leaves it infinite)
    mq::q1d_res = conv.inner_residual;
    mq::q1d_res_ratio = static_cast<float>(conv.inner_residual / r.control.tol_inner);
    mq::q1d_res_node = std::max(g.cellface_ds(std::max(conv.inner_cell, 1)), 1);
    cc::dz_max = static_cast<float>(mq::q1d_err);
    const int32_t k = std::max(conv.outer_cell, 1);
    cc::nz_max = std::max(g.cellface_ds(k), 1);
    cc::nq_max = 1;
    cc::dq_max = 0.0f;
    cc::nzsa_max = 1;
    cc::dzsa_max = 0.0f;

    // The region's convergence measure leaves dry cells out: an iteration that drives its
    // cells below their bottoms ends "converged" on cells clamped to them, with face stages and
    // flows of no physical meaning (the water of the reaches gone, faces passing 1e9 ft3/s).
    // A section whose stage changes over the step by more than the largest accepted change, or
    // whose stage or flow is not a finite value, is the step's largest error: the step-end
    // update stops the run there as it does a four-point step.
    const float dz_abort = mod_misc::dz_max_abort_from_input(mod_misc::dz_max_abort);  // 10 ft when not read
    for (int32_t i = 1; i <= mod_ibc::num_of_ics; ++i) {
        const float dz = std::fabs(cc::dz(i));
        const bool bad = !std::isfinite(cc::dz(i)) || !std::isfinite(cc::dq(i)) || !std::isfinite(e.faceflow(i));
        if (bad || (dz > dz_abort && dz > cc::dz_max)) {
            cc::dz_max = bad ? std::numeric_limits<float>::quiet_NaN() : dz;
            cc::nz_max = i;
            if (bad) break;
        }
    }
}

namespace {

// The total flow of every lateral structure and pump station whose water leaves the model, as
// the region's cell equations passed it over the step. Its sides enter the cell equations linearised about the
// surfaces of the last outer iteration, at which the structure was last evaluated; the step
// ends at other surfaces (those of the last Newton step, or a kept best iterate). The total
// that the structure's evaluation recorded is moved by its sides' derivatives to the surfaces
// the step ends with, so that the diversion the volume accounting books is the water the
// headwater cells lost.
void diversion_flows(const solverregion1d::SolverRegion1D& r) {
    const hydraulicsetup::HydraulicSetup& s = r.hydraulics;
    const solverengine1d::SolverEngine1D& e = r.engine;
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    if (!e.cellwselprev.allocated() || e.cellwselprev.size() != e.cellwsel.size()) return;
    const auto moved = [&](int32_t c) {
        return c >= 1 && c <= e.cellwsel.ubound() ? e.cellwsel(c) - e.cellwselprev(c) : 0.0;
    };
    for (int32_t n = 1; n <= mod_data::l_weir_i_a.ubound(); ++n) {
        const l_weir_i& rec = mod_data::l_weir_i_a(n);
        if (rec.is_tw_reach() || rec.is_sa) continue;  // the tailwater is a reach or a storage area
        const int32_t k_res = rec.nlw;
        if (k_res < 1 || k_res > mod_qvx_best::l_weir_qvx_a.ubound() ||
            k_res > mod_qvx_best::l_weir_qvx_best_a.ubound())
            continue;
        double dq = 0.0;
        for (int32_t j = 1; j <= rec.q1d_num_piece && j <= static_cast<int32_t>(rec.q1d_piece_bdry_a.size()); ++j) {
            const int32_t k = rec.q1d_piece_bdry_a(j);
            if (k < 1 || k > s.latr_faces.ubound() || k > s.latr_face.val.ubound()) continue;
            const int32_t f = s.latr_faces(k);
            dq += s.latr_face.dup(k) * moved(g.facecell_us(f)) + s.latr_face.ddn(k) * moved(g.facecell_ds(f));
        }
        if (dq == 0.0) continue;
        for (l_weir_qvx* res : {&mod_qvx_best::l_weir_qvx_a(k_res), &mod_qvx_best::l_weir_qvx_best_a(k_res)})
            if (res->flow_total < 1.0e38f)
                res->flow_total = static_cast<float>(static_cast<double>(res->flow_total) + dq);
    }
    // Pump stations that deliver out of the model: their side carries the flow of the step-start
    // evaluation, linearised about each outer iteration's surfaces in the same way.
    for (int32_t n = 1; n <= mod_data::pump_i_a.ubound(); ++n) {
        const pump_i& p = mod_data::pump_i_a(n);
        const int32_t k = p.q1d_bdry;
        if (p.loc_out > 0 || k < 1 || k > s.latr_faces.ubound() || k > s.latr_face.val.ubound()) continue;
        if (n > mod_qvx_best::pump_qvx_a.ubound() || n > mod_qvx_best::pump_qvx_best_a.ubound()) continue;
        const int32_t f = s.latr_faces(k);
        const double dq = s.latr_face.dup(k) * moved(g.facecell_us(f)) + s.latr_face.ddn(k) * moved(g.facecell_ds(f));
        if (dq == 0.0) continue;
        for (pump_qvx* res : {&mod_qvx_best::pump_qvx_a(n), &mod_qvx_best::pump_qvx_best_a(n)})
            res->flow = static_cast<float>(static_cast<double>(res->flow) + dq);
    }
}

// A repeated step restarts the region from its state when the step state was saved.
void restore_kept(const q1d_kept_step& kept, solverregion1d::SolverRegion1D& r) {
    hydraulicsetup::HydraulicSetup& s = r.hydraulics;
    if (!kept.is_kept || kept.cellwsel.size() != s.wsel_start.size()) return;
    copy_into(s.wsel_start, kept.cellwsel);
    if (s.face_vel_start.allocated() && kept.facevel.size() == s.face_vel_start.size())
        copy_into(s.face_vel_start, kept.facevel);
    // the start-of-step volumes at the kept surfaces, with what the step before owed
    solverengine1d::SolverEngine1D& e = r.engine;
    gridbathstate1d::updatecellstate(e.cellstate, s.wsel_start);
    e.iscellstatecurrent = false;
    copy_into(e.cellvolold, e.cellstate.cellvolume);
    if (kept.cellvolowed.size() == e.cellvolold.size())
        for (long i = e.cellvolold.lbound(); i <= e.cellvolold.ubound(); ++i) e.cellvolold(i) += kept.cellvolowed(i);
}

}  // namespace

// End of the step's update: the unknowns take the region's own solution, face water surfaces
// and flows by cross section (rounded to single) and storage-area stages by cell.
void q1d_solve_copy_back(const q1d_step_state& st) {
    namespace cc = mod_ccomp;
    namespace mq = mod_q1d;
    if (!st.region) return;
    const solverregion1d::SolverRegion1D& r = *st.region;
    const Array1<double>& facewsel = r.engine.coeffsv.facestate.facewsel;
    for (int32_t i = 1; i <= mod_ibc::num_of_ics; ++i) {
        cc::z(i) = static_cast<float>(facewsel(i));
        cc::q(i) = static_cast<float>(r.engine.faceflow(i));
    }
    if (mq::pt_first_q1d_sa_cell <= 0) return;
    for (int32_t k = mq::pt_first_q1d_sa_cell; k <= mq::pt_first_q1d_linear_cell - 1; ++k) {
        const int32_t sa = mq::ncsa2nsa(k);
        const double z = r.engine.cellwsel(k);
        mod_storage::zsa_d_a(sa) = z;
        mod_storage::zsa(sa) = static_cast<float>(z);
        mod_data::store_a(sa).wsel = static_cast<float>(z);
    }
}

void q1d_solve(q1d_step_state& st, solverregion1d::SolverRegion1D& region, const step_clock& clock, float time,
               const q1d_build_matrix_fn& build_matrix) {
    st.region = &region;
    region.structureflows1d = q1d_compute;
    if (st.is_first && is_restored) {
        // the state read from a restart file, continued as the step that wrote it would be
        st.is_first = false;
        st.is_repeat = false;
        is_restored = false;
        mod_ccomp::dz.fill(0.0f);
        mod_ccomp::dq.fill(0.0f);
        solvercontrol::initsolvercontrolinittype(region.control, init_kind::from_engine);
    } else if (st.is_first) {
        st.is_first = false;
        st.is_repeat = false;
        q1d_solve_load_start(mod_data::job_c_sav, region);
    } else if (st.is_repeat) {
        st.is_repeat = false;
        restore_kept(st.kept, region);
        solvercontrol::initsolvercontrolinittype(region.control, init_kind::repeat_step);
    } else {
        solvercontrol::initsolvercontrolinittype(region.control, init_kind::from_engine);
    }

    // the matrix assembly at iteration 0, for the structure and lateral-inflow evaluations
    if (build_matrix) build_matrix(0, time);
    q1d_solve_area(region);
    // The repeated step keeps its start-of-step volumes; the source-flow switch follows the
    // values just written.
    if (region.control.init_type == init_kind::repeat_step) hydraulicsetup::updatehydraulicsetup(region.hydraulics);
    solvercontrol::initsolvercontroldt(region.control, clock.d_dt_sec);
    // the structure-flow call-up of every outer iteration reads the step's clock from the control
    region.control.clock = &clock;
    solverregion1d::solveregion(region);
    region.control.clock = nullptr;
    q1d_solve_area_end();
    q1d_solve_changes(region);
    diversion_flows(region);
}

bool q1d_region_has_state(const q1d_step_state& st) { return !st.is_first || is_restored; }

void q1d_solve_mark_restored(const solverregion1d::SolverRegion1D& region) {
    is_restored = true;
    restored_region = &region;
}

void q1d_solve_install_hooks(q1d_step_state& st) {
    // the results' cell water surfaces: the region's, once it has solved a step
    hdf_un_hooks::q1d_cell_wsel = [&st] {
        const solverregion1d::SolverRegion1D* r = st.region ? st.region : &mod_q1d::solverregion;
        if (!q1d_region_has_state(st)) {
            // Before the first step the region holds no state yet: the cells as the first
            // step will load them from the starting profile.
            if (!r->hydraulics.wsel_start.allocated()) return std::vector<double>{};
            Array1<double> ws = r->hydraulics.wsel_start;
            start_cells(mod_data::job_c_sav, *r, ws);
            return std::vector<double>(ws.begin(), ws.end());
        }
        if (!r->engine.cellwsel.allocated()) return std::vector<double>{};
        return std::vector<double>(r->engine.cellwsel.begin(), r->engine.cellwsel.end());
    };
}

void q1d_solve_remove_hooks() {
    hdf_un_hooks::q1d_cell_wsel = [] { return std::vector<double>{}; };
}

void q1d_hooks_binding::bind(q1d_step_state& st) {
    q1d_solve_install_hooks(st);
    is_bound = true;
}

q1d_hooks_binding& q1d_hooks_binding::operator=(const q1d_hooks_binding&) {
    if (is_bound) q1d_solve_remove_hooks();
    is_bound = false;
    return *this;
}

q1d_hooks_binding::~q1d_hooks_binding() {
    if (is_bound) q1d_solve_remove_hooks();
}

double q1d_reach_volume_af(const q1d_step_state& st, const solverregion1d::SolverRegion1D& r) {
    namespace mq = mod_q1d;
    const gridbathymetry1d::GridBathymetry1D& bath = r.geometry.bath;
    Array1<double> loaded;
    const Array1<double>* ws = &r.engine.cellwsel;
    if (!q1d_region_has_state(st) || !ws->allocated()) {
        if (!r.hydraulics.wsel_start.allocated()) return 0.0;
        loaded = r.hydraulics.wsel_start;
        start_cells(mod_data::job_c_sav, r, loaded);
        ws = &loaded;
    }
    double sum = 0.0;
    const auto add = [&](int32_t k) {
        if (k < 1 || k > bath.bathcells.ubound() || k > ws->ubound() || bath.bathcells(k).npts <= 0) return;
        // a lookup in a copy of the table: the region's own search hints stay as they are
        gridbathcell1d::GridBathCell1D t = bath.bathcells(k);
        double last = std::numeric_limits<double>::quiet_NaN(), area = 0.0, vol = 0.0;
        gridbathcell1d::updatebathcell(t, (*ws)(k), last, area, vol);
        sum += vol;
    };
    const int32_t nj = mq::pt_first_q1d_sa_cell > 0 ? mq::pt_first_q1d_sa_cell - 1 : mq::pt_first_q1d_linear_cell - 1;
    for (int32_t k = 1; k <= nj; ++k) add(k);
    for (int32_t k = mq::pt_first_q1d_linear_cell; k <= mq::pt_first_q1d_bdry_cell - 1; ++k) add(k);
    return sum / 43560.0;
}

void q1d_solve_area(solverregion1d::SolverRegion1D& region) { q1d_solve_area_beg(mod_data::job_c_sav, region); }

// The step's entry point after the region's solve: nothing is left to do there.
void q1d_solve_area_end() {}

void q1d_solve_keep_step(q1d_step_state& st) {
    q1d_kept_step& kept = st.kept;
    kept.is_before_load = !q1d_region_has_state(st);
    kept.is_kept = false;
    // (a state read from a restart file is kept before the first step names the region)
    const solverregion1d::SolverRegion1D* reg = st.region ? st.region : restored_region;
    if (kept.is_before_load || !reg) return;
    const solverregion1d::SolverRegion1D& r = *reg;
    copy_into(kept.cellwsel, r.engine.cellwsel);
    copy_into(kept.facevel, r.engine.facevel);
    copy_into(kept.cellvolowed, r.engine.cellvolowed);
    kept.is_kept = kept.cellwsel.allocated();
}

void q1d_solve_repeat_step(q1d_step_state& st) {
    if (st.is_first) return;
    if (st.kept.is_before_load)
        st.is_first = true;  // the region is loaded again from the restored unknowns
    else
        st.is_repeat = true;
}

}  // namespace wep
