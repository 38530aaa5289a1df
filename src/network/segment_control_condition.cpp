// The critical-depth condition of a control carried down its supercritical stretch, through
// each segment's rows, to the momentum row of the segment where the flow turns subcritical or
// to the reach's downstream boundary row: fires below every control of kind 1.
#include "network/segment_rules.h"


#include <algorithm>
#include <array>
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

// The active condition `below` carried down through a segment of the stretch below a control,
// whose continuity row is cont and whose momentum row, row mom_row, is mom.
void carry_condition(const rows_context& cx, control_condition& below, int32_t mom_row,
                     const control_condition::row& cont, const control_condition::row& mom) {
    const control_condition::carried how = below.carry(cont, mom);
    if (how == control_condition::carried::failed) {
        // a segment through which the condition cannot be carried takes it in its momentum row
        hold_condition(cx, mom_row, below.aq, below.az, below.rho);
        below.is_active = false;
    } else if (how == control_condition::carried::in_place) {
        hold_condition(cx, mom_row, below.prev_aq, below.prev_az, below.prev_rho);
    }
}

// The active condition `below` at the reach's last segment (momentum row mom_row): to the
// reach's downstream boundary row where its supercritical end takes it.
void end_condition(const rows_context& cx, control_condition& below, int32_t reach, int32_t mom_row) {
    if (reach > 0 && supercritical_end_takes_condition(cx, reach)) {
        pending_end_condition(reach) = below;
    } else {
        // no boundary row to take it: the last segment's momentum row holds the
        // condition on its upstream node
        hold_condition(cx, mom_row, below.prev_aq, below.prev_az, below.prev_rho);
    }
    below.is_active = false;
}

}  // namespace segment_rules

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
