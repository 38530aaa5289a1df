// The four-point continuity and momentum rows of the reach segments of one Newton
// iteration: the plain row of a segment, the storage of its ends, and the loop over a reach's
// segments that takes the rules on the flow's state, each in a file of its own (wetting
// fronts, upstream-leaning friction, the controls at the tops of steep stretches and the
// conditions they carry down: see README.md and segment_rules.h). See network_segment_rows.h.
#include "network/network_segment_rows.h"
#include "network/boundary_rows.h"
#include "network/network_limit_books.h"
#include "network/storage_area.h"
#include "network/segment_rules.h"
#include "network/segment_dry_dip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/lateral_structure_rows.h"
#include "network/network_properties.h"
#include "network/min_error.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/pond_head_limit_owed.h"
#include "network/pond_head_lift.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace segment_rules {
namespace {

// The node results end_quantities writes, viewed once by a loop over a reach's sections (the
// arrays keep their storage while the loop runs).
struct node_results {
    indexed_view<float> vob{mod_ccomp::vob}, vch{mod_ccomp::vch}, vavg{mod_ccomp::vavg};
    indexed_view<float> vel_total{mod_ccomp::vel_total_a}, vel_ch{mod_ccomp::vel_ch_a}, xstw{mod_ccomp::xstw};
};

// End quantities of section ics at node n. first: the first section of a reach
// (its zero flow becomes 1e-12 and its velocity keeps the zero flow); otherwise a
// downstream end, whose share, momentum coefficient and friction slope are only
// recomputed where their divisors are not zero (else the previous values stay).
// rows false: only what the node results and the segment's equivalent length are made of
// (the share, the areas and the velocity), for the section values without the rows.
template <bool rows = true>
[[gnu::always_inline]] inline void end_quantities(end_state& e, int32_t ics, int32_t n, float qe, float ze, bool first, bool checked,
                                                  float g, const node_results& out) {
    cvar_rows(qe, ze, ics, e.p);
    const cvar_values& p = e.p;
    e.c = p.cch + p.cv;
    if (e.c != 0.0f) e.phi = p.cch / e.c;
    const float qc = e.phi * qe;
    const float qv = (1.0f - e.phi) * qe;
    e.a = p.ac + p.av;
    if constexpr (rows) {
        e.z = ze;
        e.da = p.dac + p.dav;
        e.dc = p.dcc + p.dcv;
    }
    float q = qe;
    // (a section standing a film over its invert at the step's start keeps the rows' own
    // term: see velocity_head_flow_term; only the rows read it)
    if constexpr (rows)
        e.is_still = std::fabs(q) <= 1e-10f &&
                     !(mod_ccomp::z(n) - mod_data::table_invert(ics) <= segment_rules::still_film_depth);
    if (q == 0.0f) {
        if constexpr (rows) e.beta = 1.0f;
        q = first ? 1e-12f : 1e-10f;
        e.v = first ? 0.0f : q / e.a;
    } else {
        e.v = q / e.a;
        if constexpr (rows) {
            if (first || p.ac != 0.0f) {
                const float beta = (qv * qv / p.av + qc * qc / p.ac) / (q * q / e.a);
                e.beta = (checked && std::isnan(beta)) ? 1.0f : beta;
            }
        }
    }
    if constexpr (rows) {
        e.q = q;
        if (e.c != 0.0f) e.sf = std::fabs(q) * q / (e.c * e.c);
        e.fr = (e.a <= 0.0f || e.a >= 1e38f) ? 0.0f : std::sqrt(q * q * p.topwidth / (g * e.a * e.a * e.a));
    }
    // Results of the node for output and the iteration control.
    out.vob[n] = qv / p.av;
    const float vc = p.ac != 0.0f ? qc / p.ac : undefined;
    out.vch[n] = vc;
    out.vavg[n] = e.v;
    out.vel_total[n] = e.v;
    out.vel_ch[n] = vc;
    out.xstw[n] = p.dac + p.dav + p.ds;
}

// A downstream end e about to be looked up (after a reach's first segment) holds what
// end_quantities and the storage change keep from the upstream end u where they do not
// recompute it, as a copy of u would: the share, momentum coefficient and friction slope
// (their divisors zero), the storage's linearity and its areas' change (written only where the
// tables give them).
inline void keep_from_upstream(end_state& e, const end_state& u) {
    e.phi = u.phi;  // a downstream end without conveyance keeps the previous share
    e.beta = u.beta;
    e.sf = u.sf;
    e.is_linear_storage = u.is_linear_storage;
    e.d_area_ch = u.d_area_ch;
    e.d_area_ob = u.d_area_ob;
}


// The storage of a section over the step in the continuity rows. The rows store the top
// widths of the lookup at the estimate times the stage change; the volume accounting
// counts the tables' areas at the stages. Between two rows of a table, and across a row in
// the channel, the two differ only by the curvature of the area lines, which the rows have
// always carried. Where the stage crosses the bank elevation or the storage elevation over
// the step (floodplains flooding and drying), the overbank or storage width jumps from
// nothing to the floodplain's and the product is far from the change of the areas: there
// the section's storage is the tables' own change of its areas between the two stages, so
// that the rows store the water the accounting counts.
// The table's straight line of the overbank (storage) area from the row below the bank
// (storage) elevation to the row above it starts above the elevation and holds the width
// of the whole interval: a stage that passes that row above changes the width again, by
// the part of the interval below the elevation. The pieces of the stages: at or below the
// elevation; above it, below that row; at or above that row (storage_zone).

// Narrows [lo, hi) to the stages on z's piece about elevation e and the table's first row
// above it.
inline void clip_to_zone(float z, float e, float row_above, float& lo, float& hi) {
    const float above_e = std::nextafter(e, std::numeric_limits<float>::infinity());
    if (z > e)
        lo = std::max(lo, above_e);
    else
        hi = std::min(hi, above_e);
    if (z >= row_above)
        lo = std::max(lo, row_above);
    else
        hi = std::min(hi, row_above);
}

// The stages [lo, hi) on z's piece about both elevations of point record s (its own and its
// storage's), each with the table's first row above it.
inline void elevations_range(const mod_ccomp::storage_zone& s, float z, float& lo, float& hi) {
    lo = -std::numeric_limits<float>::infinity();
    hi = std::numeric_limits<float>::infinity();
    clip_to_zone(z, s.elv, s.elv_row_above, lo, hi);
    clip_to_zone(z, s.z_stor, s.z_stor_row_above, lo, hi);
}

// The stages of the step's end at point n of section ics that keep the rows' linearised
// storage, for the stage at the start of the step (mod_ccomp::storage_range; the same for
// every stage in it): those on its
// piece about both elevations; at a point whose floodplains have flooded or dried
// (storage_zone::is_switched, from then on) those between the same two rows of the table
// too, whose overbank widths change by much from row to row.
[[gnu::noinline]] void storage_range_update(int32_t ics, int32_t n) {
    namespace cc = mod_ccomp;
    const cc::storage_zone& s = cc::storage_zone_a(n);
    const float z = cc::z(n);
    float lo = 0.0f, hi = 0.0f;
    elevations_range(s, z, lo, hi);
    if (s.is_switched || s.is_row_storage) {
        float piece_lo = 0.0f, piece_hi = 0.0f;
        storage_piece_bounds(z, ics, piece_lo, piece_hi);
        lo = std::max(lo, piece_lo);
        hi = std::min(hi, piece_hi);
    }
    cc::storage_range& r = cc::storage_range_a(n);
    r.lo = lo;
    r.hi = hi;
}

// A stage estimate z_new of point n that left its range: a point not yet switched has
// crossed an elevation (its range was its piece about them, or, with the tables' storage
// across the rows, a piece within that) and is switched from then on, and so is its reach
// (mod_ccomp::storage_reach_switched_a). A point with the tables' storage across the rows
// whose estimate stays on its stage's side of both elevations has crossed a row alone.
[[gnu::noinline]] void storage_range_left(int32_t reach, int32_t n, float z_old, float z_new) {
    namespace cc = mod_ccomp;
    cc::storage_zone& s = cc::storage_zone_a(n);
    if (s.is_switched) return;
    if (s.is_row_storage) {
        float lo = 0.0f, hi = 0.0f;
        elevations_range(s, z_old, lo, hi);
        if (z_new >= lo && z_new < hi) return;
    }
    s.is_switched = true;
    cc::storage_range_a(n) = cc::storage_range{};  // its range narrows to the table's rows
    if (cc::storage_reach_switched_a(reach) == 0) cc::storage_reach_switched_a(reach) = 1;
}

// Whether stages z_old and z_new of section ics both lie on straight pieces of its table's area
// lines (at or above its first row, under its slot). Under the first row the table's areas follow
// the section's own shape, whose width moves with the stage without a step: the linearised
// storage there has no row to jump at (and a point that drains into that zone, or a front that
// returns over it, keeps the rows the dry-bed rules were made with).
[[gnu::noinline]] bool is_on_table_pieces(int32_t ics, float z_old, float z_new) {
    float lo = 0.0f, hi = 0.0f;
    storage_piece_bounds(z_old, ics, lo, hi);
    if (!(lo < hi)) return false;
    storage_piece_bounds(z_new, ics, lo, hi);
    return lo < hi;
}

// The rows' linearised storage takes the width at the estimate, the slope of the table's area
// line on the piece the estimate lies on, which steps at each row of the table. Where a
// stage's solution lies next to a row (a flood's front rising through a low-flow notch's
// top), the iterations can swing across it, each side's width sending them back to the
// other, to the iteration limit. From the step's row_watch_iteration-th iteration on, each
// point whose storage is linearised across the rows notes on which side of its stage's piece
// (below, on, above) each iteration's estimate lies and counts the changes of side; a step
// that ends at the limit with row_cycle_sides changes at a point of the reach of its largest
// stage change, whose channel widens with its stage, gives that reach the tables' storage
// across the rows from the next step on (rows_cycling_step_end).
constexpr int32_t row_watch_iteration = 4;
constexpr int32_t row_cycle_sides = 6;
bool is_row_watched = false;  // some point noted its side within the step
WEP_KEEP_INITIAL(is_row_watched);

[[gnu::noinline]] void row_side_watch(int32_t ics, int32_t n, float z_old, float z_new) {
    namespace cc = mod_ccomp;
    cc::storage_zone& s = cc::storage_zone_a(n);
    if (s.is_row_storage || s.is_switched) return;
    const int32_t iter = cc::iter_last_time_step;
    if (iter == s.row_iter) return;  // assembled again within the iteration
    float lo = 0.0f, hi = 0.0f;
    storage_piece_bounds(z_old, ics, lo, hi);
    const int8_t side = !(lo < hi) ? int8_t{0} : z_new < lo ? int8_t{-1} : z_new >= hi ? int8_t{1} : int8_t{0};
    if (s.row_iter >= 0 && side != s.row_side) ++s.row_sides;
    s.row_side = side;
    s.row_iter = iter;
    is_row_watched = true;
}

// Whether the rows' linearised storage holds at point n of section ics of reach `reach`:
// its stage estimate at the end of the step lies in the range of its stage at the start
// (the lookup's stage lies between them). A point whose stages keep within the banks keeps
// the linearised storage throughout. A stage estimate that is not a number keeps it too
// (the step fails on it).
inline bool is_storage_linear(int32_t reach, int32_t ics, int32_t n) {
    namespace cc = mod_ccomp;
    const cc::storage_range& r = cc::storage_range_a(n);
    const float z_old = cc::z(n);
    // every stage in a range has that range: it is looked up again only where the stage at
    // the start of the step has left it
    if (!(z_old >= r.lo && z_old < r.hi)) storage_range_update(ics, n);
    const float z_new = z_old + cc::dz(n);
    if (cc::iter_last_time_step >= row_watch_iteration) [[unlikely]]
        row_side_watch(ics, n, z_old, z_new);
    if (!(z_new < r.lo || z_new >= r.hi)) return true;
    storage_range_left(reach, n, z_old, z_new);
    // (a warm-up step, which settles the starting profile under held boundary conditions and
    // whose water no book counts, keeps the linearised storage across the rows: the tables'
    // change there, where a steep stretch's stages swing between pools and near-critical depths
    // from one warm-up step to the next, handed the run flows running back up the stretch)
    if (!cc::storage_zone_a(n).is_switched && (mod_time::is_warmup || !is_on_table_pieces(ics, z_old, z_new))) return true;
    return false;
}

// lo (the tables' areas at z_lo) with the overbank area from just above the bank elevation,
// and the storage area from just above the storage elevation, where the stages z_lo..z_hi of
// section ics lie on either side of that elevation (the tables step there).
table_area_values areas_past_elevations(table_area_values lo, const cvar_xs& t, float z_lo, float z_hi, int32_t ics) {
    if (!(z_lo > t.elv) && z_hi > t.elv) lo.av = table_areas(std::nextafter(t.elv, 1e38f), ics).av;
    if (!(z_lo > t.z_stor) && z_hi > t.z_stor) lo.s = table_areas(std::nextafter(t.z_stor, 1e38f), ics).s;
    return lo;
}

// e's storage over the step at section ics, point n, where its stages lie on either side
// of the bank or the storage elevation; e.p: the lookup at z_lookup (its areas serve at the
// end of the step when z_lookup is that stage).
void nonlinear_storage_change(end_state& e, int32_t ics, int32_t n, float z_lookup) {
    const float z_old = mod_ccomp::z(n);
    const float z_new = z_old + mod_ccomp::dz(n);
    const bool rising = z_new >= z_old;
    const float z_lo = rising ? z_old : z_new, z_hi = rising ? z_new : z_old;
    const bool is_new_known = z_lookup == z_new;
    const table_area_values known{e.p.ac, e.p.av, e.p.s};
    table_area_values lo = rising || !is_new_known ? table_areas(z_lo, ics) : known;
    const table_area_values hi = !rising || !is_new_known ? table_areas(z_hi, ics) : known;
    // The storage area begins above its elevation with the value of the table's straight
    // line there (above 0 where the elevation lies between two rows): the water stored from
    // that elevation up is the line's rise from it, as the widths the rows take there say,
    // not the step at the elevation. The step itself the volume accounting counts at once:
    // the rows owe it to the next step (storage_owed_at_step_end). (The overbank area rises
    // from none at its elevation, and the value just above it is next to nothing.)
    lo = areas_past_elevations(lo, mod_data::cvar_xs_a(ics), z_lo, z_hi, ics);
    const float d_ch = hi.ac - lo.ac, d_ob = (hi.av - lo.av) + (hi.s - lo.s);
    e.d_area_ch = rising ? d_ch : -d_ch;
    e.d_area_ob = rising ? d_ob : -d_ob;
}

// Whether e's storage is linearised (e.is_linear_storage), and its storage over the step
// where it is not. A plan with on-demand tables or a finite-volume network, and the parts of
// a Modified Puls reach, keep the rows' linearised, centred storage (is_tables off). A plan
// with 2D areas stores the tables' change too, as their books count it: a dam-break front
// raising a compound valley's sections over their banks by feet in a step let through
// unstored up to 5 % of its water under the linearised widths; it owes nothing from step to
// step (storage_owed_at_step_end), as the structures and reach ends into the areas keep
// their own books over the step.
inline void section_storage_change(end_state& e, bool is_tables, int32_t reach, int32_t ics, int32_t n, float z_lookup) {
    if (!is_tables) return;  // (e keeps is_linear_storage from its start)
    e.is_linear_storage = is_storage_linear(reach, ics, n);
    if (!e.is_linear_storage) nonlinear_storage_change(e, ics, n, z_lookup);
}

// Whether every point n_first..n_last of a reach none of whose points is switched keeps the
// rows' linearised storage over the step's estimate: its stage at the start of the step and
// its estimate at the end both lie on its piece below its elevations, at or under
// mod_ccomp::storage_top_a (is_storage_linear would find the same at each point; a stage
// that is not a number fails here and is left to it). One pass over the reach instead of
// a test per point in the segment loop: a reach whose stages keep under its banks pays
// nearly nothing for the tables' storage.
bool is_reach_under_elevations(int32_t n_first, int32_t n_last) {
    namespace cc = mod_ccomp;
    const float* __restrict const z = &cc::z(n_first);
    const float* __restrict const dz = &cc::dz(n_first);
    const float* __restrict const top = &cc::storage_top_a(n_first);
    const int32_t count = n_last - n_first + 1;
    int32_t under = 1;
    // (without a branch, so the compiler can test several points at once)
    for (int32_t k = 0; k < count; ++k) {
        const float z_old = z[k], z_new = z_old + dz[k];
        under &= static_cast<int32_t>(z_old <= top[k]) & static_cast<int32_t>(z_new <= top[k]);
    }
    return under != 0;
}


// Whether every storage area of the plan is a 2D area and the plan takes no 1D/2D redo
// passes: its areas meet the reaches' rows only at reach ends (a lateral structure is
// is_books_plan's to refuse), where an area holds the end's stage or gives the head its
// outflow as a flow, and takes the flows of the iteration the network keeps. What the rows
// leave unstored stays in the reaches, and the areas' own books count the rest.
inline bool is_2d_reach_end_plan() {
    if (!mod_data::is_q2d || mod_redo::is_redo_any) return false;
    for (int32_t s = 1; s <= mod_storage::nsa; ++s)
        if (s > mod_data::store_a.ubound() || !mod_data::store_a(s).is_q2d) return false;
    return true;
}

// Whether the continuity rows of the plan's reaches take nothing but their end flows, their
// storage, the water they owe and the lateral inflows (mod_un_data::q_lat_ics_a): no
// structure, storage area other than a 2D area at reach ends, pump, rating curve or volume
// check writes into them (a segment that loses water to the ground keeps no books:
// storage_zone::is_groundwater).
inline bool is_books_plan() {
    return mod_un_data::kib_total < 1 && mod_ibc::nibc < 1 && (mod_storage::nsa < 1 || is_2d_reach_end_plan()) &&
           mod_data::job_c_sav.num_l_weir < 1 && mod_pump::num_pump < 1 && !mod_ccomp::is_dq_error_fix &&
           !mod_misc::is_rating_xsec;
}


// Storage of end e of a segment over the step, per unit of its equivalent length dxe:
// the linearised t * dz, or the tables' change of its areas over the channel and overbank
// lengths.
inline float end_storage(const end_state& e, float t, float dz, float dxc, float dxv, float dxe) {
    return e.is_linear_storage ? t * dz : (e.d_area_ch * dxc + e.d_area_ob * dxv) / dxe;
}

// The storage of the continuity row of a segment (sections i, i+1 at points n, n+1) per
// unit of its equivalent length dxe: each end's share (s1, s2) and the widths of their
// stage derivatives (t1, t2). The four-point rows book half of each point's storage in
// each of the two segments beside it; a point ahead of a wetting front books it whole in
// the segment above it (see the wetting fronts below), and where the friction leans upstream
// a share of it (see the leaning storage below). up_moved: the share of the half-cell of the
// segment's first point in this segment that leaves this row (1: the whole, such a point);
// dn_takes: the share of the half-cell of the segment's last point in the segment below
// (over that segment's lengths) that joins this row. Every point's storage stays booked
// once over the reach, so the rows keep the reach's volume.
struct row_storage {
    float s1 = 0.0f, s2 = 0.0f;  // storage of the ends over the step (ft2, per unit of dxe)
    float t1 = 0.0f, t2 = 0.0f;  // their widths (ft)
};
inline row_storage segment_storage(const end_state& e1, const end_state& e2, int32_t i, int32_t n, float up_moved, float dn_takes,
                                   float dxc, float dxv, float dxe) {
    namespace cc = mod_ccomp;
    const cvar_values& p1 = e1.p;
    const cvar_values& p2 = e2.p;
    row_storage s;
    s.t1 = (p1.dac * dxc + (p1.ds + p1.dav) * dxv) / dxe;
    s.t2 = (p2.dac * dxc + (p2.ds + p2.dav) * dxv) / dxe;
    s.s1 = end_storage(e1, s.t1, cc::dz(n), dxc, dxv, dxe);
    s.s2 = end_storage(e2, s.t2, cc::dz(n + 1), dxc, dxv, dxe);
    if (up_moved >= 1.0f) {
        s.s1 = 0.0f;
        s.t1 = 0.0f;
    } else if (up_moved > 0.0f) {
        s.s1 *= 1.0f - up_moved;
        s.t1 *= 1.0f - up_moved;
    }
    if (dn_takes > 0.0f) {
        const float dxc2 = mod_cxs::slgch(i + 1), dxv2 = mod_cxs::slgv(i + 1);
        const float t2b = (p2.dac * dxc2 + (p2.ds + p2.dav) * dxv2) / dxe;
        s.s2 += dn_takes * end_storage(e2, t2b, cc::dz(n + 1), dxc2, dxv2, dxe);
        s.t2 += dn_takes * t2b;
    }
    return s;
}

[[noreturn]] void zero_length_stop(int32_t reach, int32_t ics) {
    const std::string where = reach > 0 ? "river " + rtrim(mod_cbnd::river_name(reach)) + ", reach " +
                                              rtrim(mod_cbnd::reach_name(reach)) + ", "
                                        : std::string();
    mod_writ::error_stop({"The reach lengths (channel and overbanks) to the next cross section are all zero",
                          "at " + where + "cross section " + std::to_string(ics) + ".",
                          "The unsteady network equations need a positive length."});
}

}  // namespace

