#include "network/drained_end_rows.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/state_reset.h"

#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/reach_2d_bnd.h"
#include "network/skyline.h"
#include "network/update_unknowns.h"
#include "output/restart_step_tables.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// The steps the ends were held in: the step end time of the present step and of the one
// before, and by node the step end time of the last step that held it (restart_time_unset
// and below: none yet).
constexpr double no_step = -1.0e300;
struct end_holds {
    double now = no_step, before = no_step;
    std::vector<double> held;
};
end_holds holds;
WEP_KEEP_INITIAL(holds);

void note_step(double t) {
    if (t == holds.now) return;
    holds.before = holds.now;
    holds.now = t;
}

bool was_held_before(int32_t n) {
    return holds.before > restart_time_unset && n >= 1 && n <= static_cast<int32_t>(holds.held.size()) && holds.held[n - 1] == holds.before;
}

void note_held(int32_t n) {
    if (static_cast<int32_t>(holds.held.size()) < n) holds.held.resize(static_cast<size_t>(n), no_step);
    holds.held[n - 1] = holds.now;
}

// Whether a lateral structure's tailwater takes in section n of a reach.
bool is_lateral_tailwater(int32_t n) {
    for (const lw_un_rec& s : mod_lw_un::rec_a) {
        if (s.tw != lw_un_side::reach) continue;
        for (const int32_t node : s.su.tw.node)
            if (node >= mod_tepo::node2ics.lbound() && node <= mod_tepo::node2ics.ubound() && mod_tepo::node2ics(node) == n)
                return true;
    }
    return false;
}

// Every stored element of row m set to zero, then the row written as the stage of section n
// held at the floor the step's end keeps a section at.
void floor_row(const rows_context& cx, int32_t m, int32_t n) {
    for (int32_t c = m - mod_ccomp::ileft(m); c <= m + mod_ccomp::iright(m); ++c)
        if (skyget(m, c) != 0.0f) skyput(0.0f, m, c);
    skyput(1.0f, m, cx.irowz(n));
    cx.b(m) = stage_floor(n, c_iter.tol_ws) - (cx.z(n) + cx.dz(n));
    stage_floor_hold(n);
}

}  // namespace

// The ends of reaches a storage area heads whose downstream boundary is a normal depth, where
// at the step's start the end stood dry (its depth under head_dry_depth), the section above it
// stood dry too or neither of them carried as much water down as the end's normal depth passes
// at the floor the step's end keeps a section at (K(floor) sqrt(s): the end's row
// Q = K(Z) sqrt(s) is then met only under that floor), and the last iteration of the step
// before drew the end under its floor, or the step before held it so: the end's boundary row
// becomes its stage held at the floor for the step, and the last segment's rows pass on down
// what reaches it. Left to the normal-depth row, the solve asked the end under its floor at
// every iteration once the reach had drained (a pond fallen below its head's bed, the reach's
// flows at thousandths of a cfs), the floor lifted it back, the change that lift measured kept
// the step from converging, and the steps ended at the iteration limit (53 of the 72 steps of
// a generated pond, its books 0.14 % off). Held from a lift only, the rule leaves the ends the
// normal-depth row settles; once held, an end keeps the hold while it stays dry with nothing
// reaching it. Decided from the step's start, so that the row keeps its form through the
// step's iterations; the end takes its normal-depth row again once the water reaching it at a
// step's start exceeds what that row passes at the floor.
// Where the section above the end stood dry too, it is held at its floor with the end, in
// place of the last segment's momentum row (as the dry sections below a shut head are), unless
// it lies just below the reach's second section, over a structure, at a dry pool between wet
// neighbours, or below a section a lateral structure's tailwater takes in. Held alone, the end
// and the section above took the floor's hold in turns, one step each (the section above held
// from its own lift of the step before, the end from its), and every step ended at the
// iteration limit with the free one drawn under its floor (54 of 96 steps of a generated pond,
// 13 with both held; 66 of 240 of another, 35, its books 0.31 -> 0.10 %). Below a section a
// weir enters, the pair held together lost the books of a third pond (0.023 -> 0.106 %): the
// structure guard is fitted to that seed.
void drained_end_rows(const rows_context& cx) {
    if (mod_q1d::is_q1d || mod_time::is_ratio_warmup_flow) return;
    note_step(cx.clock.d_t_end);
    for (int32_t nr = 1; nr <= mod_cbnd::nrch && nr <= mod_un_data::reach_un_a.ubound(); ++nr) {
        const reach_un& ru = mod_un_data::reach_un_a(nr);
        if (!ru.is_us_store || reach_us_in_2d(nr) || !ru.is_ds_bnd || !ru.is_ds_normal || ru.is_ds_store ||
            reach_ds_in_2d(nr) || mod_un_data::is_modpuls_routed(nr))
            continue;
        const int32_t nl = mod_cbnd::noded(nr);
        if (nl <= mod_cbnd::nodeu(nr) || is_structure_after(nl - 1)) continue;
        if (!(cx.z(nl) - cx.sections(nl).z_min < head_dry_depth())) continue;
        const float floor = stage_floor(nl, c_iter.tol_ws);
        const cvar_values cv = cvar(0.0f, cx.q(nl), floor, nl);
        const float q_floor = std::sqrt(std::fabs(ru.friction_slope)) * (cv.cch + cv.cv);
        const bool is_above_dry = cx.z(nl - 1) - cx.sections(nl - 1).z_min < head_dry_depth();
        if (!is_above_dry && !(std::max(cx.q(nl - 1), cx.q(nl)) < q_floor)) continue;
        if (!was_pushed_under_floor(nl) && !was_held_before(nl)) continue;
        note_held(nl);
        floor_row(cx, cx.irowz(nl), nl);  // in place of the end's boundary row
        // the dry section above, held with it in place of the last segment's momentum row
        const int32_t na = nl - 1;
        if (is_above_dry && na >= mod_cbnd::nodeu(nr) + 2 && !is_structure_after(na) && !is_dry_pool_at_start(na) &&
            !is_lateral_tailwater(na - 1))
            floor_row(cx, cx.irowz(na) + 1, na);
    }
}

