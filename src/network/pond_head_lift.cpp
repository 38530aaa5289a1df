// The water the stage floor makes in a reach a storage area heads, owed by the area; see
// pond_head_lift.h.
//
// The step's end lifts a section under its floor (its bed and 1.1 tolerances) back to it. In
// a reach a pond heads that drains towards its dry limit, the sections near the head stand at
// their floors for hours, and what draws them under it (a weir back into the pond, the reach
// running on down) takes water the floor then puts back: water no boundary brought, 5-8 ft3 a
// minute, which the books of a step at the iteration limit do not owe below a hundred-
// thousandth of what the pond and the reach hold (pond_head_limit_owed), nor a converged
// step's where the segment's books are the pond's (the segment a weir from it enters): a pond
// below its head's bed made 0.035 ac-ft, 0.4 % of its run. The pond is the reach's one
// source: where no segment's rows owe the lifted water to the next step (a step at the limit, a
// segment whose books are the pond's or that keeps none), the pond's row owes it, once it is
// more than its stage's rounding. (Owed to the segments beside a lifted section instead, the
// water moved the reach's path: a pond family's steps at the iteration limit rose by a fifth;
// taken as flowed into every segment it filled, the pond owing it all, seed 51's steps at the
// limit rose from 19 to 23.)
#include "network/pond_head_lift.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/state_reset.h"
#include "network/network_properties.h"
#include "network/pond_head_limit_owed.h"
#include "network/storage_area.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// The water the lifts of the present step's end added to each segment, by its first node
// from 1 (ft3), and in all.
std::vector<float> lift_into;
double lift_total = 0.0;
// The lifts' water the area's row has not yet been charged (ft3): its row owes it once it is
// more than a hundred-thousandth of the water the area and the reach hold (the share of
// pond_head_limit_owed), and the books count it the area's owed water till then. A pond's
// float stage moves by steps of 7.6e-6 ft about 100 ft, 17 ft3 over 52 acres: owed half a
// cubic foot a step, its row's storage over the correction rounded to nothing, every
// iteration took the owed water again and the pond lost four times what the lifts made.
double pending = 0.0;
WEP_KEEP_INITIAL(lift_into, lift_total, pending);

constexpr double held_share = 1e-5;

}  // namespace

namespace {

// Section n moved by the step from the stage z its rows gave to the stage z_left it leaves: the
// water that adds to (or takes from) the segments on either side of it.
void note_moved(int32_t n, float z, float z_left) {
    const int32_t first = mod_cbnd::nodeu(1), last = mod_cbnd::noded(1);
    // (the plan's one reach: its nodes are its cross sections)
    if (n < first || n > last || mod_cbnd::icsu(1) != first) return;
    const table_area_values a0 = table_areas(z, n), a1 = table_areas(z_left, n);
    const float d_ch = a1.ac - a0.ac, d_ob = (a1.av + a1.s) - (a0.av + a0.s);
    if (static_cast<int32_t>(lift_into.size()) < last) lift_into.resize(static_cast<std::size_t>(last), 0.0f);
    // the half of the section's cell in each segment beside it, as the segments' books count it
    const auto add = [&](int32_t j) {
        const float v = 0.5f * (d_ch * mod_cxs::slgch(j) + d_ob * mod_cxs::slgv(j));
        if (!std::isfinite(v)) return;
        lift_into[static_cast<std::size_t>(j - 1)] += v;
        lift_total += v;
    };
    if (n > first) add(n - 1);
    if (n < last) add(n);
}

// The sections the first solve of the present step held under the pond (node, the stage its
// rows gave, the stage held), while no later solve of the step has followed.
struct first_hold {
    int32_t n;
    float z_rows, z_held;
};
std::vector<first_hold> first_holds;
WEP_KEEP_INITIAL(first_holds);

}  // namespace

void pond_head_lift_note(int32_t n, float z, float floor) {
    if (!(floor > z) || !is_pond_head_books_plan()) return;
    note_moved(n, z, floor);
}

void pond_head_hold_note(int32_t n, float z_rows, float z_held) {
    if (z_held < z_rows) first_holds.push_back({n, z_rows, z_held});
}

void pond_head_holds_clear() { first_holds.clear(); }

void pond_head_lift_carry(double owed) {
    if (std::isfinite(owed)) lift_total -= owed;
}

void pond_head_holds_taken() {
    if (!first_holds.empty() && is_pond_head_books_plan())
        for (const first_hold& h : first_holds) note_moved(h.n, h.z_rows, h.z_held);
    first_holds.clear();
}

void pond_head_lift_booked(int32_t n) {
    if (n < 1 || n > static_cast<int32_t>(lift_into.size())) return;
    float& v = lift_into[static_cast<std::size_t>(n - 1)];
    lift_total -= v;
    v = 0.0f;
}

float pond_head_lift_into(int32_t n) {
    return n >= 1 && n <= static_cast<int32_t>(lift_into.size()) ? lift_into[static_cast<std::size_t>(n - 1)] : 0.0f;
}

void pond_head_lift_store_owed() {
    if (lift_total == 0.0) return;
    pending += lift_total;
    lift_total = 0.0;
    std::fill(lift_into.begin(), lift_into.end(), 0.0f);
    if (mod_storage::nsa < 1 || !std::isfinite(pending)) {
        pending = 0.0;
        return;
    }
    const store& st = mod_data::store_a(1);
    const float z_end = std::max(mod_storage::zsa(1) + mod_storage::dzsa(1), st.el_min);
    float unused = 0.0f;
    const double in_area = savol(1, z_end, unused);
    if (!(std::fabs(pending) > held_share * (in_area + 43560.0 * static_cast<double>(rchvol(1))))) return;
    float& owed = store_books_of(1).owed;
    // an area the step leaves near empty owes no more than the water it holds
    const double o = std::max(static_cast<double>(owed) - pending, -in_area);
    pending = 0.0;
    if (std::isfinite(o)) owed = static_cast<float>(o);
}

double pond_head_lift_pending() { return pending; }

std::vector<step_table> pond_head_lift_step_tables() {
    step_table t;
    t.name = "pond lifts";
    t.count = [] { return 1; };
    t.fields = [](int32_t, std::vector<step_field>& f) {
        constexpr double big = 1.0e15;  // ft3: beyond any area's water
        f.push_back(step_field_of("pending", pending, -big, big));
    };
    t.start = [st = std::make_shared<double>(0.0)](std::vector<step_field>& f) {
        *st = 0.0;
        f.push_back(step_field_of("pending", *st, 0.0, 0.0));
    };
    return {t};
}

}  // namespace wep