// The fields of a friction's lean (names: its fields' names in the record).
void lean_fields(lean_of_step& l, const std::array<const char*, 7>& names, std::vector<step_field>& f) {
    f.push_back(step_time_field(names[0], l.stamp));
    f.push_back(step_field_of(names[1], l.psi, 0.0, 1.0));
    f.push_back(step_field_of(names[2], l.inertia, 0.0, 1.0));
    f.push_back(step_field_of(names[3], l.is_chosen));
    f.push_back(step_field_of(names[4], l.last_psi, 0.0, 1.0));
    f.push_back(step_field_of(names[5], l.last_inertia, 0.0, 1.0));
    f.push_back(step_field_of(names[6], l.has_last));
}
// The fields of a section's record that go from one step to the next, as a restart file keeps
// them (segment_controls_step_table): one line a field.
void section_control_fields(section_control& c, std::vector<step_field>& f) {
    f.push_back(step_time_field("stamp", c.stamp));
    f.push_back(step_field_of("kind", c.kind, 0, 2));
    lean_fields(c.lean, {"lean.stamp", "lean.psi", "lean.inertia", "lean.is_chosen", "lean.last_psi", "lean.last_inertia", "lean.has_last"}, f);
    lean_fields(c.sub_lean, {"sub_lean.stamp", "sub_lean.psi", "sub_lean.inertia", "sub_lean.is_chosen", "sub_lean.last_psi", "sub_lean.last_inertia", "sub_lean.has_last"}, f);
    f.push_back(step_time_field("storage_stamp", c.storage_stamp));
    f.push_back(step_field_of("storage_share", c.storage_share, 0.0, 1.0));
    f.push_back(step_time_field("end_stamp", c.end_stamp));
    f.push_back(step_field_of("is_end", c.is_end));
    f.push_back(step_time_field("alternation_stamp", c.alternation_stamp));
    f.push_back(step_field_of("alternation_measures", c.alternation_measures, 0, 1 << 30));
    f.push_back(step_field_of("alternating_steps", c.alternating_steps, 0, 1 << 30));
    f.push_back(step_field_of("is_startup_alternation", c.is_startup_alternation));
    f.push_back(step_field_of("has_alternated", c.has_alternated));
    f.push_back(step_field_of("has_control", c.has_control));
    f.push_back(step_time_field("fr_red_stamp", c.fr_red_stamp));
    f.push_back(step_field_of("fr_red", c.fr_red, 0.0, 1.0));
    f.push_back(step_time_field("governs_stamp", c.governs_stamp));
    f.push_back(step_field_of("governs", c.governs));
    f.push_back(step_time_field("to_end_stamp", c.to_end_stamp));
    f.push_back(step_field_of("to_end", c.to_end));
    f.push_back(step_time_field("floor_stamp", c.floor_stamp));
    f.push_back(step_field_of("is_floor", c.is_floor));
}
std::vector<section_control> section_control_store;
WEP_KEEP_INITIAL(section_control_store);
std::vector<section_control>& section_controls() { return section_control_store; }
section_control& control_of(int32_t ics) {
    static thread_local section_control scratch;
    std::vector<section_control>& v = section_controls();
    if (ics >= 0 && static_cast<std::size_t>(ics) < v.size()) return v[static_cast<std::size_t>(ics)];
    scratch = section_control();
    return scratch;
}

}  // namespace segment_rules

void segment_end_conditions_prepare() {
    using namespace segment_rules;
    const int32_t nrch = mod_cbnd::nrch;
    if (end_conditions().size() < static_cast<std::size_t>(nrch) + 1) end_conditions().resize(static_cast<std::size_t>(nrch) + 1);
}

