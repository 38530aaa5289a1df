// A user table of the operation rules built from its points, for the tests of the look-ups
// and of the gate tables that use them.
//
//   rule_table(x, y, rows)   first-variable points x, second-variable points y (none: a
//                            one-variable table), rows(j): the values of column j at x
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "state/rules.h"

namespace wep::test {

inline table_var rule_table(std::initializer_list<float> x, std::initializer_list<float> y,
                            std::initializer_list<std::initializer_list<float>> rows) {
    table_var t;
    t.num_x = static_cast<int32_t>(x.size());
    t.num_y = static_cast<int32_t>(std::max<std::size_t>(1, y.size()));
    t.num_z = 1;
    t.val_a.allocate(t.num_x, t.num_y, 1);
    t.x_a.allocate(t.num_x);
    t.y_a.allocate(t.num_y);
    t.z_a.allocate(1);
    int i = 0;
    for (float v : x) t.x_a(++i) = v;
    i = 0;
    for (float v : y) t.y_a(++i) = v;
    int j = 0;
    for (auto row : rows) {
        ++j;
        i = 0;
        for (float v : row) t.val_a(++i, j, 1) = v;
    }
    return t;
}

}  // namespace wep::test
