// Totals of one evaluation of a lateral structure and the limits put on them.
//
//   lw_q_sum_rule_check   the rule set's limits on the gate-group flows, the total gate flow,
//                         the weir flow and the total flow, and its added flow; when anything
//                         changed, the segment flows are rebuilt to sum to the limited total
//   lw_q_sum              the structure total, the weir total and, per headwater and tailwater
//                         cell, the flow leaving it with its derivatives and area: blocked
//                         segments silenced, rule limits applied, 2D cell limits applied, flow
//                         split recorded
//   lw_q_sum_cell_max     one side's 2D cell limits: the segments of an overdrawn cell scaled
//                         to its maximum, then every cell sum rebuilt
//   lw_q_sum_cell_vol     one side's 2D cells' water: the segments that draw from a cell more
//                         than can reach it within the step (c.dt_vol) scaled to that, their
//                         derivatives 0 (the caller rebuilds the cell sums); the cell flows
//                         before that are kept (c.hw_draw.q_want, c.tw_draw.q_want)
//   lw_q_sum_scale        the whole evaluation scaled by r (0 <= r < 1): every segment, component,
//                         barrel and gate flow, the totals and the cell sums; no derivatives (a
//                         flow held at a limit that does not move with the stages)
//
// Names of the rule set (state/rules.h) as these limits read them: total flow q_set/q_max/q_min
// = lw_q_total_fixed/lw_q_max/lw_q_min, added flow = lw_q_additional, total gate flow
// set/max/min = lw_q_gate_total/_max/_min, weir flow set/max/min = lw_q_weir/_max/_min,
// gate group g set/max/min = gate_group_rule(g).q_gate/q_gate_max/q_gate_min, the rule set's
// gate switch = has_gates. Flows above 1e38 count as 0. Units: cfs.
#pragma once

#include "state/rules.h"
#include "structures/lateral_records.h"

namespace wep {

// is_gate: the structure has gate groups (their results are lo.gate_o).
void lw_q_sum_rule_check(const lw_layout& l, bool is_gate, lw_calc& c, lw_out& lo, const rule_con& rc);

// rule: the structure's rule set, or null when it has none.
void lw_q_sum(const lw_layout& l, lw_calc& c, lw_out& lo, bool is_gate, const rule_con* rule);

void lw_q_sum_cell_max(const lw_layout& l, lw_calc& c, float& q_total, float& q_weir, bool is_hw);

// Returns whether a segment was scaled.
bool lw_q_sum_cell_vol(const lw_layout& l, lw_calc& c, bool is_hw);
// Which of the stations' derivatives lw_q_sum_scale scales with the flows (the others it clears).
enum class lw_slopes_kept { none, headwater, tailwater, both };
void lw_q_sum_scale(const lw_layout& l, lw_calc& c, lw_out& lo, float r, lw_slopes_kept kept = lw_slopes_kept::none);

}  // namespace wep
