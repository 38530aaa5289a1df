// The critical-depth condition of a control carried down its supercritical stretch, through
// each segment's rows, to the momentum row of the segment where the flow turns subcritical or
// to the reach's downstream boundary row: fires below every control of kind 1.
#include "network/segment_rules.h"


#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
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

control_condition::carried control_condition::carry(const row& cont, const row& mom) {
    const double det_rows = cont.c1 * mom.c2 - cont.c2 * mom.c1;
    const double det_cond = aq * cont.c2 - az * cont.c1;
    const double n_cont = std::hypot(cont.c1, cont.c2);
    const double hold_rows = std::fabs(det_rows) / (n_cont * std::hypot(mom.c1, mom.c2));
    const double hold_cond = std::fabs(det_cond) / (n_cont * std::hypot(aq, az));
    double nq = 0.0, nz = 0.0, nr = 0.0;
    carried how = carried::failed;
    if (hold_rows >= hold_cond && det_rows != 0.0) {
        // w = (aq, az) A^-1 with A = [cont.c1 cont.c2; mom.c1 mom.c2]
        const double w1 = (aq * mom.c2 - az * mom.c1) / det_rows;
        const double w2 = (az * cont.c1 - aq * cont.c2) / det_rows;
        nq = -(w1 * cont.c3 + w2 * mom.c3);
        nz = -(w1 * cont.c4 + w2 * mom.c4);
        nr = rho - (w1 * cont.b + w2 * mom.b);
        how = carried::through;
    } else if (det_cond != 0.0) {
        // g = (mom.c1, mom.c2) M^-1 with M = [aq az; cont.c1 cont.c2]
        const double g1 = (mom.c1 * cont.c2 - mom.c2 * cont.c1) / det_cond;
        const double g2 = (mom.c2 * aq - mom.c1 * az) / det_cond;
        nq = mom.c3 - g2 * cont.c3;
        nz = mom.c4 - g2 * cont.c4;
        nr = mom.b - g1 * rho - g2 * cont.b;
        how = carried::in_place;
    }
    const double scale = std::max(std::fabs(nq), std::fabs(nz));
    if (how == carried::failed || !(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(nr)) return carried::failed;
    prev_aq = aq;
    prev_az = az;
    prev_rho = rho;
    aq = nq / scale;
    az = nz / scale;
    rho = nr / scale;
    return how;
}

// The conditions that reached the end of their reach in this assembly, by reach, for the
// reach's downstream boundary row (sized before the reaches' rows are written).
std::vector<control_condition> end_condition_store;
WEP_KEEP_INITIAL(end_condition_store);
std::vector<control_condition>& end_conditions() { return end_condition_store; }

control_condition& pending_end_condition(int32_t reach) { return end_conditions()[static_cast<std::size_t>(reach)]; }

// Whether the downstream boundary row of the reach may take a condition carried to its end:
// a normal-depth or rating-curve end, or a stage series where the row holds the end's flow
// column (the reach's own boundary, with nothing below it).
bool supercritical_end_takes_condition(const rows_context& cx, int32_t reach) {
    if (static_cast<std::size_t>(reach) >= end_conditions().size()) return false;
    const reach_un& ru = mod_un_data::reach_un_a(reach);
    if (!ru.is_ds_bnd || ru.is_ds_store || reach_ds_in_2d(reach)) return false;
    if (ru.is_ds_normal || ru.is_ds_rating) return true;
    const int32_t row = cx.irowz(mod_cbnd::noded(reach));
    return ru.is_ds_hydro && mod_un_data::hydro_a(ru.hydro_ds).is_stage_now && mod_ccomp::sky_position(row, row - 1) != 0;
}

// The rows of the segments of the stretches below controls, by the segment's upstream section,
// as the segment loop writes them, for the order stretch_rows_in_order gives them once the
// assembly is done. Written by the reaches' rows (each reach its own sections), read and
// cleared by the assembly's end.
struct stretch_row {
    int32_t top = -1;  // the stretch's control section (-1: no segment of a stretch)
    int32_t r = 0;     // the segment's continuity row (momentum row r + 1)
    double aq = 0.0, az = 0.0, rho = 0.0;  // the condition carried to the segment's upstream node
    sky_row4 cont, mom;                    // the two rows as written
    float cont_b = 0.0f, mom_b = 0.0f;
};
std::vector<stretch_row> stretch_row_store;
bool stretch_rows_pending = false;  // a stretch's rows were recorded in this assembly
WEP_KEEP_INITIAL(stretch_row_store, stretch_rows_pending);

namespace {

sky_row4 as_written(const control_condition::row& x) {
    return {static_cast<float>(x.c1), static_cast<float>(x.c2), static_cast<float>(x.c3), static_cast<float>(x.c4)};
}

// The record of section ics's segment (rows r, r + 1) in the stretch below section top: the
// condition on its upstream node (aq, az, rho), its continuity row cont as written, and its
// momentum row as written (mom, or the condition held there where held).
void record_stretch_row(int32_t ics, int32_t top, int32_t r, double aq, double az, double rho,
                        const control_condition::row& cont, const control_condition::row& mom, bool held) {
    if (ics < 0 || static_cast<std::size_t>(ics) >= stretch_row_store.size() || top < 0) return;
    stretch_row& x = stretch_row_store[static_cast<std::size_t>(ics)];
    x.top = top;
    x.r = r;
    x.aq = aq;
    x.az = az;
    x.rho = rho;
    x.cont = as_written(cont);
    x.cont_b = static_cast<float>(cont.b);
    if (held) {
        x.mom = {static_cast<float>(aq), static_cast<float>(az), 0.0f, 0.0f};
        x.mom_b = static_cast<float>(rho);
    } else {
        x.mom = as_written(mom);
        x.mom_b = static_cast<float>(mom.b);
    }
    std::atomic_ref<bool>(stretch_rows_pending).store(true, std::memory_order_relaxed);
}

}  // namespace

// The active condition `below` carried down through a segment of the stretch below a control
// (section top), the segment of section ics, whose continuity row is cont and whose momentum
// row, row mom_row, is mom.
void carry_condition(const rows_context& cx, control_condition& below, int32_t ics, int32_t top, int32_t mom_row,
                     const control_condition::row& cont, const control_condition::row& mom) {
    const double aq = below.aq, az = below.az, rho = below.rho;
    const control_condition::carried how = below.carry(cont, mom);
    bool held = false;
    if (how == control_condition::carried::failed) {
        // a segment through which the condition cannot be carried takes it in its momentum row
        hold_condition(cx, mom_row, below.aq, below.az, below.rho);
        below.is_active = false;
        held = true;
    } else if (how == control_condition::carried::in_place) {
        hold_condition(cx, mom_row, below.prev_aq, below.prev_az, below.prev_rho);
        held = true;
    }
    record_stretch_row(ics, top, mom_row - 1, aq, az, rho, cont, mom, held);
}

// The active condition `below` at the reach's last segment (that of section ics, momentum row
// mom_row): to the reach's downstream boundary row where its supercritical end takes it.
void end_condition(const rows_context& cx, control_condition& below, int32_t reach, int32_t ics, int32_t mom_row) {
    if (reach > 0 && supercritical_end_takes_condition(cx, reach)) {
        pending_end_condition(reach) = below;
    } else {
        // no boundary row to take it: the last segment's momentum row holds the condition on
        // its upstream node
        hold_condition(cx, mom_row, below.prev_aq, below.prev_az, below.prev_rho);
        if (ics >= 0 && static_cast<std::size_t>(ics) < stretch_row_store.size()) {
            stretch_row& x = stretch_row_store[static_cast<std::size_t>(ics)];
            if (x.top >= 0) {
                x.mom = {static_cast<float>(below.prev_aq), static_cast<float>(below.prev_az), 0.0f, 0.0f};
                x.mom_b = static_cast<float>(below.prev_rho);
            }
        }
    }
    below.is_active = false;
}

// The active condition `below` at the stretch's end: the segment of section ics (rows r, r + 1,
// continuity row cont), the flow turned subcritical at its upstream node, gives its momentum
// row to the condition on that node.
void stretch_end_condition(const rows_context& cx, control_condition& below, int32_t ics, int32_t top, int32_t r,
                           const control_condition::row& cont) {
    hold_condition(cx, r + 1, below.aq, below.az, below.rho);
    record_stretch_row(ics, top, r, below.aq, below.az, below.rho, cont, cont, true);
    below.is_active = false;
}

}  // namespace segment_rules

