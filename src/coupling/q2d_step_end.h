// What a 2D area keeps of each 2D step: results in single precision, flows through its
// boundary lines with the volume accounting, the step's diagnostics and the running
// extremes; and the face bed shear with its maximum.
//
//   q2d_solve_area_end(dt, r, a, st, hydros, links, s, eng)   after the engine's step, in
//       this order: (wet area) internal-flow results, the engine's post-processing, face
//       velocities of the flow-hydrograph faces for the next step, cell water surfaces,
//       instability check, depths and face velocities, Laplacians, face flows, Courant
//       numbers, convergence status and iterations, water-surface extremes; (every area)
//       lateral structures; unless "SKIP_OUTPUT": boundary lines, reach ends and
//       hydrograph lines with their volumes; (wet area) face water surfaces and net cell
//       flows ("HDF_EXTRA"), face-point velocities, face-velocity extremes
//   q2d_step_instability(a, st, num_cell)   first non-finite cell water surface of the run:
//       mark the run unstable at the step begin and tell the host once
//   q2d_step_courant(dt, r, st, s, eng)     Courant numbers by face travel time and/or cell
//       residence time, with the step's largest and the running per-face/per-cell maxima
//   q2d_step_convergence(r, a, st)          conv_status, worst error of the time step (run-wide
//       record in mod_q2d), per-cell count of steps ended at or beyond the tolerance, iterations
//   q2d_step_ws_extremes(st), q2d_step_vel_extremes(st)   running extremes (outside warm-up)
//   q2d_solve_shear(r, st, s, eng)          face bed shear of a wet area and its signed
//       maximum by magnitude (also during warm-up); nothing with the shear output off, nor
//       while the area shows the shear a restart file gave it (is_shear_suppressed, until
//       the area's next step)
//   q2d_face_shear_now(r, st, s, eng, shear)   that shear alone, into shear (false: none)
//   q2d_area_line_results(r, a, st, hydros)  the boundary lines' flows and water surfaces and
//       their faces' results from the boundary-cell flows the area holds, as the end of a
//       step leaves them but with no volume (the first result row of a run continued from
//       a restart file)
//
// Fields of q2d_area_state read by the result output: cell_ws_max_a/_time_a,
// cell_ws_min_a/_time_a, face_vel_max_a/_time_a, face_vel_min_a/_time_a,
// face_courant_max_a/_time_a, cell_courant_max_a/_time_a, face_shear_max_a/_time_a,
// cell_max_iter_count_a, conv_status.
// Line volumes are kept in work1 of each line record (cumulative net volume into the
// area through the line, ft^3).
// Module data: mod_time (step begin and end, date of the begin), mod_misc (instability
// mark), mod_q2d (worst error and iterations), the message buffer; custom flag
// "SKIP_OUTPUT" (89). The first-instability switch is run-wide.
// Signs: engine boundary-cell flows positive out of the area; int_flow_a and
// cell_net_flow_a positive into it. Units: ft, s, ft^3/s, ft^3; times of extremes in days.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "coupling/q2d_engine_step.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"
#include "state/unsteady_series.h"

namespace wep {

void q2d_solve_area_end(double dt, solverregion2d::SolverRegion2D& r, q2d_area& a, q2d_area_state& st,
                        Array1<hydro>& hydros, q2d_links& links, const q2d_run_settings& s, q2d_engine_step& eng);

void q2d_step_instability(const q2d_area& a, const q2d_area_state& st, int32_t num_cell);
void q2d_step_courant(double dt, solverregion2d::SolverRegion2D& r, q2d_area_state& st, const q2d_run_settings& s,
                      const q2d_engine_step& eng);
void q2d_step_convergence(const solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st);
void q2d_step_ws_extremes(q2d_area_state& st);
// The parts of those two that the step's end runs inside its own loop over the cells: whether
// the run has not yet reported an instability, the report itself (the run marked unstable at
// the step begin, the host told once), the cells the extremes cover, the time they record
// (days), and one cell's extremes.
bool q2d_step_instability_pending();
// The report names the first cell whose surface failed (cell >= 1) and, given the area's
// region and links, where it lies and what fed it.
void q2d_step_report_instability(const q2d_area& a, const solverregion2d::SolverRegion2D* r = nullptr,
                                 const q2d_links* links = nullptr, long cell = 0);
// The lines a report gives of cell c (>= 1; none below): where it lies, with said (what befell
// its water surface, a sentence), and the cause the step's values show: the end of a reach
// joined to the area whose faces hold it, else the face around it whose velocity is not a
// number or is the largest.
std::vector<std::string> q2d_cell_cause_lines(const q2d_area& a, const solverregion2d::SolverRegion2D* r,
                                              const q2d_links* links, long c, const std::string& said);
long q2d_step_ws_extremes_count(const q2d_area_state& st);
float q2d_step_extremes_time();
inline void q2d_step_ws_extremes_cell(q2d_area_state& st, long i, float t) {
    const float w = st.cell_ws_a(i);
    if (w > st.cell_ws_max_a(i)) {
        st.cell_ws_max_a(i) = w;
        st.cell_ws_max_time_a(i) = t;
    }
    if (w < st.cell_ws_min_a(i)) {
        st.cell_ws_min_a(i) = w;
        st.cell_ws_min_time_a(i) = t;
    }
}
void q2d_step_vel_extremes(q2d_area_state& st);
void q2d_solve_shear(solverregion2d::SolverRegion2D& r, q2d_area_state& st, const q2d_run_settings& s,
                     q2d_engine_step& eng);
bool q2d_face_shear_now(solverregion2d::SolverRegion2D& r, const q2d_area_state& st, const q2d_run_settings& s,
                        q2d_engine_step& eng, Array1<double>& shear);
void q2d_area_line_results(const solverregion2d::SolverRegion2D& r, q2d_area& a, q2d_area_state& st,
                           const Array1<hydro>& hydros);

}  // namespace wep
