// Gate openings of a gated structure as its record is loaded; see gate_start_openings.h.
#include "state/gate_start_openings.h"

#include <algorithm>

#include "core/markers.h"
#include "state/profile_results.h"
#include "state/rule_tables.h"

namespace wep {

namespace {

// The per-profile table entry (profile 1, column c) when it exists.
float* prof_open(int32_t c) {
    // The empty test comes first, so bounds are compared only on a table that holds data; a column
    // outside them, or a table without profile 1, gives null.
    auto& a = mod_profile::gate_open_prof_a;
    if (a.size() == 0 || c < a.lbound(2) || c > a.ubound(2) || a.lbound(1) > 1 || a.ubound(1) < 1) return nullptr;
    return &a(1, c);
}
const int32_t* prof_num(int32_t c) {
    const auto& a = mod_profile::gate_num_prof_a;
    if (a.size() == 0 || c < a.lbound(2) || c > a.ubound(2) || a.lbound(1) > 1 || a.ubound(1) < 1) return nullptr;
    return &a(1, c);
}

}  // namespace

gate_con* gate_con_of(int32_t pt) {
    auto& a = mod_un_data::gate_con_a;
    return pt >= a.lbound() && pt <= a.ubound() ? &a(pt) : nullptr;
}

// Opening and profile entry are stored before the open test, so a closed group records its 0 too,
// while its invert and num_open keep their earlier values.
bool gate_group_set(gate_i& g, float o) {
    g.opening = o;
    if (float* p = prof_open(g.gate_no)) *p = o;
    if (o > 0.0f || g.is_open_top) {
        g.is_open = true;
        // With top_elev 100 and an opening of 4 the invert becomes 96.
        if (g.is_overflow) g.invert = g.top_elev - o;
        if (const int32_t* n = prof_num(g.gate_no)) g.num_open = *n;
        return true;
    }
    g.is_open = false;
    return false;
}

void gate_table_openings(float m, table_key& key, int32_t n, Fixed1<float, gate_groups_max>& open) {
    // This changes the caller's key. Clearing all entries first means one the lookup does not fill
    // reads as opening 0.
    key.in1 = m;
    for (int k = 1; k <= gate_groups_max; ++k) open(k) = 0.0f;
    r_table_get(key, open, n);
}

float un_gate_open_start(bool is_gate_table, int32_t gate_table_con_pt, table_key& key, Fixed1<gate_i, gate_groups_max>& gates,
                         int32_t num_gate) {
    // The 3.4e38 marker lies above real elevations, so it starts the minimum and is also the
    // answer when no group is open.
    float elmin = undefined;
    const int32_t n = std::clamp(num_gate, 0, gate_groups_max);
    auto update = [&](gate_i& g, float o) {
        if (gate_group_set(g, o)) elmin = std::min(elmin, g.invert);
    };
    if (!is_gate_table) {
        for (int i = 1; i <= n; ++i) {
            gate_i& g = gates(i);
            const gate_con* con = g.gate_con_pt > 0 ? gate_con_of(g.gate_con_pt) : nullptr;
            // A group without a valid operation record is skipped, keeping its opening and open
            // state.
            if (con != nullptr) update(g, con->opening);
        }
        return elmin;
    }
    const gate_con* con = gate_con_of(gate_table_con_pt);
    if (con == nullptr) return elmin;
    Fixed1<float, gate_groups_max> open;
    gate_table_openings(con->opening, key, n, open);
    for (int i = 1; i <= n; ++i) update(gates(i), open(i));
    return elmin;
}

}  // namespace wep
