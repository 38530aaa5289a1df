// User tables of the operation rules.
//
//   r_table_get(key, out, c)     c <= 1: one value at (key.in1, key.in2) of table key.table_pt
//                                into out(1), by the look-up option of the key; c >= 2: one
//                                value per second-argument column (up to c), linear in x
//   r_table_get_one(t, x, y, option)   the one-value look-up on table t (option 1-4)
//
// Options: 1 linear interpolation (extrapolated along the end segments; bilinear and
// limited to the table range with two arguments), 2 nearer bracketing point (the lower one
// at equal distance), 3 last point at or below x, 4 first point at or above x.
// Module data read: mod_data::table_var_a. The one-argument search position is kept
// between calls (services' table search hint).
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "state/rules.h"

namespace wep {

float r_table_get_one(const table_var& t, float x, float y, int option);
void r_table_get_mul(const table_var& t, float x, Fixed1<float, 20>& out, int c);
void r_table_get(table_key& key, Fixed1<float, 20>& out, int c);
// Option 1-4 of a look-up record's four switches (the first set; 1 when none).
int table_option(const Fixed1<bool, 4>& is_interp);

}  // namespace wep
