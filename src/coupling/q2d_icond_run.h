// The initial-conditions (ramp-up) run of the 2D areas: before the simulation, an area
// with a ramp-up period is stepped on its own while its boundary values are brought up
// from their starting state to their values at the simulation start. It runs inside the
// trials of the 1D initial conditions: an area that still lacks a 1D value of a joined
// reach waits for a later trial.
//
//   q2d_icond(multi, areas, states, env)     one trial over all areas: an area without a
//       period is done at once; a waiting or done area is skipped; else its label line and
//       its run
//   q2d_icond_area(p, rr, multi, n, a, states, env)   the run of area n over p seconds,
//       ramping the boundaries over the first rr seconds: waits (clears
//       mod_un_con::is_icond_all_done) while the inflow of a reach ending in the area or the
//       stage of a reach leaving it is unset, handing the single leaving reach a starting
//       flow; applies a leaving reach's stage to the starting surfaces once; then steps the
//       area with the warm-up step (split by its 2D time slices) with the lines "SIMTIME="
//       ((T - P)/3600 h as F13.4), "PROGRESS=" and "ITER2D= " (I3) at every step; copies
//       the final state to the area's results, lines and reach ends; marks the area done
//   q2d_icond_area_beg(dt, r, a, st, ratio, env)   boundary values of one ramp-up step:
//       flows cleared; normal-depth slopes; reach ends; structures between the area and a
//       storage area; structures inside the area; flow hydrographs x ratio; stage
//       hydrographs from the lowest starting surface of their cells to their stage;
//       stages of stage-form structures. Marks the area wet when water arrives
//   q2d_icond_area_beg_reach(a, st, r, ratio, env, v)   an upstream reach end puts the
//       reach's 1D stage on its cells; a downstream end spreads ratio x its node's profile
//       flow over the cells along its line by the slices of its cross section, at the
//       conveyance-weighted water surface of the line's cells, raised to critical depth
//       when the section there is dry or fast (Froude number above 0.8); that water
//       surface becomes the reach's downstream stage
//   q2d_icond_area_beg_lat(lat, links, dt, clock, seg)   a structure joining the area to a storage
//       area (flow form): its evaluation for the ramp-up (time -9999 h, iteration 0, theta 1,
//       the sub-step dt) at the storage area's stage and the water surfaces of its side in
//       the area, giving the per-cell flows and flow areas of both sides (positive out of
//       that side's cells; openings with remote ends give theirs through the remote hook);
//       other structures give none. Flows are not ramped.
//   q2d_icond_lat_start(lat, links)   the start of such a structure (or one from a storage area)
//       for the ramp-up: its record completed for the time (md_lat_w_update) and started
//       (lw_beg_record); the storage area's initial water surface on its side of the structure
//       and as the area's stage (zsa, zsa_d_a; dzsa 0)
//   q2d_icond_ramp(t, rr, r, rp)            ramp ratio min(t/rr, 1) and its complement
//   q2d_icond_simtime_text(t, p), q2d_icond_iter_line(n)   the two host texts
//
// What the run keeps (q2d_icond_state, one per run, fresh before the first trial): done
// flags per area, the 1D values exchanged with each joined reach end (q2d_icond_reach),
// and the starting stage of each stage-hydrograph ramp.
// Lateral structures take part through q2d_icond_lat_hooks (the run sets start, side_wsel,
// side_flows and remote, through q2d_icond_lat_start, q2d_icond_area_beg_lat and
// q2d_remote_lat_beg; the others stay unset until their lateral-structure routines exist);
// reach-end cross sections through
// q2d_section_slices (share by slice) and q2d_icond_section (energy, Froude numbers,
// critical depth).
// Module data: mod_un_con::is_icond_all_done (cleared to wait), mod_q2d::is_q2d_wet (set),
// mod_data::node_a (q_prof of a reach given a starting flow), mod_v_q::q_nsec_a,
// mod_time::d_time_delta_warmup, custom "2D_INIT", the message buffer.
// Signs: value lists as the solver's (positive out of the area; inflow stored negated,
// with its velocity). Units: ft, s, ft^3/s; periods in seconds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "coupling/q2d_step_beg.h"
#include "coupling/q2d_engine_step.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"
#include "state/unsteady_series.h"

