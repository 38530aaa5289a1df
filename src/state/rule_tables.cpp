// User tables of the operation rules: one value by interpolation or a chosen table point,
// or one value per column of the second argument.
#include "state/rule_tables.h"

#include <algorithm>

#include "core/state_reset.h"
#include "services/array_tables.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

namespace {
int search_hint = 1;  // one-argument search position, shared by all look-ups
}  // namespace

int table_option(const Fixed1<bool, 4>& is_interp) {
    for (int k = 1; k <= 4; ++k)
        if (is_interp(k)) return k;
    return 1;
}

float r_table_get_one(const table_var& t, float x, float y, int option) {
    const bool interp = option == 1, nearest = option == 2, reverse = option == 3;
    float out = 0.0f;
    if (t.num_y < 2) {
        aray(&t.x_a(1), &t.val_a(1, 1, 1), t.num_x, x, interp, nearest, reverse, false, search_hint, out);
    } else {
        aray_2d(&t.val_a(1, 1, 1), &t.x_a(1), &t.y_a(1), t.num_x, t.num_y, x, y, interp, nearest, reverse, false, out);
    }
    return out;
}

void r_table_get_mul(const table_var& t, float x, Fixed1<float, 20>& out, int c) {
    int i = 1;
    bool exact = false;
    findct(&t.x_a(1), t.num_x, x, i, exact);
    const int k = std::min({t.num_y, c, 20});
    if (t.num_x < 2) {
        for (int j = 1; j <= k; ++j) out(j) = t.val_a(1, j, 1);
        return;
    }
    if (exact) {
        for (int j = 1; j <= k; ++j) out(j) = t.val_a(std::clamp(i, 1, t.num_x), j, 1);
        return;
    }
    i = std::clamp(i, 2, t.num_x);
    for (int j = 1; j <= k; ++j)
        intrpt(t.x_a(i - 1), t.x_a(i), x, t.val_a(i - 1, j, 1), t.val_a(i, j, 1), out(j));
}

void r_table_get(table_key& key, Fixed1<float, 20>& out, int c) {
    if (key.table_pt < 1 || key.table_pt > mod_data::table_var_a.ubound()) return;
    const table_var& t = mod_data::table_var_a(key.table_pt);
    if (c <= 1) {
        Fixed1<bool, 4> opt{};
        opt(1) = key.w5(1) == 0 && key.w5(2) == 0 && key.w5(3) == 0;
        for (int k = 1; k <= 3; ++k) opt(k + 1) = key.w5(k) != 0;
        out(1) = r_table_get_one(t, key.in1, key.in2, table_option(opt));
    } else {
        r_table_get_mul(t, key.in1, out, c);
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(search_hint);
}  // namespace wep