void segment_controls_prepare() {
    using namespace segment_rules;
    const int32_t nrch = mod_cbnd::nrch;
    segment_end_conditions_prepare();
    if (nrch >= 1) {
        const std::size_t n_ics = static_cast<std::size_t>(std::max(mod_cbnd::icsd(nrch), 0)) + 1;
        if (section_controls().size() < n_ics) section_controls().resize(n_ics);
    }
    stretch_rows_prepare();
}

step_table segment_controls_step_table() {
    using namespace segment_rules;
    step_table t;
    t.name = "sections";
    t.count = [] { return mod_cbnd::nrch >= 1 ? std::max(mod_cbnd::icsd(mod_cbnd::nrch), 0) + 1 : 0; };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        segment_controls_prepare();
        section_control_fields(section_controls()[static_cast<std::size_t>(k - 1)], f);
    };
    t.is_held = [] { return !section_controls().empty(); };
    t.start = [st = std::make_shared<section_control>()](std::vector<step_field>& f) {
        *st = section_control();
        section_control_fields(*st, f);
    };
    // the stretch's end at the Froude number of critical flow where a subcritical section lay
    // below, which files written before it went still hold
    t.retired = {{"end_kind_stamp", step_field::kind::r8}, {"ends_in_jump", step_field::kind::l4}};
    return t;
}

namespace {
// The loss slope of matrix_slope, written into the segment rows' loop (it runs once a segment).
[[gnu::always_inline]] inline matrix_slope_values loss_slope(int32_t ics, float v1, float v2, float dxe) {
    matrix_slope_values r;
    const float g2 = 2.0f * mod_data::gravity;
    if (mod_un_data::is_use_contraction_expansion) {
        const float contraction = mod_un_data::coef_un_ics_a(ics, 1);
        const float expansion = mod_un_data::coef_un_ics_a(ics, 2);
        if (contraction > 0.0f || expansion > 0.0f) {
            if (v2 > v1) {
                r.svh = (v2 * v2 - v1 * v1) * contraction / (g2 * dxe);
                r.svh1 = 0.0f;
                r.svh2 = 2.0f * r.svh;
            } else {
                r.svh = (v1 * v1 - v2 * v2) * expansion / (g2 * dxe);
                r.svh1 = 2.0f * expansion * v1 * v1 / (g2 * dxe);
                r.svh2 = -2.0f * expansion * v2 * v2 / (g2 * dxe);
            }
        }
    }
    if (mod_un_data::is_minor_loss) {
        const float k = mod_un_data::minor_loss_ics_a(ics);
        if (k > 0.0f) {
            const float m = v2 * v2 * k / (g2 * dxe);
            r.svh += m;
            r.svh2 += 2.0f * m;
        }
    }
    return r;
}
}  // namespace