// The run of sections below each lateral structure out of a reach that takes the whole flow
// the reach brings it (is_whole_draw: its draw at the step's first iteration exceeded that
// flow) and that stood on the floor's film at the step's start (their depth under
// floor_film_depth, drained_end_rows.h: drained to their dry limit), from the
// first section below the structure down to the first that stood wet, stopping at a
// structure: each one's stage is held at its floor in place of the momentum row of the segment
// below it, for the step, and where the run reaches the reach's end at a normal depth, the
// end's too, in place of its boundary row. Nothing reaches such a section past the structure,
// so their continuity rows pass on down only what the structure leaves, and a wet section below
// drains through the last of them as a dry front. Left to their momentum rows (and the end to
// its normal-depth row), the sections below a culvert set under the bed kept a film at the
// floor that passed 0.7-1.4 cfs for hours of a 12 cfs creek the culvert took whole (such a film
// of 0.03 ft on that bed carries 0.3 cfs by Manning): the solve drew them under their floor,
// the step's end lifted them back, and the water the lifts made ran out of the reach (8 % of
// the run's inflow). Decided from the step's first iteration, so that the rows keep their form
// through the step's iterations.
void lateral_drained_rows(const rows_context& cx) {
    if (mod_q1d::is_q1d || mod_time::is_ratio_warmup_flow) return;

    for (const lw_un_rec& s : mod_lw_un::rec_a) {
        if (!s.is_set_up || !s.is_whole_draw || s.su.hw.node.size() < 2) continue;
        const int32_t node = s.su.hw.node.back();
        if (node < mod_tepo::node2ics.lbound() || node > mod_tepo::node2ics.ubound()) continue;
        const int32_t below = mod_tepo::node2ics(node);
        const int32_t nr = reach_of_node(below);
        if (nr == 0 || nr > mod_un_data::reach_un_a.ubound() || mod_un_data::is_modpuls_routed(nr)) continue;
        const int32_t nl = mod_cbnd::noded(nr);
        int32_t n = below;
        for (; n < nl && cx.z(n) - cx.sections(n).z_min < floor_film_depth() && !is_structure_after(n); ++n)
            floor_row(cx, cx.irowz(n) + 1, n);
        const reach_un& ru = mod_un_data::reach_un_a(nr);
        if (n == nl && ru.is_ds_bnd && ru.is_ds_normal && !ru.is_ds_store && !reach_ds_in_2d(nr) &&
            cx.z(nl) - cx.sections(nl).z_min < floor_film_depth())
            floor_row(cx, cx.irowz(nl), nl);
    }
}

std::vector<step_table> floor_holds_step_tables() {
    step_table sections;
    sections.name = "floor holds";
    sections.count = network_last_node;
    sections.fields = [](int32_t k, std::vector<step_field>& f) {
        std::vector<int32_t>& pushed = pushed_under_floor_nodes();
        if (static_cast<int32_t>(pushed.size()) < k) pushed.resize(static_cast<size_t>(k), 0);
        if (static_cast<int32_t>(holds.held.size()) < k) holds.held.resize(static_cast<size_t>(k), no_step);
        f.push_back(step_field_of("pushed_under_floor", pushed[static_cast<size_t>(k - 1)], 0, 1));
        f.push_back(step_time_field("end_held", holds.held[static_cast<size_t>(k - 1)]));
    };
    sections.start = [st = std::make_shared<std::pair<int32_t, double>>()](std::vector<step_field>& f) {
        *st = {0, no_step};
        f.push_back(step_field_of("pushed_under_floor", st->first, 0, 1));
        f.push_back(step_time_field("end_held", st->second));
    };
    step_table step;
    step.name = "drained ends";
    step.count = [] { return 1; };
    step.fields = [](int32_t, std::vector<step_field>& f) { f.push_back(step_time_field("step", holds.now)); };
    step.start = [st = std::make_shared<double>(no_step)](std::vector<step_field>& f) {
        *st = no_step;
        f.push_back(step_time_field("step", *st));
    };
    return {sections, step};
}

}  // namespace wep
