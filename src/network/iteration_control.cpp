// Changes of a time step from the Newton corrections, failed-solution detection and
// the convergence test of the 1D network iterations.

#include "network/iteration_control.h"
#include "network/storage_area.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/fortran_format.h"
#include "core/thread_waits.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/boundary_rows.h"
#include "network/modified_puls.h"
#include "network/network_properties.h"
#include "network/network_segment_rows.h"
#include "network/pond_head_lift.h"
#include "network/pump_rows.h"
#include "network/reach_2d_bnd.h"
#include "network/row_residuals.h"
#include "network/update_unknowns.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/q2d_area.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

bool is_modpuls_node(int32_t k) {
    const auto& pt = mod_un_data::modpuls_ics_pt_a;
    return k <= pt.ubound() && pt(k) >= 1 && !mod_un_data::modpuls_tab_a(pt(k)).is_entry;
}

float invert_of(int32_t k) { return mod_data::table_invert(k); }

// is_dry_pool_at_start from the stages z, za and zb of section k and of its neighbours above and
// below, and the dry depth wet (head_dry_depth); inline, as the step's first scan asks it of
// every section
inline bool is_dry_pool(int32_t k, float z, float za, float zb, float wet) {
    return z - invert_of(k) < wet && za - invert_of(k - 1) > wet && zb - invert_of(k + 1) > wet && za > z + wet &&
           zb > z + wet;
}

// Whether the head k of a reach fed by a flow series stood dry at the step's start (no deeper
// than wet) with its stage z, though water entered it then (its flow q) and enters it by the
// step's end, more than its table conveys at that stage (a friction slope over one), with the
// section below standing wet and above it by more than wet at stage zb.
bool is_fed_dry_head(int32_t k, float z, float q, float zb, float wet) {
    return z - invert_of(k) < wet && q > 0.0f && zb - invert_of(k + 1) > wet && zb > z + wet &&
           is_beyond_its_table(k, z, q);
}

}  // namespace

bool is_dry_pool_at_start(int32_t k) {
    namespace cc = mod_ccomp;
    return is_dry_pool(k, cc::z(k), cc::z(k - 1), cc::z(k + 1), head_dry_depth());
}