namespace segment_rules {
namespace {

// The share of the critical flow at which the flow coming down into a stalled segment whose lower
// end's flow runs back up it is taken as a drop into the backwater (its row keeps its columns).
constexpr float stall_drop_share = 0.75f;

// The segment rows (segment_rows). may_book: a point of the reach may leave the rows'
// linearised storage over the step's estimate (is_point_storage: its points are tested one
// by one), or a point of it has crossed an elevation; without it the rows take the
// linearised storage and owe nothing, and the loop carries none of the tests for it.
template <bool may_book>
void segment_rows_of(const rows_context& cx, int32_t reach, int32_t ics_first, int32_t ics_last, int32_t node_first,
                     bool checked, bool is_point_storage) {
    namespace cc = mod_ccomp;
    // the context's views and scalars, held in locals for the loop over the segments
    const auto z = cx.z, q = cx.q, dz = cx.dz, dq = cx.dq;
    const auto irowz = cx.irowz;
    const auto b = cx.b;
    const auto sections = cx.sections;
    const step_clock& clock = cx.clock;
    constexpr int32_t ahead = 6;         // sections between a lookup and the one whose points are asked for
    constexpr int32_t record_ahead = 12;  // the same for the table record, read to find the points
    const float theta = cx.theta;
    const float g = mod_data::gravity;
    const bool is_gw = mod_un_data::groundwater_ics_pt_a.allocated();
    const bool is_fix = cc::is_dq_error_fix && cc::dq_error_fix_a.allocated();
    const float fix_sec = clock.dt_sec_from_hours;
    const float dq_f = mod_un_custom::is_dq_factor ? mod_un_custom::dq_factor : 1.0f;
    const bool is_fr_red = mod_un_con::is_use_froude_reduction;
    const int32_t stalled_node = residual_stalled_segment();  // held for the step's rest (mean_friction_columns)
    // the stalled segment whose flow columns take the residual's mean's derivatives whatever its
    // stage columns (mean_friction_columns): in a reach a storage area heads, whose stalls are
    // held in plans with storage areas, and as below
    const bool is_stall_held = stalled_node > 0 && is_stall_held_reach(reach);
    // a reach a storage area heads, whose head segment's row takes the residual's friction mean's
    // columns where its ends' flows part (parting_flows_columns)
    const bool is_pond_part_reach = is_stall_held_reach(reach);
    const float fr_ratio = mod_un_con::fr_ratio;
    const float dt = clock.dt_sec;
    const float tdt = 2.0f * dt;
    const bool is_tables = is_table_storage(reach);
    const int32_t node_end = node_first + (ics_last - ics_first);  // the reach's last point
    // a reach with a point whose stage has crossed an elevation, or that has been ahead of
    // a wetting front (from its mark on): its continuity rows owe the water they let
    // through unstored and keep their other inflows for that
    bool is_booked = may_book && is_tables && cc::storage_reach_switched_a(reach) != 0;
    // the booked rows' other inflows are kept for the step's end where structures and the
    // like may add to them
    const bool keeps_inflows = is_tables && !is_books_plan();
    // The wetting-front marks (front_marked), in plans whose segment rows nothing rewrites
    // after them, nor 2D areas, on-demand tables or a finite-volume network.
    const bool is_front_plan = is_tables && is_front_marks_plan();
    // a point of the reach marked ahead of a wetting front in this step (segment_storage)
    bool is_front = is_tables && cc::storage_front_reach_a(reach) != 0;
    const bool ds_in_2d = reach > 0 && reach_ds_in_2d(reach);
    const bool us_in_2d = reach > 0 && reach_us_in_2d(reach);
    const auto end_in_2d_of = [&](int32_t i) { return (i + 1 == ics_last && ds_in_2d) || (i == ics_first && us_in_2d); };
    // the plan's 1D/2D redo passes (read once: the flag is the plan's, and the segment loop
    // would load it again after every row it writes)
    const bool is_redo = mod_redo::is_redo_any;
    control_condition below_control;
    int32_t stretch_top = -1;  // the control section at the top of the stretch below_control is carried down
    bool stretch_to_end = false;  // the supercritical stretch below the control runs to the reach's end

    // The table points of the section `ahead` sections downstream, and the table record of the
    // section `record_ahead` downstream, are asked from memory while this segment's rows are written (the same stage
    // expression as the lookup, which is made later on its own).
    auto prefetch_ahead = [&](int32_t i, int32_t n) {
        if (i + record_ahead <= ics_last) cvar_prefetch_record(i + record_ahead);
        if (i + ahead <= ics_last) cvar_prefetch(z(n + ahead) + theta * dz(n + ahead), i + ahead);
        if (i + ahead < ics_last) sky_prefetch_segment_rows(irowz(n + ahead));
    };
    for (int32_t k = 1; k < record_ahead && ics_first + k <= ics_last; ++k) cvar_prefetch_record(ics_first + k);
    for (int32_t k = 1; k < ahead && ics_first + k <= ics_last; ++k)
        cvar_prefetch(z(node_first + k) + theta * dz(node_first + k), ics_first + k);

    const bool may_lean = friction_may_lean(cx, control_of(ics_first), ics_first, ics_last, node_first);
    // the storage may lean where the friction may (a run's points keep no share before its
    // friction first leans, and it leans from then on)
    const bool is_lean_plan = is_front_plan && may_lean;
    const row4_writer rows4 = row4_writer_now();  // how the segments' rows go into the store

    // The segment's two ends: the records swap roles from segment to segment (the downstream
    // end becomes the next segment's upstream one), so that no end is copied.
    end_state ends[2];
    end_state* up_end = &ends[0];
    end_state* dn_end = &ends[1];
    float lean_in = 0.0f;  // the share of the segment's first point's half-cell booked in the segment above (leaning storage)
    section_control& run_ctl = control_of(ics_first);
    float prev_bed_slope = 0.0f;  // bed slope of the segment before
    float prev_inertia = 1.0f;    // the share of the inertia the segment before kept
    float prev_up_fr = 0.0f;      // the Froude number at the upstream end of the segment before
    float prev_z = 0.0f, prev_v = 0.0f;  // the stage and velocity at the upstream end of the segment before
    approach_row above;           // the momentum row of a segment above a control, as written
    // the control record of the segment's upstream section, and of the next section
    section_control* const controls = section_controls().data();
    const int32_t n_controls = static_cast<int32_t>(section_controls().size());
    section_control* next_ctl = &control_of(ics_first);
    int32_t n = node_first;
    const node_results out;
    // the segments' lengths, and their equivalent lengths the loop writes
    const indexed_view<const float> len_ch(mod_cxs::slgch), len_ob(mod_cxs::slgv);
    const indexed_view<float> len_weighted(cc::length_weighted_a), len_equiv(cc::dxequiv);
    end_quantities(*up_end, ics_first, n, q(n) + theta * dq(n), z(n) + theta * dz(n), true, checked, g, out);
    section_storage_change(*up_end, may_book && is_point_storage, reach, ics_first, n, up_end->z);
    for (int32_t i = ics_first; i < ics_last; ++i, ++n, std::swap(up_end, dn_end)) {
        end_state& e1 = *up_end;
        end_state& e2 = *dn_end;
        prefetch_ahead(i, n);
        const float dxc = len_ch[i];
        const float dxv = len_ob[i];
        if (dxc == 0.0f && dxv == 0.0f) zero_length_stop(reach, i);
        if (i == ics_first)
            e2.phi = e1.phi;  // the reach's first downstream end: a fresh record but the share
        else
            keep_from_upstream(e2, e1);
        end_quantities(e2, i + 1, n + 1, q(n + 1) + theta * dq(n + 1), z(n + 1) + theta * dz(n + 1), false, checked, g, out);
        section_storage_change(e2, may_book && is_point_storage, reach, i + 1, n + 1, e2.z);
        const cvar_values& p1 = e1.p;
        const cvar_values& p2 = e2.p;

        const float dxe = ((p1.ac + p2.ac) * dxc + (p1.av + p2.av) * dxv) / (e1.a + e2.a);
        len_weighted[n] = dxe;
        len_equiv[n] = dxe;
        const float tdxe = theta / dxe;

        // Continuity: (Q2 - Q1 - lateral)/DXE + (S1 + S2)/(2 dt) = 0, Si the storage of end i
        // (T1 dz1 and T2 dz2 where they are the tables' change of the areas; a point ahead
        // of a wetting front booked whole in the segment above it, and a share of it where
        // the friction leans: the leaning storage).
        if (is_front_plan && i + 1 < ics_last &&
            ((dz(n) > 0.0f && dz(n + 1) < 0.0f) || (dz(n + 1) > 0.0f && dz(n + 2) < 0.0f)) &&
            front_marked(cx, e1, e2, reach, i, n, node_end, dxe)) {
            is_front = true;
            is_booked = may_book;
        }
        const int32_t r = irowz(n);
        float t1 = 0.0f, t2 = 0.0f;  // the widths of the row's stage derivatives (ft)
        // the continuity row, with the shares of the half-cells of its first point that leave
        // it and of its last point's half-cell below that join it (the leaning storage), written
        // once the segment's friction is known
        const auto continuity_row = [&](float lean_up, float lean_dn) __attribute__((always_inline)) {
            const bool is_row_booked = may_book && (is_booked || !e1.is_linear_storage || !e2.is_linear_storage);
            if (!is_front && lean_up == 0.0f && lean_dn == 0.0f && (!may_book || (e1.is_linear_storage && e2.is_linear_storage))) {
                // the linearised, centred storage of the rows
                t1 = (p1.dac * dxc + (p1.ds + p1.dav) * dxv) / dxe;
                t2 = (p2.dac * dxc + (p2.ds + p2.dav) * dxv) / dxe;
                b(r) = (e1.q - e2.q + b(r)) / dxe - (t1 * dz(n) + t2 * dz(n + 1)) * 0.5f / dt;
                if (is_row_booked && keeps_inflows)
                    cc::continuity_inflow_a(n) = (e1.q - e2.q) / dxe - (t1 * dz(n) + t2 * dz(n + 1)) * 0.5f / dt;
            } else {
                const float up_moved = is_front && i > ics_first && cc::storage_upstream_a(n) != 0 ? 1.0f : lean_up;
                const float dn_takes = is_front && i + 1 < ics_last && cc::storage_upstream_a(n + 1) != 0 ? 1.0f : lean_dn;
                const row_storage st = segment_storage(e1, e2, i, n, up_moved, dn_takes, dxc, dxv, dxe);
                t1 = st.t1;
                t2 = st.t2;
                b(r) = (e1.q - e2.q + b(r)) / dxe - (st.s1 + st.s2) * 0.5f / dt;
                if (keeps_inflows) cc::continuity_inflow_a(n) = (e1.q - e2.q) / dxe - (st.s1 + st.s2) * 0.5f / dt;
            }
            if (is_gw && i <= mod_un_data::groundwater_ics_pt_a.ubound() && mod_un_data::groundwater_ics_pt_a(i) > 0)
                groundwater_segment_loss(i, dxc, dxv, dxe, {e1.z, e1.q, p1}, {e2.z, e2.q, p2}, b(r));
            if (checked && is_fix) b(r) += cc::dq_error_fix_a(n) / fix_sec / dxe;
            if (is_row_booked) {
                const float owed = cc::storage_owed_a(n);
                if (owed != 0.0f) b(r) += owed / dt / dxe;
                if (keeps_inflows) {
                    cc::continuity_b_a(n) = b(r);
                    cc::continuity_link_a(n).is_live = false;
                }
            }
            skycpt(rows4, r, -tdxe, t1 / tdt, tdxe, t2 / tdt);
        };

        // Momentum.
        const float aa = (e1.a + e2.a) * 0.5f;
        const float sf = mod_tepo::sf_average(mod_tepo::sftype, e1.sf, e2.sf, e1.q, e2.q, e1.c, e2.c);
        const float bed_fall = sections(i).z_min - sections(i + 1).z_min;
        section_control& ctl = *next_ctl;
        next_ctl = i + 1 < n_controls ? controls + (i + 1) : &control_of(i + 1);
        // The plan's inertia reduction, set from the step's first iteration and held for the
        // step: a reduction that follows the iterates' Froude numbers changes the rows between
        // the iterations, and next to its largest Froude number it moves fast with the depths.
        float fr_red = 1.0f;
        if (is_fr_red) {
            if (is_new_choice(ctl.fr_red_stamp, clock.d_t_end)) {
                const float fr = std::max(e1.fr, e2.fr) * fr_ratio + (1.0f - fr_ratio) * std::min(e1.fr, e2.fr);
                ctl.fr_red = fr >= mod_un_con::max_froude
                                 ? 0.0f
                                 : 1.0f - std::pow(fr / mod_un_con::max_froude, mod_un_con::m_power_froude);
            }
            fr_red = ctl.fr_red;
        }
        // With the plan's inertia reduction no section starts a control: the control's
        // condition is carried down a stretch by the stretch's inertia in full, which the
        // reduction takes away; the reduced rows carry the flow through critical themselves.
        const bool end_in_2d = end_in_2d_of(i);
        critical_stage_result zc;
        steep_stretch_control(zc, cx, ctl, i, n, !end_in_2d && i > ics_first && !is_fr_red, below_control.is_active, e1,
                              e2, bed_fall, prev_bed_slope, dxe, sf, g);
        bool to_critical = false;
        bool drowned_jump = false;  // the control's flow jumps within its segment
        if (ctl.kind != 0) run_ctl.has_control = true;
        if (ctl.kind != 0 && zc.is_found && !below_control.is_active) {
            to_critical = true;
            zc = held_critical_condition(sections(i), i, cx.qe(n), z(n) + theta * dz(n), zc, clock.d_t_end, ctl.flow_form);
            drowned_jump = ctl.kind == 2;
            if (above.segment == i - 1) write_approach_row(cx, above, g);
        }
        // a section that is no control holds its critical stage where the segment above, short
        // of its inertia and subcritical at its top, lets the flow gain energy into it past
        // critical over a bed below milder than critical (critical_floor); and where the
        // segment below gives its flow to a lateral structure into a 2D area (is_drawn), whatever
        // the inertia above and with no gain of energy: the structure takes from that
        // segment no more than the section delivers at its critical stage. Drawn past critical,
        // the section's stage swung between a subcritical and a supercritical one from step to
        // step (a whole 200 ft crest breached into a floodplain: 103.5 <-> 101.2 ft, 1.5 ft under
        // the critical stage of a 50 ft rectangle), the steps towards the supercritical one
        // creeping to the iteration limit.
        const bool is_drawn =
            prev_up_fr < 1.0f && e1.fr > segment_rules::held_floor_froude && section_feeds_draw_into_2d(i);
        const bool above_drops = (prev_inertia < 1.0f && prev_up_fr < 1.0f) || is_drawn;
        const float z_above = prev_z, v_above = prev_v;
        prev_inertia = 1.0f;
        prev_up_fr = e1.fr;
        prev_z = e1.z;
        prev_v = e1.v;
        if (critical_floor(cx, ctl, i, n,
                           !end_in_2d && i > ics_first && !is_fr_red && ctl.kind == 0 && !below_control.is_active &&
                               above_drops,
                           z_above, v_above, e1, e2, bed_fall, dxe, sf, g, is_drawn) &&
            !to_critical) {
            zc = critical_stage(sections(i), i, cx.qe(n));
            to_critical = drowned_jump = zc.is_found;
        }
        prev_bed_slope = bed_fall / dxe;
        // Below a control the supercritical stretch keeps the segments' own rows, inertia in
        // full: its depths follow from the flow's momentum from the control down. The control's
        // critical-depth condition is carried down the stretch (below) to the row that the
        // supercritical flow leaves free: the momentum row of the segment where the flow turns
        // subcritical again (the jump), or the reach's downstream boundary row at a
        // supercritical end, which does not control it.
        // Where the supercritical flow runs on to the reach's end (every section below
        // supercritical by the last iteration's velocities and widths), the condition can only
        // end in the boundary row, through every segment of the stretch: next to critical flow,
        // where friction governs by the measure below, that chain holds the control too
        // loosely, and the stretch keeps the friction rows.
        if (to_critical && !drowned_jump) {
            const int32_t node_last = node_first + (ics_last - ics_first);
            if (is_new_choice(ctl.to_end_stamp, clock.d_t_end)) ctl.to_end = supercritical_to_end(cx, reach, n, node_last);
            stretch_to_end = ctl.to_end;
        }
        // decided once a step, as the stretch's end below
        const auto governs = [&] {
            if (is_new_choice(ctl.governs_stamp, clock.d_t_end)) ctl.governs = friction_governs(e2, dxe);
            return ctl.governs;
        };
        const bool governed = (to_critical || below_control.is_active) && stretch_to_end && governs();
        const bool carried = to_critical && !governed && !drowned_jump;  // the control's condition is carried down from here
        const bool in_stretch = carried || (below_control.is_active && !governed);
        // Where the supercritical flow leaves the stretch (its section below subcritical) is
        // decided once a step too, at the step's first iteration that reaches the segment: a
        // stretch's end that moves from iteration to iteration changes the rows the iterations
        // solve. The stretch ends at its first section whose flow is not above Froude 1.
        if (below_control.is_active && ctl.end_stamp != clock.d_t_end) {
            ctl.end_stamp = clock.d_t_end;
            ctl.is_end = !(e2.fr > 1.0f);
        }
        if (below_control.is_active && (ctl.is_end || governed)) {
            continuity_row(lean_in, 0.0f);
            if (is_lean_plan) cc::storage_lean_a(n + 1) = 0.0f;
            lean_in = 0.0f;
            stretch_end_condition(cx, below_control, i, stretch_top, r, {-tdxe, t1 / tdt, tdxe, t2 / tdt, b(r)});
            continue;
        }
        const matrix_slope_values sl = loss_slope(i + 1, e1.v, e2.v, dxe);
        const float dx2dt = 1.0f / (tdt * dxe);
        upwind_friction uf;
        uf.sf = sf;
        uf.fr_red = fr_red;
        if (!end_in_2d && !in_stretch)
            segment_upwind_friction(uf, e1, e2, sf, dxe, fr_red, may_lean, ctl.sub_lean, clock.d_t_end,
                                    segment_at{cx, reach, i, n, ics_last});
        if (!end_in_2d && in_stretch) uf = supercritical_friction(e1, e2, sf, dxe, fr_red, ctl.lean, clock.d_t_end);
        fr_red = uf.fr_red;
        prev_inertia = fr_red;
        const float lean_dn =
            is_lean_plan ? leaning_storage_share(ctl, uf, e1, e2, dxe, !in_stretch, clock.d_t_end, i, ics_last) : 0.0f;
        if (lean_dn > 0.0f && !run_ctl.has_control && cc::storage_reach_switched_a(reach) == 0) {
            // the reach keeps the books of the owed water from its first leaning storage on
            // (see the leaning storage), unless a section of it has been a control
            cc::storage_reach_switched_a(reach) = 1;
            is_booked = may_book;
        }
        continuity_row(lean_in, lean_dn);
        if (is_lean_plan) cc::storage_lean_a(n + 1) = lean_dn;
        lean_in = lean_dn;
        const float sf_used = uf.sf;
        const bool upwinded = uf.is_upwinded;
        const friction_weights& uw = uf.w;

        float brack1 = uw.q1 * (1.0f / e1.q - p1.dcf / p1.cf) * e1.sf + velocity_head_flow_term(sl.svh1, e1);
        float brack2 = uw.q2 * (1.0f / e2.q - p2.dcf / p2.cf) * e2.sf + velocity_head_flow_term(sl.svh2, e2);
        float brackz1 = uw.k1 * e1.dc * e1.sf / e1.c + sl.svh1 * e1.da / e1.a;
        float brackz2 = uw.k2 * e2.dc * e2.sf / e2.c + sl.svh2 * e2.da / e2.a;
        if (checked) {
            if (e1.sf == 0.0f || std::isnan(brack1)) brack1 = 0.0f;
            if (e2.sf == 0.0f || std::isnan(brack2)) brack2 = 0.0f;
            if (std::isnan(brackz1)) brackz1 = 0.0f;
            if (std::isnan(brackz2)) brackz2 = 0.0f;
        }
        const float gaa = g * aa;
        const float dzs = e2.z - e1.z;
        const float slope = sf_used + sl.svh;
        float qm1 = ((dxc * e1.phi + dxv * (1.0f - e1.phi)) * dx2dt - e1.beta * e1.v * tdxe) * fr_red +
                          theta * gaa * brack1;
        float qm2 = ((dxc * e2.phi + dxv * (1.0f - e2.phi)) * dx2dt + e2.beta * e2.v * tdxe) * fr_red +
                          theta * gaa * brack2;
        float zm1, zm2;
        stage_terms({g, theta, tdxe, gaa, dzs, slope}, e1, e2, brackz1, brackz2, zm1, zm2);
        // the derivatives of the residual's own friction mean where the flows at the two ends run
        // against each other over a nearly dry downstream end, or where the row would turn around
        // (not where a 2D area's tie holds the rows' own terms: see mean_friction_columns)
        // A segment whose rows keep their own terms at a 2D area (mean_friction_columns): the
        // segment whose lower end is the reach's end into an area, which holds that end to its
        // stage; in a 1D/2D redo pass, whose passes compare what the rows imposed at the joints
        // with what the areas gave, either end's segment (a head leaving an area takes the
        // area's outflow as a flow, its stage free). Either is an end in a 2D area.
        const bool held_end_in_2d = end_in_2d && (is_redo || (i + 1 == ics_last && ds_in_2d));
        const bool reversed = mod_tepo::sftype == 1 && !upwinded && !held_end_in_2d && e1.sf > 0.0f && e2.sf < 0.0f &&
                              e2.c > 0.0f && static_cast<double>(dxe) * -e2.sf * e2.dc > e2.c && i + 2 <= ics_last &&
                              !(z(n + 2) > e2.z && !is_filled_dip({z(n), z(n + 1), z(n + 2), len_ch[i], len_ch[i + 1], q(n), q(n + 1)}));
        // the stalled segment whose lower end's flow ran back up it at the step's start, more of it
        // than passed its upper end, that flow under a share of its critical flow (a backwater run
        // up a reach whose own flow has fallen); where the flow at the upper end stands near
        // critical (a drop into the backwater) or outweighs the flow drawn back, the row's own
        // columns settle it
        const bool is_stall_flow =
            n == stalled_node && (is_stall_held || (stalled_node > 0 && q(n + 1) < -std::fabs(q(n)) &&
                                                    !(q(n) > 0.0f && critical_share_at_start(cx, n, i) >= stall_drop_share)));
        // the head segment of a reach a storage area heads, its flows parting at the step's start
        const bool is_parted = is_pond_part_reach && n == node_first && !upwinded && !in_stretch && !end_in_2d &&
                               (flows_part_at_start(cx, n, i) || is_overfall_head(reach, clock.d_t_end) ||
                                (is_critical_head_at_start(cx, reach) && flows_back_at_start(cx, n, i))) &&
                               parting_flows_columns(clock.d_t_end, n, {g, theta, tdxe, gaa, dzs, slope}, e1, e2, sl,
                                                     qm1, zm1, qm2, zm2, brack1, brack2, is_overfall_head(reach, clock.d_t_end));
        if (is_parted) {
            // the columns of the residual's own mean, taken above
        } else if (reversed ||
            (!upwinded && (zm1 >= 0.0f || zm2 <= 0.0f || is_stall_flow) && mod_tepo::sftype != 2 && !held_end_in_2d)) {
            const momentum_columns m = mean_friction_columns({g, theta, tdxe, gaa, dzs, slope}, e1, e2, sl,
                                                             {qm1, zm1, qm2, zm2, brack1, brack2}, reversed,
                                                             upwinded, held_end_in_2d, checked, n == stalled_node,
                                                             is_stall_flow);
            qm1 = m.qm1;
            zm1 = m.zm1;
            qm2 = m.qm2;
            zm2 = m.zm2;
            brack1 = m.brack1;
            brack2 = m.brack2;
        }
        if (checked) {
            if (e1.c == 0.0f) zm1 = 0.0f;
            if (e2.c == 0.0f) zm2 = 0.0f;
        }
        if (in_stretch) {
            // Supercritical flow: the convective term's own derivatives (d(Q^2/A)/dQ = 2V,
            // d(Q^2/A)/dz = -V^2 T), which outweigh the pressure term's where Fr > 1: without
            // them the row's response to the stages has the wrong sign and the iterations
            // run away from the supercritical branch.
            qm1 -= e1.beta * e1.v * tdxe * fr_red;
            qm2 += e2.beta * e2.v * tdxe * fr_red;
            zm1 += e1.beta * e1.v * e1.v * e1.da * tdxe * fr_red;
            zm2 -= e2.beta * e2.v * e2.v * e2.da * tdxe * fr_red;
        }
        const float b_mom =
            -((e2.beta * e2.v * e2.q - e1.beta * e1.v * e1.q) * fr_red / dxe + gaa * dzs / dxe + gaa * slope) -
            0.5f * fr_red * dq_f * (dq(n) + dq(n + 1)) / dt;
        if (to_critical && !carried) {
            // friction governs the stretch from its top (its depths follow from below), or the
            // flow jumps within the segment: the segment's momentum row gives way to the control
            skympt(rows4, r + 1, -theta * zc.dz_dq, theta * zc.stage_weight, 0.0f, 0.0f);
            b(r + 1) = zc.z - (z(n) + theta * dz(n));
        } else {
            skympt(rows4, r + 1, qm1, zm1, qm2, zm2);
            b(r + 1) = b_mom;
            if ((e2.fr > critical_froude || next_ctl->kind != 0) && !in_stretch && !below_control.is_active &&
                e1.c > 0.0f && e2.c > 0.0f) {
                // the row's parts in AA: its stage columns less their dAA/dz parts, over AA
                const float theta_p = dzs * tdxe + theta * slope;
                above = {i,
                         r + 1,
                         qm1,
                         zm1,
                         qm2,
                         zm2,
                         b_mom,
                         theta * g * brack1,
                         (zm1 - 0.5f * g * e1.da * theta_p) / aa,
                         theta * g * brack2,
                         (zm2 - 0.5f * g * e2.da * theta_p) / aa,
                         -g * (dzs / dxe + slope),
                         theta_p,
                         e1.a,
                         e2.a,
                         e1.da,
                         e2.da};
            }
        }
        if (carried) {
            below_control.start(zc, theta, z(n) + theta * dz(n));
            stretch_top = i;
        }
        if (below_control.is_active) {
            const control_condition::row cont{-tdxe, t1 / tdt, tdxe, t2 / tdt, b(r)};
            carry_condition(cx, below_control, i, stretch_top, r + 1, cont, {qm1, zm1, qm2, zm2, b_mom});
            if (below_control.is_active && i + 1 == ics_last) end_condition(cx, below_control, reach, i, r + 1);
        }
    }
}

}  // namespace
}  // namespace segment_rules

