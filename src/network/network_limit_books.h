// The steps of a network of reaches (more than one, joined at junctions) that end at the
// iteration limit and still owe their rows' residual to the next step, as the single reach's
// steps at the limit do (storage_owed_at_step_end, network_segment_rows.cpp).
//
//   network_limit_owes(is_first)       whether such a step owes: it is the simulation window's
//                                      first step, which starts from the steady starting profile,
//                                      or it goes on from a run of steps at the limit that began
//                                      there and owed
//   network_limit_step_end(is_first, owed)      records whether the step that ends now owed at
//                                      the limit, for the next step's choice
//   first_step_reach_owes(is_first, is_single_books)
//                                      whether a reach whose storage left its linearised rows
//                                      (a point crossed an elevation of its table or stood ahead
//                                      of a wetting front) owes too: at the first step, and at
//                                      every such step of a plan of one reach (is_single_books)
//
// Module data: whether the steps since the window began all ended at the limit and owed
// (kept from step to step, reset with the run's state).
#pragma once

namespace wep {

bool network_limit_owes(bool is_first);
void network_limit_step_end(bool is_first, bool owed);
bool first_step_reach_owes(bool is_first, bool is_single_books);

}  // namespace wep