namespace {

using mod_ccomp::first_of;

// A stage change of the last scan was larger than a twentieth of the depth it left (and
// than a twentieth of the tolerance): the iterations have not settled the shallow points.
bool is_shallow_unsettled = false;
WEP_KEEP_INITIAL(is_shallow_unsettled);
// The change the first iteration of the step solved for meets the wetting-front test where its
// rows had no estimate to test (wetting_front_untested): the step iterates on.
bool is_front_untested = false;
WEP_KEEP_INITIAL(is_front_untested);

// Corrections that alternate in sign. Where the stage correction of a step's iteration at the
// point where the last iteration's was largest turns back by more than three tenths of that one,
// the iterations swing about the solution rather than settle on it (friction next to a
// steep drop, a flow at its critical depth): the share of the corrections applied is halved
// at each such turn, down to an eighth of the relaxation, and doubled back at each iteration
// that does not turn. Iterations that settle apply the relaxation unchanged.
struct correction_turns {
    int32_t node = 0;          // where the last iteration's stage correction was largest (0: none)
    float correction = 0.0f;   // that correction, signed (ft)
    float damping = 1.0f;      // share of the relaxed correction applied
    bool has_turned = false;   // a correction of the step turned back
};
correction_turns step_turns;
WEP_KEEP_INITIAL(step_turns);
constexpr float turn_share = 0.3f;       // a turn back larger than this share of the last correction
constexpr float least_damping = 0.125f;
constexpr float least_junction_damping = 0.5f;  // a junction's turns halve the damping down to this

// The damping after a correction `now` that follows `last`: halved, down to least_damping, where
// `now` turns back by more than turn_share of `last` and is larger than `least` (ft); doubled
// back, up to 1, where it does not.
bool is_turn(float now, float last, float least) {
    return now * last < 0.0f && std::fabs(now) > turn_share * std::fabs(last) && std::fabs(now) > least;
}
float damping_after_turn(float damping, float now, float last, float least = 0.0f) {
    return is_turn(now, last, least) ? std::max(0.5f * damping, least_damping) : std::min(1.0f, 2.0f * damping);
}

// The iterations of the step that found their changes within their tolerances while a row's
// residual stood over its own. Where that repeats (stalled_iterations), the corrections no
// longer cancel what the segment's rows leave: their derivatives move the rows far more than
// the residual does. Counted from the step's first iteration by the convergence test; at the
// count, the segment whose residual stood largest is held as stalled (by its upstream node)
// through the rest of the step's iterations. Steps that converge within a few iterations of
// their changes hold none.
struct residual_stalls {
    int32_t count = 0;
    int32_t node = 0;  // the segment held as stalled (0: none)
};
residual_stalls step_stalls;
WEP_KEEP_INITIAL(step_stalls);
constexpr int32_t stalled_iterations = 10;

// The same for each storage area's own stage corrections: a small pond joined to a reach by long
// weirs whose flow into it does not change with its own stage (a free weir, a draw held to what
// the reach brings) rises past the reach in one solve and falls back below it in the next, by
// feet each time (a 0.15 acre pond between 800 and 900 ft weirs: +3.85, -2.83, +2.83 ft to the
// iteration limit). Where an area's correction turns back by more than turn_share of its last
// one and by more than store_swing, the share of it applied is halved, down to least_damping,
// and doubled back at each iteration that does not turn; the reaches' corrections keep theirs.
// (Smaller turns are left to the relaxation: counted from any size, the rule moved most ponds
// heading reaches and four of the shared plans without mending one.)
struct store_turns {
    float correction = 0.0f;  // the area's last stage correction, signed (ft)
    float damping = 1.0f;     // share of its relaxed correction applied
};
std::vector<store_turns> step_store_turns;
WEP_KEEP_INITIAL(step_store_turns);
constexpr float store_swing = 0.5f;  // a turn back of a storage area's stage larger than this (ft)

store_turns& store_turns_of(int32_t j) {
    if (step_store_turns.size() < static_cast<std::size_t>(j)) step_store_turns.resize(static_cast<std::size_t>(j));
    return step_store_turns[static_cast<std::size_t>(j - 1)];
}

// The damping of storage area j's correction c at an iteration after the first.
float store_damping(int32_t j, float c) {
    store_turns& t = store_turns_of(j);
    t.damping = damping_after_turn(t.damping, c, t.correction, store_swing);
    t.correction = c;
    return t.damping;
}

// The same turn test over the stage corrections at a split junction taken together (the end of
// the reach entering it and the heads of those leaving it), where the split holds that end at
// the critical stage of its flow, as over a free overfall (split_holds_end_critical, from the
// step's starting values, so the set is taken once a step). There the heads are tied to the
// end's condition and the largest correction moves from one of these points to the next at
// each iteration (the three points swinging through a cycle of about five iterations), so the
// test at one point never meets a turn. The junction's corrections turn back when they point
// against those of two iterations before, are larger than turn_share of them and than twice
// the stage tolerance; each such turn halves the damping, down to least_junction_damping.
// (Down to least_damping, or from one stage tolerance, other such splits' steps that had
// converged ran to the iteration limit; taken at every split, so did those of splits whose
// end keeps the heads' stage.)
struct junction_turns {
    std::vector<int32_t> nodes;   // the junctions' points, junction after junction
    std::vector<int32_t> first;   // where each junction's points begin in nodes (one past the end last)
    std::vector<float> last;      // their stage corrections of the last iteration (ft)
    std::vector<float> before;    // and of the iteration before it (ft)
    int32_t iterations = 0;       // iterations of the step noted
};
junction_turns step_jct_turns;
WEP_KEEP_INITIAL(step_jct_turns);

void gather_junction_points(int32_t nn) {
    junction_turns& t = step_jct_turns;
    t.nodes.clear();
    t.first.assign(1, 0);
    t.iterations = 0;
    const rows_context cx = rows_context_of(step_clock_of_step());
    const int32_t nj = static_cast<int32_t>(mod_data::junction.ubound());
    for (int32_t j = 1; j <= nj; ++j) {
        const junction& jn = mod_data::junction(j);
        if (jn.num_ds < 2 || !split_holds_end_critical(cx, j)) continue;
        const auto add = [&](int32_t k) {
            if (k >= 1 && k <= nn && std::find(t.nodes.begin() + t.first.back(), t.nodes.end(), k) == t.nodes.end())
                t.nodes.push_back(k);
        };
        for (int32_t i = 1; i <= std::min(jn.num_us, junction_reach_max); ++i)
            if (jn.reach_us(i) >= 1 && jn.reach_us(i) <= mod_cbnd::nrch) add(mod_cbnd::noded(jn.reach_us(i)));
        for (int32_t i = 1; i <= std::min(jn.num_ds, junction_reach_max); ++i)
            if (jn.reach_ds(i) >= 1 && jn.reach_ds(i) <= mod_cbnd::nrch) add(mod_cbnd::nodeu(jn.reach_ds(i)));
        if (static_cast<int32_t>(t.nodes.size()) - t.first.back() < 2) t.nodes.resize(static_cast<std::size_t>(t.first.back()));
        else t.first.push_back(static_cast<int32_t>(t.nodes.size()));
    }
}

// Whether some junction's corrections turn back from those of two iterations before (see
// junction_turns).
bool junction_turned() {
    namespace cc = mod_ccomp;
    const junction_turns& t = step_jct_turns;
    if (t.iterations < 2) return false;
    const double floor = 2.0 * c_iter.tol_ws;
    for (std::size_t g = 0; g + 1 < t.first.size(); ++g) {
        double dot = 0.0, now2 = 0.0, past2 = 0.0;
        for (int32_t i = t.first[g]; i < t.first[g + 1]; ++i) {
            const double c = cc::dd(cc::irowz(t.nodes[static_cast<std::size_t>(i)]));
            const double p = t.before[static_cast<std::size_t>(i)];
            dot += c * p;
            now2 += c * c;
            past2 += p * p;
        }
        if (dot < 0.0 && now2 > double(turn_share) * turn_share * past2 && now2 > floor * floor) return true;
    }
    return false;
}

// The largest stage correction of the iteration just scanned, for the next one's test.
void note_largest_correction(int32_t nn) {
    namespace cc = mod_ccomp;
    step_turns.node = cc::nz_max;
    step_turns.correction = (cc::nz_max >= 1 && cc::nz_max <= nn) ? cc::dd(cc::irowz(cc::nz_max)) : 0.0f;
    junction_turns& t = step_jct_turns;
    t.before.swap(t.last);
    t.last.resize(t.nodes.size());
    for (std::size_t i = 0; i < t.nodes.size(); ++i) t.last[i] = cc::dd(cc::irowz(t.nodes[i]));
    ++t.iterations;
}

// The damping of this iteration's corrections from whether they turn back (turns).
float damping_of_iteration(int32_t nn) {
    namespace cc = mod_ccomp;
    // a plan with storage or 2D areas hands their water to structures and connections from
    // the changes as relaxed (what an area holds, the exchange with a cell): its corrections
    // keep the relaxation
    if (mod_data::is_q2d || mod_storage::nsa > 0) return 1.0f;
    if (junction_turned()) {
        step_turns.has_turned = true;
        return step_turns.damping = std::max(0.5f * step_turns.damping, least_junction_damping);
    }
    if (step_turns.node < 1 || step_turns.node > nn || step_turns.correction == 0.0f) return step_turns.damping;
    const float now = cc::dd(cc::irowz(step_turns.node));
    if (is_turn(now, step_turns.correction, 0.0f)) step_turns.has_turned = true;
    step_turns.damping = damping_after_turn(step_turns.damping, now, step_turns.correction);
    return step_turns.damping;
}

// Whether node k lies inside a reach a storage area heads: in it, neither its head nor its end.
bool is_inside_pond_reach(int32_t k) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        if (k < mod_cbnd::nodeu(r) || k > mod_cbnd::noded(r)) continue;
        return r <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(r).is_us_store &&
               k > mod_cbnd::nodeu(r) && k < mod_cbnd::noded(r);
    }
    return false;
}