// Segment rows from cross section first to last at nodes node_first.., reach `reach`
// (0 for part of a reach). checked: the zero and not-a-number fall-backs of the
// flow and stage derivative terms and the momentum coefficient are applied, and the
// flow-error correction is added.
void segment_rows(const rows_context& cx, int32_t reach, int32_t ics_first, int32_t ics_last, int32_t node_first,
                  bool checked) {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    const bool is_tables = is_table_storage(reach);
    const bool is_switched = is_tables && cc::storage_reach_switched_a(reach) != 0;
    // the points' storage is tested one by one unless the whole reach keeps under its
    // elevations (is_reach_under_elevations)
    const bool is_point_storage =
        is_tables && (is_switched || cc::storage_reach_rows_a(reach) != 0 ||
                      !is_reach_under_elevations(node_first, node_first + (ics_last - ics_first)));
    if (is_point_storage || is_switched)
        segment_rows_of<true>(cx, reach, ics_first, ics_last, node_first, checked, is_point_storage);
    else
        segment_rows_of<false>(cx, reach, ics_first, ics_last, node_first, checked, false);
}

// The section values that the segment rows of an ordinary reach leave for the results and
// for the structure, pump and storage-area rows that follow them (each section's velocities
// and top width, each segment's equivalent length), computed by the same routines in the same
// order, without the rows themselves: a finite-volume network never solves the matrix. A
// reach with a groundwater link keeps its full rows (the link's loss is booked there).
bool segment_values(const rows_context& cx, int32_t reach) {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    const int32_t ics_first = mod_cbnd::icsu(reach), ics_last = mod_cbnd::icsd(reach);
    if (mod_un_data::groundwater_ics_pt_a.allocated())
        for (int32_t i = ics_first; i < ics_last && i <= mod_un_data::groundwater_ics_pt_a.ubound(); ++i)
            if (mod_un_data::groundwater_ics_pt_a(i) > 0) return false;
    const float theta = cx.theta;
    const float g = mod_data::gravity;
    // the two ends swap roles from segment to segment, as in the segment rows (a copy of the
    // whole record at each section, just written field by field, cost more than its lookup)
    end_state ends[2];
    end_state* up_end = &ends[0];
    end_state* dn_end = &ends[1];
    int32_t n = mod_cbnd::nodeu(reach);
    const node_results out;
    end_quantities<false>(*up_end, ics_first, n, cx.q(n) + theta * cx.dq(n), cx.z(n) + theta * cx.dz(n), true, true, g,
                          out);
    for (int32_t i = ics_first; i < ics_last; ++i, ++n, std::swap(up_end, dn_end)) {
        end_state& e1 = *up_end;
        end_state& e2 = *dn_end;
        const float dxc = mod_cxs::slgch(i);
        const float dxv = mod_cxs::slgv(i);
        if (dxc == 0.0f && dxv == 0.0f) zero_length_stop(reach, i);
        if (i == ics_first)
            e2.phi = e1.phi;  // a downstream end without conveyance keeps the previous share
        else
            keep_from_upstream(e2, e1);
        end_quantities<false>(e2, i + 1, n + 1, cx.q(n + 1) + theta * cx.dq(n + 1), cx.z(n + 1) + theta * cx.dz(n + 1),
                              false, true, g, out);
        const float dxe = ((e1.p.ac + e2.p.ac) * dxc + (e1.p.av + e2.p.av) * dxv) / (e1.a + e2.a);
        cc::length_weighted_a(n) = dxe;
        cc::dxequiv(n) = dxe;
    }
    return true;
}

// Whether the segment rows of an ordinary reach can be written while other reaches write
// theirs: every property lookup of its sections writes no module data, every segment has a
// length, no section loses water to groundwater, and every element of its rows is in the
// matrix profile. Nothing in such rows then stops the run, and they touch only the reach's
// own rows and nodes. Other reaches keep their place in the serial order.
bool is_reach_independent(const rows_context& cx, int32_t reach) {
    namespace cc = mod_ccomp;
    if (mod_un_data::is_modpuls_routed(reach)) return false;
    const float theta = cx.theta;
    const bool is_gw = mod_un_data::groundwater_ics_pt_a.allocated();
    const int32_t ics_last = mod_cbnd::icsd(reach);
    int32_t n = mod_cbnd::nodeu(reach);
    for (int32_t i = mod_cbnd::icsu(reach); i <= ics_last; ++i, ++n) {
        if (!cvar_is_quiet(cx.q(n) + theta * cx.dq(n), cx.z(n) + theta * cx.dz(n), i)) return false;
        if (i == ics_last) break;
        if (mod_cxs::slgch(i) == 0.0f && mod_cxs::slgv(i) == 0.0f) return false;
        if (is_gw && i <= mod_un_data::groundwater_ics_pt_a.ubound() && mod_un_data::groundwater_ics_pt_a(i) > 0)
            return false;
        // continuity row r: columns r-1..r+2; momentum row r+1: columns r-1..r+2
        const int32_t r = cx.irowz(n);
        for (int32_t row = r; row <= r + 1; ++row)
            for (int32_t c = r - 1; c <= r + 2; ++c)
                if (cc::sky_position(row, c) == 0) return false;
    }
    return true;
}

void section_velocities() {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    const float g = mod_data::gravity;
    const node_results out;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        end_state e;
        const int32_t first = mod_cbnd::icsu(r), last = mod_cbnd::icsd(r), n0 = mod_cbnd::nodeu(r);
        for (int32_t i = first; i <= last; ++i) {
            const int32_t n = n0 + (i - first);
            end_quantities(e, i, n, cc::q(n), cc::z(n), i == first, true, g, out);
        }
    }
}

matrix_slope_values matrix_slope(int32_t ics, float v1, float v2, float dxe) { return loss_slope(ics, v1, v2, dxe); }

void matrix_reach_seg(const rows_context& cx, int32_t first, int32_t last) {
    segment_rows(cx, 0, first, last, first, false);
}

