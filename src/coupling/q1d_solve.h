// One time step of the 1D network by the finite-volume region that holds the whole network
// (`mod_q1d::solverregion`), in place of the Newton iterations on the network matrix: the
// step-start boundary and source values of the region, its solve, and the hand-back of the
// result to the network's unknowns as changes, so that the end-of-step update and the
// reports work on it as on a Newton result.
//
//   q1d_solve(st, region, clock, time, build_matrix)   the step of clock: the matrix assembly once at iteration 0
//                                (for the structure, pump, lateral-inflow and storage-area
//                                evaluations it leaves in the model state), the boundary
//                                values, the region's solve (q1d_compute its structure-flow
//                                call-up), dz/dq/dzsa and the diagnostics;
//                                on the first call also the start-up loading (q1d_solve.cpp)
//   q1d_solve_load_start(job, region)   first call: the network's unknowns into the region's
//                                initial arrays and face flows (initialisation type 1); not
//                                when a restart file gave the region its state
//                                (q1d_solve_mark_restored: the first step continues from it)
//   q1d_solve_changes(region)    after the solve: dz, dq, dzsa, the diagnostics and the
//                                largest-change record from the region (a section whose
//                                stage changes by more than the abort limit, or whose stage
//                                or flow is not finite, is the largest error: the step-end
//                                update stops the run there)
//   q1d_solve_area(region)       q1d_solve_area_beg with the run's job_c_sav
//   q1d_solve_area_end()         after the solve: an entry point of the step with nothing to do
//   q1d_solve_area_beg(job, region, pieces)   the step-start values (q1d_solve_beg.cpp):
//                                external flows, stages, friction slopes, lateral inflows
//                                (negated: positive out of a cell), lateral-structure and
//                                pump sides, rating-curve-family faces
//   q1d_solve_area_beg_lat(...), q1d_solve_area_beg_pump(...), q1d_solve_area_beg_ib(...)
//                                one lateral structure, pump station, rating-curve face
//   q1d_side_values_cleared(s), q1d_family_values_cleared(s)   the value views of the sides
//                                or of the rating-curve-family faces, set to 0
//   q1d_add_pump_sides(v)        every pump station into its side (also the call-back's)
//   q1d_solve_install_hooks(st)  the results' cell water surfaces, bound to the run's step
//                                record st (once, at job start)
//   q1d_solve_remove_hooks()     the cell water surfaces unbound again
//   q1d_hooks_binding            the hooks bound to a step record for as long as it lives
//   q1d_solve_copy_back(st)      end of the step's update (called by the run after
//                                update_unknowns): z, q and the storage-area stages from the
//                                region st last solved
//   q1d_region_has_state(st)     the region holds a state of its own
//   q1d_solve_keep_step(st)      the run driver saved its whole-step state: the region's
//                                surfaces and velocities are kept with it in st (also those a
//                                restart file gave it before the first step)
//   q1d_solve_repeat_step(st)    the run driver restored that state: the next call repeats a
//                                step from the kept region state (initialisation type 3)
//
// Module data read: mod_ccomp (z, q), mod_storage (zsa), mod_ibc (num_of_ics, ics2node,
// node2ics, nibc), mod_data (node_a, junction, l_weir_i_a, pump_i_a, job_c_sav), mod_q1d
// (cell pointers, ncsa2nsa, nsa2ncsa, is_node_dry_a, q1d_tol),
// mod_un_data (reach_un_a, hydro_a, hydro_lat_a, lat_total), mod_pump (num_pump, pump_c_a),
// varo_ibc (ibc_con, ibc_q1d_fmrc_pt_a); written: mod_ccomp (dz, dq, dz_max, nz_max, dq_max,
// nq_max, dzsa_max, nzsa_max), mod_storage::dzsa, mod_q1d (q1d_iter, q1d_err, q1d_err_ratio),
// the region's control, set-up values and state, and the step record (q1d_step_state).
// Units: water surfaces ft, flows ft^3/s (network and region alike, no conversion), step length s,
// time h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "solver/fv1d_region.h"

