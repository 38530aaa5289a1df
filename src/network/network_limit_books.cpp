#include "network/network_limit_books.h"

#include "core/state_reset.h"

namespace wep {
namespace {

// Whether every step since the simulation window began ended at the iteration limit and owed
// its rows' residual: the starting transient's run of such steps.
bool is_first_limit_run = false;
WEP_KEEP_INITIAL(is_first_limit_run);

}  // namespace

// In a network a step at the limit that follows an unconverged one carries that step's residual
// in its rows already: owing its own as well upset the steps after it (a split's branch whose
// flow fell: steps at the limit 3 -> 19, each owing more than the one before). After a solved
// state the residual is the step's own, water the balance would lose or make (the starting
// transient of a split whose branches' starting flows did not share the water as their heads
// do, 0.3-0.6 % of what entered lost in the first steps; a flood's step at the limit, 0.1-0.6 %).
bool network_limit_owes(bool is_first, bool was_converged) {
    return is_first || was_converged || is_first_limit_run;
}

void network_limit_step_end(bool is_first, bool owed) { is_first_limit_run = owed && (is_first || is_first_limit_run); }

// At the first step the stages start from the steady starting profile, a solved state: what
// flowed into a reach's segments beyond the change of the water the accounting counts in them
// is the step's residual, whatever stored it (a branch whose head the starting transient wetted
// over a front lost 0.2-0.3 % of what entered). Later, a reach whose points crossed elevations
// carried such a residual into a river's flood (steps at the limit 2 -> 36).
bool first_step_reach_owes(bool is_first) { return is_first; }

}  // namespace wep
