// The 1D/2D redo check of lateral structures joined to 2D areas: after every solve of a step
// with redo on, the flow each structure was assumed to carry is compared with the flow the
// water surfaces on both sides give now; a disagreement beyond the flow tolerances clears
// the convergence, is recorded as the largest flow error when it weighs most, and sets the
// values the next redo pass assumes (face flows, or water surfaces along the structure).
//
//   redo_lw                  what the check reads and writes of one lateral structure
//   redo_lw_eval             the recomputation from the solution as it now stands: water
//                            surfaces along a structure, then its total flow for them
//   us_flow_redo_lw_check(lws, area_lats, eval, redo_pass, is_off)   the check over every 2D area k
//       (area_lats[k-1]: its lateral-structure connections in list order, numbers into lws)
//       after redo pass redo_pass (0: the first comparison), by which the tailwater steps go
//   us_flow_redo_lw_run(run, env, clock)   the check over the run's lateral structures joined to
//       its 2D areas, with the step length and redo pass of the solve's clock. Stage form (face by face): the flows the river gave up in the step
//       against those the area took (q2d_lateral_stage.h), and afterwards the volumes the
//       river gives up when the step is solved again, the relaxed ones when the check moved
//       them, else what the area took. Flow form: each structure's record filled from its working records and
//       the history kept at the end of the 2D solves; the recomputation takes the surfaces along
//       a copy of the working records from the solution as it now stands and evaluates the
//       copy once; new assumed surfaces go into the working records' section values of the 2D
//       sides, from which the structure's lines and station values are derived again (the next
//       redo pass's 1D solve takes them)
//   us_flow_redo_lw_keep(n, u, is_tw)   at the end of a 2D solve of a run with redo: before
//       structure n's tailwater side is refreshed from the cells, the tailwater values the
//       step was solved with become the latest pass's (the latest move to the pass before);
//       after its headwater side is refreshed (is_tw false), the headwater values become the
//       reference values
//
// Module data: mod_redo (tolerances, convergence, largest flow error),
// mod_time::is_ratio_warmup_flow; mod_redo_lw::lat_a (the redo records of the run's lateral
// structures, structure k at k - 1); mod_lw_un::rec_a (the structures' working records). Units: ft, ft^3/s; reals single precision.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "structures/lateral_records.h"

namespace wep {

// The values along a 2D headwater side that the area's stage refresh sets (ft).
struct redo_lw_hw_side {
    std::vector<float> xs_head, xs_ws;  // per headwater station: head value and water surface
    std::vector<float> sta;             // per station of the structure
    std::vector<float> cell;            // per headwater segment: its cell's water surface
    lw_flags is_bad;                    // per headwater segment: left out (a dry cell)
};

// The stage form's passes of one step on either side of the balance (the given flow at which
// the area takes what the river gives): the face flows of the latest pass that gave too little
// (low) and of the latest that gave too much (high), with their differences (taken less given,
// ft^3/s).
struct redo_lw_bracket {
    double t_beg = -1.0e30;             // start of the step the passes belong to (h)
    bool is_low = false, is_high = false;
    std::vector<float> q_low, q_high;
    float d_low = 0.0f, d_high = 0.0f;
    float took_high = 0.0f;             // what the area took in the high pass (ft^3/s)
    bool is_high_odd = false;           // the high pass is one whose take does not fall with its flow
    float q_first = 0.0f, took_first = 0.0f;  // the step's first solve: its given flow and take
    int last_side = 0;                  // side of the latest pass (1 low, -1 high, 0 none)
    bool is_final = false;              // the next pass repeats the kept side: it ends the step
};

struct redo_lw {
    int32_t num = 0;                    // structure number
    bool is_work = false;               // the working copy of a recomputation
    int32_t node = 0;                   // node number of the structure
    int32_t nqd_hw = 0, nqd_tw = 0;     // 2D areas on the headwater and tailwater side
    bool is_q2d_internal = false;       // both sides in one 2D area
    bool is_face_flow = false;          // flow exchanged with the area face by face
    bool is_hw_q2d = false, is_tw_q2d = false;
    bool is_hw_reach = false;           // headwater stations on river cross sections
    std::vector<float> q_face_assumed;  // per face (segment between headwater stations)
    std::vector<float> q_face_computed;
    bool is_face_relaxed = false;       // the last face-flow check moved the assumed face flows
    redo_lw_bracket face_bracket;       // the step's passes on either side of the balance
    float q_total = 0.0f;               // total flow of the latest evaluation
    float q_diff = 0.0f, q_diff_prev = 0.0f;  // latest and previous flow difference
    std::vector<float> ws_tw;           // tailwater values, one per tailwater station
    std::vector<float> ws_tw_last, ws_tw_prev;  // of the latest pass and the pass before
    std::vector<float> ws_hw;           // headwater values, one per headwater station
    std::vector<float> ws_hw_ref;       // reference headwater values (end of the last 2D solve)
    redo_lw_hw_side hw_solved;          // the 2D headwater values the last 2D solve was made with,
                                        // kept when that solve capped the headwater cells
};

struct redo_lw_eval {
    std::function<void(redo_lw&)> get_wsel;    // surfaces along the structure into the record
    std::function<void(redo_lw&)> total_flow;  // total flow for them into q_total
};

void us_flow_redo_lw_check(std::vector<redo_lw>& lws, const std::vector<std::vector<int32_t>>& area_lats,
                           const redo_lw_eval& eval, int32_t redo_pass, bool is_off);

struct q2d_run;
struct step_clock;
struct lw_un_rec;
struct iw_un_env;

namespace mod_redo_lw {
extern std::vector<redo_lw> lat_a;
}  // namespace mod_redo_lw

void us_flow_redo_lw_run(const q2d_run& run, const iw_un_env& env, const step_clock& clock);
void us_flow_redo_lw_keep(int32_t n, const lw_un_rec& u, bool is_tw);
void us_flow_redo_lw_keep_solved(int32_t n, redo_lw_hw_side side);
redo_lw_hw_side redo_lw_hw_side_of(const lw_calc& c);

}  // namespace wep