namespace wep {

struct job_c;
struct step_clock;
struct l_weir_i;
struct pump_i;
struct pump_c;

// The flow and its two water-surface derivatives of the listed faces of one kind.
struct q1d_face_values {
    hydraulicsetup::ValueView flow, dz_up, dz_dn;
};
// The values of the lateral-structure and pump sides (kind -12), or of the rating-curve-family
// faces (kind -9), all set to 0; absent views when the region lists no face of the kind.
q1d_face_values q1d_side_values_cleared(hydraulicsetup::HydraulicSetup& s);
q1d_face_values q1d_family_values_cleared(hydraulicsetup::HydraulicSetup& s);
// Every pump station's flow and derivatives, as its computation left them, added into its side.
void q1d_add_pump_sides(const q1d_face_values& v);

// The network's matrix assembly at an iteration and time (the run driver's build_matrix).
using q1d_build_matrix_fn = std::function<void(int32_t iter, float time)>;

// Per piece of a lateral structure: its flow (positive from the headwater to the tailwater,
// ft^3/s) and the derivatives by the headwater and tailwater water surfaces (ft^2/s), as the
// last evaluation of the structure left them. Empty spans: no values.
struct q1d_piece_flows {
    std::span<const float> q, dq_dz_hw, dq_dz_tw;
};

// The piece flows of lateral structure k (1-based), as the last evaluation of the structure
// left them in its working record (none before the structure is set up).
q1d_piece_flows q1d_structure_piece_flows(int32_t k);
using q1d_piece_flows_fn = q1d_piece_flows (*)(int32_t k);

// The region's cell surfaces and face velocities, and the water its cells were owed, when the
// run driver last saved its step state: a repeated step starts from them. A state saved before the first step (the region
// not loaded yet) is repeated by loading the region again from the restored unknowns.
struct q1d_kept_step {
    bool is_kept = false;         // cellwsel and facevel hold the region's state
    bool is_before_load = false;  // saved before the region was loaded
    Array1<double> cellwsel;      // (ncells) ft
    Array1<double> facevel;       // (nxsfaces) ft/s
    Array1<double> cellvolowed;   // (ncells) what the step before left unstored in each cell (ft^3)
};

// What the finite-volume network's step keeps from one call to the next (a part of the run's
// step record): whether the region is still to be loaded, whether the next step repeats one,
// the region last solved and its state kept with the run driver's saved step.
struct q1d_step_state {
    bool is_first = true;    // the next call of q1d_solve is the first of the run
    bool is_repeat = false;  // the run driver restored its step state since the last call
    solverregion1d::SolverRegion1D* region = nullptr;  // the region of the last call (not owned)
    q1d_kept_step kept;      // the region's state at the run driver's last save
};

// One step of the region, of clock's length (d_dt_sec), time the caller's time (h).
void q1d_solve(q1d_step_state& st, solverregion1d::SolverRegion1D& region, const step_clock& clock, float time,
               const q1d_build_matrix_fn& build_matrix);
void q1d_solve_load_start(const job_c& job, solverregion1d::SolverRegion1D& region);
void q1d_solve_changes(solverregion1d::SolverRegion1D& region);
// The copy-back of the region st last solved (nothing before its first step).
void q1d_solve_copy_back(const q1d_step_state& st);
// The region holds a state of its own (cell surfaces, face velocities and flows): it has
// solved a step of st, or a restart file gave it one (q1d_solve_mark_restored).
bool q1d_region_has_state(const q1d_step_state& st);
// The region's engine holds the state a restart file gave it: the run's first step continues
// from it (initialisation type 2, as any later step) instead of loading the network's unknowns.
void q1d_solve_mark_restored(const solverregion1d::SolverRegion1D& region);
// Binds the results' cell water surfaces to the step record st (once, at job start).
void q1d_solve_install_hooks(q1d_step_state& st);
void q1d_solve_remove_hooks();

// The hooks bound to a step record for as long as the binding lives (the run's step state
// holds one beside its record): its end unbinds them, so that no hook outlives the record.
class q1d_hooks_binding {
public:
    q1d_hooks_binding() = default;
    q1d_hooks_binding(const q1d_hooks_binding&) {}  // a copy binds nothing
    q1d_hooks_binding& operator=(const q1d_hooks_binding&);  // unbinds, binds nothing
    ~q1d_hooks_binding();
    void bind(q1d_step_state& st);

private:
    bool is_bound = false;
};
// The water of the network's reaches and junctions as the region holds it (acre-ft): the
// volumes of its junction and reach cells from their own tables at the region's cell water
// surfaces, or, before the region has solved a step of st, at the surfaces its first step
// loads from the unknowns. Storage-area cells are left to the storage areas' own volumes.
double q1d_reach_volume_af(const q1d_step_state& st, const solverregion1d::SolverRegion1D& region);
void q1d_solve_area(solverregion1d::SolverRegion1D& region);
void q1d_solve_area_end();

void q1d_solve_area_beg(const job_c& job, solverregion1d::SolverRegion1D& region,
                        q1d_piece_flows_fn piece_flows_of = q1d_structure_piece_flows);
void q1d_solve_area_beg_lat(const l_weir_i& lw, const q1d_piece_flows& pieces,
                            const hydraulicsetup::ValueView& ls_flow_values, const hydraulicsetup::ValueView& ls_dz_hw,
                            const hydraulicsetup::ValueView& ls_dz_tw);
void q1d_solve_area_beg_pump(const pump_i& pi, const pump_c& pc, const hydraulicsetup::ValueView& ls_flow_values,
                             const hydraulicsetup::ValueView& ls_dz_hw, const hydraulicsetup::ValueView& ls_dz_tw);
void q1d_solve_area_beg_ib(solverregion1d::SolverRegion1D& region, int32_t ibc,
                           const hydraulicsetup::ValueView& fmrc_flow_values,
                           const hydraulicsetup::ValueView& fmrc_dz_hw, const hydraulicsetup::ValueView& fmrc_dz_tw);

// The run driver saved (keep) or restored (repeat) its whole-step state: the part of it the
// finite-volume step record st keeps.
void q1d_solve_keep_step(q1d_step_state& st);
void q1d_solve_repeat_step(q1d_step_state& st);

}  // namespace wep
