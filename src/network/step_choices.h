// Choices a row makes once a time step and holds through the step's iterations, one per index
// (a reach, a segment's node), each with the step it was made for.
//
//   step_choice_of(table, i)          the choice of index i (1-based), the table grown to hold it
//   is_new_step_choice(c, step_end)   whether choice c is to be made anew: at the step's first
//                                     iteration (a step solved again decides again) or in a step
//                                     it was not made for; then c is stamped with the step
//                                     (is_new_choice on the choice's stamp)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "network/network_rows_context.h"

namespace wep {

struct step_choice {
    double step = -1.0e300;
    bool is_on = false;
};

inline step_choice& step_choice_of(std::vector<step_choice>& table, int32_t i) {
    if (static_cast<int32_t>(table.size()) < i) table.resize(static_cast<std::size_t>(i));
    return table[static_cast<std::size_t>(i - 1)];
}

inline bool is_new_step_choice(step_choice& c, double step_end) { return is_new_choice(c.step, step_end); }

}  // namespace wep