namespace wep {

struct step_clock;

// The 1D values of one reach for the ramp-up of the areas its ends are joined to.
struct q2d_icond_reach {
    float us_wsel_bc = q2d_unset;   // in: stage of the reach's first section from the 1D profile
    float us_wsel_2d = q2d_unset;   // that stage once applied to the area's starting surfaces
    float us_q_bc = q2d_unset;      // out: starting flow handed to the reach leaving the area
    float us_q_2d = q2d_unset;
    float ds_q_bc = q2d_unset;      // in: flow the reach delivers into the area, from the 1D profile
    float ds_wsel_bc = q2d_unset;   // out: stage for the reach's downstream boundary
    float q_prof_ic = 0.0f;         // out: the reach's flow for the steady initial profile
    bool is_q_prof_ic = false;
};

struct q2d_icond_state {
    std::vector<bool> done;                 // per area: no ramp-up, or ramp-up finished
    std::vector<q2d_icond_reach> reaches;   // by reach number - 1
    std::vector<float> stage_base;          // per hydrograph: starting stage of its ramp (unset until found)
    void start(int32_t num_area, int32_t num_reach, int32_t num_hydro) {
        done.assign(static_cast<std::size_t>(std::max(num_area, 0)), false);
        reaches.assign(static_cast<std::size_t>(std::max(num_reach, 0)), q2d_icond_reach{});
        stage_base.assign(static_cast<std::size_t>(std::max(num_hydro, 0)), q2d_unset);
    }
};

// Section of a reach's last node: energy and the Froude numbers of the whole section and of
// the main channel at ws for q (energy above 1e38 or NaN: not computed); and its critical
// water surface for q, with ws_start (below 1e38) offered as the starting value.
struct q2d_icond_section {
    std::function<void(int32_t node, float ws, float q, float& eg, float& froude_t, float& froude_m)> at;
    std::function<float(int32_t node, float q, float ws_start)> critical;
};
q2d_icond_section q2d_icond_section_from_model();

// Segment flows of a lateral structure for one ramp-up step (ft^3/s, positive out of the
// area) with the segment flow areas (ft^2), and which of its sides is a storage area.
struct q2d_lat_segments {
    bool is_hw_store = false;   // headwater side is a storage area (the area lies on the tailwater side)
    bool is_tw_store = false;   // tailwater side is a storage area
    bool is_remote = false;     // culvert, gate or outlet flows leave at remote cells
    std::vector<float> q_hw, q_tw, area_hw, area_tw;
};

struct q2d_icond_lat_hooks {
    using Region = solverregion2d::SolverRegion2D;
    // structure lat joining the area to a storage area: the water surfaces of its side in the
    // area from the area's current cells, before its flows
    std::function<void(int32_t lat, Region&, q2d_area&, q2d_area_state&)> side_wsel;
    // structure lat joining the area to a storage area: its sides, and its segment flows
    // from the area's current water surfaces
    std::function<void(int32_t lat, Region&, q2d_area&, double dt, q2d_lat_segments&)> side_flows;
    // structure lat inside the area: its segment flows
    std::function<void(int32_t lat, Region&, double dt, q2d_lat_segments&)> inside_flows;
    // remote outlet flows of structure lat into the internal-flow values
    std::function<void(int32_t lat, Region&, q2d_area_state&, hydraulicsetup::ValueView int_flow, bool is_hw,
                       bool is_tw)>
        remote;
    // stage values of a stage-form structure
    std::function<void(int32_t lat, Region&, q2d_area&, q2d_area_state&, hydraulicsetup::ValueView stage)> stage;
    // start state of a structure joining the area to a storage area, at that storage area's
    // initial water surface
    std::function<void(int32_t lat)> start;
    // a structure inside the area recomputed from the final water surfaces of the ramp-up
    std::function<void(int32_t lat, Region&, q2d_area&)> end;
};

// What the ramp-up of the areas works on besides the regions, plan records and area states.
struct q2d_icond_env {
    Array1<hydro>& hydros;
    q2d_links& links;
    q2d_icond_state& ic;
    const q2d_run_settings& s;
    const q2d_section_slices& slices;
    const q2d_icond_section& section;
    const q2d_icond_lat_hooks& lat;
    double dt_warmup_hours = 0.0;   // the run's warm-up time step (h)
    bool is_2d_init = false;        // custom "2D_INIT": every step starts from the sloped surface
};

void q2d_icond(solvermultiple2d::SolverMultiple2D& multi, Array1<q2d_area>& areas, Array1<q2d_area_state>& states,
               q2d_icond_env& env);
void q2d_icond_area(double p, double rr, solvermultiple2d::SolverMultiple2D& multi, int32_t n, q2d_area& a,
                    Array1<q2d_area_state>& states, q2d_icond_env& env);
void q2d_icond_area_beg(double dt, solverregion2d::SolverRegion2D& r, q2d_area& a, q2d_area_state& st, float ratio,
                        q2d_icond_env& env);
void q2d_icond_area_beg_reach(q2d_area& a, q2d_area_state& st, solverregion2d::SolverRegion2D& r, float ratio,
                              q2d_icond_env& env, const q2d_step_lists& v);

void q2d_icond_area_beg_lat(int32_t lat, const q2d_links& links, double dt, const step_clock& clock,
                            q2d_lat_segments& seg);
void q2d_icond_lat_start(int32_t lat, const q2d_links& links);

void q2d_icond_ramp(double t, double rr, float& ratio, float& ratio_p);
std::string q2d_icond_simtime_text(double t, double p);
std::string q2d_icond_iter_line(int32_t n);
// The cell inside the area behind face f of a line whose boundary cell is c (c itself when
// f is not a face of the region).
int32_t q2d_icond_inner_cell(const solverregion2d::SolverRegion2D& r, int32_t f, int32_t c);

}  // namespace wep