// The per-node arrays of one scan over the corrections, and its largest changes kept in
// locals until the end of the scan (a store to any float array could otherwise be taken
// to change them).
// What one thread's scan of a range of nodes found (scan_nodes), kept from one scan to the
// next (its lists keep their room).
struct scan_part {
    float dz_max = 0.0f, dq_max = 0.0f;
    int32_t nz_max = 1, nq_max = 1;
    bool is_shallow_unsettled = false;
    std::vector<std::pair<int32_t, float>> pool_lifts;
    std::vector<int32_t> floor_lifts;
};

struct section_scan {
    explicit section_scan(int32_t nn)
        : irowz(first_of(mod_ccomp::irowz, nn)), z(first_of(mod_ccomp::z, nn)), dz(first_of(mod_ccomp::dz, nn)),
          dq(first_of(mod_ccomp::dq, nn)), dz_error(first_of(mod_ccomp::dz_error_a, nn)),
          dq_error(first_of(mod_ccomp::dq_error_a, nn)), npt(std::min<long>(mod_un_data::modpuls_ics_pt_a.ubound(), nn)),
          modpuls_pt(npt >= 1 ? first_of(mod_un_data::modpuls_ics_pt_a, static_cast<int32_t>(npt)) : nullptr),
          nqvx(mod_qvx_best::xs_qvx_a.ubound()), dz_max(mod_ccomp::dz_max), dq_max(mod_ccomp::dq_max),
          nz_max(mod_ccomp::nz_max), nq_max(mod_ccomp::nq_max) {}

    // is_modpuls_node(k) with the section's table pointer read in place.
    bool is_modpuls(int32_t k) const {
        return k <= npt && modpuls_pt[k - 1] >= 1 && !mod_un_data::modpuls_tab_a(modpuls_pt[k - 1]).is_entry;
    }

    // Stage change at node k after its correction is added, kept one water-surface
    // tolerance above the invert; returns the measured change. A change larger than a
    // twentieth of the depth it leaves (and than a twentieth of the tolerance) marks the scan
    // unsettled: where the tolerance is of the order of the depth, a change within it can
    // still leave the depth wrong by its own size.
    float apply_stage(int32_t k, float correction, float dz_before) {
        const long i = k - 1;
        float m = std::fabs(correction);
        const float zmin = invert_of(k);
        if (zmin >= z[i] + dz[i]) {
            const float d0 = dz[i];
            dz[i] = zmin - z[i] + c_iter.tol_ws;
            floor_lifts.push_back(k);
            if (is_inside_pond_reach(k)) pool_lifts.push_back({k, dz_before});
            m = std::fabs(correction) + std::fabs(dz[i] - d0);
        }
        if (m > shallow_floor && m > 0.05f * (z[i] + dz[i] - zmin)) is_shallow_unsettled = true;
        return m;
    }

    void note_stage_change(int32_t k, float m) {
        if (k <= nqvx) mod_qvx_best::xs_qvx_a(k).dz_error = m;
        if (m > dz_max || std::isnan(m)) {
            dz_max = m;
            nz_max = k;
        }
    }

    void note_flow_change(int32_t k, float m) {
        if (m > dq_max) {
            dq_max = m;
            nq_max = k;
        }
    }

    // The sections inside a reach a storage area heads that this scan lifted from under their
    // inverts while both their neighbours, corrected, stand wet (deeper than the depth a head
    // is taken as dry under, twice the tolerance and at least 0.01 ft) and above the stage the
    // section had before the correction: a low point that water runs into from both sides and
    // cannot have drained in one iteration. The correction that emptied it overshot (a pond
    // pouring thousands of cfs over a weir into a reach 2.6 ft deep moved its sections by
    // -14 to +61 ft in the step's first iterations), and held at the floor the section's
    // table, a few hundredths of a foot wide there, no longer gave the rows the width to fill
    // it again: the step ended at the iteration limit with the section dry between 5 and
    // 8 ft of water, and the steps after it started from there. Such a section keeps the
    // stage it had before the correction; the change measured stays the correction's, so the
    // iterations go on.
    void restore_pool_lifts() {
        const float wet = head_dry_depth();
        for (const auto& [k, d_before] : pool_lifts) {
            const long i = k - 1;
            const float z_before = z[i] + d_before;
            const float za = z[i - 1] + dz[i - 1], zb = z[i + 1] + dz[i + 1];
            if (za > z_before && zb > z_before && za - invert_of(k - 1) > wet && zb - invert_of(k + 1) > wet)
                dz[i] = d_before;
        }
    }

