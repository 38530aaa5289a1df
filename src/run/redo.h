// One time step of a run with 1D/2D redo: the step is solved once, its 1D/2D connections are
// compared and, while they disagree, the step is put back to the state saved at the end of
// the previous step and solved again with new assumed connection values, up to the plan's
// iteration limit ("1D2D MaxIter"), whose reaching is reported to the host.
//
//   redo_ops                 the solves and comparisons a redo step calls; redo_ops_run(step)
//                            gives the run's own (tests put fakes in their place)
//   us_flow_redo(step, bc_data, rec, ops)   the whole step: begin, first solve, the redo loop
//                            (at the run's first step only after a 2D cell was overdrawn), output, save, clock advance;
//                            clears bc_data at the end of the simulation window
//   us_flow_redo_loop(step, first, ops)   first comparison, then the passes when it failed (the
//                            pass at the limit, kept whatever it gives, marked as the last:
//                            the step's abort test judges it), the hour of day put back and the
//                            redo switches cleared
//   us_flow_redo_solve(run_ops, net, fv, rec, first, ops, areas, now)   one solve of the step:
//                            series at the step end, the step's clock into now, 1D and/or 2D
//                            (during a pass only those the comparison asked for), step results
//   redo_state               what the redo step keeps from one step to the next
//   us_flow_redo_save(areas) the finished step into save slot 1, and each 2D area's water
//                            surfaces (and face velocities of shallow-water areas) into its
//                            start-of-step copies
//   us_flow_redo_save_start(redo, areas)   before the run's first step, with the redo on and 2D areas:
//                            the state into save slot 1 as us_flow_redo_save does, so that
//                            a first step whose structures overdrew a 2D cell can be solved
//                            again (a first step is compared only then)
//   us_flow_redo_slice_reset(areas)   the step's volume-check requests, the 2D restart and the lateral
//                                structures' cell caps off
//   redo_limit_lines(is_heading_due)   the host lines of the iteration-limit report of the
//                            latest pass (with the report heading when it is due)
//
// areas: the run's 2D areas (coupling/q2d_run.h; step_state::areas), nullptr in a plan
// without them.
// Module data: mod_redo (coupling/q2d_redo.h), mod_time and c_job_cont (clock and date),
// save slot 1 (mod_tss), mod_data (units, nodes, 2D switch), mod_misc (first step, totals).
// Units: ft, ft^3/s internally; the report shows the plan's units.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "coupling/q2d_redo.h"
#include "run/time_step.h"

namespace wep {

struct q1d_step_state;

// network_work, q2d_run, run_ops and step_state are declared with the step
// (run/time_step.h).

// What the redo step keeps from one step to the next (step_state::redo).
struct redo_state {
    bool is_heading_due = true;       // the iteration-limit report heading is written once per run
    bool is_start_saved = false;      // slot 1 holds the state before the run's first step
    double start_delta = 0.0;         // the step length (h) the clock then held
    iter_record pass;                 // the passes' own iteration bookkeeping
    float t_last = 0.0f;              // the time of the last results the step's first solve was given (h)
    std::vector<redo_reach> reaches;  // redo state of the reach ends joined to 2D areas
};

struct redo_ops {
    std::function<void(iter_record& rec, bool first, const step_clock& clock)> solve_1d;  // the 1D Newton iterations
    std::function<void(float& tlast, const step_clock& clock)> solve_2d;  // all 2D areas over the step
    std::function<void()> check;        // comparison after the first solve
    std::function<void()> iter_beg;     // start of a pass (volume totals back to the step start)
    std::function<void()> iter_check;   // comparison after a pass
};
// The run's own: the network solver through the step's ops, the 2D solve and the
// comparisons over the step's 2D areas and redo state (the step must outlive the table).
redo_ops redo_ops_run(step_state& step);

void us_flow_redo(step_state& step, bool& bc_data, iter_record& rec, const redo_ops& ops);
void us_flow_redo_loop(step_state& step, bool first, const redo_ops& ops);
void us_flow_redo_solve(const run_ops& run, network_work& net, const q1d_step_state& fv, iter_record& rec, bool& first,
                        const redo_ops& ops, const q2d_run* areas, step_clock& now);
void us_flow_redo_save(q2d_run* areas, q1d_step_state& fv);
void us_flow_redo_save_start(redo_state& redo, q2d_run* areas, q1d_step_state& fv);
void us_flow_redo_slice_reset(q2d_run* areas);
std::vector<std::string> redo_limit_lines(bool is_heading_due);

}  // namespace wep
