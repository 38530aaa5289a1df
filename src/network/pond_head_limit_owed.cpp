// The water a step at the iteration limit leaves unstored in a storage area heading a reach and
// in that reach; see pond_head_limit_owed.h.
//
// A step at the limit leaves its continuity rows' residuals in the flows and stages it accepts:
// the reach's segments and the storage area took in more (or less) than their tables hold at
// the stages it leaves, and a plan with structures kept no measure of it, so the run's books
// made or lost that water (a pond heading a natural reach, 0.2-0.9 % of what entered from one
// to four such steps). The reach a storage area heads keeps its segments' books with the
// tables' storage from the start (is_store_headed_natural), so the change of the water they
// hold is known at the step's end, and with the area's table's change, its inflow, the flows
// of its structures out of the model and the reach's end flow, what the two took in beyond it.
// The area's row owes that water to the next step: the segments' own inflows are the last
// assembly's, which a step kept at its minimum-error iteration does not hold, and owed to them
// from such a step they upset the next steps (a run ended with exit 4).
#include "network/pond_head_limit_owed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/state_reset.h"
#include "network/min_error.h"
#include "network/network_properties.h"
#include "network/pond_head_lift.h"
#include "network/storage_area.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// What the step end's books of the storage area read: what its row owed over the step, and of
// the reach's segments the change of the water their tables hold and what they owed over the
// step (ft3); whether the reach's segments were noted.
struct pond_limit_books {
    float owed_before = 0.0f;
    double reach_stored = 0.0, reach_owed_before = 0.0;
    bool is_noted = false;
};
pond_limit_books books;
// The water the volume accounting counts in the reach at the present step's start (ft3; not a
// number where the plan is none of one reach a storage area heads, or outside a step's end).
double reach_water_before = std::numeric_limits<double>::quiet_NaN();
WEP_KEEP_INITIAL(books, reach_water_before);

// The share of the water the area and the reach hold below which a step owes nothing.
constexpr double held_share = 1e-5;

// The largest ratio of a step's last stage change to the plan's tolerance (min_error.h) at
// which a step that ended at the iteration limit, in a plan whose reach keeps no books of its
// segments, owes what it left unstored: a hundredth of a foot at 1e-5 ft, any step at the
// builder's tolerances. (Owed at any ratio, a reach drained to its bed below its pond ended two
// of its last hour's steps at the limit, not one; at a hundred tolerances, the reaches' own
// bound, a fed pond starting 4 ft under its head's bed at 1e-5 ft lost 0.063 % of what entered,
// at a thousand 0.031 %.)
constexpr float limit_owed_ratio = 1000.0f;

// Whether every lateral structure of the plan draws from storage area 1 into a reach or out of
// the model, and the plan has no pump and no groundwater.
bool is_structures_from_pond() {
    if (mod_pump::num_pump > 0 || mod_qvx_best::num_gw_qvx > 0) return false;
    for (int32_t k = 1; k <= mod_qvx_best::num_l_weir_qvx; ++k) {
        const lw_un_rec& w = lw_un_rec_of(k);
        if (w.hw != lw_un_side::storage_area || w.in.hw.nst != 1) return false;
        if (w.tw != lw_un_side::reach && w.tw != lw_un_side::outside) return false;
    }
    return true;
}

}  // namespace

bool is_pond_head_limit_owed(bool is_converged) { return !is_converged && is_pond_head_books_plan(); }

bool is_pond_head_plan() {
    if (mod_time::is_warmup || mod_cbnd::nrch != 1 || mod_storage::nsa != 1) return false;
    if (mod_un_data::reach_un_a.ubound() < 1 || !mod_un_data::reach_un_a(1).is_us_store) return false;
    if (mod_data::store_a(1).is_q2d || mod_data::store_a(1).is_unconnected) return false;
    return mod_un_data::d_q_reach_hydro_lat == 0.0 && is_structures_from_pond();
}

bool is_pond_head_books_plan() {
    namespace cc = mod_ccomp;
    if (!is_pond_head_plan()) return false;
    if (!cc::storage_reach_switched_a.allocated() || cc::storage_reach_switched_a(1) == 0) return false;
    for (int32_t n = mod_cbnd::nodeu(1); n <= mod_cbnd::noded(1); ++n)
        if (!cc::storage_zone_a(n).is_switched) return false;
    return true;
}

void pond_head_limit_prepare() {
    books = pond_limit_books{};
    if (mod_storage::nsa >= 1) books.owed_before = store_books_of(1).owed;
}