    // The sections inside a reach that the step starts with at their floor (no deeper than the
    // depth a head is taken as dry under) while both their neighbours stand wet and above them
    // by more than that depth at the step's start: water runs into such a section from both
    // sides, so it cannot stay dry through the step. Its stage starts the step's iterations at
    // the lower of its neighbours' stages then, where the first iteration's change leaves it
    // lower, and the change measured takes the difference, so the iterations go on. Left at the
    // floor, its table a few hundredths of a foot wide there gave the rows no width to fill it:
    // a pond 6.5 ft above its head's bed, pouring over its weirs into a reach 2.6 ft deep,
    // emptied the second section in the first steps, which then stayed dry between 5 and 6.6 ft
    // of water through every later step, each at the iteration limit; a flood front running
    // into a reach drained ahead of it, or a backwater running up a branch whose own flow had
    // fallen to a few cfs, left every other section dry, each the row of its segment could not
    // fill (the floor lifted it again at every iteration, the momentum rows a foot or more from
    // holding), and hundreds of steps ended at the limit. Decided from the step's starting
    // stages alone; the continuity rows still count the section's storage from its stage at
    // the step's start, so the water that fills it comes from its neighbours.
    void fill_dry_pools_at_start() {
        const float wet = head_dry_depth();
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
            for (int32_t k = mod_cbnd::nodeu(r) + 1; k < mod_cbnd::noded(r); ++k) {
                const long i = k - 1;
                if (is_modpuls(k) || !is_dry_pool(k, z[i], z[i - 1], z[i + 1], wet)) continue;
                start_at(k, std::min(z[i - 1], z[i + 1]));
            }
            fill_fed_dry_head(r, wet);
        }
    }

    // The head of reach r, fed by a flow series, that the step starts with at its floor while
    // its series brings water beyond what its table conveys there and the section below stands
    // wet above it (is_fed_dry_head): the water entering it and standing below it cannot leave
    // it dry. Its stage starts the step's iterations at the stage of the section below then,
    // where the first iteration's change leaves it lower. Left at the floor, its momentum row's
    // stage term, tens of thousands of times that of a wet head (the friction of a film a
    // fiftieth of a foot deep carrying the series' whole flow), moved it by ten-thousandths of a
    // foot an iteration, and the steps converged on their stage changes with the row unmet: a
    // 50 cfs reach's head held its 0.02 ft floor under a section 0.34 ft above it for 23 hours
    // after one step's solve had drawn it down. Decided from the step's starting stages and
    // flows alone; the continuity rows count the head's storage from its stage at the step's
    // start, so the water that fills it comes from the series.
    void fill_fed_dry_head(int32_t r, float wet) {
        if (r > mod_un_data::reach_un_a.ubound()) return;  // (a network with no series records)
        const reach_un& ru = mod_un_data::reach_un_a(r);
        const int32_t k = mod_cbnd::nodeu(r);
        if (!ru.is_us_hydro || ru.hydro_us < 1 || ru.hydro_us > mod_un_data::hydro_a.ubound() ||
            k >= mod_cbnd::noded(r) || is_modpuls(k) || mod_un_data::is_modpuls_routed(r))
            return;
        const auto& series = mod_un_data::hydro_a(ru.hydro_us);
        if (series.is_stage_now || !(series.flow > 0.0f)) return;
        const long i = k - 1;
        if (is_fed_dry_head(k, z[i], mod_ccomp::q(k), z[i + 1], wet)) start_at(k, z[i + 1]);
    }

    // Section k's stage started at stage z_start where the first iteration's change leaves it
    // lower; the change measured takes the difference, so the iterations go on.
    void start_at(int32_t k, float z_start) {
        const long i = k - 1;
        const float fill = z_start - z[i];
        if (!(fill > dz[i])) return;
        note_stage_change(k, fill - dz[i]);
        dz[i] = fill;
    }

    // The floor lifts of the scan noted for the step, in node order (nothing in the scan reads
    // them, so they are noted once its loop is done).
    void note_floor_lifts() {
        for (const int32_t k : floor_lifts) stage_floor_lift(k);
        floor_lifts.clear();
    }

    // What the scan of the nodes after this scan's found, taken in as the one scan over both
    // would have: the largest changes kept by the same tests (a later node's change replaces
    // an earlier one's only when larger, a stage change also when not a number), its lifts
    // after this scan's.
    void take_after(scan_part& p) {
        if (p.dz_max > dz_max || std::isnan(p.dz_max)) {
            dz_max = p.dz_max;
            nz_max = p.nz_max;
        }
        if (p.dq_max > dq_max) {
            dq_max = p.dq_max;
            nq_max = p.nq_max;
        }
        is_shallow_unsettled = is_shallow_unsettled || p.is_shallow_unsettled;
        pool_lifts.insert(pool_lifts.end(), p.pool_lifts.begin(), p.pool_lifts.end());
        floor_lifts.insert(floor_lifts.end(), p.floor_lifts.begin(), p.floor_lifts.end());
        p.pool_lifts.clear();
        p.floor_lifts.clear();
    }

    void finish() const {
        mod_ccomp::dz_max = dz_max;
        mod_ccomp::dq_max = dq_max;
        mod_ccomp::nz_max = nz_max;
        mod_ccomp::nq_max = nq_max;
        wep::is_shallow_unsettled = is_shallow_unsettled;
    }

    const int32_t* irowz;
    const float* z;
    float* dz;
    float* dq;
    float* dz_error;
    float* dq_error;
    long npt;                   // nodes with an entry in the Modified Puls pointer list
    const int32_t* modpuls_pt;  // that list from node 1
    long nqvx;
    float dz_max, dq_max;
    int32_t nz_max, nq_max;
    const float shallow_floor = 0.05f * c_iter.tol_ws;  // the least change that unsettles a shallow point
    bool is_shallow_unsettled = false;
    std::vector<std::pair<int32_t, float>> pool_lifts;  // (node, its change before the correction)
    std::vector<int32_t> floor_lifts;                    // the nodes lifted to their floors, in order
};

std::vector<scan_part> scan_parts;
WEP_KEEP_INITIAL(scan_parts);