// ---------------------------------------------------------------------------
namespace segment_rules {
namespace {

// The lateral inflow (cfs) into the segment from point n (mod_un_data::q_lat_ics_a).
inline float lateral_inflow(int32_t n) {
    const Array1<float>& lat = mod_un_data::q_lat_ics_a;
    return n >= lat.lbound() && n <= lat.ubound() ? lat(n) : 0.0f;
}

// The loops over a reach's points at the step's end read the table record of each section in
// turn, far apart in memory: the record of the section `record_ahead` past the one looked up
// is asked from memory while that one is (the first ones before the loop).
constexpr int32_t step_end_record_ahead = 12;
inline void prefetch_records_ahead(int32_t ics, int32_t ics_last) {
    if (ics + step_end_record_ahead <= ics_last) cvar_prefetch_record(ics + step_end_record_ahead);
}
inline void prefetch_first_records(int32_t ics_first, int32_t ics_last) {
    for (int32_t k = 0; k < step_end_record_ahead && ics_first + k <= ics_last; ++k) cvar_prefetch_record(ics_first + k);
}

// The change of the tables' areas of point k of section ics over the step (step_ch, step_ob:
// channel, overbank and storage areas, ft2), and since the start of the simulation window
// where since_start (ch, ob; else the same); the areas at the stage the step leaves are kept
// for the next (mod_ccomp::storage_areas_a).
struct area_change {
    float ch = 0.0f, ob = 0.0f;
    float step_ch = 0.0f, step_ob = 0.0f;
};
inline area_change point_area_change(int32_t ics, int32_t k, bool since_start) {
    namespace cc = mod_ccomp;
    cc::storage_areas& kept = cc::storage_areas_a(k);
    const float z_old = cc::z_prev_a(k), z_new = cc::z(k);
    if (!(kept.z == z_old)) {
        const table_area_values a = table_areas(z_old, ics);
        kept = {z_old, a.ac, a.av + a.s};
    }
    const float ac_old = kept.ac, ob_old = kept.ob;
    if (!(z_new == z_old)) {
        const table_area_values a = table_areas(z_new, ics);
        kept = {z_new, a.ac, a.av + a.s};
    }
    area_change c;
    c.step_ch = kept.ac - ac_old;
    c.step_ob = kept.ob - ob_old;
    if (since_start) {
        const cc::storage_books& bk = cc::storage_books_a(k);
        c.ch = kept.ac - bk.ac;
        c.ob = kept.ob - bk.ob;
    } else {
        c.ch = c.step_ch;
        c.ob = c.step_ob;
    }
    return c;
}

// What the rows' storage of point k (section ics) over the step left out of the tables' change
// of its overbank areas (ft2; positive: the tables lost more than the rows stored, or gained
// less): the step of the areas at the bank or storage elevation its stage crossed, which the
// rows' storage leaves to the books (nonlinear_storage_change) and the volume accounting counts
// at once.
float elevation_step_left(int32_t ics, int32_t k) {
    namespace cc = mod_ccomp;
    const float z_old = cc::z_prev_a(k), z_new = cc::z(k);
    const float z_lo = std::min(z_old, z_new), z_hi = std::max(z_old, z_new);
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if ((z_lo > t.elv || !(z_hi > t.elv)) && (z_lo > t.z_stor || !(z_hi > t.z_stor))) return 0.0f;
    const table_area_values lo = table_areas(z_lo, ics);
    const table_area_values past = areas_past_elevations(lo, t, z_lo, z_hi, ics);
    const float step = (past.av - lo.av) + (past.s - lo.s);
    return z_new >= z_old ? -step : step;
}

// What flowed into the segment from point n since the start of the simulation window (ft3;
// mod_ccomp::storage_books_a, storage_passed_a).
float backlog_inflow(int32_t n) {
    namespace cc = mod_ccomp;
    return static_cast<float>((cc::storage_passed_a(n) - cc::storage_passed_a(n + 1)) + cc::storage_books_a(n).lateral);
}

// The books of every point from the start of the simulation window (start: its areas then),
// over the step (mod_ccomp::storage_books_a).
void storage_books_step(bool start, float theta, float dt) {
    namespace cc = mod_ccomp;
    const int32_t last = mod_cbnd::noded(mod_cbnd::nrch);
    if (start) {
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
            const int32_t n_first = mod_cbnd::nodeu(r);
            if (mod_cbnd::icsu(r) < mod_data::cvar_xs_a.lbound() || mod_cbnd::icsd(r) > mod_data::cvar_xs_a.ubound()) continue;
            prefetch_first_records(mod_cbnd::icsu(r), mod_cbnd::icsd(r));
            for (int32_t i = mod_cbnd::icsu(r), k = n_first; i <= mod_cbnd::icsd(r); ++i, ++k) {
                prefetch_records_ahead(i, mod_cbnd::icsd(r));
                cc::storage_books& bk = cc::storage_books_a(k);
                const table_area_values a = table_areas(cc::z_prev_a(k), i);
                bk = cc::storage_books{};
                bk.ac = a.ac;
                bk.ob = a.av + a.s;
                cc::storage_passed_a(k) = 0.0;
            }
        }
    }
    // (over the arrays' values, in a loop the compiler can run on several points at once)
    double* __restrict const passed = &cc::storage_passed_a(1);
    const float* __restrict const q = &cc::q(1);
    const float* __restrict const q_prev = &cc::q_prev_a(1);
    if (theta == 1.0f) {
#pragma omp simd
        for (int32_t k = 0; k < last; ++k) passed[k] += static_cast<double>(q[k] * dt);
    } else {
#pragma omp simd
        for (int32_t k = 0; k < last; ++k) passed[k] += static_cast<double>((q_prev[k] + theta * (q[k] - q_prev[k])) * dt);
    }
    // the points with a lateral inflow (the others add nothing to their books)
    const Array1<float>& lat = mod_un_data::q_lat_ics_a;
    if (mod_un_data::lat_total > 0 && lat.allocated()) {
        const int32_t k_last = static_cast<int32_t>(std::min<long>(last, lat.ubound()));
        for (int32_t k = static_cast<int32_t>(std::max<long>(1, lat.lbound())); k <= k_last; ++k) {
            const float inflow = lat(k);
            if (inflow != 0.0f) cc::storage_books_a(k).lateral += static_cast<double>(inflow * dt);
        }
    }
}

// The change the solve after the last assembly made to the flow a lateral structure takes out
// of the segment starting at point n into a storage area, as the rows linearised it
// (continuity_link_a; cfs): the storage area's row takes the flow so, and its stage stores
// it. (The volume accounting counts the flow of a structure whose water leaves the model as
// its evaluation gave it: its segment's books take that flow alone.)
float structure_flow_change(int32_t n) {
    namespace cc = mod_ccomp;
    const cc::continuity_link& l = cc::continuity_link_a(n);
    if (!l.is_live || l.store < 1 || l.store > mod_storage::nsa) return 0.0f;
    if (l.is_whole) {
        const int32_t r = cc::irowz(n), rs = cc::irowzsa(l.store);
        if (r < cc::dd.lbound() || r + 2 > cc::dd.ubound() || rs < cc::dd.lbound() || rs > cc::dd.ubound()) return 0.0f;
        return l.c_hw * (cc::dd(r) + cc::dd(r + 2)) + (l.c_tw * cc::dd(rs) - l.cz_tw);
    }
    const float dz_sum = (cc::z(n) - cc::z_prev_a(n)) + (cc::z(n + 1) - cc::z_prev_a(n + 1));
    return l.c_hw * dz_sum - l.cz_hw + (l.c_tw * mod_storage::dzsa(l.store) - l.cz_tw);
}

// Whether the plain rows of reach r, none of whose stages has crossed an elevation, have let
// through unstored since the books began (what flowed into its segments less the change of
// the water the volume accounting counts in them) more than a thousandth of the water the
// reach holds, the share the accounting's norm allows a run. Between the rows of a table the
// rows store the widths at the estimate times the change, not the tables' change of the
// areas: in a channel that widens with its stage the difference is the areas' curvature,
// which grows with the square of a step's change and does not cancel between rising and
// falling water (a flood in sloping banks at 5-minute steps: 0.1-0.3 % of what entered).
bool is_unstored_past_bound(int32_t r) {
    namespace cc = mod_ccomp;
    const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r), n_first = mod_cbnd::nodeu(r);
    if (ics_first < mod_data::cvar_xs_a.lbound() || ics_last > mod_data::cvar_xs_a.ubound()) return false;
    double unstored = 0.0, held = 0.0;
    prefetch_first_records(ics_first, ics_last);
    area_change c1 = point_area_change(ics_first, n_first, true);
    for (int32_t i = ics_first, n = n_first; i < ics_last; ++i, ++n) {
        prefetch_records_ahead(i + 1, ics_last);
        const area_change c2 = point_area_change(i + 1, n + 1, true);
        const cc::storage_zone& zone = cc::storage_zone_a(n);
        if (zone.is_groundwater) return false;
        const float len_ch = mod_cxs::slgch(i), len_ob = mod_cxs::slgv(i);
        if (!zone.is_structure_after)
            unstored += backlog_inflow(n) - 0.5 * ((c1.ch + c2.ch) * len_ch + (c1.ob + c2.ob) * len_ob);
        // (point_area_change keeps each point's areas at the stage the step leaves)
        const cc::storage_areas &a1 = cc::storage_areas_a(n), &a2 = cc::storage_areas_a(n + 1);
        held += 0.5 * ((a1.ac + a2.ac) * len_ch + (a1.ob + a2.ob) * len_ob);
        c1 = c2;
    }
    return std::isfinite(unstored) && std::fabs(unstored) > 1e-3 * held;
}

// What the converged steps since the books began let through unstored into each segment of
// reach r (what flowed in less the change of the water the accounting counts in it from the
// books' start to the step's start; ft3, one a segment, none past a structure), where their sum
// is more than a thousandth of the water the reach held at the step's start
// (is_unstored_past_bound's share); else empty.
std::vector<float> converged_backlog(int32_t r) {
    namespace cc = mod_ccomp;
    const int32_t ics_first = mod_cbnd::icsu(r), n_first = mod_cbnd::nodeu(r);
    const int32_t count = mod_cbnd::icsd(r) - ics_first;
    std::vector<float> backlog(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    double sum = 0.0, water = 0.0;
    prefetch_first_records(ics_first, ics_first + count);
    for (int32_t j = 0; j < count; ++j) {
        const int32_t i = ics_first + j, n = n_first + j;
        prefetch_records_ahead(i + 1, ics_first + count);
        const float len_ch = mod_cxs::slgch(i), len_ob = mod_cxs::slgv(i);
        const table_area_values a1 = table_areas(cc::z_prev_a(n), i), a2 = table_areas(cc::z_prev_a(n + 1), i + 1);
        water += 0.5 * ((a1.ac + a2.ac) * len_ch + (a1.av + a1.s + a2.av + a2.s) * len_ob);
        if (cc::storage_zone_a(n).is_structure_after) continue;
        const cc::storage_books &b1 = cc::storage_books_a(n), &b2 = cc::storage_books_a(n + 1);
        const float held = 0.5f * ((a1.ac - b1.ac + a2.ac - b2.ac) * len_ch + (a1.av + a1.s - b1.ob + a2.av + a2.s - b2.ob) * len_ob);
        const float b = backlog_inflow(n) - held;
        if (std::isfinite(b)) backlog[static_cast<std::size_t>(j)] = b;
        sum += backlog[static_cast<std::size_t>(j)];
    }
    if (!(std::fabs(sum) > 1e-3 * water)) backlog.clear();
    return backlog;
}

}  // namespace
}  // namespace segment_rules

bool has_width_varying_channel(int32_t r);

// The largest ratio of a step's last stage change to the plan's tolerance (min_error.h) at
// which a step that ended at the iteration limit still owes its rows' residual (two feet at
// 0.02 ft).
constexpr float limit_owed_ratio = 100.0f;

// Whether reach r keeps its rows' linearised storage at every point: none has crossed an
// elevation of its table (storage_range_left) and none stood ahead of a wetting front.
static bool is_plain_channel_reach(int32_t r) {
    namespace cc = mod_ccomp;
    if (cc::storage_front_reach_a(r) != 0) return false;
    for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n)
        if (cc::storage_zone_a(n).is_switched) return false;
    return true;
}

// Whether reach r owes the step water the step before left it: a converged step, or one at
// the iteration limit that owed its rows' residual (a step at the limit that owes nothing
// leaves no point owing).
static bool is_owing_reach(int32_t r) {
    namespace cc = mod_ccomp;
    for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n)
        if (cc::storage_owed_a(n) != 0.0f) return true;
    return false;
}

// Whether a reach of the first nrch owes the step water (is_owing_reach).
static bool is_any_reach_owing(int32_t nrch) {
    for (int32_t r = 1; r <= nrch; ++r)
        if (is_owing_reach(r)) return true;
    return false;
}

// Whether the step is the simulation window's first, which starts from the steady starting
// profile, a solved state as a converged step's end is (a run continued from a restart file
// starts later, from the step before's own state).
static bool is_first_step(const step_clock& clock) { return clock.t_beg <= 0.0f && mod_time::time_number_of_warmup < 1; }

// At a step's end: a step at the iteration limit (after the warm-up) gives the reach whose
// channel widens with its stage, that holds the point of the step's largest stage change and at
// a point of which the estimates changed side of the stage's table piece row_cycle_sides times
// or more, the tables' storage across its rows from the next step on
// (storage_zone::is_row_storage), decided there and held for the rest of the run; the points'
// notes start again at each step. A plan no step of which ends at the limit so keeps
// its rows as they were.
void rows_cycling_step_end(bool is_converged) {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    is_row_watched = false;
    const bool may_mark = !is_converged && !mod_time::is_warmup && !mod_misc::is_unstable;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        bool is_cycling = false;
        for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n) {
            cc::storage_zone& s = cc::storage_zone_a(n);
            is_cycling = is_cycling || s.row_sides >= row_cycle_sides;
            s.row_sides = 0;
            s.row_side = 0;
            s.row_iter = -1;
        }
        // the reach holds the point of the step's largest stage change: the swing is the
        // step's own, not one a junction's or a structure's cycle drags a point across a row in
        const bool is_worst = cc::nz_max >= mod_cbnd::nodeu(r) && cc::nz_max <= mod_cbnd::noded(r);
        if (!may_mark || !is_cycling || !is_worst || cc::storage_reach_rows_a(r) != 0 ||
            !has_width_varying_channel(r) || !is_table_storage(r) || mod_un_data::is_modpuls_routed(r))
            continue;
        for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n) {
            cc::storage_zone_a(n).is_row_storage = true;
            cc::storage_range_a(n) = cc::storage_range{};  // its range narrows to its table's piece
        }
        cc::storage_reach_rows_a(r) = 1;
    }
}

