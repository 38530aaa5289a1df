// The hydraulics window of the segment sweep: every section's record computed exactly
// once per step (recomputation only where the parameter set changes), and at each
// section the averaged records are the sections up to num_us_ave above and num_ds_ave
// below it that lie on its side of every structure and flow change. Truth: the segment
// layout of each case, counted by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_window.h"

namespace wep {
namespace {

// One segment of n cross sections (node k = section k), split into parameter sets.
struct seg_case {
    const char* name;
    int n;
    std::vector<std::array<int, 4>> sets;  // node_first, node_last, num_us_ave, num_ds_ave
    std::vector<int> struc_below;          // a structure between section k and k + 1
    std::vector<int> flow_change;          // section k has a flow change
};

sed_tran build(const seg_case& c) {
    using namespace mod_sed;
    reset_run_state();
    sed_xs_a.allocate(c.n);
    for (int k = 1; k <= c.n; ++k) sed_xs_a(k) = sed_xs{};
    for (int k : c.struc_below) {
        sed_xs_a(k).is_struc_ds = true;
        sed_xs_a(k + 1).is_struc_us = true;
    }
    for (int k : c.flow_change) sed_xs_a(k).is_flow_change = true;
    sed_i_a.allocate(static_cast<long>(c.sets.size()));
    for (std::size_t s = 0; s < c.sets.size(); ++s) {
        sed_i& set = sed_i_a(static_cast<long>(s + 1));
        set = sed_i{};
        set.node_first = c.sets[s][0];
        set.node_last = c.sets[s][1];
        set.num_us_ave = c.sets[s][2];
        set.num_ds_ave = c.sets[s][3];
        set.num_nxs = set.node_last - set.node_first + 1;
    }
    sed_tran t;
    t.sec_a.allocate(3, c.n);
    for (int k = 1; k <= c.n; ++k) {
        t.sec_a(1, k) = k;
        t.sec_a(2, k) = k;
        t.sec_a(3, k) = 0;
    }
    t.num_sec = c.n;
    t.nsi_first = 1;
    t.nsi_last = static_cast<int32_t>(c.sets.size());
    return t;
}

int set_of(const seg_case& c, int k) {
    for (std::size_t s = 0; s < c.sets.size(); ++s)
        if (k >= c.sets[s][0] && k <= c.sets[s][1]) return static_cast<int>(s);
    return 0;
}

bool boundary_above(const seg_case& c, int k) {
    return std::find(c.struc_below.begin(), c.struc_below.end(), k - 1) != c.struc_below.end() ||
           std::find(c.flow_change.begin(), c.flow_change.end(), k) != c.flow_change.end();
}

const seg_case cases[] = {
    {"one up one down", 6, {{1, 6, 1, 1}}, {}, {}},
    {"section alone", 5, {{1, 5, 0, 0}}, {}, {}},
    {"two up two down", 7, {{1, 7, 2, 2}}, {}, {}},
    {"no averaging downstream", 5, {{1, 5, 2, 0}}, {}, {}},
    {"structure inside", 6, {{1, 6, 1, 1}}, {3}, {}},
    {"flow change", 6, {{1, 6, 2, 1}}, {}, {4}},
    {"one section", 1, {{1, 1, 1, 1}}, {}, {}},
    {"new set asks for more upstream", 6, {{1, 3, 0, 1}, {4, 6, 2, 0}}, {}, {}},
    {"new set asks for less upstream", 7, {{1, 4, 3, 1}, {5, 7, 1, 1}}, {}, {}},
};

TEST(SedWindow, EachSectionComputedOnceAndTheWindowHoldsItsNeighbours) {
    // The window in storage of its own size (its records move at every drop), with one
    // record more (it slides one record, then moves back) and in the storage the sweep gives
    // it (it slides along it).
    for (const int extra : {0, 1, -1})
    for (const seg_case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(extra);
        const sed_tran tran = build(c);
        int max_need = 0;
        for (const auto& s : c.sets) max_need = std::max(max_need, s[2] + s[3] + 1);
        const int cap = std::min(max_need + 1, c.n);
        Array1<sed_c> win;
        win.allocate(extra >= 0 ? cap + extra : sed_window_storage(cap));
        std::map<int, int> count;
        sed_window w{tran, mod_sed::sed_i_a, win, cap, [&](const sed_t_ct& ct, sed_c&) { ++count[ct.nxs]; }};
        sed_con_rec& con = mod_sed::sed_con;
        sed_sweep_cursors cur;
        sed_tran_init(tran, cur.ct);
        sed_tran_inc(tran, cur.ct, mod_sed::sed_i_a, 0);
        sed_loop_init(con, w, cur);
        std::vector<int> visited;
        bool is_done = false;
        while (!is_done) {
            const int k = cur.ct.nxs;
            visited.push_back(k);
            // The averaged records: consecutive sections around k on its side of every boundary.
            const int s = set_of(c, k);
            int up = 0;
            while (up < c.sets[s][2] && k - up - 1 >= 1 && !boundary_above(c, k - up)) ++up;
            int down = 0;
            while (down < c.sets[s][3] && k + down + 1 <= c.n && !boundary_above(c, k + down + 1)) ++down;
            ASSERT_EQ(con.num_win, up + down + 1) << "at section " << k;
            ASSERT_EQ(con.i_win_cur, up + 1) << "at section " << k;
            for (int r = 1; r <= con.num_win; ++r) EXPECT_EQ(w.rec(r).nxs, k - up + r - 1) << "record " << r;
            ASSERT_LE(con.num_win_filled, cap);
            is_done = sed_loop_inc(con, w, cur);
        }
        std::vector<int> all(c.n);
        for (int k = 1; k <= c.n; ++k) all[k - 1] = k;
        EXPECT_EQ(visited, all);
        for (int k = 1; k <= c.n; ++k) {
            // Only the sections above a change of parameter set may be computed again,
            // each at most once more.
            const bool may_repeat = c.sets.size() > 1 && k < c.sets[1][0];
            if (may_repeat)
                EXPECT_LE(count[k], 2) << "section " << k;
            else
                EXPECT_EQ(count[k], 1) << "section " << k;
        }
    }
}

}  // namespace
}  // namespace wep