// body(scan, k) for the nodes k = 1..nn in order, on s. A network of change_scan_team_nodes
// nodes or more, outside a parallel region with more than one thread, is scanned by a team: each thread
// its own range of nodes in order, in a scan of its own started as s is, the ranges' findings
// then taken into s in node order (take_after). Each node's values are written by its own
// body alone, so every value and every largest change is the one scan's. The floor lifts are
// noted at the end.
template <class Body>
void scan_nodes(section_scan& s, int32_t nn, const Body& body) {
    const int team = omp_in_parallel() ? 1 : std::min(omp_get_max_threads(), nn);
    if (team < 2 || nn < change_scan_team_nodes) {
        for (int32_t k = 1; k <= nn; ++k) body(s, k);
        s.note_floor_lifts();
        return;
    }
    if (static_cast<int>(scan_parts.size()) < team) scan_parts.resize(static_cast<std::size_t>(team));
    int used = 1;
#pragma omp parallel num_threads(team)
    {
        const int nt = omp_get_num_threads(), t = omp_get_thread_num();
        if (t == 0) used = nt;
        const auto lo = static_cast<int32_t>(static_cast<int64_t>(nn) * t / nt) + 1;
        const auto hi = static_cast<int32_t>(static_cast<int64_t>(nn) * (t + 1) / nt);
        section_scan own(nn);
        own.dz_max = s.dz_max;
        own.dq_max = s.dq_max;
        own.nz_max = s.nz_max;
        own.nq_max = s.nq_max;
        own.pool_lifts.swap(scan_parts[static_cast<std::size_t>(t)].pool_lifts);
        own.floor_lifts.swap(scan_parts[static_cast<std::size_t>(t)].floor_lifts);
        for (int32_t k = lo; k <= hi; ++k) body(own, k);
        scan_part& p = scan_parts[static_cast<std::size_t>(t)];
        p.dz_max = own.dz_max;
        p.dq_max = own.dq_max;
        p.nz_max = own.nz_max;
        p.nq_max = own.nq_max;
        p.is_shallow_unsettled = own.is_shallow_unsettled;
        p.pool_lifts.swap(own.pool_lifts);
        p.floor_lifts.swap(own.floor_lifts);
    }
    for (int t = 0; t < used; ++t) s.take_after(scan_parts[static_cast<std::size_t>(t)]);
    s.note_floor_lifts();
}

std::string time_text() {
    std::string mil;
    hours_to_mil(static_cast<float>(mod_time::d_hour_of_day_end), mil);
    return fit(ccdate, 9) + "   " + fit(mil, 4);
}

// The message block of a failed first iteration; the storage-area variant leaves out
// the last line.
void send_failure_block(const std::string& when, bool is_node) {
    using mod_writ::line_a;
    using mod_writ::mwr_l_all;
    line_a(1) = "FONT= RED BOLD";
    mwr_l_all(1);
    line_a(1) = " ";
    line_a(2) = "   ****   ERROR:  Solution Solver Failed   ****";
    mwr_l_all(2);
    line_a(1) = "FONT= RED";
    mwr_l_all(1);
    line_a(1) = " ";
    line_a(2) = " Unstable for Initial Iteration at  " + when;
    line_a(3) = " ";
    mwr_l_all(3);
    if (is_node) {
        line_a(1) = "FONT= NORMAL";
        mwr_l_all(1);
    }
}

// A failed correction: a retry by the step driver when one is possible, else the run
// is marked unstable (with the message once).
void failed_correction(int32_t iteration, bool is_node) {
    namespace mm = mod_misc;
    // A later iteration, a time slice short of the finest level or a 1D/2D redo pass short
    // of the last one can still retry the step; only the very first try of a step cannot.
    const bool can_retry = iteration > 0 || (mod_un_con::is_time_slicing && !mod_un_con::is_time_slice_final) ||
                           (mod_redo::is_redo_in_progress && !mod_redo::is_redo_final);
    if (can_retry) {
        mm::is_iter_unstable = true;
        return;
    }
    mm::is_write_error_msg = true;
    const std::string when = time_text();
    if (!mm::is_unstable) {
        send_failure_block(when, is_node);
        const int32_t unit = cio.unit_out();
        if (mod_un_con::is_bco_print && unit > 0 && units::is_open(unit)) {
            units::write_line(unit, fmt::list_text(" "));
            units::write_line(unit, fmt::list_text("WARNING! Solution Solver Failed.  Unstable for initial iteration. !!!"));
            units::write_line(unit, fmt::list_text(when));
            units::write_line(unit, fmt::list_text(" "));
        }
    }
    mm::is_unstable = true;
    c_job_cont.is_detail = false;
    c_iter.iter_max = 0;
    mm::time_unstable = mod_ccomp::t;
}

bool is_failed(float c) { return std::isnan(c) || std::fabs(c) > 1e38f; }

// The first solve of a step in a reach a storage area heads, on a stage inconsistent with the
// area's and the flow over its structures, can correct its sections by tens of feet (+51 to
// +61 ft in a reach 2 ft deep under a pond 8.7 ft above its bottom): water the reach cannot
// hold, which the next iterations then pour out of its head and lower sections. Water enters
// such a reach from the area alone, so after the first iteration no section stands higher than
// the higher of its own stage at the step's start and the area's stage, corrected, by more
// than the tolerance. The change measured stays the correction's, so the iterations go on and
// later iterations may raise it further where the rows need.
void hold_first_rises_under_pond(int32_t nn) {
    if (mod_storage::nsa < 1 || nn < 1) return;
    float* const dz = first_of(mod_ccomp::dz, nn);
    const float* const z = first_of(mod_ccomp::z, nn);
    for (int32_t r = 1; r <= mod_cbnd::nrch && r <= mod_un_data::reach_un_a.ubound(); ++r) {
        if (!mod_un_data::reach_un_a(r).is_us_store || reach_us_in_2d(r) || mod_un_data::is_modpuls_routed(r)) continue;
        const int32_t sa = mod_cbnd::nucon(1, r);
        if (sa < 1 || sa > mod_storage::nsa) continue;
        const float top = std::max(mod_storage::zsa(sa), mod_storage::zsa(sa) + mod_storage::dzsa(sa)) + c_iter.tol_ws;
        for (int32_t k = mod_cbnd::nodeu(r); k <= mod_cbnd::noded(r) && k <= nn; ++k) {
            if (is_modpuls_node(k)) continue;
            const long i = k - 1;
            const float lim = std::max(z[i], top);
            if (z[i] + dz[i] > lim) {
                // (the water the rows put above the hold: owed where no later solve of the
                // step takes it back into its rows, pond_head_lift)
                pond_head_hold_note(k, z[i] + dz[i], lim);
                dz[i] = lim - z[i];
            }
        }
    }
}