void storage_owed_at_step_end(const step_clock& clock, bool is_converged) {
    namespace cc = mod_ccomp;
    using namespace segment_rules;
    const bool was_converged = last_step_converged;
    const bool were_books_kept = cc::is_storage_books_started;  // through the step before
    last_step_converged = is_converged;  // for the rows' choices of the next step
    const int32_t nrch = mod_cbnd::nrch;
    if (nrch < 1 || mod_q1d::is_q1d) return;
    storage_split_prepare();
    if (!cc::storage_range_a.allocated()) return;
    if (is_row_watched) rows_cycling_step_end(is_converged);
    // A plan with 2D areas exchanges water with them by structures and reach ends that keep
    // their own books over the step (stage-form structures, the 1D/2D redo): its rows owe
    // nothing. But where the areas meet the reaches at reach ends alone, with plain rows
    // (is_books_plan), every reach keeps the books from the first step after the warm-up:
    // the area takes the end flows the network keeps, so what the rows leave unstored is
    // water the balance loses or makes (a reach out of a basin at 2.5 cfs whose head the
    // floor lifted by the tolerance as the basin's outflow dwindled, or whose dry bed the
    // basin's first outflow filled: 0.1-0.8 % of what entered, at steps that converged).
    const bool is_2d_books = is_2d_reach_end_plan() && is_books_plan();
    if (mod_misc::is_unstable || mod_cxs::is_xs_tab || (mod_data::is_q2d && !is_2d_books)) {
        cc::storage_owed_a.fill(0.0f);
        cc::is_storage_books_started = false;
        return;
    }
    // A step that ended at the iteration limit leaves its rows' residuals in the water that
    // flowed and the stages it leaves: what it let through is no measure of what the rows
    // leave unstored, and carried into the next step it adds those residuals to its rows. It
    // owes nothing, and the books start again from the stages it leaves (no reach takes in
    // water from before it); the reaches it switched are switched from its end on. But in a
    // plan of one reach whose rows take only end flows and lateral inflows, a step at the
    // limit after a converged step (or the steady starting profile), or after a step at the
    // limit that owed, whose last iteration moved no stage by more than limit_owed_ratio
    // tolerances leaves, in a reach
    // that kept the books through it with its linearised storage at every point
    // (is_plain_channel_reach), what flowed into its segments beyond the change of the water
    // the accounting counts in them owed: that residual is water the accounting loses or
    // makes (a drained reach whose inflow returns, 0.1-0.3 % of what entered), and the next
    // step's rows take it in. A run of such steps owes on from step to step until one
    // converges (a reach draining or filling over a steep stretch, up to 90 steps at the
    // limit: 0.1-17 % made or lost where the second of them owed nothing); one whose last
    // iteration moved a stage further breaks the run, and its books start again. A reach
    // whose points crossed elevations within such a step owes its residual too
    // (first_step_reach_owes). In networks, whose junction rows a step at the limit leaves
    // unmet as well, the reaches' residuals carried on from step to step upset a front
    // returning at a split and a river's dry section: there a step at the limit owes only at
    // the first step and in the run of such steps from it (network_limit_owes), and a reach
    // whose points crossed elevations only at the first. A first step at the limit (the starting transient
    // over a steep stretch, a section at its foot drawn down) owed nothing while its reach
    // had not yet taken the books: 0.1-0.8 % of what entered lost in the first steps.
    // (So does a step at the limit in a plan whose 2D areas meet its reaches at reach ends
    // alone, of any number of reaches: the areas' rows are not the network's, and they take
    // the flows of the iteration it keeps.)
    // In a network of reaches such a step owes at the first step, or going on from the first
    // step's run of such steps (network_limit_owes).
    // (And in a plan whose one reach a storage area heads, whose segments kept their books with
    // the tables' storage from the start, the area's row owes what the area and the reach took in
    // beyond their tables' change: is_pond_head_limit_owed.)
    const bool is_first = is_first_step(clock);
    const bool is_run_owed = nrch == 1 || is_2d_books ? was_converged || is_first || is_any_reach_owing(nrch)
                                                      : network_limit_owes(is_first);
    const bool is_rows_owed = !is_converged && is_run_owed && is_books_plan() && !mod_time::is_warmup &&
                              iteration_error_ratio() <= limit_owed_ratio;
    network_limit_step_end(is_first, is_rows_owed);
    const bool is_reach_owing = first_step_reach_owes(is_first, nrch == 1 || is_2d_books);
    const bool is_pond_owed = is_pond_head_limit_owed(is_converged);
    const bool is_limit_owed = is_pond_owed || is_rows_owed;
    if (!is_converged && !is_limit_owed) {
        cc::storage_owed_a.fill(0.0f);
        cc::is_storage_books_started = false;
        for (int32_t r = 1; r <= nrch; ++r)
            if (cc::storage_reach_switched_a(r) != 0) cc::storage_reach_switched_a(r) = 2;
        return;
    }
    if (is_2d_books && !mod_time::is_warmup)
        for (int32_t r = 1; r <= nrch; ++r)
            if (cc::storage_reach_switched_a(r) == 0 && is_table_storage(r) && !mod_un_data::is_modpuls_routed(r))
                cc::storage_reach_switched_a(r) = 2;
    const float theta = c_job_cont.theta;
    const float dt = clock.dt_sec;
    // The books of the reaches no stage of which has crossed an elevation yet, from the start
    // of the simulation window (after the warm-up), in plans whose continuity rows take only
    // the segments' end flows and lateral inflows: their linearised rows let water through
    // unstored as well, which the rows of a reach take in once it is switched.
    const bool is_plain_rows = is_books_plan();
    const bool is_books = !mod_time::is_warmup && is_plain_rows && !is_limit_owed;
    const bool is_books_start = is_books && !cc::is_storage_books_started;
    cc::is_storage_books_started = is_books;
    if (is_books) storage_books_step(is_books_start, theta, dt);
    // A stage that crossed an elevation over a step whose assemblies never saw it cross (the
    // step solved once: its rows took the range of the start and the solution left it)
    // switches its point and reach as an iterate would: the step's storage is then counted
    // as the tables' change of the areas below. Where the rows take nothing but end flows
    // and lateral inflows, what flowed into each segment is known from those. In the other
    // plans (structures, storage areas, pumps) the assembly keeps a reach's other inflows
    // only once it is switched: a reach switched here owes for this step what its rows
    // stored, their linearised storage (the widths at the stages the step started from, in
    // whose ranges every assembly of the step stood, times the change), less the tables'
    // change; from the next step on its assemblies keep its inflows. (Without it, tides over
    // floodplains past an inline weir lost 1-4 % at every tolerance; past a lateral weir into
    // a storage area, or beside a storage area of the plan's alone, 0.2-2 %.)
    for (int32_t r = 1; r <= nrch && !is_limit_owed; ++r) {
        if (cc::storage_reach_switched_a(r) != 0 || !is_table_storage(r) || mod_un_data::is_modpuls_routed(r)) continue;
        for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n) {
            const cc::storage_range& g = cc::storage_range_a(n);
            const float z0 = cc::z_prev_a(n), z1 = cc::z(n);
            if (z0 >= g.lo && z0 < g.hi && !(z1 >= g.lo && z1 < g.hi)) storage_range_left(r, n, z0, z1);
        }
        if (!is_plain_rows && cc::storage_reach_switched_a(r) != 0) cc::storage_reach_switched_a(r) = 3;
    }
    // A reach that a structure from a storage area joined to the network by structures alone
    // enters is switched at the step's end as well (owing for this step what its rows stored
    // less the tables' change), and keeps the books from then on: the area's row keeps its
    // books only with those of every reach its structures enter (is_weir_joined_area), so that
    // the water they pass is booked by both sides, which at a loose tolerance neither did (a
    // small pond joined to a creek by two weirs lost 0.1-0.25 % at 0.01-0.02 ft).
    if (!is_limit_owed && !is_plain_rows && mod_storage::nsa > 0) {
        const std::vector<uint8_t> is_entered = weir_joined_reaches();
        for (int32_t r = 1; r <= nrch; ++r)
            if (is_entered[static_cast<std::size_t>(r)] != 0 && cc::storage_reach_switched_a(r) == 0 &&
                is_table_storage(r) && !mod_un_data::is_modpuls_routed(r))
                cc::storage_reach_switched_a(r) = 3;
    }
    // A reach whose plain rows have let much water through unstored, and whose channel widens
    // or narrows with its stage (a rectangle's linearised storage is exact: water it did not
    // store came from elsewhere, and the accounting reports it), keeps the books from this
    // step's end on, and takes in what they let through since the books began. A reach with a
    // control, whose rows at the control and down its stretch hold conditions in place of its
    // segments' own rows, takes them only at a step over which the flow entering its head fell
    // (its banks draining: converged steps lost 500-2,300 ft3 each while a head drained after
    // its inflow stopped); taken while the starting flow still settled, they moved the run's
    // path to a front returning over its dry stretch, which went on to steps at the limit.
    if (is_books && !is_books_start)
        for (int32_t r = 1; r <= nrch; ++r) {
            const int32_t n_head = mod_cbnd::nodeu(r);
            if (cc::storage_reach_switched_a(r) == 0 && is_table_storage(r) && !mod_un_data::is_modpuls_routed(r) &&
                (!control_of(mod_cbnd::icsu(r)).has_control || cc::q(n_head) < cc::q_prev_a(n_head)) &&
                has_width_varying_channel(r) && is_unstored_past_bound(r))
                cc::storage_reach_switched_a(r) = 1;
        }
    for (int32_t r = 1; r <= nrch; ++r) {
        // a reach none of whose stages has crossed an elevation owes nothing; but one that kept
        // its linearised storage at every point through a step at the limit that owes takes
        // the books from that step on, and owes its residual as a reach switched before
        int32_t& switched = cc::storage_reach_switched_a(r);
        bool takes_books_before = false;
        if (switched == 0) {
            if (!is_limit_owed || !is_table_storage(r) || mod_un_data::is_modpuls_routed(r) || !is_plain_channel_reach(r))
                continue;
            switched = 2;
            // It takes in too what its converged steps since the books began let through
            // unstored, where that is more than a thousandth of the water it held at the step's
            // start (is_unstored_past_bound's share): a starting transient over a steep stretch
            // lost it in the steps before its first at the limit (0.15-0.74 % of what entered).
            // Not at a step over which the flow entering its head rose: there a front enters
            // a drained reach, whose rows a carried backlog upset (steps at the limit that owed
            // nothing followed, 0.98 % lost).
            takes_books_before = were_books_kept && !(cc::q(mod_cbnd::nodeu(r)) > cc::q_prev_a(mod_cbnd::nodeu(r)));
        }
        if (is_limit_owed && !is_pond_owed && (switched != 2 || !is_plain_channel_reach(r))) {
            // A reach a stage of which crossed an elevation within the step owes not the step's
            // residual but what its converged steps before let through unstored, as a reach
            // switched at a converged step's end takes it in (not at a step over which the flow
            // entering its head rose, as above): the books start again after this step, and
            // without it that water was lost (the starting transient over a steep stretch, a
            // point drawn down at its foot over a minute while the point above rose a foot in
            // its sloping banks: 0.11 % of what entered). Where it owes the step's residual too
            // (is_reach_owing), it owes both.
            const bool owes_backlog = switched == 1 && were_books_kept && !(cc::q(mod_cbnd::nodeu(r)) > cc::q_prev_a(mod_cbnd::nodeu(r)));
            if (is_reach_owing) {
                takes_books_before = owes_backlog;
            } else {
                switched = 2;
                for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n) cc::storage_owed_a(n) = 0.0f;
                if (owes_backlog) {
                    const std::vector<float> backlog = converged_backlog(r);
                    for (std::size_t j = 0; j < backlog.size(); ++j) cc::storage_owed_a(mod_cbnd::nodeu(r) + static_cast<int32_t>(j)) = backlog[j];
                }
                continue;
            }
        }
        if (mod_un_data::is_modpuls_routed(r)) continue;
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        if (ics_first < mod_data::cvar_xs_a.lbound() || ics_last > mod_data::cvar_xs_a.ubound()) continue;
        const int32_t n_first = mod_cbnd::nodeu(r);
        // the first step end of a switched reach: what it took in since the books began, less
        // the change of the water the books count in it since
        const bool is_backlog = switched == 1 && is_books && !is_books_start;
        const bool is_end_switch = switched == 3;  // switched by the step's end, above
        switched = 2;
        // Every segment of the reach: what flowed in over the step less the change of the
        // water the volume accounting counts in it (its formula at the stages the step leaves,
        // rchvol), whatever the rows stored: the rows that store the linearised storage let
        // water through unstored too, the flooded sections' widths make it much, and the
        // tables' steps of the areas at the elevations crossed are in the accounting at once.
        // A point ahead of a wetting front had its storage booked whole in the row of the
        // segment above it (segment_storage): so is the change of its water; and where the
        // friction leaned, the leaning storage's share of it.
        const bool is_front = cc::storage_front_reach_a(r) != 0;
        const int32_t count = ics_last - ics_first;  // segments
        const float* const q = &cc::q(n_first);
        const float* const q_prev = &cc::q_prev_a(n_first);
        const float* const len_ch = &mod_cxs::slgch(ics_first);
        const float* const len_ob = &mod_cxs::slgv(ics_first);
        const cc::storage_zone* const zone = &cc::storage_zone_a(n_first);
        float* const owed = &cc::storage_owed_a(n_first);
        float moved_up = 0.0f;  // the change of the water of the segment's first point so booked (ft3)
        std::vector<float> books_before;
        if (takes_books_before) {
            books_before = converged_backlog(r);
            takes_books_before = !books_before.empty();
        }
        prefetch_first_records(ics_first, ics_last);
        area_change c1 = point_area_change(ics_first, n_first, is_backlog);
        // (the flows the rows weigh: those at the step's end where theta is 1)
        const auto weighed = [&](int32_t j) { return theta == 1.0f ? q[j] : q_prev[j] + theta * (q[j] - q_prev[j]); };
        float q1 = weighed(0);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t i = ics_first + j, n = n_first + j;
            prefetch_records_ahead(i + 1, ics_last);
            const area_change c2 = point_area_change(i + 1, n + 1, is_backlog);
            const float q2 = weighed(j + 1);
            const float owed_before = owed[j];
            float o = moved_up;
            moved_up = 0.0f;
            if (is_front && j + 1 < count && cc::storage_upstream_a(n + 1) != 0)
                moved_up = 0.5f * (c2.step_ch * len_ch[j + 1] + c2.step_ob * len_ob[j + 1]);
            else if (j + 1 < count && cc::storage_lean_a(n + 1) > 0.0f)  // the leaning storage's share of it
                moved_up = cc::storage_lean_a(n + 1) * (0.5f * (c2.step_ch * len_ch[j + 1] + c2.step_ob * len_ob[j + 1]));
            if (!zone[j].is_structure_after) {
                const float stored = 0.5f * ((c1.ch + c2.ch) * len_ch[j] + (c1.ob + c2.ob) * len_ob[j]);
                float inflow;  // what flowed into the segment over the step (ft3)
                if (is_backlog) {
                    inflow = zone[j].is_groundwater ? std::nanf("") : backlog_inflow(n);
                } else if (is_end_switch) {
                    // what the rows stored: the widths at the step's start over the segment's
                    // lengths times the change
                    const auto stored_linear = [&](int32_t ics, int32_t k) {
                        const cvar_values p = cvar_storage_quiet(cc::z_prev_a(k), ics);
                        return (p.dac * len_ch[j] + (p.ds + p.dav) * len_ob[j]) * (cc::z(k) - cc::z_prev_a(k));
                    };
                    inflow = 0.5f * (stored_linear(i, n) + stored_linear(i + 1, n + 1));
                } else if (!is_plain_rows) {
                    // its other inflows as the last assembly took them, the water owed included,
                    // and the flow a lateral structure took out of it as that assembly's rows
                    // passed it after the solve's corrections
                    inflow = (q1 - q2 + cc::continuity_inflow_a(n) - structure_flow_change(n)) * dt;
                } else {
                    // its lateral inflow and the water owed to it
                    inflow = zone[j].is_groundwater ? std::nanf("") : (q1 - q2 + lateral_inflow(n)) * dt + owed_before;
                }
                o += (inflow - stored) - moved_up;
                // (the water the step end's floor put into it: its rows owe it where they keep
                // its books, else the storage area heading the reach does, pond_head_lift)
                if (!std::isfinite(o))
                    // A segment whose row's books a lateral structure dropped (its flow changes
                    // with stages its row does not book) still owes the steps of the areas at
                    // the elevations its points crossed, which its row did not store: no other
                    // book holds them (two weirs drawing a reach back into its pond through
                    // its two lowest segments, the sections falling under their banks in the
                    // first step: 0.0018 ac-ft lost, 0.09 % of what entered).
                    o = !is_pond_owed && !is_end_switch && !is_backlog && std::isnan(cc::continuity_b_a(n))
                            ? 0.5f * (elevation_step_left(i, n) + elevation_step_left(i + 1, n + 1)) * len_ob[j]
                            : 0.0f;
                else if (!is_pond_owed)
                    pond_head_lift_booked(n);
                // (the storage area's row owes the step's water, the reach's with it, but for the
                // floor's, which it owes as pond_head_lift keeps it)
                if (is_pond_owed) {
                    pond_head_note_segment(stored - pond_head_lift_into(n), owed_before);
                    o = 0.0f;
                }
            }
            if (takes_books_before) o += books_before[static_cast<std::size_t>(j)];
            owed[j] = o;
            c1 = c2;
            q1 = q2;
        }
    }
}