void stretch_rows_prepare() {
    using namespace segment_rules;
    const int32_t nrch = mod_cbnd::nrch;
    if (nrch < 1) return;
    const std::size_t n_ics = static_cast<std::size_t>(std::max(mod_cbnd::icsd(nrch), 0)) + 1;
    if (stretch_row_store.size() < n_ics) stretch_row_store.resize(n_ics);
}

// The rows of each stretch below a control in the order the elimination, which does not pivot,
// can take: each segment's continuity row holds the condition as carried to the segment's
// upstream node, and its momentum row the segment's continuity row, whose flow column at the
// lower node, theta / DXE, is then the pivot as written. The segment's momentum row lives on in
// the condition carried to the node below, or gave way to the condition where the condition was
// held (at the stretch's end, where it could not be carried), as before: the rows say what they
// said. Each node's condition then meets only the continuity row of the segment above
// it: its pivot is its own stage coefficient less what that row gives. Held at the stretch's end
// alone, the condition met what the elimination had swept down the whole stretch from the rows
// above, which a supercritical stretch turns toward the stretch's own relation (the depths below
// a steep top forget how deep the top was): the pivot of the row it was held in all but
// cancelled (under 1e-6 in most solves of a draining steep stretch, and 0, a failed solution, as
// the flow fell through a few hundred cfs). A stretch one of whose rows a later row builder
// wrote over (a section held at its floor, a structure's rows) keeps its rows as written.
void stretch_rows_in_order(const rows_context& cx) {
    using namespace segment_rules;
    if (!stretch_rows_pending) return;
    stretch_rows_pending = false;
    std::vector<stretch_row>& v = stretch_row_store;
    const auto same = [](const sky_row4& a, const sky_row4& b) { return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d; };
    const auto intact = [&](const stretch_row& x) {
        const sky_row4 c = skycgt(x.r), m = skymgt(x.r + 1);
        return same(c, x.cont) && cx.b(x.r) == x.cont_b && same(m, x.mom) && cx.b(x.r + 1) == x.mom_b;
    };
    for (std::size_t i = 0; i < v.size();) {
        if (v[i].top < 0) {
            ++i;
            continue;
        }
        const int32_t top = v[i].top;
        std::size_t j = i;
        bool ok = true;
        for (; j < v.size() && v[j].top == top; ++j) ok = ok && intact(v[j]);
        for (std::size_t k = i; k < j; ++k) {
            stretch_row& x = v[k];
            if (ok) {
                skycpt(x.r, static_cast<float>(x.aq), static_cast<float>(x.az), 0.0f, 0.0f);
                cx.b(x.r) = static_cast<float>(x.rho);
                skympt(x.r + 1, x.cont.a, x.cont.b, x.cont.c, x.cont.d);
                cx.b(x.r + 1) = x.cont_b;
            }
            x.top = -1;
        }
        i = j;
    }
}

// The downstream boundary row of the reach, written by its boundary routine, replaced by the
// condition carried to the end (a supercritical end, which the flow above controls).
void apply_end_condition(const rows_context& cx, int32_t reach) {
    using namespace segment_rules;
    if (static_cast<std::size_t>(reach) >= end_conditions().size()) return;
    control_condition& c = pending_end_condition(reach);
    if (!c.is_active) return;
    const int32_t row = cx.irowz(mod_cbnd::noded(reach));
    skyput(static_cast<float>(c.aq), row, row - 1);
    skyput(static_cast<float>(c.az), row, row);
    cx.b(row) = static_cast<float>(c.rho);
    c.is_active = false;
}

}  // namespace wep