// The largest fall of section k's stage z a change may take: two thirds of its depth (the
// water-surface drop limit's bound by depth).
float drop_bound(float z, int32_t k) { return -(2.0f / 3.0f) * (z - mod_ccomp::zminnode(k)); }

// A warm-up step starts from the initial profile, which a steady computation gave section by
// section: on a steep stretch at a low flow its stages alternate between pools and near-critical
// depths, and the first solve of the unsteady rows about them can drop a section's stage by more
// than its depth (1.6 ft out of 1.9 at the bottom of a V-shaped notch), where its area nearly
// vanishes and its Froude number runs to tens. The iterations then start from sections that are
// dry under flows of a hundred cfs, the steps end at the iteration limit, and the warm-up hands
// the run a profile whose flows run back up the stretch. So in a warm-up step, after the first
// solve, no section stands below a third of its depth at the step's start (the water-surface
// drop limit of the run options, without its absolute bound). The change measured stays the
// correction's, so the iterations go on, and later iterations may lower it further.
void hold_first_drops_in_warmup(int32_t nn) {
    if (!mod_time::is_warmup || nn < 1) return;
    float* const dz = first_of(mod_ccomp::dz, nn);
    const float* const z = first_of(mod_ccomp::z, nn);
    for (int32_t k = 1; k <= nn; ++k) {
        if (is_modpuls_node(k)) continue;
        const long i = k - 1;
        if (dz[i] < 0.0f) dz[i] = std::max(drop_bound(z[i], k), dz[i]);
    }
}

}  // namespace

int32_t change_scan_team_nodes = threads::min_team_sections;
WEP_KEEP_INITIAL(change_scan_team_nodes);

void max_change_iter0() {
    namespace cc = mod_ccomp;
    is_shallow_unsettled = false;
    cc::dz_max = 0.0f;
    cc::dq_max = 0.0f;
    cc::dzsa_max = 0.0f;
    cc::nz_max = 1;
    cc::nq_max = 1;
    mod_misc::is_xsec_extrapolated_best = mod_misc::is_xsec_extrapolated;
    mod_misc::copy_wsel_ext_to_best();
    copy_into(mod_un_data::q_lat_ics_best_a, mod_un_data::q_lat_ics_a);
    const int32_t nn = network_last_node();
    // the share of the corrections applied: in part where a control's flow would move far
    const float share = nn >= 1 ? control_change_share(step_clock_of_step().d_t_end, 1.0f) : 1.0f;
    if (nn >= 1) {
        stage_floor_lifts_clear();
        section_scan s(nn);
        float* const dq_error_best = first_of(cc::dq_error_best_a, nn);
        float* const dz_error_best = first_of(cc::dz_error_best_a, nn);
        float* const vel_total_best = first_of(cc::vel_total_best_a, nn);
        float* const vel_ch_best = first_of(cc::vel_ch_best_a, nn);
        const float* const vel_total = first_of(cc::vel_total_a, nn);
        const float* const vel_ch = first_of(cc::vel_ch_a, nn);
        scan_nodes(s, nn, [&](section_scan& sc, int32_t k) {
            if (sc.is_modpuls(k)) return;  // Modified Puls sections take their changes from their tables
            const long i = k - 1;
            const int32_t r = sc.irowz[i];
            const float cq = share * cc::dd(r - 1);
            sc.dq[i] = cq;
            sc.dq_error[i] = dq_error_best[i] = std::fabs(cq);
            vel_total_best[i] = vel_total[i];
            vel_ch_best[i] = vel_ch[i];
            sc.note_flow_change(k, std::fabs(cq));
            const float cz = share * cc::dd(r);
            sc.dz_error[i] = dz_error_best[i] = std::fabs(cz);
            const float dz_before = sc.dz[i];
            sc.dz[i] = cz;
            sc.note_stage_change(k, sc.apply_stage(k, cz, dz_before));
        });
        s.restore_pool_lifts();
        s.fill_dry_pools_at_start();
        s.finish();
    }
    cc::nzsa_max = 1;
    for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
        const int32_t r = cc::irowzsa(j);
        if (r <= 0) continue;
        const float c = share * cc::dd(r);
        mod_storage::dzsa(j) = c;
        store_turns_of(j) = {cc::dd(r), 1.0f};
        store_change_applied(j, cc::dd(r), share);
        if (j <= mod_qvx_best::store_qvx_a.ubound()) mod_qvx_best::store_qvx_a(j).dz_error = std::fabs(c);
        cc::dzsa_error_a(j) = c;
        const float s = c - mod_storage::dzsacorl(j);
        mod_storage::dvsa(j) = s * mod_storage::sfareal(j);
        if (std::fabs(s) > std::fabs(cc::dzsa_max) || std::isnan(s)) {
            cc::dzsa_max = s;
            cc::nzsa_max = j;
        }
    }
    pond_head_holds_clear();
    hold_first_rises_under_pond(nn);
    if (mod_un_data::is_modpuls) modpuls_changes_to_nodes();  // sections take their changes from their tables
    if (mod_data::is_old_river) old_river_converge(mod_data::old_river, 0);
    step_turns.damping = 1.0f;
    step_turns.has_turned = false;
    step_stalls = residual_stalls{};
    gather_junction_points(nn);
    note_largest_correction(nn);
    is_front_untested =
        nn >= 1 && c_iter.tol_ws > std::fabs(cc::dz_max) && wetting_front_untested(rows_context_of(step_clock_of_step()));
    hold_first_drops_in_warmup(nn);
}