void continuity_inflows() {
    using namespace segment_rules;
    namespace cc = mod_ccomp;
    if (!cc::storage_range_a.allocated() || mod_q1d::is_q1d || is_books_plan()) return;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        if (cc::storage_reach_switched_a(r) == 0) continue;
        if (mod_un_data::is_modpuls_routed(r)) continue;
        for (int32_t n = mod_cbnd::nodeu(r); n < mod_cbnd::noded(r); ++n) {
            const float b = cc::b(cc::irowz(n));
            float& inflow = cc::continuity_inflow_a(n);
            // a row that other rows add to keeps what it owes its own way
            inflow = b == cc::continuity_b_a(n) ? (b - inflow) * cc::dxequiv(n) : std::nanf("");
        }
    }
}

namespace {

// Whether the channel of table ics widens or narrows with the stage below its banks (by more
// than a twentieth of its width): a notch, sloping banks, a natural bed; not a rectangle.
bool is_channel_width_varying(int32_t ics) {
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    const float top = t.elv < 1e38f && t.elv > t.z_min ? t.elv : t.z_min + 10.0f;
    float lo = std::numeric_limits<float>::infinity(), hi = 0.0f;
    for (const float f : {0.05f, 0.35f, 0.65f, 0.95f}) {
        const float w = cvar_storage_quiet(t.z_min + f * (top - t.z_min), ics).dac;
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
    return hi > 1.05f * lo;
}

}  // namespace

// Whether reach r has a section whose channel width changes with the stage.
bool has_width_varying_channel(int32_t r) {
    for (int32_t i = mod_cbnd::icsu(r); i <= mod_cbnd::icsd(r); ++i)
        if (i >= mod_data::cvar_xs_a.lbound() && i <= mod_data::cvar_xs_a.ubound() && is_channel_width_varying(i))
            return true;
    return false;
}

namespace {

// Whether reach r is headed by a storage area and has a section whose channel width changes
// with the stage.
bool is_store_headed_natural(int32_t r) {
    if (r > mod_un_data::reach_un_a.ubound() || !mod_un_data::reach_un_a(r).is_us_store) return false;
    return has_width_varying_channel(r);
}

}  // namespace

void storage_split_prepare() {
    using namespace segment_rules;
    namespace cc = mod_ccomp;
    const int32_t nrch = mod_cbnd::nrch;
    const int32_t last = nrch >= 1 ? mod_cbnd::noded(nrch) : 0;
    if (last < 1 || (cc::storage_range_a.allocated() && cc::storage_range_a.ubound() >= last &&
                     cc::storage_reach_switched_a.ubound() >= nrch))
        return;
    // the wetting-front marks of the points and of their reaches
    cc::storage_upstream_a.allocate_fill(1, last, 0);
    cc::storage_front_reach_a.allocate_fill(1, nrch, 0);
    cc::storage_lean_a.allocate_fill(1, last, 0.0f);
    cc::storage_owed_a.allocate_fill(1, last, 0.0f);
    cc::continuity_inflow_a.allocate_fill(1, last, 0.0f);
    cc::continuity_b_a.allocate_fill(1, last, 0.0f);
    cc::continuity_link_a.allocate_fill(1, last, cc::continuity_link{});
    cc::storage_reach_switched_a.allocate_fill(1, nrch, 0);
    cc::storage_reach_rows_a.allocate_fill(1, nrch, 0);
    cc::storage_range_a.allocate_fill(1, last, cc::storage_range{});
    cc::storage_top_a.allocate_fill(1, last, -std::numeric_limits<float>::infinity());
    cc::storage_areas_a.allocate_fill(1, last, cc::storage_areas{});
    cc::storage_books_a.allocate_fill(1, last, cc::storage_books{});
    cc::storage_passed_a.allocate_fill(1, last, 0.0);
    // the pieces of the points' stages about their sections' elevations
    cc::storage_zone_a.allocate_fill(1, last, cc::storage_zone{});
    if (mod_cxs::is_xs_tab) return;
    for (int32_t r = 1; r <= nrch; ++r) {
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        for (int32_t i = ics_first, n = mod_cbnd::nodeu(r); i <= ics_last && n <= last; ++i, ++n) {
            if (i < mod_data::cvar_xs_a.lbound() || i > mod_data::cvar_xs_a.ubound()) continue;
            cc::storage_zone& z = cc::storage_zone_a(n);
            const cvar_xs& t = mod_data::cvar_xs_a(i);
            if (i < ics_last) {
                z.is_structure_after = is_structure_after(i);
                const Array1<int32_t>& gw = mod_un_data::groundwater_ics_pt_a;
                z.is_groundwater = i >= gw.lbound() && i <= gw.ubound() && gw(i) > 0;
            }
            // an elevation above which the table gives no overbank (storage) width changes no
            // width: the rows' linearised storage holds across it
            const auto holds_area = [i](float e, float row_above, bool storage) {
                for (float zz : {std::nextafter(e, 1e38f), row_above}) {
                    const cvar_values a = cvar_storage_quiet(zz, i);
                    if ((storage ? a.ds : a.dav) > 0.0f) return true;
                }
                return false;
            };
            const float elv_row_above = table_row_above(t.elv, i), z_stor_row_above = table_row_above(t.z_stor, i);
            if (t.elv < 1e38f && holds_area(t.elv, elv_row_above, false)) {
                z.elv = t.elv;
                z.elv_row_above = elv_row_above;
            }
            if (t.z_stor < 1e38f && holds_area(t.z_stor, z_stor_row_above, true)) {
                z.z_stor = t.z_stor;
                z.z_stor_row_above = z_stor_row_above;
            }
            // the stages under both elevations and under the first rows above them: at or under
            // each elevation, and under each row (storage_range_update's piece below them)
            const auto below = [](float row) { return std::nextafter(row, -std::numeric_limits<float>::infinity()); };
            cc::storage_top_a(n) =
                std::min(std::min(z.elv, z.z_stor), std::min(below(z.elv_row_above), below(z.z_stor_row_above)));
        }
        // A reach a storage area heads drains to its dry limit when the area falls below the
        // head's bed and fills again when it rises: its stages sweep the rows of its tables
        // through the notch, the channel and the banks. Where a section's channel widens with
        // its stage (is_channel_width_varying; a rectangle's linearised storage is exact) its
        // points keep the tables' storage and its books from the start, as points
        // and reaches whose stages have crossed an elevation: the rows store the tables'
        // change of the areas across every row the stages pass, and a converged step owes
        // the next what its rows let through unstored. With the linearised storage (the widths
        // at the estimate times the change) the drained and refilled natural sections let
        // 0.1-0.5 % of the water that entered through unbooked, the first step's swing from
        // the starting flow to the pond's alone the most of it.
        if (is_store_headed_natural(r) && is_table_storage(r) && !mod_un_data::is_modpuls_routed(r)) {
            for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r) && n <= last; ++n)
                cc::storage_zone_a(n).is_switched = true;
            cc::storage_reach_switched_a(r) = 1;
        }
    }
}

void exact_continuity(int32_t node) {
    using namespace segment_rules;
    namespace cc = mod_ccomp;
    if (node <= cc::continuity_inflow_a.ubound()) cc::continuity_inflow_a(node) = std::nanf("");  // no storage row
    const float theta = c_job_cont.theta;
    const int32_t r = cc::irowz(node);
    skyput(-theta, r, r - 1);
    skyput(0.0f, r, r);
    skyput(theta, r, r + 1);
    skyput(0.0f, r, r + 2);
    cc::b(r) = (cc::q(node) + theta * cc::dq(node)) - (cc::q(node + 1) + theta * cc::dq(node + 1));
}

}  // namespace wep