void pond_head_note_segment(float stored, float owed_before) {
    books.reach_stored += stored;
    books.reach_owed_before += owed_before;
    books.is_noted = true;
}

void pond_head_reach_water_at_start() {
    const bool is_headed = mod_cbnd::nrch == 1 && mod_storage::nsa == 1 && mod_un_data::reach_un_a.ubound() >= 1 &&
                           mod_un_data::reach_un_a(1).is_us_store;
    reach_water_before = is_headed ? 43560.0 * static_cast<double>(rchvol(1)) : std::numeric_limits<double>::quiet_NaN();
}

void pond_head_limit_store_owed(const step_clock& clock, bool is_converged) {
    const double reach_before = reach_water_before;
    reach_water_before = std::numeric_limits<double>::quiet_NaN();
    // A reach that keeps no books of its segments (none noted): the change of the water the
    // accounting counts in the reach over the step in their place, the reach owing nothing
    // (unswitched, it owes none from step to step); at a converged step, and at one at the limit
    // whose last iteration moved no stage by more than limit_owed_ratio tolerances (beyond, its
    // water is no measure of what its rows left unstored).
    const bool is_unbooked_reach = !books.is_noted && std::isfinite(reach_before) && mod_storage::nsa >= 1 &&
                                   is_pond_head_plan() && !is_pond_head_books_plan() &&
                                   (is_converged || iteration_error_ratio() <= limit_owed_ratio);
    if (is_unbooked_reach) {
        books.reach_stored = 43560.0 * static_cast<double>(rchvol(1)) - reach_before;
        books.reach_owed_before = 0.0;
        books.is_noted = true;
    }
    if (!books.is_noted || mod_storage::nsa < 1) return;
    books.is_noted = false;
    const float dt = clock.dt_sec;
    const float theta = c_job_cont.theta;
    // the reach's end flow as its last segment weighed it
    const int32_t n = mod_cbnd::noded(1);
    const float q0 = mod_ccomp::q_prev_a(n), q1 = mod_ccomp::q(n);
    const float end = theta == 1.0f ? q1 : q0 + theta * (q1 - q0);
    // the structures' flows out of the model as the books take them
    double out = 0.0;
    for (int32_t k = 1; k <= mod_qvx_best::num_l_weir_qvx; ++k)
        if (lw_un_rec_of(k).tw == lw_un_side::outside) out += mod_qvx_best::l_weir_qvx_best_a(k).flow_total;
    const store& st = mod_data::store_a(1);
    // (where the area's row owes all the reach leaves unstored, its stage as the step's end
    // will update it, from its double-precision value: the stage the accounting counts)
    const float z_next = is_unbooked_reach ? static_cast<float>(mod_storage::zsa_d_a(1) + static_cast<double>(mod_storage::dzsa(1)))
                                           : mod_storage::zsa(1) + mod_storage::dzsa(1);
    const float z0 = mod_storage::zsa(1), z1 = std::max(z_next, st.el_min);
    float unused = 0.0f;
    const float v1 = savol(1, z1, unused);
    const double stored = static_cast<double>(v1) - savol(1, z0, unused);
    // What the storage area and the reach took in over the step (and owed from the step before)
    // beyond the change of the water their tables hold: the area's row owes it all, the
    // reach's segments nothing.
    const double o = books.owed_before + books.reach_owed_before + dt * (mod_un_data::d_q_sa_hydro - out - end) -
                     stored - books.reach_stored;
    // Nothing below a hundred-thousandth of the water the area and the reach hold: that is the
    // rounding of their tables' volumes (single precision: tenths of a millionth of them) and of
    // the flows' volumes, not water, and owed it only moved a run's path (a pond's 4 to 18 ft3
    // a step at 46 acres took a run at the limit to a failed solution).
    // Where the reach keeps no books, the area's row owes it as the floor's lifts: carried till
    // it is more than that rounding (pond_head_lift), its row's own owed water in it.
    if (is_unbooked_reach) {
        store_books_of(1).owed = 0.0f;
        pond_head_lift_carry(o);
        return;
    }
    const double held = static_cast<double>(v1) + 43560.0 * static_cast<double>(rchvol(1));
    if (!(std::fabs(o) > held_share * held)) return;
    // an area the step leaves near empty owes no more than the water it holds
    const float owed = static_cast<float>(std::max(o, -static_cast<double>(v1)));
    store_books_of(1).owed = std::isfinite(owed) ? owed : 0.0f;
}

}  // namespace wep