void max_change_itern(int32_t iteration) {
    namespace cc = mod_ccomp;
    is_shallow_unsettled = false;
    is_front_untested = false;
    cc::dz_max = 0.0f;
    cc::dq_max = 0.0f;
    const int32_t nn = network_last_node();
    // (this solve's rows took the stages the first solve held: their balance keeps them)
    pond_head_holds_clear();
    const float damping = damping_of_iteration(nn);
    float relaxation = damping == 1.0f ? change_relaxation : change_relaxation * damping;
    if (nn >= 1) relaxation *= control_change_share(step_clock_of_step().d_t_end, relaxation);
    if (nn >= 1) {
        stage_floor_lifts_clear();
        section_scan s(nn);
        scan_nodes(s, nn, [&](section_scan& sc, int32_t k) {
            if (sc.is_modpuls(k)) return;
            const long i = k - 1;
            const int32_t r = sc.irowz[i];
            const float cq = cc::dd(r - 1);
            sc.dq[i] = sc.dq[i] + relaxation * cq;
            sc.dq_error[i] = std::fabs(cq);
            sc.note_flow_change(k, std::fabs(cq));
            const float cz = cc::dd(r);
            sc.dz_error[i] = std::fabs(cz);
            const float dz_before = sc.dz[i];
            sc.dz[i] = sc.dz[i] + relaxation * cz;
            sc.note_stage_change(k, sc.apply_stage(k, cz, dz_before));
        });
        s.restore_pool_lifts();
        s.finish();
    }
    cc::dzsa_max = 0.0f;
    cc::nzsa_max = 1;
    for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
        const int32_t r = cc::irowzsa(j);
        if (r <= 0) continue;
        const float c = cc::dd(r);
        if (j <= mod_qvx_best::store_qvx_a.ubound()) mod_qvx_best::store_qvx_a(j).dz_error = std::fabs(c);
        const float applied = relaxation * store_damping(j, c);
        mod_storage::dzsa(j) = mod_storage::dzsa(j) + applied * c;
        store_change_applied(j, c, applied);
        cc::dzsa_error_a(j) = c;
        mod_storage::dvsa(j) = mod_storage::dvsa(j) + applied * c * mod_storage::sfareal(j);
        if (std::fabs(c) > std::fabs(cc::dzsa_max)) {
            cc::dzsa_max = c;
            cc::nzsa_max = j;
        }
    }
    if (mod_un_data::is_modpuls) modpuls_changes_to_nodes();  // sections take their changes from their tables
    if (mod_data::is_old_river) old_river_converge(mod_data::old_river, iteration);
    note_largest_correction(nn);
}

void check_stability(int32_t iteration) {
    namespace mm = mod_misc;
    if (!mm::is_unstable) {
        const int32_t nn = network_last_node();
        if (nn >= 1) {
            const int32_t* const irowz = first_of(mod_ccomp::irowz, nn);
            const long npt = mod_un_data::modpuls_ics_pt_a.ubound();
            for (int32_t k = 1; k <= nn; ++k) {
                if (is_failed(mod_ccomp::dd(irowz[k - 1])) && !(k <= npt && is_modpuls_node(k)))
                    failed_correction(iteration, true);
            }
        }
        if (!mm::is_unstable) {
            for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
                const int32_t r = mod_ccomp::irowzsa(j);
                if (r > 0 && is_failed(mod_ccomp::dd(r))) failed_correction(iteration, false);
            }
        }
    }
    if (mm::is_unstable) c_job_cont.is_detail_step = false;
}

void constrain_change() {
    namespace cc = mod_ccomp;
    const float lim = c_iter.dz_drop_max;
    const int32_t nn = network_last_node();
    for (int32_t k = 1; k <= nn; ++k) {
        if (cc::dz(k) < 0.0f) {
            const float lower = std::max(drop_bound(cc::z(k), k), -lim);
            cc::dz(k) = std::max(lower, cc::dz(k));
        } else {
            cc::dz(k) = std::min(lim, cc::dz(k));
        }
    }
    for (int32_t j = 1; j <= mod_storage::nsa; ++j) mod_storage::dzsa(j) = std::clamp(mod_storage::dzsa(j), -lim, lim);
}

void invert_at_nodes() {
    const int32_t nn = network_last_node();
    if (nn < 1) return;
    mod_ccomp::zminnode(1) = invert_of(1);
    for (int32_t k = 2; k <= nn; ++k) mod_ccomp::zminnode(k) = mod_ccomp::zminnode(k - 1) + (invert_of(k) - invert_of(k - 1));
}

bool iteration_converged(int32_t iteration) {
    if (mod_data::is_q2d_only) return true;
    if (mod_un_data::is_modpuls) {
        if (iteration == 0) return false;
        if (mod_un_data::modpuls_con.is_tailwater && iteration == 1) return false;
    }
    return changes_within_tolerances() && mod_un_data::did_old_river_converge;
}

namespace {

// The reach whose segments hold node n's segment (0: none).
int32_t reach_of_segment(int32_t n) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
        if (n >= mod_cbnd::nodeu(r) && n < mod_cbnd::noded(r)) return r;
    return 0;
}

// The critical flow of section k at the iterate's stage, A sqrt(g A / T) (0 at or under its
// invert): the most the section passes at that stage without its flow running supercritical.
float critical_flow_at(int32_t k) {
    const float z = mod_ccomp::z(k) + mod_ccomp::dz(k);
    return z > invert_of(k) ? critical_flow_at_stage(z, k) : 0.0f;
}

