// Boundary values of a 2D area at the start of each 2D step of the time loop.
//
//   q2d_solve_area_beg(dt, r, a, st, hydros, links, s, slices, fraction, clock)
//       clears the flow values, keeps the cells' minimum water surfaces (outside warm-up),
//       rains on every real cell (outside warm-up), then adds the lateral structures, pump
//       stations, normal-depth slopes, reach ends and flow and stage hydrographs, with the
//       volume of each into the area's accounting; marks the area wet when water arrives
//   q2d_solve_area_beg_pump(a, st, links, int_flow)
//       pump flows (mod_pump::pump_c_a by station) as internal-flow values of the stations of
//       links.pumps with an end in the area: taken out of the intake cell, put into the
//       outlet cell (which marks the area wet); only positive flows
//   q2d_solve_area_beg_reach(a, st, dt, r, links, s, slices, lists)
//       an upstream reach end gives its linked cells the theta-weighted 1D stage (blended
//       with the warm-up base stage during a ramped warm-up); a downstream end spreads its
//       theta-weighted 1D flow over the cells along its line, slice by slice of its cross
//       section, and counts its volume as reach inflow or outflow
//   q2d_slice_stations(ls, rs, line_sta, nl)   the slice stations of a reach end: the section
//       ends and the line stations strictly between them (0.001 ft apart from the ends), at
//       most nl line stations examined
//   q2d_slice_cells(ls, rs, line_sta, nl, num_slice, num_link)   the line interval that
//       receives each slice: the interval holding ls, the next ones in order, the interval
//       holding rs for the last slice (clamped to the line's intervals)
//   q2d_slice_split(slices, node, ws, q, line_sta, num_link)   a reach end's section split at
//       the line's stations: the share and velocity of each slice at ws (an undefined share
//       counts 0, with velocity 0) and the line interval that receives each slice
//   q2d_slice_add(f, q, link_cell, r, is_vel_off, v, q_slice, vel_slice)   adds the slices of
//       f as inflow q x share to the cells of their intervals: flow-and-velocity values (the
//       velocity of the slice, negated), or external flow values with "1D_Q2D_VEL_OFF";
//       optionally keeps each interval's flow and velocity
//
// The lists follow the solver's sign rule: a flow value is positive out of the area (an
// inflow is stored negated, and its velocity too). Hydrograph values at a 2D step ending
// at part f of the 1D step are f x end + (1 - f) x begin.
// A single slice gives the flow once, to the interval holding the section's left end.
// Module data read: mod_time (step begin, warm-up blend), mod_ccomp (z, dz, q, dq),
// mod_tepo::node2ics, c_job_cont.theta, mod_pump::pump_c_a; written: mod_q2d::is_q2d_wet.
// Units: ft, s, ft^3/s; volumes ft^3; times of minima in days.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "coupling/q2d_engine_step.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"
#include "state/unsteady_series.h"

namespace wep {

struct step_clock;

// The value lists of a region for one step; a kind without cells has an empty view.
struct q2d_step_lists {
    hydraulicsetup::ValueView ext_flow, int_flow, stage, qv_flow, qv_vel;
};
q2d_step_lists q2d_step_lists_of(solverregion2d::SolverRegion2D& r);
// The same with the flow values at 0 (stages and slopes keep what they held) and, with
// flow-and-velocity cells, the lateral face work arrays of the area cleared.
q2d_step_lists q2d_step_lists_cleared(solverregion2d::SolverRegion2D& r, q2d_area_state& st);

// A cell's position in the value lists (0: none); whether a position lies in a list; a value
// added to or set at a position (a position outside the list takes nothing); an area marked
// wet (also run-wide).
int32_t q2d_cell_pos(const solverregion2d::SolverRegion2D& r, int32_t cell);
inline bool q2d_in_list(const hydraulicsetup::ValueView& v, int32_t pos) { return pos >= 1 && pos <= v.size(); }
inline void q2d_list_add(const hydraulicsetup::ValueView& v, int32_t pos, double dv) {
    if (q2d_in_list(v, pos)) v(pos) += dv;
}
inline void q2d_list_set(const hydraulicsetup::ValueView& v, int32_t pos, double val) {
    if (q2d_in_list(v, pos)) v(pos) = val;
}
void q2d_mark_wet(q2d_area_state& st);

// Flow q of a flow hydrograph spread over its line's cells by their shares: an internal line
// into the internal-flow list, another into the flow-and-velocity lists with its velocities.
// The line keeps each cell's share; an internal line's shares only with is_internal_kept.
void q2d_line_flow_to_cells(const solverregion2d::SolverRegion2D& r, const hydro& h, q2d_bc_flow& l, float q,
                            const q2d_step_lists& v, bool is_internal_kept);

void q2d_solve_area_beg(double dt, solverregion2d::SolverRegion2D& r, q2d_area& a, q2d_area_state& st,
                        Array1<hydro>& hydros, q2d_links& links, const q2d_run_settings& s,
                        const q2d_section_slices& slices, float fraction, const step_clock& clock);
void q2d_solve_area_beg_pump(const q2d_area& a, q2d_area_state& st, const q2d_links& links,
                             hydraulicsetup::ValueView int_flow, const solverregion2d::SolverRegion2D& r);
void q2d_solve_area_beg_reach(q2d_area& a, q2d_area_state& st, double dt, solverregion2d::SolverRegion2D& r,
                              q2d_links& links, const q2d_run_settings& s, const q2d_section_slices& slices,
                              const q2d_step_lists& v);

std::vector<float> q2d_slice_stations(float ls, float rs, const std::vector<float>& line_sta, int32_t nl);
std::vector<int32_t> q2d_slice_cells(float ls, float rs, const std::vector<float>& line_sta, int32_t nl,
                                     int32_t num_slice, int32_t num_link);

struct q2d_slice_flow {
    std::vector<float> frac, vel;    // per slice: share of the flow, mean velocity (ft/s)
    std::vector<int32_t> interval;   // per slice: the line interval (1-based) that receives it
};
q2d_slice_flow q2d_slice_split(const q2d_section_slices& slices, int32_t node, float ws, float q,
                               const std::vector<float>& line_sta, int32_t num_link);
void q2d_slice_add(const q2d_slice_flow& f, float q, const std::vector<int32_t>& link_cell,
                   const solverregion2d::SolverRegion2D& r, bool is_vel_off, const q2d_step_lists& v,
                   std::vector<float>* q_slice = nullptr, std::vector<float>* vel_slice = nullptr);

}  // namespace wep
