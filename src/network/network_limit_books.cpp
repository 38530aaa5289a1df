#include "network/network_limit_books.h"

#include "core/state_reset.h"

namespace wep {
namespace {

// Whether every step since the simulation window began ended at the iteration limit and owed
// its rows' residual: the starting transient's run of such steps.
bool is_first_limit_run = false;
WEP_KEEP_INITIAL(is_first_limit_run);

}  // namespace

// In a network a step at the limit starts from a solved state at the simulation window's first
// step (the steady starting profile) or goes on from the first step's run of such steps: its
// residual is the starting transient's, water the balance would lose or make (a split whose
// branches' starting flows did not share the water as their heads do: 0.36-0.56 % of what
// entered lost in the first steps). After a converged step later on, owing it upset the steps
// after it (a front returning at a split ran back up the reach above it, -1.3 cfs; a river's
// dry section between wet ones stayed dry for 8 steps), and a step at the limit that follows an
// unconverged one carries that step's residual in its rows already (a split's branch whose
// flow fell: steps at the limit 3 -> 19, each owing more than the one before).
bool network_limit_owes(bool is_first) { return is_first || is_first_limit_run; }

void network_limit_step_end(bool is_first, bool owed) { is_first_limit_run = owed && (is_first || is_first_limit_run); }

// At the first step the stages start from the steady starting profile, a solved state: what
// flowed into a reach's segments beyond the change of the water the accounting counts in them
// is the step's residual, whatever stored it (a branch whose head the starting transient wetted
// over a front lost 0.2-0.3 % of what entered). Later in a network, whose junction rows the
// step leaves unmet as well, such a reach owes nothing (network_limit_owes). In a plan of one reach (or whose 2D areas meet its reaches at reach ends alone), whose steps
// at the limit owe from a converged step on and through their runs, such a reach owes too:
// without it a starting transient lost what its steps at the limit left unstored where a head
// over a steep stretch was drawn down (0.26 af of 111) and its run broke, the next steps owing
// nothing (0.13 af more), and a front entering a drained reach as the inflow returned made
// 0.2-1.2 % of what entered.
bool first_step_reach_owes(bool is_first, bool is_single_books) { return is_first || is_single_books; }

}  // namespace wep