// Whether storage area a has a lateral structure of its own that passes water out of the plan
// (no tailwater in it).
bool has_store_outlet(int32_t a) {
    for (const lw_un_rec& s : mod_lw_un::rec_a)
        if (s.tw == lw_un_side::outside && s.hw == lw_un_side::storage_area && s.in.hw.nst == a) return true;
    return false;
}

// The flows of a held stall's segment ends, as shares of their sections' critical flows: over
// the least, water runs through the section (at a level pool, flows near zero, the mean's flow
// derivatives turned its flow loose: NaNs at the next step); under the most, the section can
// pass it (an iterate carrying five to eight times a head's critical flow took a change of a
// thousand cfs at the switch, and the books lost what the weirs had passed meanwhile). The most
// binds only where the two ends' flows part or meet (one_way_through below).
constexpr float stall_least_flow_share = 0.01f;
constexpr float stall_most_flow_share = 1.5f;
// The least share at the lower end of a reach's head segment whose ends' flows run one way: the
// water drawn back up the reach into the pond runs fast over the shallow head and barely moves in
// the deep section below it (a few thousandths of that section's critical flow).
constexpr float stall_least_head_through_share = 0.001f;

// Whether the flows at the iterate at both ends of the segment below node n run the same way,
// both down the reach or both up it: water runs through the segment.
bool is_one_way_through(int32_t n) {
    const float q1 = mod_ccomp::q(n) + mod_ccomp::dq(n), q2 = mod_ccomp::q(n + 1) + mod_ccomp::dq(n + 1);
    return (q1 > 0.0f && q2 > 0.0f) || (q1 < 0.0f && q2 < 0.0f);
}

// Whether the segment below node n may be held as stalled in a plan with storage areas: it lies
// in a reach a storage area (not a 2D area) heads, both its ends stand wet at the iterate (deeper
// than the depth a head is taken as dry under), their flows at the iterate lie over the least
// share above of their sections' own critical flows and, unless both run the same way, under the
// most, and the heading area has no outlet out of the plan (with one, the steps held there lost
// the books 0.24 % and 0.07 % in two generated ponds). Taken once, at the iteration the stall is
// counted to; held for the step.
// Water running through the segment at a shallow end faster than that end's critical flow (a
// drained reach below a shut head refilling from a weir's entry further down, the water running
// up over a film of a few hundredths of a foot into the pool under the head) leaves the
// arithmetic mean's friction derivative of the shallow end in its flow column a hundred to a
// thousand times the residual's response to that flow: each iteration cancelled a thousandth of
// the row's head equivalent, tenths of a foot, with every change under the tolerance, and half
// the steps of such a pond ended at the iteration limit. The same holds at a reach's head
// segment where the water drawn back into the pond runs over the shallow head near its critical
// flow while the deep section below carries a few thousandths of its own: the head end's
// friction derivative in its flow column (7.95 against stage columns of 0.37 and 0.39) held the
// row's residual at one to two tolerances, falling a few thousandths per iteration, and one
// pond's steps ended at the iteration limit 89 times in 480. With the flows running one way the
// residual's mean moves with each of them as the row does, and its columns settle the row.
// Where the flows part or meet (a weir's water entering between the ends, running up the reach
// from the one and down from the other) the mean of the two flows nearly cancels, its flow
// derivatives are no guide, and the bound stays: there a held stall carried a pond's iterations
// away, 10 more of its steps at the limit and its books 0.043 -> 0.077 %.
bool is_pond_reach_stall(int32_t n) {
    if (n < 1) return false;
    const int32_t r = reach_of_segment(n);
    if (r < 1 || !is_stall_held_reach(r)) return false;
    const bool is_through = is_one_way_through(n);
    const bool is_head_through = is_through && n == mod_cbnd::nodeu(r);
    for (const int32_t k : {n, n + 1}) {
        if (!(mod_ccomp::z(k) + mod_ccomp::dz(k) - invert_of(k) > head_dry_depth())) return false;
        const float q = std::fabs(mod_ccomp::q(k) + mod_ccomp::dq(k)), qc = critical_flow_at(k);
        const float least = k == n + 1 && is_head_through ? stall_least_head_through_share : stall_least_flow_share;
        if (!(q > least * qc) || !(is_through || q < stall_most_flow_share * qc)) return false;
    }
    return !has_store_outlet(mod_cbnd::nucon(1, r));
}

}  // namespace

bool is_stall_held_reach(int32_t reach) {
    return reach >= 1 && reach <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(reach).is_us_store &&
           !reach_us_in_2d(reach);
}

bool converged_with_residuals(const residual_max& res) {
    if (!changes_within_tolerances()) return false;
    if (residuals_within_tolerances(res)) return true;
    // plans with storage or 2D areas keep their rows' columns (as they keep the relaxation):
    // their stalls lie at dry sections held at a floor, which the rows' derivatives do not set;
    // a pond-headed reach's wet, flowing segment is counted (is_pond_reach_stall)
    const bool is_counted = !mod_data::is_q2d && (mod_storage::nsa < 1 || is_pond_reach_stall(res.node));
    if (is_counted && step_stalls.node == 0 && ++step_stalls.count >= stalled_iterations) step_stalls.node = res.node;
    return false;
}

int32_t residual_stalled_segment() { return step_stalls.node; }

bool step_corrections_turned() { return step_turns.has_turned; }

bool changes_within_tolerances() {
    return c_iter.tol_ws > std::fabs(mod_ccomp::dz_max) && c_iter.tol_q > std::fabs(mod_ccomp::dq_max) &&
           c_iter.tol_sa > std::fabs(mod_ccomp::dzsa_max) && !mod_misc::is_wsel_below_invert && !is_shallow_unsettled &&
           !is_front_untested;
}

}  // namespace wep
